#pragma once
// The clock's arithmetic: where the hands stand for a time of day, which
// pictures show them, and when the next minute tick is due.

#include "os/LocalClock.h"

#include <cstdint>
#include <string>

// The number of five-minute steps since midnight for a time of day given as
// a fraction of a day (0 to 1): the exact product t * 288, rounded to the nearest
// integer with halves to the even one.
std::int64_t FiveMinuteStepsOf(double dayFraction);

// Minutes past twelve o'clock on a twelve-hour dial, rounded to the nearest
// five minutes (halves to the even step): 0, 5, ..., 715.
std::int32_t DialPositionOf(const LocalTime& time);
// The dial position of the local time now.
std::int32_t DialPositionNow();

// The hour hand shows the nearer full hour: 0..11, 0 for twelve o'clock.
int HourPictureNumber(std::int32_t position);
// 0, 5, ..., 55.
int MinutePictureNumber(std::int32_t position);

// 0..59 as two digits with a leading zero.
std::string TwoDigits(int number);
// The time field's text for a dial position: "HH:MM", 00:00 to 11:55.
std::string DialTimeText(std::int32_t position);
// A hand picture's file name: letter, two-digit number, ".bmp" (h07.bmp).
std::string HandPictureName(char letter, int number);

// Milliseconds from `time` to 50 ms after the next full minute:
// trunc((1 - frac(t * 24 * 60)) * 60000) + 50, t the fraction of the day.
// The 50 ms keep the tick behind the full minute: a timer may fire a little
// early, and a tick that still read the old minute would show the old text
// and face for a whole minute more. With the rounding of DialPositionOf it
// also makes minutes 0 to 2 of a five-minute step show that step and minutes
// 3 and 4 the next one, as the clock has always shown them.
int TickIntervalOf(const LocalTime& time);
