/*
 * Reads a page command's named arguments out of the request's JSON body with type and size checks,
 * turning every refusal into an error built by invalid() that names the key and the command.
 * value() and optional_value() do the lookup that text(), optional_text(), whole_number(), bytes()
 * and texts() build on. whole_number_of() serves both whole_number() and bytes(), which passes 255
 * as its bound. text(), bytes() and texts() return copies, while value() and optional_value()
 * return pointers into the request's body.
 */
#include "arguments.h"

#include <cmath>
#include <variant>

namespace pane::detail {

// Accepts all three JSON number kinds that nlohmann keeps: unsigned, signed and float. A negative
// signed value, a float with a fraction, or anything above max gives nothing, and so does any
// non-number, including a string such as "3".
std::optional<std::uint64_t> whole_number_of(const nlohmann::json& value, std::uint64_t max) {
  if (value.is_number_unsigned()) {
    const auto n = value.get<std::uint64_t>();
    if (n <= max) return n;
  } else if (value.is_number_integer()) {
    const auto n = value.get<std::int64_t>();
    if (n >= 0 && static_cast<std::uint64_t>(n) <= max) return static_cast<std::uint64_t>(n);
  } else if (value.is_number_float()) {
    // Pages send JavaScript numbers; 3.0 is the whole number 3, 3.5 and NaN are not.
    const double d = value.get<double>();
    // isfinite screens out NaN and the infinities before floor. With max = 2^53 - 1 the comparison
    // is exact, so 9007199254740991.0 passes and 9007199254740992.0 fails; the cast below stays in
    // range because d is at most max.
    if (std::isfinite(d) && d >= 0 && std::floor(d) == d && d <= static_cast<double>(max)) {
      return static_cast<std::uint64_t>(d);
    }
  }
  return std::nullopt;
}

Arguments::Arguments(const InvokeRequest& request) : request_(request) {}

Error Arguments::invalid(std::string_view key, std::string_view reason) const {
  return Error{"invalid argument `" + std::string(key) + "` of command `" + request_.command +
               "`: " + std::string(reason)};
}

// Looks up the key only when the body holds parsed JSON that is an object; a raw body, an array or
// a scalar body is an error for every key.
Result<const nlohmann::json*> Arguments::optional_value(std::string_view key) const {
  const auto* json = std::get_if<nlohmann::json>(&request_.body);
  if (json == nullptr) return invalid(key, "the page sent a raw body instead of named arguments");
  if (!json->is_object()) return invalid(key, "the arguments are not an object of named arguments");
  auto it = json->find(key);
  // A null value counts as a missing key, so {"x": null} and {} both give nullptr here.
  if (it == json->end() || it->is_null()) return static_cast<const nlohmann::json*>(nullptr);
  return &*it;
}

Result<const nlohmann::json*> Arguments::value(std::string_view key) const {
  auto found = optional_value(key);
  if (!found) return found.error();
  // Turns the absent case of optional_value into an error, so the required readers built on
  // value() never see nullptr.
  if (*found == nullptr) return invalid(key, "the key is missing");
  return *found;
}

Result<std::string> Arguments::text_of(std::string_view key, const nlohmann::json& value,
                                       std::size_t max_bytes) const {
  if (!value.is_string()) return invalid(key, "the value is not a string");
  const auto& s = value.get_ref<const std::string&>();
  // The bound counts bytes of the stored string, so a multi-byte character counts more than once.
  if (s.size() > max_bytes) {
    return invalid(key, "the text is longer than " + std::to_string(max_bytes) + " bytes");
  }
  return s;
}

Result<std::string> Arguments::text(std::string_view key, std::size_t max_bytes) const {
  auto v = value(key);
  if (!v) return v.error();
  return text_of(key, **v, max_bytes);
}

Result<std::optional<std::string>> Arguments::optional_text(std::string_view key,
                                                            std::size_t max_bytes) const {
  auto v = optional_value(key);
  if (!v) return v.error();
  // Missing or null gives an empty optional, but a value that is present and is not a string is
  // still an error.
  if (*v == nullptr) return std::optional<std::string>();
  auto s = text_of(key, **v, max_bytes);
  if (!s) return s.error();
  return std::optional<std::string>(std::move(*s));
}

Result<std::uint64_t> Arguments::whole_number(std::string_view key, std::uint64_t max) const {
  auto v = value(key);
  if (!v) return v.error();
  auto n = whole_number_of(**v, max);
  if (!n) return invalid(key, "the value is not a whole number from 0 to " + std::to_string(max));
  return *n;
}

Result<std::vector<std::uint8_t>> Arguments::bytes(std::string_view key,
                                                   std::size_t max_count) const {
  auto v = value(key);
  if (!v) return v.error();
  const nlohmann::json& array = **v;
  if (!array.is_array()) return invalid(key, "the value is not an array of bytes");
  // The entry count is checked before anything is reserved, so an oversized array is refused
  // without allocating for it.
  if (array.size() > max_count) {
    return invalid(key, "the array has more than " + std::to_string(max_count) + " entries");
  }
  std::vector<std::uint8_t> out;
  out.reserve(array.size());
  for (std::size_t i = 0; i < array.size(); ++i) {
    // Each entry goes through whole_number_of with max 255, so 255.0 is accepted, while 256, -1 or
    // 1.5 stop the read at that index and name it in the error.
    auto b = whole_number_of(array[i], 255);
    if (!b) return invalid(key, "entry " + std::to_string(i) + " is not a number from 0 to 255");
    out.push_back(static_cast<std::uint8_t>(*b));
  }
  return out;
}

Result<std::vector<std::string>> Arguments::texts(std::string_view key, std::size_t max_count,
                                                  std::size_t max_bytes) const {
  auto v = value(key);
  if (!v) return v.error();
  const nlohmann::json& array = **v;
  if (!array.is_array()) return invalid(key, "the value is not an array of strings");
  if (array.size() > max_count) {
    return invalid(key, "the array has more than " + std::to_string(max_count) + " entries");
  }
  std::vector<std::string> out;
  out.reserve(array.size());
  for (std::size_t i = 0; i < array.size(); ++i) {
    const auto& entry = array[i];
    // The first bad entry ends the read, and the entries collected before it are dropped with out.
    if (!entry.is_string()) return invalid(key, "entry " + std::to_string(i) + " is not a string");
    const auto& s = entry.get_ref<const std::string&>();
    if (s.size() > max_bytes) {
      return invalid(key, "entry " + std::to_string(i) + " is longer than " +
                              std::to_string(max_bytes) + " bytes");
    }
    out.push_back(s);
  }
  return out;
}

}  // namespace pane::detail
