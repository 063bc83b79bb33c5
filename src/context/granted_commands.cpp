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

// Every key gets the same grants, so each pattern text is compiled once and every grant receives
// a copy of the result; a copied URL pattern shares its immutable compiled form.
struct CompiledCapability {
  std::vector<pane::GlobPattern> window_patterns;
  std::vector<pane::GlobPattern> webview_patterns;
  std::vector<pane::RemoteOrigin> remotes;
};

CompiledCapability compile_capability(const CapabilityTexts& capability) {
  CompiledCapability compiled{
      .window_patterns = compile_globs(capability.window_patterns),
      .webview_patterns = compile_globs(capability.webview_patterns),
      .remotes = {},
  };
  compiled.remotes.reserve(capability.remote_url_patterns.size());
  for (std::string_view text : capability.remote_url_patterns) {
    compiled.remotes.push_back(pane::RemoteOrigin{
        std::string(text),
        std::make_shared<const pane::UrlPattern>(expect_ok(pane::UrlPattern::parse(text)))});
  }
  return compiled;
}

std::shared_ptr<const pane::CommandGrant> make_grant(const CompiledCapability& compiled,
                                                     pane::CallerOrigin origin) {
  return std::make_shared<const pane::CommandGrant>(pane::CommandGrant{
      .scope_id = std::nullopt,
      .window_patterns = compiled.window_patterns,
      .webview_patterns = compiled.webview_patterns,
      .caller_origin = std::move(origin),
  });
}

// A grant of its own: the pattern object is a fresh copy, not shared with other grants.
pane::RemoteOrigin copy_remote(const pane::RemoteOrigin& remote) {
  return pane::RemoteOrigin{remote.source,
                            std::make_shared<const pane::UrlPattern>(*remote.pattern)};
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
  if (capability.command_keys.empty()) return table;
  const CompiledCapability compiled = compile_capability(capability);
  for (std::string_view key : capability.command_keys) {
    std::vector<std::shared_ptr<const pane::CommandGrant>> grants;
    grants.reserve(compiled.remotes.size() + 1);
    if (capability.local_pages) grants.push_back(make_grant(compiled, pane::LocalOrigin{}));
    for (const pane::RemoteOrigin& remote : compiled.remotes) {
      grants.push_back(make_grant(compiled, copy_remote(remote)));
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
