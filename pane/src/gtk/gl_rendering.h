// Whether this machine's GL is a software rasterizer, which decides the engine's
// hardware-acceleration policy.
#pragma once

#include <span>
#include <string_view>

namespace pane::gtk {

enum class GlRendering {
  /// Every GL device the system offers rasterizes on the CPU (Mesa's llvmpipe and the like).
  software_only,
  /// At least one device renders on a GPU.
  hardware,
  /// The system could not tell; treated like hardware, so the engine keeps its own choice.
  unknown,
};

/// The reading of the EGL devices' extension strings, one per device: software only when there is
/// at least one device and each names "EGL_MESA_device_software" as a whole token.
GlRendering classify_gl_devices(std::span<const std::string_view> device_extensions);

/// The EGL devices of this system, enumerated once and then remembered. Enumerating opens no
/// display and starts no driver. Unknown when libEGL or device enumeration is missing.
GlRendering detect_gl_rendering();

}  // namespace pane::gtk
