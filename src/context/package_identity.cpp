/*
 * Parses the version constant, failing fatally, and combines the name and version with static
 * texts into the package identity.
 */
#include "context/package_identity.h"

#include <utility>

#include "context/expect_ok.h"
#include "morvo/generated/config.h"

namespace morvo {

// where is passed through, so a failure names the caller's site instead of this line.
pane::SemanticVersion parse_constant_version(std::string_view text, std::source_location where) {
  return expect_ok(pane::SemanticVersion::parse(text), where);
}

pane::PackageIdentity make_package_identity(std::string name, pane::SemanticVersion version) {
  return {std::move(name), std::move(version), app_config::kAuthors, app_config::kDescription,
          app_config::kPackageName};
}

}  // namespace morvo
