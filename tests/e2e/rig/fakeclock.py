"""A faked clock that a test sets while the program runs.

`fake_time` of rig.program starts a clock that runs on from a given moment.
Some behaviour needs a clock the test moves instead: `SettableClock` keeps the
program's local time standing at a moment the test chose, until the test
sets another one. libfaketime reads the moment from a file at every clock
reading, so a new moment counts from the program's next reading on; the
monotonic clock, which Qt's timers use, stays real.

A standing clock changes how the minute tick runs: the tick computes the
time to the next full minute from the clock, so a clock standing at hh:mm:59
brings a tick about every second, and one standing at hh:mm:31 a tick about
29 seconds after the last.
"""

import os
import time

from .program import faketime_library


class SettableClock:
    """The local time (TZ=UTC) of programs started with `environment()`."""

    def __init__(self, folder, moment):
        self.path = folder / "faketime.rc"
        self.set(moment)

    def set(self, moment):
        """Stand the clock at moment, "YYYY-MM-DD hh:mm:ss"."""
        # Written aside and renamed, so that a reading never sees half a line.
        partial = self.path.with_suffix(".partial")
        partial.write_text(moment + "\n")
        os.replace(partial, self.path)

    def environment(self):
        """Variables for rig.program.Program.start's extra_env."""
        return {
            "LD_PRELOAD": faketime_library(),
            "FAKETIME": None,  # would win over the file
            "FAKETIME_TIMESTAMP_FILE": str(self.path),
            "FAKETIME_NO_CACHE": "1",
            "FAKETIME_DONT_FAKE_MONOTONIC": "1",
            "FAKETIME_DONT_RESET": "1",
        }


def report_clock_set():
    """Set the machine's wall clock to what it reads.

    That moves it by no more than the moment between reading and setting,
    yet the kernel takes it as a set and tells every program that asked to
    hear of one (timerfd's TFD_TIMER_CANCEL_ON_SET). With `SettableClock.set`
    before it, a program sees what a real set of the clock does to it.
    Needs the capability CAP_SYS_TIME (root); never set the clock to
    anything else in a test: the whole machine shares it.
    """
    time.clock_settime_ns(time.CLOCK_REALTIME, time.clock_gettime_ns(time.CLOCK_REALTIME))
