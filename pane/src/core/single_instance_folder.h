// The private folder that holds the single-instance guard's lock file and socket.
//
// The folder is $XDG_RUNTIME_DIR/<identifier>, or <temp>/<identifier>-<uid> when there is no
// runtime folder. The lock file is opened through the folder's descriptor; the socket is bound by
// its path, which only this user can change once the folder has passed its checks (the folder is
// ours and 0700, and its parent is either our runtime folder or the sticky temporary folder).
#pragma once

#include <sys/un.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "pane/result.h"
#include "single_instance_fd.h"

namespace pane::detail {

/// An opened guard folder that is a real directory, owned by this user, mode 0700.
struct GuardFolder {
  UniqueFd dir;
  std::filesystem::path path;
};

/// Where the guard of `identifier` lives. An identifier that is empty, ".", "..", or holds '/' or
/// a NUL cannot name a folder and is an error.
Result<std::filesystem::path> guard_folder_path(std::string_view identifier);

/// Opens the folder at `path`, creating it with mode 0700 when it is missing. Refuses a symbolic
/// link, anything that is not a directory, a folder owned by another user and one whose mode is
/// not exactly 0700: someone else could read or replace what the guard puts there.
Result<GuardFolder> open_guard_folder(const std::filesystem::path& path);

/// The socket address of `name` inside the folder: its full path when that fits a Unix socket
/// address, else the same entry reached through the folder's descriptor under /proc/self/fd.
sockaddr_un guard_socket_address(const GuardFolder& folder, std::string_view name);

}  // namespace pane::detail
