/*
 * Encodes a Handover into one length-prefixed message and decodes it incrementally from stream
 * chunks. The layout is a magic, a 32-bit little-endian body length, a string count, and then each
 * string with its own 32-bit length. The first string is the working folder and the rest are
 * arguments, with kMaxHandoverBytes and kMaxHandoverArgs enforced on both sides.
 */
#include "single_instance_wire.h"

#include <glib.h>

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace pane::detail {
namespace {

constexpr std::size_t kHeaderBytes = 8;  // magic + body length

void put_u32(std::string& out, std::uint32_t value) {
  // Least significant byte first: 0x01020304 is written as 04 03 02 01, and get_u32 reads the same
  // order back.
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>(value >> shift));
}

std::uint32_t get_u32(std::string_view in, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(in[at + i]);
  return value;
}

std::string valid_utf8(const std::string& text) {
  char* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
  std::string out(valid);
  g_free(valid);
  return out;
}

}  // namespace

std::string encode_handover(const Handover& handover) {
  // Header, count, then a length before every string.
  constexpr std::size_t kFixed = kHeaderBytes + 4 + 4;
  // A working folder too long to fit is sent empty rather than failing the whole message.
  const bool cwd_fits = handover.cwd.size() <= kMaxHandoverBytes - kFixed;
  const std::string_view cwd = cwd_fits ? std::string_view(handover.cwd) : std::string_view();
  std::size_t size = kFixed + cwd.size();
  std::size_t kept = 0;
  for (const auto& arg : handover.args) {
    // Arguments past the count or byte limit are dropped, and those before them are kept. For cwd
    // "/a" and one argument "x": size = 16 + 2 + 4 + 1 = 23, the body length written is 15 and the
    // count is 2.
    if (kept == kMaxHandoverArgs || size + 4 + arg.size() > kMaxHandoverBytes) break;
    size += 4 + arg.size();
    ++kept;
  }
  std::string out;
  out.reserve(size);
  out.append(kHandoverMagic);
  put_u32(out, static_cast<std::uint32_t>(size - kHeaderBytes));
  put_u32(out, static_cast<std::uint32_t>(kept + 1));
  put_u32(out, static_cast<std::uint32_t>(cwd.size()));
  out.append(cwd);
  for (std::size_t i = 0; i < kept; ++i) {
    put_u32(out, static_cast<std::uint32_t>(handover.args[i].size()));
    out.append(handover.args[i]);
  }
  return out;
}

HandoverDecoder::State HandoverDecoder::feed(std::string_view bytes) {
  if (state_ == State::refused || bytes.empty()) return state_;
  // Any byte after a complete message spoils it.
  if (state_ == State::complete) return state_ = State::refused;
  // Never hold more than one message's worth: a longer stream is refused without being kept.
  if (bytes.size() > kMaxHandoverBytes - buffer_.size()) return state_ = State::refused;
  buffer_.append(bytes);
  return state_ = parse();
}

HandoverDecoder::State HandoverDecoder::parse() {
  // Comparing only the bytes seen so far refuses a wrong magic from its first chunk.
  const std::size_t magic_seen = std::min(buffer_.size(), kHandoverMagic.size());
  if (std::string_view(buffer_).substr(0, magic_seen) != kHandoverMagic.substr(0, magic_seen)) {
    return State::refused;
  }
  if (buffer_.size() < kHeaderBytes) return State::need_more;
  const std::size_t body = get_u32(buffer_, 4);
  // A body under 4 bytes cannot even hold the count.
  if (body < 4 || body > kMaxHandoverBytes - kHeaderBytes) return State::refused;
  // Bytes beyond the declared message are refused rather than kept for a next one.
  if (buffer_.size() > kHeaderBytes + body) return State::refused;
  // The count is checked as soon as it arrives, before the body is complete.
  if (buffer_.size() >= kHeaderBytes + 4 && get_u32(buffer_, kHeaderBytes) > kMaxHandoverArgs + 1) {
    return State::refused;
  }
  if (buffer_.size() < kHeaderBytes + body) return State::need_more;

  const std::string_view in(buffer_);
  const std::size_t end = kHeaderBytes + body;
  std::size_t at = kHeaderBytes;
  const std::uint32_t count = get_u32(in, at);
  at += 4;
  // The working folder is always the first string, so at least one is required.
  if (count == 0) return State::refused;
  std::vector<std::string> strings;
  strings.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    if (end - at < 4) return State::refused;
    const std::size_t length = get_u32(in, at);
    at += 4;
    if (length > end - at) return State::refused;
    // Invalid UTF-8 is repaired, not refused.
    strings.push_back(valid_utf8(std::string(in.substr(at, length))));
    at += length;
  }
  if (at != end) return State::refused;
  handover_.cwd = std::move(strings.front());
  handover_.args.assign(std::make_move_iterator(strings.begin() + 1),
                        std::make_move_iterator(strings.end()));
  buffer_.clear();
  buffer_.shrink_to_fit();
  return State::complete;
}

Handover HandoverDecoder::take() { return std::move(handover_); }

}  // namespace pane::detail
