#include "lib/download_folder_loading.h"

#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "lib/download_state.h"
#include "lib/text.h"

namespace morvo {
namespace {

constexpr const char* kDownloadDirFileName = "last-download-dir.txt";
constexpr const char* kFallbackDataFolder = "morvo-desktop";

// The whole file as UTF-8 text; nothing when missing, unreadable or not valid UTF-8.
std::optional<std::string> read_text_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad() || !is_valid_utf8(text)) return std::nullopt;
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
    std::filesystem::path remembered(std::string(trim_unicode_white_space(*text)));
    if (!remembered.empty() && is_existing_folder(remembered)) initial = std::move(remembered);
  }
  return {std::move(file), std::move(initial)};
}

void load_download_state(const pane::PathResolver& paths) {
  DownloadFolderState state = read_download_folder_state(paths);
  download_dir_file().set_once(std::move(state.file));
  last_download_dir().set_once(std::move(state.initial));
}

}  // namespace morvo
