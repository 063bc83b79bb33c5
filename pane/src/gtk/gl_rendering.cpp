/*
 * Decides once per process whether the GL devices that EGL reports are all software rasterizers.
 * enumerate_gl_devices gathers one extension string per device, classify_gl_devices reads them,
 * and detect_gl_rendering keeps the first result in a function-local static.
 */
#include "gtk/gl_rendering.h"

#include <epoxy/egl.h>

#include <vector>

namespace pane::gtk {
namespace {

// Splits on single spaces, so "A B" matches "B" but "AB" does not; an empty list never matches.
bool has_token(std::string_view list, std::string_view token) {
  while (!list.empty()) {
    const std::size_t space = list.find(' ');
    if (list.substr(0, space) == token) return true;
    if (space == std::string_view::npos) break;
    list.remove_prefix(space + 1);
  }
  return false;
}

GlRendering enumerate_gl_devices() {
  // epoxy aborts on the first EGL call when libEGL cannot be loaded, so ask first.
  if (!epoxy_has_egl()) return GlRendering::unknown;
  if (!epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_EXT_device_enumeration") &&
      !epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_EXT_device_base")) {
    return GlRendering::unknown;
  }
  EGLint count = 0;
  // The first query, with no buffer, only counts the devices; the second fills them and may report
  // fewer, hence the resize.
  if (!eglQueryDevicesEXT(0, nullptr, &count) || count <= 0) return GlRendering::unknown;
  std::vector<EGLDeviceEXT> devices(static_cast<std::size_t>(count));
  if (!eglQueryDevicesEXT(count, devices.data(), &count)) return GlRendering::unknown;
  devices.resize(static_cast<std::size_t>(count));
  std::vector<std::string_view> extensions;
  extensions.reserve(devices.size());
  for (EGLDeviceEXT device : devices) {
    const char* text = eglQueryDeviceStringEXT(device, EGL_EXTENSIONS);
    extensions.emplace_back(text != nullptr ? text : "");
  }
  return classify_gl_devices(extensions);
}

}  // namespace

GlRendering classify_gl_devices(std::span<const std::string_view> device_extensions) {
  if (device_extensions.empty()) return GlRendering::unknown;
  for (std::string_view extensions : device_extensions) {
    // One device without the software token is enough to count the system as hardware.
    if (!has_token(extensions, "EGL_MESA_device_software")) return GlRendering::hardware;
  }
  return GlRendering::software_only;
}

GlRendering detect_gl_rendering() {
  static const GlRendering rendering = enumerate_gl_devices();
  return rendering;
}

}  // namespace pane::gtk
