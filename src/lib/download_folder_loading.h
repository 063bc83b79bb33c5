// Start-up loading of the download-folder state.
#pragma once

#include <filesystem>
#include <optional>

#include "pane/paths.h"

namespace morvo {

struct DownloadFolderState {
  /// Where "last-download-dir.txt" lives.
  std::filesystem::path file;
  /// The folder the first save dialog opens in.
  std::filesystem::path initial;
};

/// Works out both values: Downloads (else the temporary folder) unless the file names an
/// existing folder. Reads one file; writes and creates nothing.
DownloadFolderState read_download_folder_state(const pane::PathResolver& paths);

/// Reads the state and sets the process-wide values (once).
void load_download_state(const pane::PathResolver& paths);

}  // namespace morvo
