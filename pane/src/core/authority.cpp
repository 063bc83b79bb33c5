#include "pane/authority.h"

namespace pane {
namespace {

bool origin_matches(const CallerOrigin& origin, const Caller& caller) {
  if (std::holds_alternative<LocalOrigin>(origin)) return caller.kind == Caller::Kind::local;
  const auto& remote = std::get<RemoteOrigin>(origin);
  return caller.kind == Caller::Kind::remote && caller.url && remote.pattern &&
         remote.pattern->matches(*caller.url);
}

bool any_matches(const std::vector<GlobPattern>& patterns, std::string_view label) {
  for (const GlobPattern& pattern : patterns) {
    if (pattern.matches(label)) return true;
  }
  return false;
}

}  // namespace

Caller classify_caller(const Url& page_url) {
  const bool local =
      page_url.scheme() == "pane" && page_url.host() && *page_url.host() == "localhost";
  return Caller{local ? Caller::Kind::local : Caller::Kind::remote, page_url};
}

bool grant_matches(const CommandGrant& grant, std::string_view window_label,
                   std::string_view webview_label, const Caller& caller) {
  // Labels first: a glob test is cheaper than a URL pattern test.
  return (any_matches(grant.webview_patterns, webview_label) ||
          any_matches(grant.window_patterns, window_label)) &&
         origin_matches(grant.caller_origin, caller);
}

CommandAuthority::CommandAuthority(PermissionManifestTable manifests, GrantedCommandTable granted,
                                   GrantedCommandTable denied, bool app_permissions_present)
    : manifests_(std::move(manifests)),
      granted_(std::move(granted)),
      denied_(std::move(denied)),
      app_permissions_present_(app_permissions_present) {}

std::optional<std::vector<std::shared_ptr<const CommandGrant>>>
CommandAuthority::find_matching_grants(std::string_view command, std::string_view window_label,
                                       std::string_view webview_label, const Caller& caller) const {
  std::lock_guard lock(mutex_);
  return find_matching_grants_locked(command, window_label, webview_label, caller);
}

std::optional<std::vector<std::shared_ptr<const CommandGrant>>>
CommandAuthority::find_matching_grants_locked(std::string_view command,
                                              std::string_view window_label,
                                              std::string_view webview_label,
                                              const Caller& caller) const {
  if (auto denied = denied_.find(command); denied != denied_.end()) {
    for (const auto& grant : denied->second) {
      if (grant && grant_matches(*grant, window_label, webview_label, caller)) return std::nullopt;
    }
  }
  const auto granted = granted_.find(command);
  if (granted == granted_.end()) return std::nullopt;
  std::vector<std::shared_ptr<const CommandGrant>> kept;
  for (const auto& grant : granted->second) {
    if (!grant || !grant_matches(*grant, window_label, webview_label, caller)) continue;
    if (kept.empty()) kept.reserve(granted->second.size());  // one allocation, and none on refusal
    kept.push_back(grant);
  }
  if (kept.empty()) return std::nullopt;
  return kept;
}

AccessDecision check_access(const CommandAuthority& authority, std::string_view command,
                            std::string_view window_label, std::string_view webview_label,
                            const Caller& caller) {
  std::optional<std::vector<std::shared_ptr<const CommandGrant>>> grants;
  bool app_permissions_present = false;
  {
    std::lock_guard lock(authority.mutex_);
    grants = authority.find_matching_grants_locked(command, window_label, webview_label, caller);
    app_permissions_present = authority.app_permissions_present_;
  }
  using Kind = AccessDecision::Kind;
  if (command.starts_with("plugin:")) {
    if (grants) return {Kind::group_command, std::move(*grants)};
    if (command == kChannelFetchCommand) return {Kind::group_command, {}};
    return {};
  }
  if (grants) return {Kind::app_command, std::move(*grants)};
  if (caller.kind == Caller::Kind::local && !app_permissions_present) {
    return {Kind::app_command, {}};
  }
  return {};
}

}  // namespace pane
