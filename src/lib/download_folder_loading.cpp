#include "lib/download_folder_loading.h"

#include <string>
#include <system_error>

#include "lib/download_state.h"
#include "lib/small_file.h"
#include "lib/text.h"

namespace morvo {
namespace {

constexpr const char* kDownloadDirFileName = "last-download-dir.txt";
constexpr const char* kFallbackDataFolder = "morvo-desktop";
// Far above any real folder path; a larger file is not one we wrote.
constexpr std::size_t kDownloadDirFileLimit = 64 * 1024;

// The whole file as UTF-8 text; nothing when missing, unreadable, not a regular file, larger
// than the bound or not valid UTF-8.
std::optional<std::string> read_text_file(const std::filesystem::path& file) {
  auto text = read_small_file(file, kDownloadDirFileLimit);
  if (!text || !is_valid_utf8(*text)) return std::nullopt;
  return text;
}

bool is_existing_folder(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::is_directory(path, ec);
}

}  // namespace

DownloadFolderState read_download_folder_state(const pane::PathResolver& paths) {
  auto downloads = paths.downloads_dir();
  std::filesystem::path initial = downloads ? downloads.value() : paths.temp_dir();

  auto data = paths.app_data_dir();
  std::filesystem::path folder = data ? data.value() : paths.temp_dir() / kFallbackDataFolder;
  std::filesystem::path file = folder / kDownloadDirFileName;

  if (auto text = read_text_file(file)) {
    // Only the ends are trimmed: the text is otherwise taken as written, relative or not.
    std::string_view trimmed = trim_unicode_white_space(*text);
    // No file name holds U+0000: the system would read only the text before it.
    if (!trimmed.empty() && trimmed.find('\0') == std::string_view::npos) {
      std::filesystem::path remembered{std::string(trimmed)};
      if (is_existing_folder(remembered)) initial = std::move(remembered);
    }
  }
  return {std::move(file), std::move(initial)};
}

void load_download_state(const pane::PathResolver& paths) {
  DownloadFolderState state = read_download_folder_state(paths);
  download_dir_file().set_once(std::move(state.file));
  last_download_dir().set_once(std::move(state.initial));
}

}  // namespace morvo
