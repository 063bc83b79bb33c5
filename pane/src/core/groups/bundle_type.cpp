/*
 * Decides whether the program came from a Debian package by checking that its executable path lies
 * under /usr/ and appears as a whole line of the package's dpkg file list.
 */
#include "bundle_type.h"

#include <fstream>

namespace pane::detail {
namespace {

/// dpkg's lists hold one path a line; a list this long is not one.
constexpr std::uintmax_t kMaxListBytes = 16 * 1024 * 1024;

// Only lower-case letters, digits, '+', '-' and '.' pass, which keeps '/' out of the name, so the
// list path built from it stays directly inside dpkg_info.
bool valid_package_name(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name) {
    const bool ok =
        (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
    if (!ok) return false;
  }
  return true;
}

}  // namespace

std::optional<std::string> detect_bundle_type(const std::optional<std::filesystem::path>& exe,
                                              std::string_view package,
                                              const std::filesystem::path& dpkg_info) {
  if (!exe || !exe->native().starts_with("/usr/") || !valid_package_name(package)) {
    return std::nullopt;
  }
  const auto list = dpkg_info / (std::string(package) + ".list");
  std::error_code ec;
  // The error_code overloads keep a missing or unreadable file from throwing; on failure file_size
  // returns the largest value, which also fails the size check.
  if (!std::filesystem::is_regular_file(list, ec) ||
      std::filesystem::file_size(list, ec) > kMaxListBytes || ec) {
    return std::nullopt;
  }
  std::ifstream in(list);
  for (std::string line; std::getline(in, line);) {
    // Plain string equality: the line must be exactly the executable's path text.
    if (line == exe->native()) return "deb";
  }
  return std::nullopt;
}

}  // namespace pane::detail
