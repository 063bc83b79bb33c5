// How the running program was installed, as far as the system records it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace pane::detail {

/// "deb" when the Debian package manager installed the program: `exe` lies below /usr/ and is a
/// line of dpkg's file list of `package` (`<dpkg_info>/<package>.list`). Nothing otherwise,
/// including when the list cannot be read.
std::optional<std::string> detect_bundle_type(
    const std::optional<std::filesystem::path>& exe, std::string_view package,
    const std::filesystem::path& dpkg_info = "/var/lib/dpkg/info");

}  // namespace pane::detail
