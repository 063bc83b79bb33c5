#include "pane/assets.h"

namespace pane {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "%XX" becomes its byte; a "%" that does not start a valid escape stays as it is. The result is
// only ever a map key, so "..", "/" and NUL bytes need no special care.
std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = hex_value(text[i + 1]);
      const int low = hex_value(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

}  // namespace

std::optional<std::pair<std::string, std::vector<std::uint8_t>>> resolve_asset_request(
    const AssetProvider& assets, std::string_view request_path) {
  if (request_path.ends_with('/')) request_path.remove_suffix(1);
  std::string path = percent_decode(request_path);
  if (path.empty()) path = "index.html";
  if (!path.starts_with('/')) path.insert(path.begin(), '/');

  for (std::string key : {path, path + ".html", path + "/index.html", std::string("/index.html")}) {
    if (auto bytes = assets.find_asset(key)) return std::pair{std::move(key), std::move(*bytes)};
  }
  return std::nullopt;
}

}  // namespace pane
