/*
 * Checks how Arguments reads one key, `v`, from a page call's JSON body, and the exact error text
 * it gives when it cannot. Each test builds a request with request_with, reads through one
 * Arguments accessor with the given bounds, and compares the outcome with a table row through
 * expect_outcome. That helper wants either the value or kPrefix followed by the reason. The tables
 * cover strings, optional strings, whole numbers, byte arrays and string arrays, each at its limit
 * and one past it.
 */
#include "core/groups/arguments.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pane::detail {
namespace {

InvokeRequest request_with(InvokeBody body) {
  // The request names the command `plugin:test|cmd` and a web view labelled main on a default
  // AppHandle. The two empty braces default the next two members, which the harness fills with
  // grants and a responder.
  return InvokeRequest{"plugin:test|cmd", WebView(AppHandle(), "main"), std::move(body), {}, {}};
}

std::string error_of(const Error& e) { return e.message; }
// Every failure message begins with this text, naming the key `v` and the full command, so the
// tables hold only the part that follows it.
const char* const kPrefix = "invalid argument `v` of command `plugin:test|cmd`: ";

/// One table row: the expected value when there is one, else the error naming `reason`.
template <class T, class U>
void expect_outcome(const Result<T>& got, const std::optional<U>& expected,
                    const std::string& reason, const nlohmann::json& input) {
  // A row with a value wants success and equality. ASSERT only leaves this helper, so the caller's
  // loop goes on to the next row.
  if (expected) {
    ASSERT_TRUE(got) << input.dump() << ": " << got.error().message;
    EXPECT_EQ(*got, *expected);
  } else {
    ASSERT_FALSE(got) << input.dump();
    // A row without a value wants the whole text, kPrefix then the reason, not just a match on
    // part of it.
    EXPECT_EQ(error_of(got.error()), std::string(kPrefix) + reason);
  }
}

TEST(ArgumentsTest, ArgumentsThatAreNoObjectNameTheKeyAndTheCommand) {
  // An array, a bare string and raw bytes: none of them is a JSON object, so no key can be looked
  // up in any of them.
  const InvokeBody bodies[] = {nlohmann::json::array({1}), nlohmann::json("v"),
                               std::vector<std::uint8_t>{1, 2}};
  for (const auto& body : bodies) {
    auto request = request_with(body);
    auto v = Arguments(request).text("v");
    ASSERT_FALSE(v);
    // Only the prefix is checked, because the reason for a body that is not an object is not
    // pinned here.
    EXPECT_TRUE(error_of(v.error()).starts_with(kPrefix)) << error_of(v.error());
  }
}

TEST(ArgumentsTest, Text) {
  struct Case {
    nlohmann::json args;
    std::optional<std::string> value;  // nothing: an error with `reason`
    const char* reason;
  };
  const Case cases[] = {
      {{{"v", "abc"}}, "abc", ""},
      {{{"v", ""}}, "", ""},
      {{{"v", "12345678"}}, "12345678", ""},
      {{{"v", "123456789"}}, std::nullopt, "the text is longer than 8 bytes"},
      {nlohmann::json::object(), std::nullopt, "the key is missing"},
      {{{"v", nullptr}}, std::nullopt, "the key is missing"},
      {{{"v", 7}}, std::nullopt, "the value is not a string"},
      {{{"v", {"a"}}}, std::nullopt, "the value is not a string"},
  };
  for (const auto& c : cases) {
    auto request = request_with(c.args);
    // The bound is 8 bytes. "12345678" has 8 bytes and is accepted, while "123456789" has 9 and is
    // refused. A null value counts as missing, not as a wrong type.
    auto v = Arguments(request).text("v", 8);
    expect_outcome(v, c.value, c.reason, c.args);
  }
}

TEST(ArgumentsTest, OptionalTextIsNothingWhenMissingOrNull) {
  // Missing and null both succeed with an empty optional. Only a present value of another type,
  // false below, is an error.
  for (const nlohmann::json& args : {nlohmann::json::object(), nlohmann::json{{"v", nullptr}}}) {
    auto request = request_with(args);
    auto v = Arguments(request).optional_text("v");
    ASSERT_TRUE(v);
    EXPECT_FALSE(v->has_value());
  }
  auto request = request_with(nlohmann::json{{"v", false}});
  auto v = Arguments(request).optional_text("v");
  ASSERT_FALSE(v);
  EXPECT_EQ(error_of(v.error()), std::string(kPrefix) + "the value is not a string");
}

TEST(ArgumentsTest, WholeNumber) {
  struct Case {
    nlohmann::json value;
    std::optional<std::uint64_t> expected;
  };
  const Case cases[] = {
      {0, 0},
      {100, 100},
      {3.0, 3},  // how a page's number may arrive
      {-1, std::nullopt},
      {101, std::nullopt},
      {3.5, std::nullopt},
      {-0.5, std::nullopt},
      {1e300, std::nullopt},
      {"3", std::nullopt},
      {true, std::nullopt},
      {nlohmann::json::array({3}), std::nullopt},
  };
  for (const auto& c : cases) {
    auto request = request_with(nlohmann::json{{"v", c.value}});
    // With a bound of 100, 3.0 is read as 3. The values 3.5, -0.5 and 1e300 are refused with the
    // same reason as 101 and -1, and so are strings, booleans and arrays.
    auto v = Arguments(request).whole_number("v", 100);
    expect_outcome(v, c.expected, "the value is not a whole number from 0 to 100", c.value);
  }
}

TEST(ArgumentsTest, WholeNumberDefaultsToWhatAPageNumberHoldsExactly) {
  // With no bound given, kMaxSafeInteger itself is accepted and the next integer is refused.
  for (const auto& [value, ok] : std::vector<std::pair<nlohmann::json, bool>>{
           {kMaxSafeInteger, true}, {kMaxSafeInteger + 1, false}}) {
    auto request = request_with(nlohmann::json{{"v", value}});
    EXPECT_EQ(static_cast<bool>(Arguments(request).whole_number("v")), ok) << value.dump();
  }
}

TEST(ArgumentsTest, Bytes) {
  struct Case {
    nlohmann::json value;
    std::optional<std::vector<std::uint8_t>> expected;
    const char* reason;
  };
  const Case cases[] = {
      {nlohmann::json::array(), std::vector<std::uint8_t>{}, ""},
      {{0, 127, 255}, std::vector<std::uint8_t>{0, 127, 255}, ""},
      {{1, 2, 3, 4}, std::vector<std::uint8_t>{1, 2, 3, 4}, ""},
      {{1, 2, 3, 4, 5}, std::nullopt, "the array has more than 4 entries"},
      {{1, 256}, std::nullopt, "entry 1 is not a number from 0 to 255"},
      {{-1}, std::nullopt, "entry 0 is not a number from 0 to 255"},
      {{1.5}, std::nullopt, "entry 0 is not a number from 0 to 255"},
      {{"1"}, std::nullopt, "entry 0 is not a number from 0 to 255"},
      {"AQID", std::nullopt, "the value is not an array of bytes"},
      {{{"0", 1}}, std::nullopt, "the value is not an array of bytes"},
  };
  for (const auto& c : cases) {
    auto request = request_with(nlohmann::json{{"v", c.value}});
    // The bound is 4 entries. The reason counts entries from 0, so {1, 256} names entry 1. A
    // string or an object is refused as a whole, not entry by entry.
    auto v = Arguments(request).bytes("v", 4);
    expect_outcome(v, c.expected, c.reason, c.value);
  }
}

TEST(ArgumentsTest, Texts) {
  struct Case {
    nlohmann::json value;
    std::optional<std::vector<std::string>> expected;
    const char* reason;
  };
  const Case cases[] = {
      {nlohmann::json::array(), std::vector<std::string>{}, ""},
      {{"a", "", "bcd"}, std::vector<std::string>{"a", "", "bcd"}, ""},
      {{"a", "b", "c", "d"}, std::nullopt, "the array has more than 3 entries"},
      {{"a", 1}, std::nullopt, "entry 1 is not a string"},
      {{"abcde"}, std::nullopt, "entry 0 is longer than 4 bytes"},
      {"a", std::nullopt, "the value is not an array of strings"},
  };
  for (const auto& c : cases) {
    auto request = request_with(nlohmann::json{{"v", c.value}});
    // At most 3 entries of at most 4 bytes each. Four entries fail on the count, "abcde" (5 bytes)
    // fails as entry 0, and an entry of another type is named by its index.
    auto v = Arguments(request).texts("v", 3, 4);
    expect_outcome(v, c.expected, c.reason, c.value);
  }
}

}  // namespace
}  // namespace pane::detail
