#include "os/TimeChange.h"

#include <sys/inotify.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <utility>

namespace {
constexpr const char* kZoneFileName = "localtime";

std::string& ZoneFolderSetting() {
    static std::string folder = "/etc";
    return folder;
}

std::string Failure(const char* call, int error) {
    return std::string(call) + ": " + std::strerror(error);
}
} // namespace

ClockSetWatch::ClockSetWatch(std::time_t armedUntil) : FArmedUntil(armedUntil) {
    FFd = ::timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (FFd < 0) {
        FError = Failure("timerfd_create", errno);
        return;
    }
    Arm();
}

ClockSetWatch::~ClockSetWatch() {
    if (FFd >= 0)
        ::close(FFd);
}

bool ClockSetWatch::Arm() {
    itimerspec far{};
    far.it_value.tv_sec = FArmedUntil;
    if (::timerfd_settime(FFd, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &far, nullptr) == 0)
        return true;
    Stop(Failure("timerfd_settime", errno));
    return false;
}

void ClockSetWatch::Stop(std::string why) {
    FError = std::move(why);
    ::close(FFd);
    FFd = -1;
}

bool ClockSetWatch::ReadReport() {
    if (FFd < 0)
        return false;
    std::uint64_t expirations = 0;
    if (::read(FFd, &expirations, sizeof expirations) >= 0) {
        // The timer came due, which the kernel's timers armed for the far
        // future never do: a library between the program and the kernel
        // moved it (libfaketime with a faster clock puts it in the past).
        // That says nothing of a set, and armed again the timer would come
        // due at once, over and over: the watch ends.
        Stop("its timer came due at once");
        return false;
    }
    if (errno == ECANCELED) {
        // A set of the clock cancels the timer: it is armed anew, so that
        // the next set is reported as well.
        Arm();
        return true;
    }
    if (errno != EAGAIN && errno != EINTR)
        Stop(Failure("read", errno));
    return false;
}

ZoneWatch::ZoneWatch() {
    // The C library takes the zone from TZ whenever it is set, even empty
    // (UTC), and then never looks at the zone file.
    if (std::getenv("TZ"))
        return;
    FFd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (FFd < 0) {
        FError = errno == EMFILE ? "the limit of inotify instances (fs.inotify.max_user_instances) "
                                   "is reached"
                                 : Failure("inotify_init1", errno);
        return;
    }
    // The folder, not the file: a replaced file is a new one, and a watch on
    // the old one would see nothing more.
    const std::string& folder = ZoneFolder();
    constexpr std::uint32_t kEvents =
        IN_CREATE | IN_MOVED_TO | IN_CLOSE_WRITE | IN_DELETE | IN_MOVED_FROM | IN_ONLYDIR;
    if (::inotify_add_watch(FFd, folder.c_str(), kEvents) < 0) {
        const int error = errno;
        FError = error == ENOSPC ? "the limit of inotify watches (fs.inotify.max_user_watches) is "
                                   "reached"
                                 : Failure(("inotify_add_watch " + folder).c_str(), error);
        ::close(FFd);
        FFd = -1;
    }
}

ZoneWatch::~ZoneWatch() {
    if (FFd >= 0)
        ::close(FFd);
}

bool ZoneWatch::ReadReport() {
    if (FFd < 0)
        return false;
    bool zone = false;
    bool gone = false;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(FFd, buffer, sizeof buffer);
        if (got <= 0)
            break;
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // An overflowed queue may have lost the event that mattered.
            if (event->mask & IN_Q_OVERFLOW)
                zone = true;
            else if (event->len > 0 && std::strcmp(event->name, kZoneFileName) == 0)
                zone = true;
            // The folder was removed or unmounted: nothing more will come.
            if (event->mask & IN_IGNORED)
                gone = true;
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    if (gone) {
        FError = ZoneFolder() + " is no longer there to watch";
        ::close(FFd);
        FFd = -1;
    }
    if (zone)
        ::tzset();
    return zone;
}

const std::string& ZoneFolder() {
    return ZoneFolderSetting();
}

void SetZoneFolderForTesting(std::string folder) {
    ZoneFolderSetting() = std::move(folder);
}
