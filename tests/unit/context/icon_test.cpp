/*
 * Checks the icon files under the source tree against GdkPixbuf, a decoder independent of the
 * build's own. The built-in default window icon must match 32x32.png pixel for pixel. Each listed
 * PNG must have its stated size, fully transparent corners and fully opaque edge midpoints. Sizes
 * shared between folders must be byte-identical, and icon.ico must embed the group PNGs in a fixed
 * order. kIconFiles drives the per-file loop, and alpha_at reads one pixel's alpha from the
 * unpadded decoded rows.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "context/default_window_icon.h"
#include "pixbuf_png.h"
#include "res_file.h"

namespace morvo {
namespace {

using testing::decode_png_with_pixbuf;
using testing::read_file_bytes;

// MORVO_SOURCE_DIR comes from the build, so paths resolve against the source tree rather than the
// working directory.
const std::filesystem::path kIcons = std::filesystem::path(MORVO_SOURCE_DIR) / "icons";

struct IconFile {
  std::string name;
  int side;
};

const std::vector<IconFile> kIconFiles = {
    {"32x32.png", 32},       {"128x128.png", 128},    {"128x128@2x.png", 256},
    {"group/32x32.png", 32}, {"group/16x16.png", 16}, {"group/24x24.png", 24},
    {"group/48x48.png", 48}, {"group/64x64.png", 64}, {"group/256x256.png", 256},
};

// Alpha is the fourth byte of each pixel in unpadded rows. For a 32-wide image, (1, 2) reads index
// (2*32+1)*4+3 = 263. There is no bounds check, so callers pass coordinates inside the image.
std::uint8_t alpha_at(const testing::DecodedImage& image, int x, int y) {
  return image.rgba[(static_cast<std::size_t>(y) * image.width + x) * 4 + 3];
}

TEST(DefaultWindowIconTest, IsThe32PixelPngDecodedByAnIndependentDecoder) {
  const auto decoded = decode_png_with_pixbuf(read_file_bytes(kIcons / "32x32.png"));
  ASSERT_TRUE(decoded.ok()) << decoded.error().message;
  ASSERT_EQ(decoded->width, 32);
  ASSERT_EQ(decoded->height, 32);
  const pane::IconImage icon = default_window_icon();
  EXPECT_EQ(icon.width, 32u);
  EXPECT_EQ(icon.height, 32u);
  // 32 * 32 pixels * 4 bytes = 4096.
  ASSERT_EQ(icon.rgba.size(), 4096u);
  // The three-iterator std::equal reads as many bytes from decoded as icon holds; the 32x32
  // asserts above make both 4096 bytes.
  EXPECT_TRUE(std::equal(icon.rgba.begin(), icon.rgba.end(), decoded->rgba.begin()));
}

TEST(IconFilesTest, EachFileIsAnRgbaPngOfItsSizeWithTransparentRoundedCorners) {
  for (const auto& file : kIconFiles) {
    SCOPED_TRACE(file.name);
    const auto decoded = decode_png_with_pixbuf(read_file_bytes(kIcons / file.name));
    ASSERT_TRUE(decoded.ok()) << decoded.error().message;
    EXPECT_EQ(decoded->width, file.side);
    EXPECT_EQ(decoded->height, file.side);
    const int last = file.side - 1;
    const int middle = file.side / 2;
    // The four corners must be fully transparent because of the rounding.
    for (const auto& [x, y] : {std::pair{0, 0}, {last, 0}, {0, last}, {last, last}}) {
      EXPECT_EQ(alpha_at(*decoded, x, y), 0) << "corner " << x << "," << y;
    }
    // The midpoints of three edges must be fully opaque, so the rounding reaches no further than
    // the corners.
    for (const auto& [x, y] : {std::pair{middle, 0}, {0, middle}, {middle, last}}) {
      EXPECT_EQ(alpha_at(*decoded, x, y), 255) << "edge " << x << "," << y;
    }
  }
}

TEST(IconFilesTest, MarkIsWhiteOnBlue) {
  const pane::IconImage icon = default_window_icon();
  int white = 0;
  int blue = 0;
  for (std::size_t i = 0; i < icon.rgba.size(); i += 4) {
    const int r = icon.rgba[i], g = icon.rgba[i + 1], b = icon.rgba[i + 2], a = icon.rgba[i + 3];
    // Only fully opaque pixels count, so the colours of antialiased corner pixels are ignored.
    if (a != 255) continue;
    if (r == 255 && g == 255 && b == 255) ++white;
    if (b > 180 && r < 60 && g < 130) ++blue;
  }
  // Thresholds out of 1024 pixels: more than 60 pure white and more than 500 blue.
  EXPECT_GT(white, 60);
  EXPECT_GT(blue, 500);
}

TEST(IconFilesTest, SharedSizesAreTheSameFile) {
  EXPECT_EQ(read_file_bytes(kIcons / "32x32.png"), read_file_bytes(kIcons / "group/32x32.png"));
  EXPECT_EQ(read_file_bytes(kIcons / "128x128@2x.png"),
            read_file_bytes(kIcons / "group/256x256.png"));
}

TEST(IconFilesTest, IcoHoldsTheGroupImagesInOrder) {
  const std::vector<std::uint8_t> ico = read_file_bytes(kIcons / "icon.ico");
  ASSERT_GE(ico.size(), 6u);
  EXPECT_EQ(testing::read_u16(ico, 0), 0);
  EXPECT_EQ(testing::read_u16(ico, 2), 1);
  ASSERT_EQ(testing::read_u16(ico, 4), 6);
  const int sides[] = {32, 16, 24, 48, 64, 256};
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(sides[i]);
    // The ICO header is 6 bytes, then one 16-byte directory entry per image.
    const std::size_t entry = 6 + 16 * static_cast<std::size_t>(i);
    // Width and height bytes hold the side modulo 256, so the 256-pixel image is stored as 0.
    EXPECT_EQ(ico[entry], sides[i] % 256);
    EXPECT_EQ(ico[entry + 1], sides[i] % 256);
    EXPECT_EQ(testing::read_u16(ico, entry + 4), 1);   // planes
    EXPECT_EQ(testing::read_u16(ico, entry + 6), 32);  // bits per pixel
    const std::size_t size = testing::read_u32(ico, entry + 8);
    const std::size_t offset = testing::read_u32(ico, entry + 12);
    // Checked before slicing so a bad offset or size cannot read past the file.
    ASSERT_LE(offset + size, ico.size());
    const std::vector<std::uint8_t> image(ico.begin() + offset, ico.begin() + offset + size);
    const std::string side = std::to_string(sides[i]);
    EXPECT_EQ(image, read_file_bytes(kIcons / "group" / (side + "x" + side + ".png")));
  }
}

}  // namespace
}  // namespace morvo
