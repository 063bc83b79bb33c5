// Reading a small file from the user's disk, which is outside input: it may be a folder, a FIFO,
// a device or far larger than any real content.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace morvo {

/// The whole content of a regular file of at most `limit` bytes. Nothing when the path is
/// missing or unreadable, names anything but a regular file (after following links), or holds
/// more than `limit` bytes. Never blocks on a FIFO or device: the open does not wait and the
/// type is checked on the opened descriptor before a byte is read.
std::optional<std::string> read_small_file(const std::filesystem::path& file, std::size_t limit);

}  // namespace morvo
