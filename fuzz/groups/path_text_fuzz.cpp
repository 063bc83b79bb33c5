// Path computation: the results of normalize, join and resolve are normalized, normalizing is
// idempotent, and resolve always answers an absolute path.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/groups/path_text.h"

namespace {

// Accepts "." and "/" on their own. Otherwise it rejects empty paths, a trailing slash, empty
// segments and "." segments, and allows ".." only as the leading segments of a relative path:
// "../../a" passes, while "a/../b" and "/.." fail.
bool is_normal(const std::string& path) {
  if (path == "." || path == "/") return true;
  if (path.empty() || path.back() == '/' || path.find("//") != std::string::npos) return false;
  std::size_t start = path.front() == '/' ? 1 : 0;
  bool only_parents = true;  // ".." may only lead a relative path
  // "<=" lets the last segment, after the final slash, be checked.
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string_view part(path.data() + start, end - start);
    if (part == ".") return false;
    if (part == "..") {
      if (!only_parents || path.front() == '/') return false;
    } else {
      only_parents = false;
    }
    start = end + 1;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace pt = pane::detail::path_text;
  const std::string input(reinterpret_cast<const char*>(data), size);
  // Parts are separated by NUL.
  std::vector<std::string> parts;
  std::size_t start = 0;
  // Including i == size pushes the last part, so "a\0b" gives {"a","b"} and empty input gives
  // {""}; parts.back() is therefore always valid.
  for (std::size_t i = 0; i <= input.size(); ++i) {
    if (i == input.size() || input[i] == '\0') {
      parts.push_back(input.substr(start, i - start));
      start = i + 1;
    }
  }
  const std::string normal = pt::normalize(input);
  if (!is_normal(normal) || pt::normalize(normal) != normal) std::abort();
  if (pt::is_absolute(normal) != pt::is_absolute(input)) std::abort();
  if (!is_normal(pt::join(parts))) std::abort();
  // Resolving against an absolute base must yield an absolute path whatever the parts are.
  const std::string resolved = pt::resolve(parts, "/current/folder");
  if (!is_normal(resolved) || !pt::is_absolute(resolved)) std::abort();
  (void)pt::dirname(input);
  (void)pt::extname(input);
  (void)pt::basename(input, parts.back());
  return 0;
}
