#pragma once
// The one source of "now" for the whole program: dial position, tick interval
// and schedule look-up all read the local time of day through here, so tests
// can pin it and the end-to-end tests can move it with libfaketime.

#include <chrono>
#include <functional>

struct LocalTime {
    int Hour = 0;        // 0..23
    int Minute = 0;      // 0..59
    int Second = 0;      // 0..59 (60 on a leap second is folded to 59)
    int Millisecond = 0; // 0..999
};

// The local wall-clock time of day.
LocalTime LocalTimeNow();
// The local time of day at a moment, in the zone the process has read last.
LocalTime LocalTimeAt(std::chrono::system_clock::time_point moment);

// Replaces the clock until called again with an empty function (tests only).
void SetLocalClockForTesting(std::function<LocalTime()> clock);
