#include "context/granted_commands.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "context/expect_ok.h"
#include "morvo/generated/capability.h"

namespace morvo {
namespace {

std::vector<pane::GlobPattern> compile_globs(std::span<const std::string_view> texts) {
  std::vector<pane::GlobPattern> patterns;
  patterns.reserve(texts.size());
  for (std::string_view text : texts)
    patterns.push_back(expect_ok(pane::GlobPattern::compile(text)));
  return patterns;
}

std::shared_ptr<const pane::CommandGrant> make_grant(const CapabilityTexts& capability,
                                                     pane::CallerOrigin origin) {
  return std::make_shared<const pane::CommandGrant>(pane::CommandGrant{
      .scope_id = std::nullopt,
      .window_patterns = compile_globs(capability.window_patterns),
      .webview_patterns = compile_globs(capability.webview_patterns),
      .caller_origin = std::move(origin),
  });
}

pane::RemoteOrigin parse_remote(std::string_view text) {
  return pane::RemoteOrigin{std::string(text), std::make_shared<const pane::UrlPattern>(
                                                   expect_ok(pane::UrlPattern::parse(text)))};
}

}  // namespace

CapabilityTexts shell_capability() {
  return CapabilityTexts{
      .command_keys = capability::kCommandKeys,
      .window_patterns = capability::kWindowPatterns,
      .webview_patterns = capability::kWebviewPatterns,
      .local_pages = capability::kLocalPages,
      .remote_url_patterns = capability::kRemoteUrlPatterns,
  };
}

pane::GrantedCommandTable build_granted_command_table(const CapabilityTexts& capability) {
  pane::GrantedCommandTable table;
  for (std::string_view key : capability.command_keys) {
    std::vector<std::shared_ptr<const pane::CommandGrant>> grants;
    grants.reserve(capability.remote_url_patterns.size() + 1);
    if (capability.local_pages) grants.push_back(make_grant(capability, pane::LocalOrigin{}));
    for (std::string_view remote : capability.remote_url_patterns) {
      grants.push_back(make_grant(capability, parse_remote(remote)));
    }
    // Keys are distinct, so nothing is replaced; a repeated key would keep its last list.
    table.insert_or_assign(std::string(key), std::move(grants));
  }
  return table;
}

pane::GrantedCommandTable build_granted_command_table() {
  return build_granted_command_table(shell_capability());
}

}  // namespace morvo
