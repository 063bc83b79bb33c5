// Which page may call which host command: compiled grants and the access check.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "pane/grant_list.h"
#include "pane/permissions.h"
#include "pane/result.h"
#include "pane/url.h"

namespace pane {

namespace detail {
struct CompiledUrlPattern;
}

/// A case-sensitive glob: "*" matches any run of characters, the empty run included; every other
/// character matches itself. "?" and "[" are refused at compile time rather than read literally,
/// so a pattern written for a richer glob syntax fails loudly instead of matching nothing.
class GlobPattern {
 public:
  static Result<GlobPattern> compile(std::string_view text);
  bool matches(std::string_view text) const;
  const std::string& source() const { return source_; }

 private:
  std::string source_;
  /// The literal runs between the stars; one piece when the pattern has no star.
  std::vector<std::string> pieces_;
};

/// A URL as URL patterns read it, prepared once for testing it against many patterns: its
/// component texts and whether it holds a line terminator. Refers into `url`, which must outlive
/// it.
class UrlMatchSubject {
 public:
  explicit UrlMatchSubject(const Url& url);
  UrlMatchSubject(const UrlMatchSubject&) = delete;
  UrlMatchSubject& operator=(const UrlMatchSubject&) = delete;

 private:
  friend class UrlPattern;
  static constexpr std::size_t kComponentCount = 8;
  /// Protocol, username, password, hostname, port, pathname, search, hash.
  std::array<std::string_view, kComponentCount> components_;
  std::array<char, 8> port_text_{};
  std::string_view href_;
  /// Scanned only once a pattern's components all matched: unknown (-1), no (0), yes (1).
  mutable signed char line_terminator_ = -1;
};

/// A WHATWG URL Pattern, built from a constructor string ("https://*.example.com"); absent or
/// empty search and hash become "*", and a pathname that is absent, empty or "/" becomes "*".
/// Components hold fixed text and "*" wildcards; named groups, regular expressions, "{...}"
/// groups and modifiers are refused at parse time.
class UrlPattern {
 public:
  static Result<UrlPattern> parse(std::string_view text);
  /// The URL Pattern test on the whole URL: every component matches.
  bool matches(const Url& url) const;
  /// The same test on a URL prepared once for many patterns.
  bool matches(const UrlMatchSubject& url) const;

  struct Components {
    std::string protocol, username, password, hostname, port, pathname, search, hash;
  };
  /// The pattern strings of the eight components after defaults were applied, canonicalized
  /// (protocol and hostname lower-cased, default port dropped).
  const Components& components() const { return components_; }

 private:
  Components components_;
  std::shared_ptr<const detail::CompiledUrlPattern> compiled_;
};

/// Who may call: the application's local pages, or remote pages whose URL matches a pattern.
struct LocalOrigin {};
struct RemoteOrigin {
  std::string source;
  /// Shared among copies of the grant.
  std::shared_ptr<const UrlPattern> pattern;
};
using CallerOrigin = std::variant<LocalOrigin, RemoteOrigin>;

struct CommandGrant {
  std::optional<std::uint64_t> scope_id;
  std::vector<GlobPattern> window_patterns;
  std::vector<GlobPattern> webview_patterns;
  CallerOrigin caller_origin;
};

/// Command key ("plugin:window|close", or an application command) to its grants in stored order,
/// ordered byte-wise. Grants are immutable and shared, so handing them to a handler is a
/// reference-count increment, not a deep copy.
using GrantedCommandTable =
    std::map<std::string, std::vector<std::shared_ptr<const CommandGrant>>, std::less<>>;

/// The calling page, as the bridge classified it.
struct Caller {
  enum class Kind { local, remote };
  Kind kind = Kind::remote;
  /// The page's URL; present whenever the bridge could parse it. A remote caller without one
  /// matches no grant.
  std::optional<Url> url;
};

/// Local when the URL's scheme is "pane" and its host exactly "localhost" (the framework's local
/// origin, served by its page protocol); everything else is remote.
Caller classify_caller(const Url& page_url);

/// Whether `grant` admits the caller: its origin (local grants only local callers; remote grants
/// remote callers whose URL matches) and its labels (a web-view pattern or a window pattern).
bool grant_matches(const CommandGrant& grant, std::string_view window_label,
                   std::string_view webview_label, const Caller& caller);

struct AccessDecision;

class CommandAuthority {
 public:
  CommandAuthority(PermissionManifestTable manifests, GrantedCommandTable granted,
                   GrantedCommandTable denied, bool app_permissions_present);

  /// The grants of `command` that match the caller, in stored order; nothing when a denial
  /// matches, the command has no grants or none matches. Takes the authority's lock.
  std::optional<std::vector<std::shared_ptr<const CommandGrant>>> find_matching_grants(
      std::string_view command, std::string_view window_label, std::string_view webview_label,
      const Caller& caller) const;

  bool app_permissions_present() const { return app_permissions_present_; }
  /// Kept for the record; the access check does not consult it.
  const PermissionManifestTable& permission_manifests() const { return manifests_; }
  const GrantedCommandTable& granted_commands() const { return granted_; }
  const GrantedCommandTable& denied_commands() const { return denied_; }

 private:
  friend AccessDecision check_access(const CommandAuthority&, std::string_view, std::string_view,
                                     std::string_view, const Caller&);

  /// Empty when nothing matches or a denial does.
  GrantList find_matching_grants_locked(std::string_view command, std::string_view window_label,
                                        std::string_view webview_label, const Caller& caller) const;

  using Grants = std::vector<std::shared_ptr<const CommandGrant>>;

  /// A table's keys in an open-addressing hash table that refers into the table (which never
  /// changes after construction), so a lookup hashes the name once and compares one key instead
  /// of one per level of the tree.
  class GrantIndex {
   public:
    explicit GrantIndex(const GrantedCommandTable& table);
    const Grants* find(std::string_view command) const;

   private:
    struct Slot {
      std::uint64_t hash = 0;
      std::string_view key;
      const Grants* grants = nullptr;
    };
    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
  };

  mutable std::mutex mutex_;
  PermissionManifestTable manifests_;
  GrantedCommandTable granted_;
  GrantedCommandTable denied_;
  GrantIndex granted_index_;
  GrantIndex denied_index_;
  bool app_permissions_present_ = false;
};

/// The outcome of the bridge's access check for one call.
struct AccessDecision {
  enum class Kind { group_command, app_command, refused };
  Kind kind = Kind::refused;
  /// The grants that admitted the call, handed on to its handler.
  GrantList grants;
};

/// The framework's own channel command, accepted without a grant.
inline constexpr std::string_view kChannelFetchCommand = "plugin:__channel__|fetch";

/// The bridge's rule, under the authority's lock: "plugin:" names need a grant (the channel
/// command excepted); other names pass for local callers while the application has no
/// permissions of its own, else need a grant. The lock is released when this returns, before any
/// handler runs.
AccessDecision check_access(const CommandAuthority& authority, std::string_view command,
                            std::string_view window_label, std::string_view webview_label,
                            const Caller& caller);

}  // namespace pane
