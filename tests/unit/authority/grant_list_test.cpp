// The access check's lookup over many keys and its inline grant list past its inline capacity.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "pane/authority.h"

namespace {

using GrantPtr = std::shared_ptr<const pane::CommandGrant>;

// A local grant that matches one window-label pattern and no webview pattern.
GrantPtr local_grant(const std::string& window) {
  return std::make_shared<const pane::CommandGrant>(pane::CommandGrant{
      std::nullopt, {pane::GlobPattern::compile(window).value()}, {}, pane::LocalOrigin{}});
}

const pane::Caller kLocal = pane::classify_caller(*pane::Url::parse("pane://localhost/"));

// Each key's grant matches only its own window label, "w-" plus the key, so a found grant shows
// the lookup reached that exact key.
TEST(GrantListTest, EveryKeyOfALargeTableIsFoundAndNoOther) {
  pane::GrantedCommandTable table;
  std::vector<std::string> keys;
  // Example: i = 20 gives 20 % 19 = 1 "x", so the key is "plugin:group|x20".
  for (int i = 0; i < 300; ++i) {
    // Names of every length around the hash's word size, sharing long starts.
    keys.push_back("plugin:group|" + std::string(static_cast<std::size_t>(i % 19), 'x') +
                   std::to_string(i));
  }
  // The empty key and a one-character key are the shortest lengths; the empty key uses window "w".
  keys.push_back("");
  keys.push_back("a");
  for (const std::string& key : keys) table[key] = {local_grant(key.empty() ? "w" : "w-" + key)};
  const pane::CommandAuthority authority({}, table, {}, false);

  for (const std::string& key : keys) {
    const std::string window = key.empty() ? "w" : "w-" + key;
    const auto found = authority.find_matching_grants(key, window, window, kLocal);
    ASSERT_TRUE(found.has_value()) << key;
    EXPECT_EQ(*found, table.at(key)) << key;
  }
  // Each absent name is a prefix, an extension or a near neighbour of stored keys.
  for (const std::string absent :
       {"plugin:group|", "plugin:group|0x", "plugin:group|xxxxxxxxxxxxxxxxxx", "b", "plugin:"}) {
    EXPECT_FALSE(authority.find_matching_grants(absent, "w", "w", kLocal).has_value()) << absent;
  }
}

TEST(GrantListTest, MoreGrantsThanHeldInlineKeepTheirOrder) {
  // Grant lists of several lengths, so that some exceed the list's inline storage; each must come
  // back whole and in order.
  for (std::size_t count : {1u, 4u, 5u, 9u}) {
    std::vector<GrantPtr> grants;
    // The grants are alike, but each is its own object, so vector equality checks the pointers in
    // order.
    for (std::size_t i = 0; i < count; ++i) grants.push_back(local_grant("*"));
    const pane::CommandAuthority authority({}, {{"plugin:g|cmd", grants}}, {}, false);

    pane::AccessDecision decision =
        pane::check_access(authority, "plugin:g|cmd", "main", "main", kLocal);
    EXPECT_EQ(decision.kind, pane::AccessDecision::Kind::group_command);
    EXPECT_EQ(decision.grants, grants) << count;

    // A copy and a move of the list both keep the grants in order, and the moved-from list is left
    // empty.
    const pane::GrantList copy = decision.grants;
    const pane::GrantList moved = std::move(decision.grants);
    EXPECT_EQ(copy, grants) << count;
    EXPECT_EQ(moved, grants) << count;
    EXPECT_TRUE(decision.grants.empty()) << count;
  }
}

}  // namespace
