#include "dial/DialPosition.h"

#include <cmath>
#include <cstdint>

namespace {
double DayFraction(const LocalTime& time) {
    const double ms =
        time.Hour * 3600000.0 + time.Minute * 60000.0 + time.Second * 1000.0 + time.Millisecond;
    return ms / 86400000.0;
}
} // namespace

std::int64_t FiveMinuteStepsOf(double dayFraction) {
    // t * 288 is taken exactly and rounded once, to the nearest integer with
    // halves to the even one. Rounding the product to a double first (or
    // multiplying by 24 and then by 12) moves half steps that t just misses
    // onto the other side. t is a 53-bit significand m times 2^e, and
    // 288 = 9 * 2^5, so m * 288 fits in 64 bits and the product is exact.
    if (dayFraction <= 0)
        return 0;
    int exponent = 0;
    const double significand = std::frexp(dayFraction, &exponent); // [0.5, 1)
    const auto m = static_cast<std::uint64_t>(std::ldexp(significand, 53));
    const std::uint64_t product = m * 288;
    const int shift = 53 - exponent; // k = product / 2^shift; 52 or more for t <= 1
    if (shift >= 64)
        return 0; // k < 2^62 / 2^64: below one half
    const std::uint64_t whole = product >> shift;
    const std::uint64_t rest = product & ((std::uint64_t{1} << shift) - 1);
    const std::uint64_t half = std::uint64_t{1} << (shift - 1);
    const bool up = rest > half || (rest == half && (whole & 1) != 0);
    return static_cast<std::int64_t>(whole + (up ? 1 : 0));
}

std::int32_t DialPositionOf(const LocalTime& time) {
    const std::int64_t n = FiveMinuteStepsOf(DayFraction(time));
    return static_cast<std::int32_t>(n % 144) * 5;
}

std::int32_t DialPositionNow() {
    return DialPositionOf(LocalTimeNow());
}

int HourPictureNumber(std::int32_t position) {
    const int hour = position / 60;
    return position % 60 >= 30 ? (hour + 1) % 12 : hour;
}

int MinutePictureNumber(std::int32_t position) {
    return position % 60;
}

std::string TwoDigits(int number) {
    return {static_cast<char>('0' + number / 10), static_cast<char>('0' + number % 10)};
}

std::string DialTimeText(std::int32_t position) {
    return TwoDigits(position / 60) + ":" + TwoDigits(position % 60);
}

std::string HandPictureName(char letter, int number) {
    return std::string(1, letter) + TwoDigits(number) + ".bmp";
}

int TickIntervalOf(const LocalTime& time) {
    const double minutes = DayFraction(time) * 24 * 60;
    const double frac = minutes - std::trunc(minutes);
    return static_cast<int>(std::trunc((1 - frac) * 60000)) + 50;
}
