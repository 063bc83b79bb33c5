// plugin:image — images that pages make from pixels, PNG or ICO data, or a file, and hold by rid
// in the resources table (see resource_table.h).
//
// `from_path` reads the user's files, so it is answered only for calls admitted as one of the
// application's own local pages; for a remote page it is an error answer. Web content never
// names local files; a remote page brings image data with `from_bytes`.
#include <algorithm>
#include <filesystem>
#include <variant>

#include "../app_core.h"
#include "arguments.h"
#include "groups.h"
#include "image_resource.h"
#include "pane/authority.h"
#include "pane/bridge.h"

namespace pane::detail {
namespace {

/// The longest file path taken from a page (the system's own limit).
constexpr std::size_t kMaxPathBytes = 4096;

/// The pixels one `rgba` answer carries at most (1024 x 1024). The answer is a JSON array of
/// numbers, up to four characters a byte, so it stays within the largest call a page may send;
/// the 64 MiB an image may hold would take gigabytes and seconds to answer.
constexpr std::size_t kMaxRgbaAnswerBytes = kMaxCallBodyBytes / 4;

Result<nlohmann::json> pixels_of(const RgbaImage& image) {
  if (image.rgba.size() > kMaxRgbaAnswerBytes) {
    return Error{"the image is " + std::to_string(image.width) + " x " +
                 std::to_string(image.height) + ": its " + std::to_string(image.rgba.size()) +
                 " bytes of pixels are more than one answer carries (" +
                 std::to_string(kMaxRgbaAnswerBytes) + ")"};
  }
  return nlohmann::json(image.rgba);
}

bool admitted_as_local_page(const InvokeRequest& request) {
  return std::any_of(request.grants.begin(), request.grants.end(), [](const auto& grant) {
    return grant && std::holds_alternative<LocalOrigin>(grant->caller_origin);
  });
}

class ImageGroup : public CommandGroup {
 public:
  std::string_view name() const override { return "image"; }

  Result<void> start(AppCore& core) override {
    table_ = &core.resources();
    return {};
  }

  bool handle(std::string_view command, InvokeRequest& request) override {
    const Arguments args(request);
    if (command == "new") {
      answer(request, keep(request, from_pixels(args)));
    } else if (command == "from_bytes") {
      answer(request, keep(request, from_bytes(args)));
    } else if (command == "from_path") {
      answer(request, keep(request, from_path(args, request)));
    } else if (command == "rgba") {
      answer(request, with_image(args, request, pixels_of));
    } else if (command == "size") {
      answer(request,
             with_image(args, request, [](const RgbaImage& image) -> Result<nlohmann::json> {
               return nlohmann::json{{"width", image.width}, {"height", image.height}};
             }));
    } else {
      return false;
    }
    return true;
  }

 private:
  static Result<RgbaImage> from_pixels(const Arguments& args) {
    auto width = args.whole_number("width", kMaxImageSide);
    if (!width) return width.error();
    auto height = args.whole_number("height", kMaxImageSide);
    if (!height) return height.error();
    if (auto fits = check_image_size(*width, *height); !fits) {
      return args.invalid("width", fits.error().message);
    }
    auto rgba = args.bytes("rgba", kMaxImageBytes);
    if (!rgba) return rgba.error();
    const std::uint64_t needed = *width * *height * 4;
    if (rgba->size() != needed) {
      return args.invalid("rgba", "has " + std::to_string(rgba->size()) + " bytes; a " +
                                      std::to_string(*width) + " x " + std::to_string(*height) +
                                      " image needs " + std::to_string(needed));
    }
    return RgbaImage{std::move(*rgba), static_cast<std::uint32_t>(*width),
                     static_cast<std::uint32_t>(*height)};
  }

  static Result<RgbaImage> from_bytes(const Arguments& args) {
    auto bytes = args.bytes("bytes", kMaxEncodedImageBytes);
    if (!bytes) return bytes.error();
    auto image = decode_image(*bytes);
    if (!image) return args.invalid("bytes", image.error().message);
    return image;
  }

  static Result<RgbaImage> from_path(const Arguments& args, const InvokeRequest& request) {
    if (!admitted_as_local_page(request)) {
      return Error{"command `" + request.command +
                   "` reads local files and answers only the application's own pages"};
    }
    auto path = args.text("path", kMaxPathBytes);
    if (!path) return path.error();
    if (path->find('\0') != std::string::npos) {
      return args.invalid("path", "the path holds a NUL character");
    }
    if (!std::filesystem::path(*path).is_absolute()) {
      return args.invalid("path", "the path is not absolute");
    }
    auto bytes = read_image_file(*path);
    if (!bytes) return args.invalid("path", bytes.error().message);
    auto image = decode_image(*bytes);
    if (!image) return args.invalid("path", image.error().message);
    return image;
  }

  Result<nlohmann::json> keep(const InvokeRequest& request, Result<RgbaImage> image) {
    if (!image) return image.error();
    auto rid = table_->add(request.webview.label(),
                           std::make_shared<const ImageResource>(std::move(image).value()));
    if (!rid) return rid.error();
    return nlohmann::json(*rid);
  }

  template <class F>
  Result<nlohmann::json> with_image(const Arguments& args, const InvokeRequest& request,
                                    F read) const {
    auto rid = args.whole_number("rid");
    if (!rid) return rid.error();
    auto image = table_->get<ImageResource>(request.webview.label(), *rid);
    if (!image) return image.error();
    return read((*image)->image());
  }

  ResourceTable* table_ = nullptr;
};

}  // namespace

std::unique_ptr<CommandGroup> make_image_group() { return std::make_unique<ImageGroup>(); }

}  // namespace pane::detail
