"""The clock follows a jump of its local time at once, not at its next minute
tick: the wall clock set, a step either way (libfaketime moves the time the
program reads; setting the real clock to its own reading brings the kernel's
report, as any set of the clock does), and a new time zone (/etc/localtime
replaced by a new link renamed over it, as timedatectl does it, in a private
mount namespace with a copy of /etc).

The new face shows as its hour picture being opened. The wait for it is far
shorter than the way to the next regular tick, which is all a clock without
the kernel's reports has; for a new zone, such a clock never follows.
"""

import datetime
import os
import shutil
import subprocess
import sys
import time
import unittest
import zoneinfo

from rig import Desktop, HandPictures, dial_position, have_xvfb, pendalo, picture_names
from rig.fakeclock import SettableClock, report_clock_set
from rig.opened import OpenedFiles

SCHEDULE = "Pendalo.Txt"
# The regular tick of a clock standing at hh:mm:01 comes 59 s after the one
# before; the change must show long before that.
CHANGE_WAIT = 15
FIRST_TICK_WAIT = 30
START = "2026-12-15 10:17:01"
CLOCK_SETS = (
    ("forward four hours", "2026-12-15 14:17:01"),
    ("back to the evening before", "2026-12-14 19:02:01"),
)
# Without summer time, and each hour far enough from the one before that no
# tick of the old zone can open the picture the new one needs.
ZONES = ("Asia/Tokyo", "Asia/Dubai")


def hour_picture(moment):
    position = dial_position(moment.hour, moment.minute, moment.second,
                             moment.microsecond // 1000)
    return picture_names(position)[0]


def replace_link(link, target):
    """Make a new link beside `link` and rename it over it, as timedatectl does."""
    aside = link.with_name(f".#{link.name}")
    aside.unlink(missing_ok=True)
    aside.symlink_to(target)
    os.replace(aside, link)


def own_etc_argv(etc, *argv):
    """argv run in a mount namespace of its own with `etc` mounted over /etc.

    unshare and sh end in exec, so the last program keeps the process id
    that the rig started."""
    return [shutil.which("unshare"), "--mount", "--propagation", "private", "--",
            "/bin/sh", "-c", 'mount --bind "$0" /etc && exec "$@"', etc, *argv]


@unittest.skipUnless(have_xvfb(), "Xvfb is not installed")
class TimeChangeTest(unittest.TestCase):
    def setUp(self):
        self.desktop = self.enterContext(Desktop(tray="tint2", accessibility=False))
        self.folder = HandPictures().write(self.desktop.tmp / "pictures")
        self.opened = self.enterContext(OpenedFiles(self.folder))

    def wait_for_first_tick(self, program):
        # The first tick reads the schedule, a second after start; from then
        # on the clock waits for the next full minute.
        self.desktop.tray.wait_for_icon(program.pid, program=program)
        self.opened.wait_for({SCHEDULE}, FIRST_TICK_WAIT, "the first tick to read the schedule",
                             program)

    def wait_for_picture(self, names, changed, what, program):
        seen, name = self.opened.wait_for(names, CHANGE_WAIT, f"{' or '.join(sorted(names))} "
                                          f"{what}", program)
        sys.stderr.write(f"\n  {what}: {name} opened {(seen - changed) * 1000:.0f} ms later ")

    def test_clock_set_either_way_shows_at_once(self):
        try:
            report_clock_set()
        except PermissionError as error:
            self.skipTest(f"the clock cannot be set here (root with CAP_SYS_TIME can): {error}")
        clock = SettableClock(self.desktop.tmp, START)
        program = pendalo.start(self.desktop, folder=self.folder, extra_env=clock.environment())
        self.wait_for_first_tick(program)

        for label, moment in CLOCK_SETS:
            with self.subTest(label):
                expected = hour_picture(datetime.datetime.fromisoformat(moment))
                clock.set(moment)
                self.opened.forget()
                changed = time.monotonic()

                report_clock_set()

                self.wait_for_picture({expected}, changed, f"after the clock was set {label}",
                                      program)

    def test_new_time_zone_shows_at_once(self):
        etc = self.desktop.tmp / "etc"
        etc.mkdir()
        probe = subprocess.run(own_etc_argv(etc, "true"), capture_output=True, text=True)
        if probe.returncode != 0:
            self.skipTest("no mount namespace with its own /etc can be made here (root with "
                          f"CAP_SYS_ADMIN can): {probe.stderr.strip()}")
        subprocess.run(["cp", "-a", "/etc/.", str(etc)], check=True)
        zone_file = etc / "localtime"
        replace_link(zone_file, "/usr/share/zoneinfo/Etc/UTC")
        program = self.desktop.launch(own_etc_argv(etc, pendalo.binary()), self.folder,
                                      extra_env={"TZ": None}, label="pendalo-own-etc")
        self.wait_for_first_tick(program)

        for zone in ZONES:
            with self.subTest(zone):
                # The real clock runs on: the hour of the new zone when it is
                # replaced, or when the wait ends.
                now = datetime.datetime.now(zoneinfo.ZoneInfo(zone))
                expected = {hour_picture(now),
                            hour_picture(now + datetime.timedelta(seconds=CHANGE_WAIT + 5))}
                self.opened.forget()
                changed = time.monotonic()

                replace_link(zone_file, f"/usr/share/zoneinfo/{zone}")

                self.wait_for_picture(expected, changed, f"after the zone became {zone}", program)


if __name__ == "__main__":
    unittest.main()
