#include "pane/authority.h"

namespace pane {
namespace {

// The caller's URL prepared for pattern tests at most once per check, and only when a remote
// grant's labels admit the call.
class CallerUrl {
 public:
  explicit CallerUrl(const Caller& caller) : caller_(caller) {}

  const UrlMatchSubject* subject() {
    if (!caller_.url) return nullptr;
    if (!subject_) subject_.emplace(*caller_.url);
    return &*subject_;
  }

 private:
  const Caller& caller_;
  std::optional<UrlMatchSubject> subject_;
};

bool origin_matches(const CallerOrigin& origin, const Caller& caller, CallerUrl& url) {
  if (std::holds_alternative<LocalOrigin>(origin)) return caller.kind == Caller::Kind::local;
  const auto& remote = std::get<RemoteOrigin>(origin);
  if (caller.kind != Caller::Kind::remote || !remote.pattern) return false;
  const UrlMatchSubject* subject = url.subject();
  return subject && remote.pattern->matches(*subject);
}

bool any_matches(const std::vector<GlobPattern>& patterns, std::string_view label) {
  for (const GlobPattern& pattern : patterns) {
    if (pattern.matches(label)) return true;
  }
  return false;
}

bool grant_admits(const CommandGrant& grant, std::string_view window_label,
                  std::string_view webview_label, const Caller& caller, CallerUrl& url) {
  // Labels first: a glob test is cheaper than a URL pattern test.
  return (any_matches(grant.webview_patterns, webview_label) ||
          any_matches(grant.window_patterns, window_label)) &&
         origin_matches(grant.caller_origin, caller, url);
}

}  // namespace

Caller classify_caller(const Url& page_url) {
  const bool local =
      page_url.scheme() == "pane" && page_url.host() && *page_url.host() == "localhost";
  return Caller{local ? Caller::Kind::local : Caller::Kind::remote, page_url};
}

bool grant_matches(const CommandGrant& grant, std::string_view window_label,
                   std::string_view webview_label, const Caller& caller) {
  CallerUrl url(caller);
  return grant_admits(grant, window_label, webview_label, caller, url);
}

CommandAuthority::GrantIndex CommandAuthority::index(const GrantedCommandTable& table) {
  GrantIndex index;
  index.reserve(table.size());
  for (const auto& [key, grants] : table) index.emplace(key, &grants);
  return index;
}

CommandAuthority::CommandAuthority(PermissionManifestTable manifests, GrantedCommandTable granted,
                                   GrantedCommandTable denied, bool app_permissions_present)
    : manifests_(std::move(manifests)),
      granted_(std::move(granted)),
      denied_(std::move(denied)),
      granted_index_(index(granted_)),
      denied_index_(index(denied_)),
      app_permissions_present_(app_permissions_present) {}

std::optional<std::vector<std::shared_ptr<const CommandGrant>>>
CommandAuthority::find_matching_grants(std::string_view command, std::string_view window_label,
                                       std::string_view webview_label, const Caller& caller) const {
  std::lock_guard lock(mutex_);
  const GrantList kept = find_matching_grants_locked(command, window_label, webview_label, caller);
  if (kept.empty()) return std::nullopt;
  return kept.to_vector();
}

GrantList CommandAuthority::find_matching_grants_locked(std::string_view command,
                                                        std::string_view window_label,
                                                        std::string_view webview_label,
                                                        const Caller& caller) const {
  CallerUrl url(caller);
  if (auto denied = denied_index_.find(command); denied != denied_index_.end()) {
    for (const auto& grant : *denied->second) {
      if (grant && grant_admits(*grant, window_label, webview_label, caller, url)) return {};
    }
  }
  GrantList kept;
  const auto granted = granted_index_.find(command);
  if (granted == granted_index_.end()) return kept;
  for (const auto& grant : *granted->second) {
    if (grant && grant_admits(*grant, window_label, webview_label, caller, url)) {
      kept.push_back(grant);
    }
  }
  return kept;
}

AccessDecision check_access(const CommandAuthority& authority, std::string_view command,
                            std::string_view window_label, std::string_view webview_label,
                            const Caller& caller) {
  using Kind = AccessDecision::Kind;
  // The grants are built in place and returned as they are, never moved on the way out.
  std::unique_lock lock(authority.mutex_);
  AccessDecision decision{Kind::refused, authority.find_matching_grants_locked(
                                             command, window_label, webview_label, caller)};
  const bool app_permissions_present = authority.app_permissions_present_;
  lock.unlock();
  const bool granted = !decision.grants.empty();
  if (command.starts_with("plugin:")) {
    if (granted || command == kChannelFetchCommand) decision.kind = Kind::group_command;
  } else if (granted || (caller.kind == Caller::Kind::local && !app_permissions_present)) {
    decision.kind = Kind::app_command;
  }
  return decision;
}

}  // namespace pane
