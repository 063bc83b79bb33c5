// Random identifiers from the system's generator.
#pragma once

#include <cstddef>
#include <string>

namespace pane {

/// `bytes` random bytes from the system's generator, as lowercase hex (two characters a byte).
/// The generator being unavailable is a fatal error: no key or identity may be guessable.
std::string random_hex(std::size_t bytes);

}  // namespace pane
