#include "dial/DialPosition.h"

#include <cmath>

namespace {
double DayFraction(const LocalTime& time) {
    const double ms = time.Hour * 3600000.0 + time.Minute * 60000.0 + time.Second * 1000.0 +
                      time.Millisecond;
    return ms / 86400000.0;
}
} // namespace

std::int32_t DialPositionOf(const LocalTime& time) {
    const double steps = DayFraction(time) * 24 * 12;
    // nearbyint rounds in the current mode: to nearest, halves to even.
    const auto n = static_cast<std::int32_t>(std::nearbyint(steps));
    return (n % 144) * 5;
}

std::int32_t DialPositionNow() { return DialPositionOf(LocalTimeNow()); }

int HourPictureNumber(std::int32_t position) {
    const int hour = position / 60;
    return position % 60 >= 30 ? (hour + 1) % 12 : hour;
}

int MinutePictureNumber(std::int32_t position) { return position % 60; }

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

WindowPlace PlaceBesidePointer(int x, int y, int width, int height) {
    const int left = x - 3 - width;
    const int top = y - 3 - height;
    return {left >= 0 ? left : x + 3, top >= 0 ? top : y + 3};
}
