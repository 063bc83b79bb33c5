/*
 * Routes each download request through a save dialog and remembers the folder of the chosen path.
 * handle_download_event passes only requested downloads to choose_download_path, which opens the
 * dialog at the remembered folder (else the platform's temporary folder) with a proposed name. A
 * chosen path then updates the in-memory folder and is written to the state file through
 * write_file_atomically.
 */
#include "lib/downloads.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <system_error>

#include "lib/download_state.h"
#include "pane/platform.h"

namespace morvo {
namespace {

constexpr std::string_view kDialogTitle = "保存下载文件";
constexpr std::string_view kFallbackName = "MorvoPDF下载文件";

// The folder that holds `path`; nothing for a root or a bare name.
std::optional<std::filesystem::path> parent_of(const std::filesystem::path& path) {
  // Example: "/" has no relative part and gives nothing; "a.pdf" has an empty parent and gives
  // nothing; "/home/u/a.pdf" gives "/home/u".
  if (!path.has_relative_path()) return std::nullopt;
  std::filesystem::path parent = path.parent_path();
  if (parent.empty()) return std::nullopt;
  return parent;
}

bool write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // A short write is not an error: the written bytes are dropped from the view and the rest is
    // tried again.
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

void remember_folder(const std::filesystem::path& folder) {
  // replace leaves an unset folder unset, so nothing is remembered in memory before the state is
  // loaded.
  last_download_dir().replace(folder);

  const auto& file = download_dir_file().get();
  // Unset until load_download_state has run; then no file is written.
  if (!file) return;
  if (auto parent = parent_of(*file)) {
    std::error_code ignored;
    // A failure here is ignored; the write below then fails and its result is dropped as well.
    std::filesystem::create_directories(*parent, ignored);
  }
  (void)write_file_atomically(*file, pane::lossy_text(folder));
}

}  // namespace

bool write_file_atomically(const std::filesystem::path& file, std::string_view text) {
  static std::atomic<unsigned> sequence{0};
  std::filesystem::path temp = file;
  // Process id plus a per-process counter gives each write its own temporary name; O_EXCL below
  // refuses a file already there.
  temp += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(sequence++);
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const bool written = write_all(fd, text) && ::fsync(fd) == 0;
  const bool closed = ::close(fd) == 0;
  // The temporary file is removed on every failure, so only a complete, flushed file is ever
  // renamed over the target.
  if (!written || !closed || ::rename(temp.c_str(), file.c_str()) != 0) {
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}

std::string proposed_file_name(const std::filesystem::path& destination, const pane::Url& url) {
  std::string name = pane::lossy_text(destination.filename());
  if (!name.empty()) return name;
  if (auto segment = url.last_path_segment(); segment && !segment->empty()) return *segment;
  return std::string(kFallbackName);
}

std::optional<std::filesystem::path> choose_download_path(const std::filesystem::path& destination,
                                                          const pane::Url& url) {
  pane::Platform& platform = pane::platform();
  std::filesystem::path start = last_download_dir().copy().value_or(platform.temp_folder());

  auto chosen = platform.show_save_dialog(
      {std::string(kDialogTitle), std::move(start), proposed_file_name(destination, url)});
  if (!chosen) return std::nullopt;

  if (auto folder = parent_of(*chosen)) remember_folder(*folder);
  return chosen;
}

bool handle_download_event(const pane::WebView&, pane::WebDownloadEvent& event) {
  auto* requested = std::get_if<pane::DownloadRequested>(&event);
  if (requested == nullptr) return true;  // finished: nothing to do
  auto chosen = choose_download_path(requested->destination, requested->url);
  if (!chosen) return false;
  requested->destination = std::move(*chosen);
  return true;
}

}  // namespace morvo
