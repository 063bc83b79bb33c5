/*
 * Checks how the process's global allocation functions behave when they fail. Each of the four
 * nothrow forms must answer null for a size no system can supply, and each throwing form is
 * expected to print the failed size and abort rather than throw. A small aligned request checks
 * the success path. Stable sorting checks that the standard library's step-down buffer request
 * still works on top of these functions.
 */
#include <signal.h>

#include <gtest/gtest.h>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

namespace {

// Far more than any machine can give: malloc refuses it at once.
constexpr std::size_t kImpossible = SIZE_MAX / 2;
// Used by the aligned forms. 64 is a power of two, as aligned new requires, and the success case
// checks the returned address against it.
constexpr std::align_val_t kAlign{64};

struct NothrowForm {
  const char* name;
  void* (*allocate)();
};

class NothrowNewTest : public ::testing::TestWithParam<NothrowForm> {};

TEST_P(NothrowNewTest, FailureAnswersNull) { EXPECT_EQ(GetParam().allocate(), nullptr); }

// The last argument turns each form's name into the case's suffix, so the cases read as plain,
// array, aligned and aligned_array.
INSTANTIATE_TEST_SUITE_P(
    Forms, NothrowNewTest,
    ::testing::Values(
        NothrowForm{"plain", [] { return ::operator new(kImpossible, std::nothrow); }},
        NothrowForm{"array", [] { return ::operator new[](kImpossible, std::nothrow); }},
        NothrowForm{"aligned", [] { return ::operator new(kImpossible, kAlign, std::nothrow); }},
        NothrowForm{"aligned_array",
                    [] { return ::operator new[](kImpossible, kAlign, std::nothrow); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NothrowNewTest, SuccessGivesUsableAlignedMemory) {
  void* p = ::operator new(100, kAlign, std::nothrow);
  ASSERT_NE(p, nullptr);
  // An address that is a multiple of 64 leaves remainder zero.
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 64, 0u);
  ::operator delete(p, kAlign);
}

// Stable sorting asks for a buffer with the nothrow form and retries smaller when refused.
TEST(NothrowNewTest, StableSortGetsItsBufferBySteppingDown) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  // PTRDIFF_MAX / sizeof(long) elements cannot be supplied. A non-null buffer with a positive
  // count therefore shows that the request was retried with smaller counts until one succeeded.
  auto [buffer, count] = std::get_temporary_buffer<long>(PTRDIFF_MAX / sizeof(long));
  EXPECT_NE(buffer, nullptr);
  EXPECT_GT(count, 0);
  std::return_temporary_buffer(buffer);
#pragma GCC diagnostic pop

  std::vector<int> values = {5, 3, 9, 1, 3};
  std::stable_sort(values.begin(), values.end());
  // The two equal 3s check that sorting with the obtained buffer still orders every element.
  EXPECT_EQ(values, (std::vector<int>{1, 3, 3, 5, 9}));
}

// Kept where the compiler cannot drop the allocation as unused.
void* volatile g_kept = nullptr;

struct ThrowingForm {
  const char* name;
  void (*allocate)();
};

class ThrowingNewDeathTest : public ::testing::TestWithParam<ThrowingForm> {};

// The expected text carries kImpossible in decimal, so the message must report the exact size
// asked for. The abort happens in the death test's child process, not in the test runner.
TEST_P(ThrowingNewDeathTest, FailureIsReportedWithItsSizeAndAborts) {
  EXPECT_EXIT(GetParam().allocate(), ::testing::KilledBySignal(SIGABRT),
              "memory allocation of " + std::to_string(kImpossible) + " bytes failed");
}

INSTANTIATE_TEST_SUITE_P(
    Forms, ThrowingNewDeathTest,
    ::testing::Values(ThrowingForm{"plain", [] { g_kept = ::operator new(kImpossible); }},
                      ThrowingForm{"array", [] { g_kept = ::operator new[](kImpossible); }},
                      ThrowingForm{"aligned", [] { g_kept = ::operator new(kImpossible, kAlign); }},
                      ThrowingForm{"aligned_array",
                                   [] { g_kept = ::operator new[](kImpossible, kAlign); }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
