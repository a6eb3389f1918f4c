// SOFTTOKEN_LOCK_TIMEOUT_MS: a plain whole number of milliseconds up to ten
// minutes sets the lock wait; anything else leaves the default.
#include "store_files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// A null value means the variable is unset. expected is what lockTimeoutMilliseconds has to
// return.
struct TimeoutCase {
    const char* value; // nullptr: unset
    int expected;
};

class LockTimeoutSetting : public ::testing::TestWithParam<TimeoutCase> {
protected:
    // Unset after every case, so the next case and later tests start from the default.
    void TearDown() override { ::unsetenv("SOFTTOKEN_LOCK_TIMEOUT_MS"); }
};

TEST_P(LockTimeoutSetting, TakesPlainNumbersInRangeAndIgnoresTheRest)
{
    const auto& c = GetParam();
    if (c.value == nullptr) {
        ::unsetenv("SOFTTOKEN_LOCK_TIMEOUT_MS");
    } else {
        ::setenv("SOFTTOKEN_LOCK_TIMEOUT_MS", c.value, 1);
    }
    EXPECT_EQ(softtoken::lockTimeoutMilliseconds(), c.expected) << (c.value ? c.value : "unset");
}

// The default of 5000 stays for an unset or empty value, anything over 600000, a number that
// overflows, a sign, a space, a suffix, hex or a fraction. Leading zeros, 0 and exactly 600000 are
// accepted.
INSTANTIATE_TEST_SUITE_P(Values, LockTimeoutSetting,
                         ::testing::Values(TimeoutCase{nullptr, 5000}, TimeoutCase{"", 5000},
                                           TimeoutCase{"0", 0}, TimeoutCase{"250", 250},
                                           TimeoutCase{"000250", 250},
                                           TimeoutCase{"600000", 600000},
                                           TimeoutCase{"600001", 5000},
                                           TimeoutCase{"99999999999999999999", 5000},
                                           TimeoutCase{"-1", 5000}, TimeoutCase{"+250", 5000},
                                           TimeoutCase{" 250", 5000}, TimeoutCase{"250ms", 5000},
                                           TimeoutCase{"0x100", 5000}, TimeoutCase{"2.5", 5000}),
                         [](const ::testing::TestParamInfo<TimeoutCase>& info) {
                             // Tests are named by index because the values contain characters that
                             // test names cannot hold.
                             return "case" + std::to_string(info.index);
                         });

} // namespace
