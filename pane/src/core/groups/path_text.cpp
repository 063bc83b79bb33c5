/*
 * Pure string path arithmetic with "/" as the only separator. normalize splits a path into
 * components and rebuilds it, and join and resolve concatenate their parts before handing the text
 * to normalize, so every rule about ".", ".." and repeated separators lives in one place. dirname,
 * basename and extname instead cut at the last separator after trimming trailing ones, and extname
 * works on basename's result.
 */
#include "path_text.h"

namespace pane::detail::path_text {
namespace {

// Keeps a lone "/" so the root is never trimmed to empty: "///" gives "/", "a//" gives "a".
std::string_view without_trailing_separators(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  return path;
}

}  // namespace

bool is_absolute(std::string_view path) { return !path.empty() && path.front() == '/'; }

std::string normalize(std::string_view path) {
  const bool absolute = is_absolute(path);
  std::vector<std::string_view> kept;
  std::size_t start = 0;
  // Runs one step past the last separator so the final component is read; a trailing "/" then
  // yields an empty part that is skipped.
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view part = path.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // A ".." cancels only a real component. After another ".." it stacks, so "a/../.." keeps one
      // "..", while at an absolute root it is dropped.
      if (!kept.empty() && kept.back() != "..") {
        kept.pop_back();
      } else if (!absolute) {
        kept.push_back(part);
      }
      continue;
    }
    kept.push_back(part);
  }
  std::string out = absolute ? "/" : "";
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (i > 0) out += '/';
    out += kept[i];
  }
  if (out.empty()) out = ".";
  return out;
}

std::string join(const std::vector<std::string>& parts) {
  std::string joined;
  for (const auto& part : parts) {
    if (part.empty()) continue;
    if (!joined.empty()) joined += '/';
    joined += part;
  }
  return normalize(joined);
}

std::string resolve(const std::vector<std::string>& parts, std::string_view current_folder) {
  std::size_t first = parts.size();
  while (first > 0 && !is_absolute(parts[first - 1])) --first;
  std::string joined = first > 0 ? std::string() : std::string(current_folder);
  for (std::size_t i = first > 0 ? first - 1 : 0; i < parts.size(); ++i) {
    if (parts[i].empty()) continue;
    if (!joined.empty()) joined += '/';
    joined += parts[i];
  }
  return normalize(joined);
}

std::string dirname(std::string_view path) {
  path = without_trailing_separators(path);
  const auto slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  std::string_view parent = without_trailing_separators(path.substr(0, slash));
  if (parent.empty()) return "/";
  return std::string(parent);
}

std::string basename(std::string_view path, std::optional<std::string_view> ext) {
  path = without_trailing_separators(path);
  if (path == "/") return "";
  const auto slash = path.rfind('/');
  std::string name(slash == std::string_view::npos ? path : path.substr(slash + 1));
  if (ext && !ext->empty()) {
    std::string suffix = ext->front() == '.' ? std::string(*ext) : "." + std::string(*ext);
    if (name.size() > suffix.size() && name.ends_with(suffix)) {
      name.resize(name.size() - suffix.size());
    }
  }
  return name;
}

std::string extname(std::string_view path) {
  const std::string name = basename(path);
  const auto dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return "";
  return name.substr(dot + 1);
}

}  // namespace pane::detail::path_text
