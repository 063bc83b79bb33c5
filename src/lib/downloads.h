// Every download goes through a save dialog that opens in the folder of the last saved one.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "pane/url.h"
#include "pane/web_view.h"

namespace morvo {

/// The download handler of every window. `requested`: asks for the path and answers true with
/// `destination` replaced, or false (cancel) when the user chose none. `finished`: true.
bool handle_download_event(const pane::WebView& source, pane::WebDownloadEvent& event);

/// Shows the save dialog in the remembered folder with a proposed name; remembers the chosen
/// folder in memory and in "last-download-dir.txt". Nothing when the user chose none.
std::optional<std::filesystem::path> choose_download_path(const std::filesystem::path& destination,
                                                          const pane::Url& url);

/// The name the dialog proposes: the destination's file name, else the URL path's last segment
/// (percent-encoding kept; only for paths that begin with "/"), else "MorvoPDF下载文件".
std::string proposed_file_name(const std::filesystem::path& destination, const pane::Url& url);

/// Replaces the file's content with `text` atomically: a temporary file in the same folder is
/// written, flushed to disk and renamed over the target, so no reader ever sees a partial file.
bool write_file_atomically(const std::filesystem::path& file, std::string_view text);

}  // namespace morvo
