/*
 * Checks numberArgument, which turns decimal text into a long long within an inclusive low..high
 * range or throws NumberError with a message. The cases cover the range edges, leading zeros,
 * "-0", both ends of long long, and digit strings too long for long long, which are refused by
 * sign as too large or too small rather than as not a number. Text with an empty or lone sign, a
 * plus sign, a decimal point, a space or a doubled minus is refused as not a whole number.
 */
#include <gtest/gtest.h>

#include <limits>

#include "main/Text.h"

namespace talvora {
namespace {

// These are the ends of long long, used as the full range so that the cases just past them must be
// refused with the exact bound printed.
constexpr long long MIN = std::numeric_limits<long long>::min();
constexpr long long MAX = std::numeric_limits<long long>::max();

// The numbers of commands: within the range, or refused with the message that says why, also
// where the digits run past anything a machine word holds and at the ends of that word.
TEST(NumberArgument, TakesTheRangeAndNamesWhatIsWrong) {
    // value is compared only when refusal is nullptr; for refused cases it is left at 0 and
    // ignored.
    struct Case {
        const char* text;
        long long low;
        long long high;
        long long value;      // when taken
        const char* refusal;  // nullptr when taken
    };
    const Case cases[] = {
        {"0", 0, 10, 0, nullptr},
        {"10", 0, 10, 10, nullptr},
        {"007", 0, 10, 7, nullptr},
        {"-1", -1, 7, -1, nullptr},
        {"-0", 0, 0, 0, nullptr},
        {"11", 0, 10, 0, "Number too large for its field: \"11\" (at most 10)"},
        {"0", 1, 10, 0, "Number too small for its field: \"0\" (at least 1)"},
        {"-40", 0, 10, 0, "Number too small for its field: \"-40\" (at least 0)"},
        {"9223372036854775807", MIN, MAX, MAX, nullptr},
        {"-9223372036854775808", MIN, MAX, MIN, nullptr},
        {"9223372036854775808", MIN, MAX, 0,
         "Number too large for its field: \"9223372036854775808\" (at most 9223372036854775807)"},
        {"-9223372036854775809", MIN, MAX, 0,
         "Number too small for its field: \"-9223372036854775809\" (at least "
         "-9223372036854775808)"},
        {"99999999999999999999999", 0, 5, 0,
         "Number too large for its field: \"99999999999999999999999\" (at most 5)"},
        {"-99999999999999999999999", 0, 5, 0,
         "Number too small for its field: \"-99999999999999999999999\" (at least 0)"},
        {"", 0, 5, 0, "Not a whole number: \"\""},
        {"-", 0, 5, 0, "Not a whole number: \"-\""},
        {"+3", 0, 5, 0, "Not a whole number: \"+3\""},
        {"3.5", 0, 5, 0, "Not a whole number: \"3.5\""},
        {" 3", 0, 5, 0, "Not a whole number: \" 3\""},
        {"--3", -5, 5, 0, "Not a whole number: \"--3\""},
    };
    // SCOPED_TRACE labels any failure with the input text, because many cases share the same
    // range.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        if (c.refusal == nullptr) {
            EXPECT_EQ(numberArgument(c.text, c.low, c.high), c.value);
            continue;
        }
        // A refused case must throw: reaching ADD_FAILURE means the text was taken, and the
        // message must match exactly.
        try {
            numberArgument(c.text, c.low, c.high);
            ADD_FAILURE() << "taken";
        } catch (const NumberError& refused) {
            EXPECT_STREQ(refused.what(), c.refusal);
        }
    }
}

}  // namespace
}  // namespace talvora
