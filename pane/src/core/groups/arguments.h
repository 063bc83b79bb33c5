// Typed reading of a group command's named arguments. Every failure is an error value whose text
// names the argument and the command, in the form of InvokeRequest::string_argument:
// "invalid argument `x` of command `y`: reason".
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "pane/invoke.h"
#include "pane/result.h"

namespace pane::detail {

/// The largest integer a page's JavaScript number holds exactly (2^53 - 1).
inline constexpr std::uint64_t kMaxSafeInteger = (std::uint64_t{1} << 53) - 1;
/// Default bound of one text argument.
inline constexpr std::size_t kMaxTextArgumentBytes = 64 * 1024;

class Arguments {
 public:
  /// Reads from `request`, which must outlive the reader.
  explicit Arguments(const InvokeRequest& request);

  /// The value under `key`; an error when the key is missing or the arguments are no object.
  Result<const nlohmann::json*> value(std::string_view key) const;
  /// The value under `key`, or nullptr when it is missing or null.
  Result<const nlohmann::json*> optional_value(std::string_view key) const;

  /// A string of at most `max_bytes` bytes.
  Result<std::string> text(std::string_view key,
                           std::size_t max_bytes = kMaxTextArgumentBytes) const;
  /// As text(), but missing or null gives nothing.
  Result<std::optional<std::string>> optional_text(
      std::string_view key, std::size_t max_bytes = kMaxTextArgumentBytes) const;
  /// A whole number in [0, max]. A number with a fraction or a sign is refused.
  Result<std::uint64_t> whole_number(std::string_view key,
                                     std::uint64_t max = kMaxSafeInteger) const;
  /// An array of numbers in [0, 255] with at most `max_count` entries.
  Result<std::vector<std::uint8_t>> bytes(std::string_view key, std::size_t max_count) const;
  /// An array of at most `max_count` strings of at most `max_bytes` bytes each.
  Result<std::vector<std::string>> texts(std::string_view key, std::size_t max_count,
                                         std::size_t max_bytes = kMaxTextArgumentBytes) const;

  /// The error text for `key` with `reason`.
  Error invalid(std::string_view key, std::string_view reason) const;

 private:
  Result<std::string> text_of(std::string_view key, const nlohmann::json& value,
                              std::size_t max_bytes) const;

  const InvokeRequest& request_;
};

/// Reads a whole number from a JSON value; nothing when it is not one in [0, max].
std::optional<std::uint64_t> whole_number_of(const nlohmann::json& value, std::uint64_t max);

/// Answers the call: resolves with the value, or rejects with the error text.
inline void answer(const InvokeRequest& request, Result<nlohmann::json> result) {
  if (result) {
    request.responder.resolve(std::move(result).value());
  } else {
    request.responder.reject(result.error().message);
  }
}

/// Answers the call: resolves with null, or rejects with the error text.
inline void answer(const InvokeRequest& request, const Result<void>& result) {
  if (result) {
    request.responder.resolve(nullptr);
  } else {
    request.responder.reject(result.error().message);
  }
}

}  // namespace pane::detail
