// plugin:path — named folders and path computation for pages. Every command is pure computation
// on text (see path_text.h): nothing is created, read or checked, and symbolic links are not
// followed. Folder texts that are not valid UTF-8 have their bad sequences replaced.
#include <array>
#include <filesystem>
#include <system_error>

#include "../app_core.h"
#include "arguments.h"
#include "groups.h"
#include "pane/paths.h"
#include "path_text.h"

namespace pane::detail {
namespace {

/// Parts accepted by join and resolve.
constexpr std::size_t kMaxPathParts = 256;

/// The named folders; a page names one by its name or by its number, which is its position in
/// this list counted from 1 (Audio = 1 ... Template = 23).
constexpr std::array<std::string_view, 23> kDirectoryNames = {
    "Audio",  "Cache",   "Config",     "Data", "LocalData", "Document", "Download",     "Picture",
    "Public", "Video",   "Resource",   "Temp", "AppConfig", "AppData",  "AppLocalData", "AppCache",
    "AppLog", "Desktop", "Executable", "Font", "Home",      "Runtime",  "Template"};

// The platform answers no path when it does not know the folder, which becomes an error.
Result<std::filesystem::path> known(KnownFolder folder) {
  auto path = platform().known_folder(folder);
  if (!path) return Error{"unknown path"};
  return *path;
}

Result<std::filesystem::path> below(Result<std::filesystem::path> base, const char* name) {
  // An error passes through unchanged, so chained calls such as Executable's report the first
  // failure.
  if (!base) return base;
  return *base / name;
}

/// The folder for a name of kDirectoryNames; the application's folders are named after its
/// identifier. An error when the system does not know the folder.
Result<std::filesystem::path> directory_path(std::string_view name, const PathResolver& paths) {
  // Every name in kDirectoryNames has a branch here, so the final error is reached only for other
  // text.
  if (name == "Audio") return known(KnownFolder::music);
  if (name == "Cache") return known(KnownFolder::cache);
  if (name == "Config") return known(KnownFolder::config);
  if (name == "Data") return known(KnownFolder::data);
  if (name == "LocalData") return known(KnownFolder::local_data);
  if (name == "Document") return known(KnownFolder::documents);
  if (name == "Download") return known(KnownFolder::downloads);
  if (name == "Picture") return known(KnownFolder::pictures);
  if (name == "Public") return known(KnownFolder::public_share);
  if (name == "Video") return known(KnownFolder::videos);
  if (name == "Resource") {
    // The program's resources are installed beside it.
    auto exe = platform().current_exe_path();
    if (!exe) return Error{"unknown path"};
    // The folder holding the running executable.
    return exe->parent_path();
  }
  if (name == "Temp") return paths.temp_dir();
  if (name == "AppConfig") return paths.app_config_dir();
  if (name == "AppData") return paths.app_data_dir();
  if (name == "AppLocalData") return paths.app_local_data_dir();
  if (name == "AppCache") return paths.app_cache_dir();
  // Logs go in a "logs" folder below the application's local data folder.
  if (name == "AppLog") return below(paths.app_local_data_dir(), "logs");
  if (name == "Desktop") return known(KnownFolder::desktop);
  // The user's own programs: ~/.local/bin by the XDG convention.
  if (name == "Executable") return below(below(known(KnownFolder::home), ".local"), "bin");
  // Fonts go in a "fonts" folder below the user's data folder.
  if (name == "Font") return below(known(KnownFolder::data), "fonts");
  if (name == "Home") return known(KnownFolder::home);
  if (name == "Runtime") return known(KnownFolder::runtime);
  if (name == "Template") return known(KnownFolder::templates);
  return Error{"unknown path"};
}

Result<std::string_view> directory_name(const Arguments& args) {
  // The argument is either an exact, case-sensitive folder name or a whole number from 1 to 23.
  // The answer views the constant list, so it never dangles.
  auto value = args.value("directory");
  if (!value) return value.error();
  const nlohmann::json& v = **value;
  if (v.is_string()) {
    for (auto name : kDirectoryNames) {
      if (v.get_ref<const std::string&>() == name) return name;
    }
    return args.invalid("directory", "not a known folder name");
  }
  // whole_number_of is bounded by the list size and zero is rejected here; 3 gives index 2,
  // "Config".
  if (auto n = whole_number_of(v, kDirectoryNames.size()); n && *n >= 1) {
    return kDirectoryNames[*n - 1];
  }
  return args.invalid("directory", "not a folder name or a folder number from 1 to " +
                                       std::to_string(kDirectoryNames.size()));
}

// Answers the path commands; handle returns false, leaving the request unanswered, for any command
// it does not know.
class PathGroup : public CommandGroup {
 public:
  std::string_view name() const override { return "path"; }

  Result<void> start(AppCore& core) override {
    // resolve_directory reads the configuration through core_, so start must run before any
    // command reaches it.
    core_ = &core;
    return {};
  }

  bool handle(std::string_view command, InvokeRequest& request) override {
    // Each command reads its arguments from this one view of the request.
    const Arguments args(request);
    if (command == "resolve_directory") {
      answer(request, resolve_directory(args));
    } else if (command == "resolve") {
      answer(request, resolve(args));
    } else if (command == "join") {
      answer(request, with_parts(args, [](const auto& parts) { return path_text::join(parts); }));
    } else if (command == "normalize") {
      answer(request, with_path(args, [](auto p) { return path_text::normalize(p); }));
    } else if (command == "dirname") {
      answer(request, with_path(args, [](auto p) { return path_text::dirname(p); }));
    } else if (command == "extname") {
      answer(request, with_path(args, [](auto p) { return path_text::extname(p); }));
    } else if (command == "is_absolute") {
      answer(request, with_path(args, [](auto p) { return path_text::is_absolute(p); }));
    } else if (command == "basename") {
      answer(request, basename(args));
    } else {
      return false;
    }
    return true;
  }

 private:
  template <class F>
  static Result<nlohmann::json> with_path(const Arguments& args, F compute) {
    auto path = args.text("path");
    if (!path) return path.error();
    return nlohmann::json(compute(std::string_view(*path)));
  }

  template <class F>
  static Result<nlohmann::json> with_parts(const Arguments& args, F compute) {
    // At most kMaxPathParts texts are accepted under "paths"; a failure is answered as the
    // argument error.
    auto parts = args.texts("paths", kMaxPathParts);
    if (!parts) return parts.error();
    return nlohmann::json(compute(*parts));
  }

  static Result<nlohmann::json> basename(const Arguments& args) {
    auto path = args.text("path");
    if (!path) return path.error();
    // "ext" may be absent; its optional is handed to basename as it is.
    auto ext = args.optional_text("ext");
    if (!ext) return ext.error();
    return nlohmann::json(path_text::basename(*path, *ext));
  }

  static Result<nlohmann::json> resolve(const Arguments& args) {
    auto parts = args.texts("paths", kMaxPathParts);
    if (!parts) return parts.error();
    std::error_code ec;
    // The base is the process's current folder, read anew at each call, so a change of folder
    // changes later answers.
    const auto current = std::filesystem::current_path(ec);
    if (ec) return Error{"the current folder is unknown: " + ec.message()};
    // lossy_text converts the base to text before it is combined with the given parts.
    return nlohmann::json(path_text::resolve(*parts, lossy_text(current)));
  }

  Result<nlohmann::json> resolve_directory(const Arguments& args) const {
    auto name = directory_name(args);
    if (!name) return name.error();
    auto tail = args.optional_text("path");
    if (!tail) return tail.error();
    // Built for each call from the application's identifier, which names the application's own
    // folders.
    const PathResolver paths(core_->context().configuration.identifier);
    auto folder = directory_path(*name, paths);
    // The resolver's error is replaced by one that names the folder asked for.
    if (!folder) return Error{"unknown path: the " + std::string(*name) + " folder"};
    std::string text = lossy_text(*folder);
    // A tail is joined only when it is given and not empty; otherwise the folder itself is
    // answered.
    if (*tail && !(*tail)->empty()) text = path_text::join({text, **tail});
    return nlohmann::json(std::move(text));
  }

  AppCore* core_ = nullptr;
};

}  // namespace

// Creates the path group; its start must run before it handles commands.
std::unique_ptr<CommandGroup> make_path_group() { return std::make_unique<PathGroup>(); }

}  // namespace pane::detail
