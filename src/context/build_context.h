// Assembles the application context once at start-up, on the context creation thread.
#pragma once

#include "lib/assets/embedded_assets.h"
#include "pane/context.h"

namespace morvo {

/// Builds the whole record from compiled-in constants; a failed parse of a constant is a fatal
/// error on the calling thread.
pane::AppContext build_context(EmbeddedAssetTable assets);

/// The context creation thread's body: build_context, unchanged.
pane::AppContext context_thread_body(EmbeddedAssetTable assets);

}  // namespace morvo
