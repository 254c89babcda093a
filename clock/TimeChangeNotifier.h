#pragma once
// Tells the clock at once when the local time may have jumped while its
// timer, which runs on the monotonic clock, would not notice before it next
// fires: the wall clock set, a resume from suspend, a new time zone. Reads
// the kernel's reports (os/TimeChange.h) from the message loop, so nothing
// wakes while nothing happens.
//
// A watch that cannot be set up, or that stops, is said once on standard
// error; the clock then goes on with its minute ticks alone.

#include "os/TimeChange.h"

#include <QObject>

#include <string>

class TimeChangeNotifier : public QObject {
    Q_OBJECT
public:
    explicit TimeChangeNotifier(QObject* parent);

signals:
    // The local time may differ from what the clock last showed; the
    // report does not say whether it does.
    void TimeChanged();

private:
    // Reads the watch's reports as they come. `what` it watches and what a
    // user meets `otherwise` make the one line said when it fails.
    template <typename Watch>
    void Listen(Watch& watch, const std::string& what, const char* otherwise);

    ClockSetWatch FClockSet;
    ZoneWatch FZone;
};
