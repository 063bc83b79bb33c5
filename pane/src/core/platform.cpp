/*
 * The GLib-backed platform, and the process-wide choice of which platform is in force. platform()
 * prefers the innermost ScopedPlatform override, then a replacement given to set_system_platform,
 * then a static GlibPlatform. Folder queries give nothing for absent or unset folders, except the
 * data, config, cache and local data bases, which are named whether or not they exist.
 */
#include <glib.h>
#include <unistd.h>

#include <system_error>

#include "glib_platform.h"

namespace pane {
namespace {

// Set and restored by ScopedPlatform; each scope saves the previous value, so nested scopes unwind
// in reverse order.
Platform* g_override = nullptr;
Platform* g_system = nullptr;

std::optional<std::filesystem::path> existing_dir(const char* path) {
  // Null, empty and non-directory paths all give nothing; the error_code overload keeps
  // is_directory from throwing.
  if (path == nullptr || *path == '\0') return std::nullopt;
  std::error_code ec;
  if (!std::filesystem::is_directory(path, ec)) return std::nullopt;
  return std::filesystem::path(path);
}

std::optional<std::filesystem::path> user_special(GUserDirectory dir) {
  // GLib answers the home folder when the XDG entry is missing; that is not this folder.
  const char* path = g_get_user_special_dir(dir);
  if (path == nullptr) return std::nullopt;
  if (std::filesystem::path(path) == std::filesystem::path(g_get_home_dir())) return std::nullopt;
  return existing_dir(path);
}

}  // namespace

namespace detail {

std::optional<std::filesystem::path> GlibPlatform::known_folder(KnownFolder folder) {
  switch (folder) {
    case KnownFolder::home:
      return existing_dir(g_get_home_dir());
    case KnownFolder::desktop:
      return user_special(G_USER_DIRECTORY_DESKTOP);
    case KnownFolder::documents:
      return user_special(G_USER_DIRECTORY_DOCUMENTS);
    case KnownFolder::downloads:
      return user_special(G_USER_DIRECTORY_DOWNLOAD);
    case KnownFolder::pictures:
      return user_special(G_USER_DIRECTORY_PICTURES);
    case KnownFolder::music:
      return user_special(G_USER_DIRECTORY_MUSIC);
    case KnownFolder::videos:
      return user_special(G_USER_DIRECTORY_VIDEOS);
    case KnownFolder::public_share:
      return user_special(G_USER_DIRECTORY_PUBLIC_SHARE);
    case KnownFolder::templates:
      return user_special(G_USER_DIRECTORY_TEMPLATES);
    // Base folders are named even when they do not exist yet: callers create what they need.
    case KnownFolder::data:
      return std::filesystem::path(g_get_user_data_dir());
    case KnownFolder::config:
      return std::filesystem::path(g_get_user_config_dir());
    case KnownFolder::cache:
      return std::filesystem::path(g_get_user_cache_dir());
    case KnownFolder::local_data:
      // Local data shares the data folder here.
      return std::filesystem::path(g_get_user_data_dir());
    case KnownFolder::runtime: {
      const char* dir = g_getenv("XDG_RUNTIME_DIR");
      return existing_dir(dir);
    }
  }
  // Reached only for a value outside the listed enumerators.
  return std::nullopt;
}

std::filesystem::path GlibPlatform::temp_folder() { return g_get_tmp_dir(); }

std::optional<std::filesystem::path> GlibPlatform::current_exe_path() {
  std::error_code ec;
  // Reads the Linux procfs link to the running executable; any failure, such as a missing /proc,
  // gives nothing.
  auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return std::nullopt;
  return path;
}

Result<void> GlibPlatform::spawn_hidden_process(const std::vector<std::string>& argv) {
  if (argv.empty()) return Error{"no program given"};
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  // g_spawn_async takes non-const strings; the pointers stay valid while argv lives, and the list
  // ends with the null that GLib requires.
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  GError* error = nullptr;
  // Without G_SPAWN_DO_NOT_REAP_CHILD GLib reaps the child itself, so none is left behind.
  const gboolean ok =
      g_spawn_async(nullptr, args.data(), nullptr,
                    static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDIN_FROM_DEV_NULL),
                    nullptr, nullptr, nullptr, &error);
  if (!ok) {
    // The message is read before g_clear_error frees the GError and resets the pointer.
    Error e{error != nullptr ? error->message : "spawn failed"};
    g_clear_error(&error);
    return e;
  }
  return {};
}

std::optional<std::filesystem::path> GlibPlatform::show_save_dialog(const SaveDialogOptions&) {
  return std::nullopt;
}

void set_system_platform(Platform* replacement) { g_system = replacement; }

}  // namespace detail

Platform& system_platform() {
  static detail::GlibPlatform fallback;
  return g_system != nullptr ? *g_system : fallback;
}

Platform& platform() { return g_override != nullptr ? *g_override : system_platform(); }

ScopedPlatform::ScopedPlatform(Platform& replacement) : previous_(g_override) {
  g_override = &replacement;
}

ScopedPlatform::~ScopedPlatform() { g_override = previous_; }

std::string lossy_text(const std::filesystem::path& path) {
  const std::string& raw = path.native();
  // Invalid UTF-8 sequences become replacement characters; the GLib result is copied into a
  // std::string and then freed.
  char* valid = g_utf8_make_valid(raw.data(), static_cast<gssize>(raw.size()));
  std::string out(valid);
  g_free(valid);
  return out;
}

}  // namespace pane
