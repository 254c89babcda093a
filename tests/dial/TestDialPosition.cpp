#include "dial/DialPosition.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace {
LocalTime At(int h, int m, int s, int ms) {
    return LocalTime{h, m, s, ms};
}

// The reference: t * 288 in long double, rounded to the nearest integer with
// halves to the even one (the default rounding mode). t's significand has
// 53 bits and 288 = 9 * 2^5 adds at most four more, so the product fits
// long double's 64-bit significand and is exact.
static_assert(std::numeric_limits<long double>::digits >= 64,
              "the reference needs long double's 64-bit significand");
std::int64_t ExactFiveMinuteSteps(double t) {
    return std::llrint(static_cast<long double>(t) * 288.0L);
}
} // namespace

TEST(DialPosition, FollowsTheNearestFiveMinutesWithHalvesToEven) {
    struct Case {
        LocalTime time;
        int position;
        const char* shown;
    } cases[] = {
        {At(13, 2, 0, 50), 60, "01:00"},   {At(13, 3, 0, 50), 65, "01:05"},
        {At(23, 58, 0, 50), 0, "00:00"}, // n reaches 288 just before midnight
        {At(0, 22, 30, 0), 20, "00:20"}, // k = 4.5 goes to the even 4
        {At(1, 7, 30, 0), 70, "01:10"},  // k = 13.5 goes to the even 14
        {At(0, 7, 30, 0), 5, "00:05"},   // t lies just below 1.5 / 288
        {At(0, 12, 30, 0), 15, "00:15"}, // t lies just above 2.5 / 288
        {At(0, 0, 0, 0), 0, "00:00"},      {At(11, 57, 29, 999), 715, "11:55"},
        {At(12, 0, 0, 0), 0, "00:00"},     {At(23, 57, 29, 999), 715, "11:55"},
        {At(10, 17, 58, 0), 620, "10:20"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(DialPositionOf(c.time), c.position);
        EXPECT_EQ(DialTimeText(c.position), c.shown);
    }
}

// Every instant halfway between two five-minute steps (hh:m2:30.000 and
// hh:m7:30.000) and the milliseconds on either side of it, where the double
// t lies just above, just below or on the true half step: the step must be
// that of the exact product. Rounding the product to a double first, or
// multiplying by 24 and then by 12, moves some of them to the other step.
TEST(DialPosition, RoundsEveryHalfStepByTheExactProduct) {
    for (int j = 0; j < 288; ++j) {
        for (int offset : {-1, 0, 1}) {
            const int ms = j * 300000 + 150000 + offset;
            const LocalTime time = At(ms / 3600000, ms / 60000 % 60, ms / 1000 % 60, ms % 1000);
            const double t = ms / 86400000.0;
            const std::int64_t n = ExactFiveMinuteSteps(t);

            SCOPED_TRACE(DialTimeText(j * 5 % 720) + " + 2:30 " + std::to_string(offset) + " ms");
            EXPECT_EQ(FiveMinuteStepsOf(t), n);
            EXPECT_EQ(DialPositionOf(time), n % 144 * 5);
        }
    }
}

TEST(DialPosition, PicksTheHourPictureOfTheNearerFullHour) {
    struct Case {
        int position;
        const char* text;
        const char* hour;
        const char* minute;
    } cases[] = {
        {0, "00:00", "h00.bmp", "m00.bmp"},   {25, "00:25", "h00.bmp", "m25.bmp"},
        {30, "00:30", "h01.bmp", "m30.bmp"},  {685, "11:25", "h11.bmp", "m25.bmp"},
        {690, "11:30", "h00.bmp", "m30.bmp"}, {715, "11:55", "h00.bmp", "m55.bmp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(DialTimeText(c.position), c.text);
        EXPECT_EQ(HandPictureName('h', HourPictureNumber(c.position)), c.hour);
        EXPECT_EQ(HandPictureName('m', MinutePictureNumber(c.position)), c.minute);
    }
}

TEST(TickInterval, ReachesFiftyMillisecondsPastTheNextFullMinute) {
    struct Case {
        LocalTime time;
        int low, high; // the day fraction may round one millisecond short
    } cases[] = {
        {At(10, 17, 0, 50), 59999, 60000},
        {At(10, 17, 0, 250), 59799, 59800},
        {At(10, 18, 0, 990), 59059, 59060},
        {At(10, 17, 59, 999), 50, 51},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time.Millisecond);
        const int interval = TickIntervalOf(c.time);
        EXPECT_GE(interval, c.low);
        EXPECT_LE(interval, c.high);
    }
}

TEST(TickInterval, NeverExceedsOneMinuteAndFiftyMilliseconds) {
    for (int h = 0; h < 24; ++h)
        for (int m = 0; m < 60; ++m) {
            const int interval = TickIntervalOf(At(h, m, 0, 0));
            ASSERT_TRUE(interval == 60050 || interval == 60049 || interval == 50)
                << h << ":" << m << " gave " << interval;
        }
}
