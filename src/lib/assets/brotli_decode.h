// Decoding of one complete RFC 7932 (Brotli) stream held in memory.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace morvo {

/// The bytes that `stream` decodes to, in a new buffer. Nothing when the stream is damaged,
/// truncated or followed by further bytes: a caller never sees partial output.
std::optional<std::vector<std::uint8_t>> brotli_decode(std::span<const std::uint8_t> stream);

}  // namespace morvo
