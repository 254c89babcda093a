#pragma once
// The kernel's reports that the local time may have jumped while the
// monotonic clock, which the program's timers run on, did not: the wall clock
// set (by hand, by a time-sync step, or moved on by a resume from suspend),
// and the zone file /etc/localtime replaced. Each watch hands out a file
// descriptor that becomes readable when a report waits, and a call that reads
// it and makes the watch ready for the next one. Nothing wakes while nothing
// happens: there is no polling behind either.

#include <ctime>
#include <string>

// A CLOCK_REALTIME timerfd armed with TFD_TIMER_CANCEL_ON_SET far in the
// future. The kernel cancels it whenever the wall clock is set, and at every
// resume from suspend, which makes the descriptor readable.
class ClockSetWatch {
public:
    // About 34,800 years after 1970: beyond the end of the kernel's timer
    // range (2262), where an expiry time saturates, so the timer never comes
    // due; and far enough below the end of time_t that a library which moves
    // absolute timer values by an offset (libfaketime, in the tests) cannot
    // overflow it.
    static constexpr std::time_t kFarFuture = std::time_t{1} << 40;

    // `armedUntil`: the wall-clock time the timer is armed for; the far
    // future, so that only a set of the clock ends the wait.
    explicit ClockSetWatch(std::time_t armedUntil = kFarFuture);
    ~ClockSetWatch();
    ClockSetWatch(const ClockSetWatch&) = delete;
    ClockSetWatch& operator=(const ClockSetWatch&) = delete;

    // The descriptor to wait on; -1 when the watch could not be set up.
    int Fd() const { return FFd; }
    // Why the watch could not be set up, or stopped; empty while it works.
    const std::string& Error() const { return FError; }

    // Reads the waiting report and arms the timer again. True when the clock
    // was set (the report does not say by how much, nor whether the time
    // shown changes). On a failure, and when the timer came due instead of
    // being cancelled (no set), the watch stops: Fd() is -1 and Error() says
    // why.
    bool ReadReport();

private:
    bool Arm();
    void Stop(std::string why);

    std::time_t FArmedUntil;
    int FFd = -1;
    std::string FError;
};

// An inotify watch on the folder of the zone file (/etc) for the file
// `localtime` being created, renamed into place, written or removed, as
// `timedatectl set-timezone` or a package's configuration script replaces
// it. Only set up while the zone comes from that file: a TZ variable in the
// environment takes precedence over it, and then the watch has no descriptor
// and no error.
class ZoneWatch {
public:
    ZoneWatch();
    ~ZoneWatch();
    ZoneWatch(const ZoneWatch&) = delete;
    ZoneWatch& operator=(const ZoneWatch&) = delete;

    int Fd() const { return FFd; }
    const std::string& Error() const { return FError; }

    // Reads the waiting events. True when one of them concerned the zone
    // file; then the C library has read the zone anew (tzset), so local times
    // from now on are in the new zone. Other files of the folder give false.
    bool ReadReport();

private:
    int FFd = -1;
    std::string FError;
};

// The folder whose `localtime` the zone watch looks at: /etc, or for tests a
// folder of their own. Takes effect for watches made afterwards.
const std::string& ZoneFolder();
void SetZoneFolderForTesting(std::string folder);
