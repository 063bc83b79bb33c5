// Who the application is: name, parsed version, authors, description, package name.
#pragma once

#include <source_location>
#include <string>
#include <string_view>

#include "pane/config.h"

namespace morvo {

/// Parses a compiled-in version text. A parse failure is a fatal error reported at `where`
/// with the parser's error; it unwinds the thread inside `pane::catch_fatal`, else ends the
/// process with exit code 101.
pane::SemanticVersion parse_constant_version(
    std::string_view text, std::source_location where = std::source_location::current());

/// The identity around an already parsed version; `name` is the identity's own copy of the
/// product name. Authors, description and package name are static texts.
pane::PackageIdentity make_package_identity(std::string name, pane::SemanticVersion version);

}  // namespace morvo
