#include "single_instance_folder.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "pane/platform.h"

namespace pane::detail {
namespace {

bool names_a_folder(std::string_view identifier) {
  return !identifier.empty() && identifier != "." && identifier != ".." &&
         identifier.find('/') == std::string_view::npos &&
         identifier.find('\0') == std::string_view::npos;
}

Error refused(const std::filesystem::path& path, std::string_view why) {
  return Error{"refusing the guard folder " + lossy_text(path) + ": " + std::string(why)};
}

}  // namespace

Result<std::vector<std::filesystem::path>> guard_folder_candidates(std::string_view identifier) {
  if (!names_a_folder(identifier)) {
    return Error{"the application identifier '" + std::string(identifier) +
                 "' cannot name a folder"};
  }
  const std::string name(identifier);
  if (auto runtime = platform().known_folder(KnownFolder::runtime)) {
    return std::vector<std::filesystem::path>{*runtime / name};
  }
  // A folder in the shared temporary folder could be made first by another user, who would then
  // hold the guard. The cache and home folders are this user's alone; when something else already
  // sits at the cache entry, the home entry is the next choice for every start alike.
  std::vector<std::filesystem::path> candidates;
  if (auto cache = platform().known_folder(KnownFolder::cache)) {
    candidates.push_back(*cache / (name + "-instance"));
  }
  if (auto home = platform().known_folder(KnownFolder::home)) {
    candidates.push_back(*home / ("." + name + "-instance"));
  }
  if (candidates.empty()) return Error{"no folder of this user can hold the guard"};
  return candidates;
}

Result<GuardFolder> open_guard_folder(const std::filesystem::path& path) {
  const bool created = ::mkdir(path.c_str(), 0700) == 0;
  if (!created && errno != EEXIST) return errno_error("cannot create " + lossy_text(path));

  UniqueFd dir(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!dir.valid()) {
    if (errno == ELOOP) return refused(path, "it is a symbolic link");
    if (errno == ENOTDIR) return refused(path, "it is not a directory");
    return errno_error("cannot open " + lossy_text(path));
  }
  struct stat st {};
  if (::fstat(dir.get(), &st) != 0) return errno_error("cannot stat " + lossy_text(path));
  if (!S_ISDIR(st.st_mode)) return refused(path, "it is not a directory");
  if (st.st_uid != ::geteuid()) return refused(path, "it belongs to another user");
  // A folder made just now carries the umask; set the mode it is checked against.
  if (created && ::fchmod(dir.get(), 0700) == 0) st.st_mode = S_IFDIR | 0700;
  if ((st.st_mode & 07777) != 0700) return refused(path, "its mode is not 0700");
  return GuardFolder{std::move(dir), path};
}

Result<GuardFolder> open_first_guard_folder(const std::vector<std::filesystem::path>& candidates) {
  Error last{"no folder can hold the guard"};
  for (const auto& path : candidates) {
    // Missing parents (a fresh home without ~/.cache) are made private, as the user's own.
    std::filesystem::path parent;
    for (const auto& part : path.parent_path()) {
      parent /= part;
      if (::mkdir(parent.c_str(), 0700) != 0 && errno != EEXIST) break;
    }
    auto folder = open_guard_folder(path);
    if (folder) return folder;
    last = folder.error();
  }
  return last;
}

sockaddr_un guard_socket_address(const GuardFolder& folder, std::string_view name) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string full = (folder.path / std::string(name)).string();
  if (full.size() < sizeof address.sun_path) {
    std::memcpy(address.sun_path, full.c_str(), full.size() + 1);
  } else {
    std::snprintf(address.sun_path, sizeof address.sun_path, "/proc/self/fd/%d/%.*s",
                  folder.dir.get(), static_cast<int>(name.size()), name.data());
  }
  return address;
}

}  // namespace pane::detail
