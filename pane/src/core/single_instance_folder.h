// The private folder that holds the single-instance guard's lock file and socket.
//
// The folder is $XDG_RUNTIME_DIR/<identifier>. Without a runtime folder it is
// <cache>/<identifier>-instance ($XDG_CACHE_HOME or ~/.cache), else ~/.<identifier>-instance:
// folders only this user can create, never the shared temporary folder, where another user could
// make the folder first. The lock file is opened through the folder's descriptor; the socket is
// bound by its path, which only this user can change once the folder has passed its checks (the
// folder is ours and 0700).
#pragma once

#include <sys/un.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "pane/result.h"
#include "single_instance_fd.h"

namespace pane::detail {

/// An opened guard folder that is a real directory, owned by this user, mode 0700.
struct GuardFolder {
  UniqueFd dir;
  std::filesystem::path path;
};

/// Where the guard of `identifier` may live, in order: the runtime folder's entry alone when there
/// is a runtime folder, else the cache folder's entry and then the home folder's. Every process of
/// the user picks the same one from the same state. An identifier that is empty, ".", "..", or
/// holds '/' or a NUL cannot name a folder and is an error.
Result<std::vector<std::filesystem::path>> guard_folder_candidates(std::string_view identifier);

/// Opens the folder at `path`, creating it with mode 0700 when it is missing. Refuses a symbolic
/// link, anything that is not a directory, a folder owned by another user and one whose mode is
/// not exactly 0700: someone else could read or replace what the guard puts there.
Result<GuardFolder> open_guard_folder(const std::filesystem::path& path);

/// The first candidate that opens; its parent folders are created (mode 0700) when missing. When
/// none opens, the error of the last.
Result<GuardFolder> open_first_guard_folder(const std::vector<std::filesystem::path>& candidates);

/// The socket address of `name` inside the folder: its full path when that fits a Unix socket
/// address, else the same entry reached through the folder's descriptor under /proc/self/fd.
sockaddr_un guard_socket_address(const GuardFolder& folder, std::string_view name);

}  // namespace pane::detail
