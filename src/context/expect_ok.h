// Unwrapping results of constant inputs: a failure there is a fault of the build, not of the run.
#pragma once

#include <source_location>
#include <string>
#include <utility>

#include "pane/fatal.h"
#include "pane/result.h"

namespace morvo {

/// The error in its debug form: `Error { message: "..." }`, quotes and backslashes escaped.
std::string debug_text(const pane::Error& error);

/// The value of `result`; an error is a fatal error reported at `where` with the error's debug
/// form. Only for results of compiled-in constants, which a correct build never fails to parse.
template <class T>
T expect_ok(pane::Result<T> result, std::source_location where = std::source_location::current()) {
  if (!result) {
    pane::fatal_error("called `Result::value()` on an error: " + debug_text(result.error()), where);
  }
  return std::move(result).value();
}

}  // namespace morvo
