/*
 * Puts a socket notifier on each watch's descriptor, so that a report wakes the message loop, is
 * read by the watch and leaves as TimeChanged.
 */
#include "clock/TimeChangeNotifier.h"

#include <QSocketNotifier>

#include <cstdio>
#include <string>

namespace {
void SayStopped(const std::string& what, const std::string& why, const char* otherwise) {
    std::fprintf(stderr, "pendalo: cannot watch %s (%s); %s.\n", what.c_str(), why.c_str(),
                 otherwise);
}
} // namespace

TimeChangeNotifier::TimeChangeNotifier(QObject* parent) : QObject(parent) {
    Listen(FClockSet, "the system clock", "a clock set or a resume shows at the next minute");
    Listen(FZone, ZoneFolder() + "/localtime", "a new time zone shows after a restart");
}

template <typename Watch>
void TimeChangeNotifier::Listen(Watch& watch, const std::string& what, const char* otherwise) {
    if (watch.Fd() < 0) {
        if (!watch.Error().empty())
            SayStopped(what, watch.Error(), otherwise);
        return;
    }
    auto* notifier = new QSocketNotifier(watch.Fd(), QSocketNotifier::Read, this);
    // `what` is copied because the caller's string may be a temporary; the watch is a member of
    // this object, so a reference will do.
    connect(notifier, &QSocketNotifier::activated, this, [this, &watch, notifier, what, otherwise] {
        const bool changed = watch.ReadReport();
        if (watch.Fd() < 0) {
            // The watch has closed its descriptor: the notifier goes before
            // the loop could wait on a number that may be reused.
            notifier->setEnabled(false);
            // Deleted later, since this code runs inside the notifier's own signal.
            notifier->deleteLater();
            SayStopped(what, watch.Error(), otherwise);
        }
        // Tested after the failure branch, so a change read together with the failure is still
        // passed on.
        if (changed)
            emit TimeChanged();
    });
}
