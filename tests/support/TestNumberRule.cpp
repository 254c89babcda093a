// The whole-number rule shared by the schedule file and the release check.
#include "support/NumberRule.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

// StopPos counts from 1 and names the first character that could not be read. "12 " stops at 3. A
// text that ends before any digit stops one past its end: 1 for the empty text, 4 for three
// blanks.
struct NumberCase {
    const char* Name;
    std::string Text;
    std::int32_t Value;
    int StopPos; // 0: the whole text was read
};

// A digit that would leave the 32-bit range is not taken, and the value before it is kept:
// "2147483648" gives 214748364 and stops at the tenth digit. With a minus sign in front the stop
// moves to 11. "4294967303" is 2^32 + 7, so arithmetic that wrapped around would give 7.
const NumberCase kCases[] = {
    {"EmptyText", "", 0, 1},
    {"Decimal", "12", 12, 0},
    {"Zero", "0", 0, 0},
    {"LeadingZeros", "000000000000000000007", 7, 0},
    {"LeadingBlanksSkipped", "   42", 42, 0},
    {"BlanksOnly", "   ", 0, 4},
    {"TrailingBlankStops", "12 ", 12, 3},
    {"TabIsNoBlank", "\t5", 0, 1},
    {"StopsAtColon", "7:30", 7, 2},
    {"StopsAtLetter", "12a", 12, 3},
    {"PlusSign", "+7", 7, 0},
    {"MinusSign", "-15", -15, 0},
    {"MinusZero", "-0", 0, 0},
    {"SignOnly", "-", 0, 2},
    {"BlankBehindSign", "- 5", 0, 2},
    {"BlanksThenSign", "  -3", -3, 0},
    {"DollarHex", "$1E", 30, 0},
    {"LowerXHex", "x1e", 30, 0},
    {"UpperXHex", "XFF", 255, 0},
    {"ZeroXHex", "0x1F", 31, 0},
    {"ZeroUpperXHex", "0XaB", 171, 0},
    {"BlanksThenHex", " $A", 10, 0},
    {"HexDigitsNeedPrefix", "1E", 1, 2},
    {"DollarOnly", "$", 0, 2},
    {"ZeroXOnly", "0x", 0, 3},
    {"BlankBehindPrefix", "$ 1", 0, 2},
    {"NoSignBeforeHexPrefix", "-$10", 0, 2},
    {"PlusThenZeroX", "+0x10", 0, 3},
    {"HexStopsAtNonHexLetter", "$1G", 1, 3},
    {"LargestInt32", "2147483647", INT32_MAX, 0},
    {"SmallestInt32", "-2147483648", INT32_MIN, 0},
    {"AboveInt32StopsAtOverflowingDigit", "2147483648", 214748364, 10},
    {"BelowInt32StopsAtOverflowingDigit", "-2147483649", -214748364, 11},
    {"WouldWrapTo7", "4294967303", 429496730, 10},
    {"LargestHex", "$7FFFFFFF", INT32_MAX, 0},
    {"HexAboveInt32Stops", "$80000000", 0x8000000, 9},
    {"NonAsciiByteStops", "1\xB2", 1, 2},
};

class ReadWholeNumberTest : public ::testing::TestWithParam<NumberCase> {};

// Both results are needed to tell a number from none: "0" and "-" both give the value 0, but only
// "0" has StopPos 0.
TEST_P(ReadWholeNumberTest, YieldsValueAndStopPosition) {
    const NumberCase& c = GetParam();

    const NumberReading reading = ReadWholeNumber(c.Text);

    EXPECT_EQ(reading.Value, c.Value);
    EXPECT_EQ(reading.StopPos, c.StopPos);
}

// The row names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Texts, ReadWholeNumberTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
