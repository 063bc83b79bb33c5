// Which page may call which host command: compiled grants and the access check.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "pane/permissions.h"
#include "pane/result.h"
#include "pane/url.h"

namespace pane {

/// A case-sensitive glob: "*" matches any run of characters, the empty run included.
class GlobPattern {
 public:
  static Result<GlobPattern> compile(std::string_view text);
  bool matches(std::string_view text) const;
  const std::string& source() const { return source_; }

 private:
  std::string source_;
};

/// A WHATWG URL Pattern, built from a constructor string; absent or empty search and hash become
/// "*", and a pathname that is absent, empty or "/" becomes "*".
class UrlPattern {
 public:
  static Result<UrlPattern> parse(std::string_view text);
  bool matches(const Url& url) const;

  struct Components {
    std::string protocol, username, password, hostname, port, pathname, search, hash;
  };
  /// The pattern strings of the eight components after defaults were applied.
  const Components& components() const { return components_; }

 private:
  struct Compiled;
  Components components_;
  std::shared_ptr<const Compiled> compiled_;
};

/// Who may call: the application's local pages, or remote pages whose URL matches a pattern.
struct LocalOrigin {};
struct RemoteOrigin {
  std::string source;
  std::shared_ptr<const UrlPattern> pattern;
};
using CallerOrigin = std::variant<LocalOrigin, RemoteOrigin>;

struct CommandGrant {
  std::optional<std::uint64_t> scope_id;
  std::vector<GlobPattern> window_patterns;
  std::vector<GlobPattern> webview_patterns;
  CallerOrigin caller_origin;
};

/// Command key ("plugin:window|close", or an application command) to its grants, ordered
/// byte-wise.
using GrantedCommandTable = std::map<std::string, std::vector<CommandGrant>, std::less<>>;

/// The calling page, as the bridge classified it.
struct Caller {
  enum class Kind { local, remote };
  Kind kind = Kind::remote;
  /// The page's URL; always present for remote callers.
  std::optional<Url> url;
};

/// Local when the URL's scheme and host are the framework's local origin ("pane://localhost").
Caller classify_caller(const Url& page_url);

class CommandAuthority {
 public:
  CommandAuthority(PermissionManifestTable manifests, GrantedCommandTable granted,
                   GrantedCommandTable denied, bool app_permissions_present);

  /// Copies of the grants of `command` that match the caller, in stored order; nothing when
  /// denied, ungranted or unmatched. Takes the authority's lock for the duration of the call.
  std::optional<std::vector<std::shared_ptr<const CommandGrant>>> find_matching_grants(
      std::string_view command, std::string_view window_label, std::string_view webview_label,
      const Caller& caller) const;

  bool app_permissions_present() const { return app_permissions_present_; }
  const PermissionManifestTable& permission_manifests() const { return manifests_; }
  const GrantedCommandTable& granted_commands() const { return granted_; }
  const GrantedCommandTable& denied_commands() const { return denied_; }

 private:
  mutable std::mutex mutex_;
  PermissionManifestTable manifests_;
  GrantedCommandTable granted_;
  GrantedCommandTable denied_;
  bool app_permissions_present_ = false;
};

/// The outcome of the bridge's access check for one call.
struct AccessDecision {
  enum class Kind { group_command, app_command, refused };
  Kind kind = Kind::refused;
  std::vector<std::shared_ptr<const CommandGrant>> grants;
};

/// The bridge's rule: "plugin:" names need a grant; other names pass for local callers while the
/// application has no permissions of its own, else need a grant.
AccessDecision check_access(const CommandAuthority& authority, std::string_view command,
                            std::string_view window_label, std::string_view webview_label,
                            const Caller& caller);

}  // namespace pane
