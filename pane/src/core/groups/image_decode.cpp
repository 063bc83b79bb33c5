/*
 * Turns encoded PNG or ICO bytes into 8-bit RGBA images and reads image files with a bounded size.
 * decode_image recognises the format from the leading bytes; for PNG the size in the IHDR header
 * is checked before GdkPixbuf runs, and for ICO each directory entry's own header is read, the
 * largest readable entry within bounds is chosen, and a bitmap entry is rewrapped as a
 * single-entry ICO. run_loader is where every decode happens, and it copies GdkPixbuf's padded
 * rows into packed RGBA. check_image_size guards both the declared and the decoded sizes.
 */
#include "image_decode.h"

#include <fcntl.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

namespace pane::detail {
namespace {

// The eight bytes every PNG file starts with; is_png compares them against the start of the data.
constexpr std::array<std::uint8_t, 8> kPngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// Big-endian 32-bit read at the given offset; callers check that four bytes exist there. PNG
// stores IHDR width and height this way.
std::uint32_t be32(std::span<const std::uint8_t> b, std::size_t at) {
  return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) |
         (std::uint32_t{b[at + 2]} << 8) | b[at + 3];
}
// Little-endian readers, used for the ICO directory and the bitmap header fields.
std::uint16_t le16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}
std::uint32_t le32(std::span<const std::uint8_t> b, std::size_t at) {
  return std::uint32_t{b[at]} | (std::uint32_t{b[at + 1]} << 8) | (std::uint32_t{b[at + 2]} << 16) |
         (std::uint32_t{b[at + 3]} << 24);
}

bool is_png(std::span<const std::uint8_t> data) {
  return data.size() >= kPngSignature.size() &&
         std::equal(kPngSignature.begin(), kPngSignature.end(), data.begin());
}

// An ICO header has reserved word 0, type 1 and a non-zero entry count; for example, bytes 00 00
// 01 00 02 00 announce two entries.
bool is_ico(std::span<const std::uint8_t> data) {
  return data.size() >= 6 && le16(data, 0) == 0 && le16(data, 2) == 1 && le16(data, 4) > 0;
}

struct Dimensions {
  std::uint64_t width = 0;
  std::uint64_t height = 0;
};

/// The size a PNG's header (which must come first) declares.
Result<Dimensions> png_dimensions(std::span<const std::uint8_t> png) {
  // After the 8-byte signature, a chunk's 4-byte length is followed by its type at offset 12, and
  // IHDR's width and height sit at 16 and 20, so 24 bytes are needed. A zero width is refused
  // later by check_image_size.
  if (png.size() < 24 || std::memcmp(png.data() + 12, "IHDR", 4) != 0) {
    return Error{"invalid PNG: no image header"};
  }
  return Dimensions{be32(png, 16), be32(png, 20)};
}

// A deleter that drops the loader's GObject reference when the LoaderPtr goes out of scope.
struct ObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
using LoaderPtr = std::unique_ptr<GdkPixbufLoader, ObjectUnref>;

// Copies the GError's message, or the fallback when none was set, and then frees the error so the
// same variable can be passed to the next call.
std::string take_message(GError*& error, const char* fallback) {
  std::string message = error != nullptr ? error->message : fallback;
  g_clear_error(&error);
  return message;
}

/// Runs one of GdkPixbuf's loaders, chosen by name, over data whose size was checked.
Result<RgbaImage> run_loader(const char* type, std::span<const std::uint8_t> data) {
  GError* error = nullptr;
  LoaderPtr loader(gdk_pixbuf_loader_new_with_type(type, &error));
  // When creation fails the pointer is null, so the deleter is never called on it.
  if (!loader) return Error{"no " + std::string(type) + " decoder: " + take_message(error, "")};
  if (!gdk_pixbuf_loader_write(loader.get(), data.data(), data.size(), &error)) {
    std::string message = take_message(error, "unknown error");
    gdk_pixbuf_loader_close(loader.get(), nullptr);  // a loader must be closed before release
    return Error{"invalid image: " + message};
  }
  // Closing finishes the decode, so data that write accepted can still fail here, for example when
  // it is cut short.
  if (!gdk_pixbuf_loader_close(loader.get(), &error)) {
    return Error{"invalid image: " + take_message(error, "unknown error")};
  }
  // The pixbuf stays valid only while the loader lives; every read from it below happens before
  // this function returns and the loader is released.
  GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get());  // owned by the loader
  if (pixbuf == nullptr) return Error{"invalid image: nothing was decoded"};
  const int width = gdk_pixbuf_get_width(pixbuf);
  const int height = gdk_pixbuf_get_height(pixbuf);
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
  // Only 8-bit RGB with 3 or 4 channels is accepted, because the copy loop reads a fixed channel
  // layout.
  if (gdk_pixbuf_get_colorspace(pixbuf) != GDK_COLORSPACE_RGB ||
      gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 || channels != (alpha ? 4 : 3) || width <= 0 ||
      height <= 0) {
    return Error{"invalid image: unexpected pixel layout"};
  }
  // The decoded size is checked again, since it need not match the size read earlier from a
  // header.
  if (auto fits = check_image_size(width, height); !fits) return fits.error();
  // Rows may be padded, so the rowstride can exceed width × channels; each row therefore starts at
  // y × stride.
  const auto stride = static_cast<std::size_t>(gdk_pixbuf_get_rowstride(pixbuf));
  const std::uint8_t* pixels = gdk_pixbuf_read_pixels(pixbuf);
  RgbaImage image;
  image.width = static_cast<std::uint32_t>(width);
  image.height = static_cast<std::uint32_t>(height);
  // The output is tightly packed: a 3×2 image gives 24 bytes whatever the source stride.
  image.rgba.resize(std::size_t{image.width} * image.height * 4);
  std::uint8_t* out = image.rgba.data();
  for (std::size_t y = 0; y < image.height; ++y) {
    const std::uint8_t* row = pixels + y * stride;
    for (std::size_t x = 0; x < image.width; ++x, out += 4) {
      const std::uint8_t* px = row + x * static_cast<std::size_t>(channels);
      out[0] = px[0];
      out[1] = px[1];
      out[2] = px[2];
      // Pixels from a source without alpha become fully opaque.
      out[3] = alpha ? px[3] : 0xff;
    }
  }
  return image;
}

// The header size is checked before the loader runs, so a small file that claims a huge image is
// refused without that memory being allocated.
Result<RgbaImage> decode_png(std::span<const std::uint8_t> png) {
  auto size = png_dimensions(png);
  if (!size) return size.error();
  if (auto fits = check_image_size(size->width, size->height); !fits) return fits.error();
  return run_loader("png", png);
}

/// One entry of an icon file, with the size its own header declares.
struct IconEntry {
  std::span<const std::uint8_t> data;
  // The first 8 bytes of this record are copied unchanged when a single-entry file is rebuilt.
  std::span<const std::uint8_t> directory_record;  // 16 bytes
  Dimensions size;
  // The bit count from offset 6 of the record; it breaks ties between entries of equal area.
  std::uint16_t bits = 0;
  bool png = false;
};

/// The size of an icon entry from its own header; nothing when it is unreadable.
std::optional<Dimensions> entry_dimensions(std::span<const std::uint8_t> data, bool png) {
  if (png) {
    auto size = png_dimensions(data);
    return size ? std::optional<Dimensions>(*size) : std::nullopt;
  }
  // A device-independent bitmap: BITMAPINFOHEADER (at least 40 bytes), whose height counts the
  // colour rows and the mask rows.
  if (data.size() < 40 || le32(data, 0) < 40) return std::nullopt;
  const auto width = static_cast<std::int32_t>(le32(data, 4));
  const auto height = static_cast<std::int32_t>(le32(data, 8));
  // Width must be positive. Height may be negative (rows stored top-down) but not zero, and
  // INT32_MIN is refused because negating it would overflow.
  if (width <= 0 || height == 0 || height == INT32_MIN) return std::nullopt;
  // The stored height counts colour rows plus mask rows, so a 32×32 icon stores 64 and 64 / 2
  // gives 32.
  return Dimensions{static_cast<std::uint64_t>(width),
                    static_cast<std::uint64_t>(height < 0 ? -height : height) / 2};
}

Result<RgbaImage> decode_ico(std::span<const std::uint8_t> ico) {
  // is_ico has already required at least 6 bytes. The count can reach 65535, so the next line
  // checks that the whole directory fits.
  const std::size_t count = le16(ico, 4);
  if (ico.size() < 6 + 16 * count) return Error{"invalid icon: truncated directory"};
  std::optional<IconEntry> best;
  std::optional<Error> too_large;
  for (std::size_t i = 0; i < count; ++i) {
    auto record = ico.subspan(6 + 16 * i, 16);
    // Size and offset are 64-bit, so offset + size cannot wrap even when both are near 2^32.
    const std::uint64_t size = le32(record, 8);
    const std::uint64_t offset = le32(record, 12);
    // Empty or out-of-range entries are skipped rather than failing the whole icon.
    if (size == 0 || offset + size > ico.size()) continue;
    IconEntry entry{ico.subspan(offset, size), record, {}, le16(record, 6), false};
    entry.png = is_png(entry.data);
    auto dims = entry_dimensions(entry.data, entry.png);
    if (!dims) continue;
    // The size error is kept so that, when no other entry is usable, the caller is told why rather
    // than getting "no readable entry".
    if (auto fits = check_image_size(dims->width, dims->height); !fits) {
      too_large = fits.error();
      continue;
    }
    entry.size = *dims;
    const auto area = entry.size.width * entry.size.height;
    // A larger area wins; on an equal area, more bits win; on a full tie the earlier entry stays.
    // For example, 48×48 at 32 bits beats both 32×32 at 32 bits and 48×48 at 8 bits.
    if (!best || area > best->size.width * best->size.height ||
        (area == best->size.width * best->size.height && entry.bits > best->bits)) {
      best = entry;
    }
  }
  if (!best) return too_large ? *too_large : Error{"invalid icon: no readable entry"};
  // PNG entries go straight to the PNG loader.
  if (best->png) return run_loader("png", best->data);
  // GdkPixbuf's ICO loader picks its own entry; hand it a file with only the chosen one.
  std::vector<std::uint8_t> single = {0, 0, 1, 0, 1, 0};
  single.insert(single.end(), best->directory_record.begin(), best->directory_record.begin() + 8);
  const auto size = static_cast<std::uint32_t>(best->data.size());
  // Then come the entry's byte size and its offset 22 (6 header bytes + 16 record bytes),
  // little-endian, so the data directly follows the lone record.
  for (std::uint32_t v : {size, std::uint32_t{22}}) {
    for (int shift = 0; shift < 32; shift += 8) single.push_back((v >> shift) & 0xff);
  }
  single.insert(single.end(), best->data.begin(), best->data.end());
  return run_loader("ico", single);
}

// Owns one descriptor and closes it on destruction; copying is deleted so it is closed exactly
// once. A negative value means nothing is owned.
class UniqueFd {
 public:
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

Result<void> check_image_size(std::uint64_t width, std::uint64_t height) {
  if (width == 0 || height == 0) return Error{"the image is empty"};
  // Each side is at most 16384, so the product × 4 is at most 2^30 and cannot overflow. At 64 MiB,
  // a 4096×4096 image (exactly 64 MiB) passes, while 4097×4096 fails.
  if (width > kMaxImageSide || height > kMaxImageSide || width * height * 4 > kMaxImageBytes) {
    return Error{"the image is too large: " + std::to_string(width) + " x " +
                 std::to_string(height) + " (at most " + std::to_string(kMaxImageSide) +
                 " pixels a side and " + std::to_string(kMaxImageBytes) + " bytes of pixels)"};
  }
  return {};
}

Result<RgbaImage> decode_image(std::span<const std::uint8_t> encoded) {
  // The encoded limit is checked before any format detection.
  if (encoded.size() > kMaxEncodedImageBytes) {
    return Error{"the image data is larger than " + std::to_string(kMaxEncodedImageBytes) +
                 " bytes"};
  }
  if (is_png(encoded)) return decode_png(encoded);
  // PNG is tested first; data matching neither signature is refused.
  if (is_ico(encoded)) return decode_ico(encoded);
  return Error{"unsupported image format: only PNG and ICO are read"};
}

Result<std::vector<std::uint8_t>> read_image_file(const std::filesystem::path& path) {
  auto failed = [&](const std::string& what) {
    return Error{"cannot read " + path.string() + ": " + what};
  };
  // O_NONBLOCK keeps the open call from waiting on a FIFO, O_NOCTTY stops a terminal from becoming
  // the controlling terminal, and O_CLOEXEC keeps the descriptor from child processes.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (fd.get() < 0) return failed(std::strerror(errno));
  struct stat st {};
  // The file type and size come from fstat on the already open descriptor, so they describe the
  // same file that is then read.
  if (::fstat(fd.get(), &st) != 0) return failed(std::strerror(errno));
  if (!S_ISREG(st.st_mode)) return failed("not a regular file");
  if (static_cast<std::uint64_t>(st.st_size) > kMaxEncodedImageBytes) {
    return failed("larger than " + std::to_string(kMaxEncodedImageBytes) + " bytes");
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(st.st_size));
  std::size_t filled = 0;
  // Short reads loop and EINTR is retried; the loop ends when the buffer is full or at end of
  // file.
  while (filled < bytes.size()) {
    const ssize_t n = ::read(fd.get(), bytes.data() + filled, bytes.size() - filled);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return failed(std::strerror(errno));
    if (n == 0) break;  // the file shrank meanwhile
    filled += static_cast<std::size_t>(n);
  }
  // The buffer is trimmed to what was actually read. A file that grew after fstat is cut at its
  // earlier size.
  bytes.resize(filled);
  return bytes;
}

}  // namespace pane::detail
