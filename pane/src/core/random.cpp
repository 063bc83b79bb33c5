/*
 * Turns bytes read from /dev/urandom into lowercase hex, ending the program through fatal_error
 * when the device can't be opened or gives a short read.
 */
#include "pane/random.h"

#include <cstdio>
#include <vector>

#include "pane/fatal.h"

namespace pane {

std::string random_hex(std::size_t bytes) {
  std::vector<unsigned char> drawn(bytes);
  FILE* f = std::fopen("/dev/urandom", "rb");
  const bool filled = f != nullptr && std::fread(drawn.data(), 1, bytes, f) == bytes;
  if (f != nullptr) std::fclose(f);
  if (!filled) fatal_error("the system's random generator is unavailable");
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  text.reserve(2 * bytes);
  for (unsigned char b : drawn) {
    // High nibble first: byte 0xa7 becomes "a7", so the text is twice as long as the byte count.
    text.push_back(kHex[b >> 4]);
    text.push_back(kHex[b & 15]);
  }
  return text;
}

}  // namespace pane
