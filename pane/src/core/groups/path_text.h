// Path computation on text, with POSIX separators. Nothing here touches the file system: no
// folder is read, created or checked, and symbolic links are not followed.
//
// Rules shared by every function:
// - "/" is the only separator; runs of "/" count as one.
// - A path is absolute when it starts with "/".
// - Normalizing drops "." components and empty components, lets ".." remove the component before
//   it (at the root it is dropped, in a relative path with nothing left to remove it is kept),
//   and drops a trailing "/". An empty relative result is ".".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pane::detail::path_text {

bool is_absolute(std::string_view path);

/// The normalized form: normalize("a//b/./c/..") == "a/b", normalize("/../x/") == "/x".
std::string normalize(std::string_view path);

/// The non-empty parts joined with "/" and normalized. A later absolute part does not restart
/// the path: join({"a", "/b"}) == "a/b". No parts, or only empty ones, give ".".
std::string join(const std::vector<std::string>& parts);

/// Like join, but working from the last part back to the last absolute one, and starting from
/// `current_folder` (an absolute path) when no part is absolute. The result is absolute and
/// normalized: resolve({"a", "/b", "c"}, "/w") == "/b/c", resolve({"a"}, "/w") == "/w/a".
std::string resolve(const std::vector<std::string>& parts, std::string_view current_folder);

/// Everything before the last component, trailing "/" ignored: dirname("/a/b/") == "/a",
/// dirname("/a") == "/", dirname("a") == ".", dirname("") == ".". Not normalized.
std::string dirname(std::string_view path);

/// The last component, trailing "/" ignored: basename("/a/b.txt/") == "b.txt",
/// basename("/") == "". With `ext`, a name that ends with "." + ext (a leading "." in `ext` is
/// optional) and is longer than that suffix loses it: basename("a.txt", "txt") == "a".
std::string basename(std::string_view path, std::optional<std::string_view> ext = std::nullopt);

/// The extension of the last component, without its dot: extname("a/b.tar.gz") == "gz". Empty
/// when the name has no dot after its first character ("Makefile", ".bashrc") or ends with one.
std::string extname(std::string_view path);

}  // namespace pane::detail::path_text
