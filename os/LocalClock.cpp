/*
 * Supplies the time of day from a replacement clock when one is set, otherwise from the system
 * clock split into local fields.
 */
#include "os/LocalClock.h"

#include <chrono>
#include <ctime>

namespace {
// Built on first use, so it is ready even for a call during static initialisation.
std::function<LocalTime()>& OverrideClock() {
    static std::function<LocalTime()> clock;
    return clock;
}
} // namespace

LocalTime LocalTimeNow() {
    // An empty function tests false here, which restores the system clock.
    if (const auto& clock = OverrideClock())
        return clock();
    return LocalTimeAt(std::chrono::system_clock::now());
}

LocalTime LocalTimeAt(std::chrono::system_clock::time_point moment) {
    using namespace std::chrono;
    const std::time_t secs = system_clock::to_time_t(moment);
    const auto ms = duration_cast<milliseconds>(moment.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&secs, &local);
    LocalTime t;
    t.Hour = local.tm_hour;
    t.Minute = local.tm_min;
    t.Second = local.tm_sec > 59 ? 59 : local.tm_sec;
    t.Millisecond = static_cast<int>(ms < 0 ? ms + 1000 : ms);
    return t;
}

void SetLocalClockForTesting(std::function<LocalTime()> clock) {
    OverrideClock() = std::move(clock);
}
