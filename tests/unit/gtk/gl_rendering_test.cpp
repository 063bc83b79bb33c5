// Reading the EGL devices' extension strings into the rendering kind.
#include "gtk/gl_rendering.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pane::gtk {
namespace {

// name labels the failure, devices holds one extension string per EGL device, and expected is the
// classification.
struct Case {
  const char* name;
  std::vector<std::string_view> devices;
  GlRendering expected;
};

// software_only needs at least one device, and every device must carry the whole token
// EGL_MESA_device_software. No devices gives unknown. Any device without the token counts as
// hardware, even one with an empty string. Tokens are matched as whole space-separated words, so a
// longer name or a prefixed name does not count.
TEST(GlRenderingTest, SoftwareOnlyWhenEveryDeviceIsSoftware) {
  constexpr std::string_view kSoftware = "EGL_MESA_device_software EGL_EXT_device_query_name";
  constexpr std::string_view kDrm = "EGL_EXT_device_drm EGL_EXT_device_drm_render_node";
  const Case cases[] = {
      {"no device", {}, GlRendering::unknown},
      {"llvmpipe alone", {kSoftware}, GlRendering::software_only},
      {"token at the end",
       {"EGL_EXT_device_query_name EGL_MESA_device_software"},
       GlRendering::software_only},
      {"a GPU beside llvmpipe", {kSoftware, kDrm}, GlRendering::hardware},
      {"a GPU first", {kDrm, kSoftware}, GlRendering::hardware},
      {"no extensions", {""}, GlRendering::hardware},
      {"a longer name is another token", {"EGL_MESA_device_software_x"}, GlRendering::hardware},
      {"a prefix is another token", {"XEGL_MESA_device_software"}, GlRendering::hardware},
  };
  for (const Case& c : cases) {
    // The case name is streamed so that a failure names its row.
    EXPECT_EQ(classify_gl_devices(c.devices), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace pane::gtk
