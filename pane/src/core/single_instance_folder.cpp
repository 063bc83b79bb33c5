#include "single_instance_folder.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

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

Result<std::filesystem::path> guard_folder_path(std::string_view identifier) {
  if (!names_a_folder(identifier)) {
    return Error{"the application identifier '" + std::string(identifier) +
                 "' cannot name a folder"};
  }
  if (auto runtime = platform().known_folder(KnownFolder::runtime)) {
    return *runtime / std::string(identifier);
  }
  // The temporary folder is shared by every user: the uid keeps the names apart, and the checks
  // in open_guard_folder keep out a folder that someone else made first.
  return platform().temp_folder() / (std::string(identifier) + "-" + std::to_string(::geteuid()));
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
