/*
 * Decides whether a page may run a command. Each command's deny and grant lists are found through
 * open-addressing hash indexes built over the authority's tables, and a grant admits a call when
 * one of its web view or window label globs matches and its origin fits the caller: local pages by
 * kind, remote ones by URL pattern. One admitting deny refuses the call outright; otherwise every
 * admitting grant is kept. check_access turns the kept grants into a decision that also covers
 * local app commands and the channel fetch command.
 */
#include "pane/authority.h"

#include <cstring>

namespace pane {
namespace {

// The caller's URL prepared for pattern tests at most once per check, and only when a remote
// grant's labels admit the call.
class CallerUrl {
 public:
  explicit CallerUrl(const Caller& caller) : caller_(caller) {}

  const UrlMatchSubject* subject() {
    if (!caller_.url) return nullptr;
    // The subject is built at most once, on the first remote grant whose labels matched; a caller
    // without a URL makes every remote origin fail.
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
  // A remote origin without a pattern never admits anyone.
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

std::uint64_t load_word(const char* at) {
  std::uint64_t word;
  // memcpy reads eight bytes at any alignment without breaking aliasing rules.
  std::memcpy(&word, at, sizeof word);
  return word;
}

// Command names are short and share their "plugin:<group>|" start, so every byte counts: eight at
// a time, the last word overlapping the one before.
std::uint64_t hash_name(std::string_view name) {
  constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ULL;
  // Seeding with the length separates names that would otherwise load the same words, such as "a"
  // and "a\0", which zero-padding makes equal.
  std::uint64_t hash = name.size() * kMultiplier;
  const auto mix = [&hash](std::uint64_t word) {
    hash = (hash ^ word) * kMultiplier;
    hash ^= hash >> 29;
  };
  if (name.size() < 8) {
    std::uint64_t word = 0;
    if (!name.empty()) std::memcpy(&word, name.data(), name.size());
    mix(word);
    return hash;
  }
  std::size_t at = 0;
  // The loop stops while a full word still remains, and the tail word is the last eight bytes; a
  // 20-byte name loads bytes 0-7, 8-15 and then 12-19, while a 16-byte name loads 0-7 and 8-15
  // with no overlap.
  for (; at + 8 < name.size(); at += 8) mix(load_word(name.data() + at));
  mix(load_word(name.data() + name.size() - 8));
  return hash;
}

}  // namespace

Caller classify_caller(const Url& page_url) {
  // Only the scheme "pane" with host "localhost" counts as local; any other scheme or host is
  // remote.
  const bool local =
      page_url.scheme() == "pane" && page_url.host() && *page_url.host() == "localhost";
  return Caller{local ? Caller::Kind::local : Caller::Kind::remote, page_url};
}

bool grant_matches(const CommandGrant& grant, std::string_view window_label,
                   std::string_view webview_label, const Caller& caller) {
  CallerUrl url(caller);
  return grant_admits(grant, window_label, webview_label, caller, url);
}

CommandAuthority::GrantIndex::GrantIndex(const GrantedCommandTable& table) {
  if (table.empty()) return;
  std::size_t capacity = 8;
  while (capacity < 2 * table.size()) capacity *= 2;  // at most half full
  slots_.resize(capacity);
  mask_ = capacity - 1;
  for (const auto& [key, grants] : table) {
    const std::uint64_t hash = hash_name(key);
    std::size_t at = hash & mask_;
    while (slots_[at].grants != nullptr) at = (at + 1) & mask_;
    slots_[at] = Slot{hash, key, &grants};
  }
}

const CommandAuthority::Grants* CommandAuthority::GrantIndex::find(std::string_view command) const {
  // An empty table leaves no slots and mask_ unset, so lookups must stop here.
  if (slots_.empty()) return nullptr;
  const std::uint64_t hash = hash_name(command);
  // Probing ends at the first empty slot; the stored hash is compared before the string so most
  // mismatches cost one integer test.
  for (std::size_t at = hash & mask_; slots_[at].grants != nullptr; at = (at + 1) & mask_) {
    if (slots_[at].hash == hash && slots_[at].key == command) return slots_[at].grants;
  }
  return nullptr;
}

CommandAuthority::CommandAuthority(PermissionManifestTable manifests, GrantedCommandTable granted,
                                   GrantedCommandTable denied, bool app_permissions_present)
    : manifests_(std::move(manifests)),
      granted_(std::move(granted)),
      denied_(std::move(denied)),
      granted_index_(granted_),
      denied_index_(denied_),
      app_permissions_present_(app_permissions_present) {}

std::optional<std::vector<std::shared_ptr<const CommandGrant>>>
CommandAuthority::find_matching_grants(std::string_view command, std::string_view window_label,
                                       std::string_view webview_label, const Caller& caller) const {
  // The locked variant reads the tables and indexes and expects mutex_ to be held.
  std::lock_guard lock(mutex_);
  const GrantList kept = find_matching_grants_locked(command, window_label, webview_label, caller);
  // No admitting grant is reported as nullopt, never as an empty vector.
  if (kept.empty()) return std::nullopt;
  return kept.to_vector();
}

GrantList CommandAuthority::find_matching_grants_locked(std::string_view command,
                                                        std::string_view window_label,
                                                        std::string_view webview_label,
                                                        const Caller& caller) const {
  CallerUrl url(caller);
  if (const Grants* denied = denied_index_.find(command)) {
    for (const auto& grant : *denied) {
      // Deny wins: one admitting deny grant returns an empty list before the granted list is
      // consulted; null entries in either list are skipped.
      if (grant && grant_admits(*grant, window_label, webview_label, caller, url)) return {};
    }
  }
  GrantList kept;
  const Grants* granted = granted_index_.find(command);
  if (granted == nullptr) return kept;
  for (const auto& grant : *granted) {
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
  // The lock covers only the lookup and the flag read and is released before the decision is made.
  AccessDecision decision{Kind::refused, authority.find_matching_grants_locked(
                                             command, window_label, webview_label, caller)};
  const bool app_permissions_present = authority.app_permissions_present_;
  lock.unlock();
  const bool granted = !decision.grants.empty();
  // A plugin command needs an admitting grant, except kChannelFetchCommand, which becomes a group
  // command with empty grants; any other command passes with a grant, or from a local caller when
  // no app permissions are present.
  if (command.starts_with("plugin:")) {
    if (granted || command == kChannelFetchCommand) decision.kind = Kind::group_command;
  } else if (granted || (caller.kind == Caller::Kind::local && !app_permissions_present)) {
    decision.kind = Kind::app_command;
  }
  return decision;
}

}  // namespace pane
