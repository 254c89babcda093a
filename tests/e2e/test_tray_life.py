"""Tray mode over time: the tooltip window that a hover over the icon shows,
the minute tick that brings the schedule text and the face up to date, the
report of a missing hand picture, quitting by signal, and a tray host that
appears after the program."""

import os
import signal
import unittest

from rig import Desktop, HandPictures, dial_position, have_xvfb, pendalo
from rig.fakeclock import SettableClock
from rig.popups import (TOOLTIP_HEIGHT, TOOLTIP_MARGIN, TrayIconPointer, place_beside_pointer,
                        wait_for_no_tooltip)

SCHEDULE = "10:00 Guten Morgen\r\n10:15 Zeit für Kaffee\r\n10:30 Besprechung\r\n"
# Far from the next full minute, so that the text stays while the test looks.
QUIET_MINUTE = "2026-12-15 10:17:05"
MINUTE_TEXT = "Zeit für Kaffee"

# A clock standing at hh:mm:59 ticks about once a second (see rig.fakeclock);
# at 10:21:59 the dial shows 10:20. At 10:22:31 it shows 10:25, and the tick
# that reads it sets the next one half a minute later.
BEFORE_STEP = "2026-12-15 10:21:59"
AFTER_STEP = "2026-12-15 10:22:31"
POSITION_BEFORE = dial_position(10, 21, 59)
POSITION_AFTER = dial_position(10, 22, 31)


def font_files_mapped(pid):
    """The font files that process pid has mapped."""
    with open(f"/proc/{pid}/maps", encoding="utf-8") as maps:
        paths = {line.split(maxsplit=5)[-1].strip() for line in maps if line.count(" ") >= 5}
    return sorted(p for p in paths if p.lower().endswith((".ttf", ".otf", ".ttc", ".pfb")))


@unittest.skipUnless(have_xvfb(), "Xvfb is not installed")
class TrayLifeTest(unittest.TestCase):
    def start(self, corner="top left", schedule=SCHEDULE, fake_time=QUIET_MINUTE, clock=None,
              omit=(), tray="tint2"):
        self.desktop = self.enterContext(Desktop())
        if tray:
            self.desktop.start_tray(tray, corner)
        self.hands = HandPictures()
        self.folder = self.hands.write(self.desktop.tmp / "pictures", schedule=schedule, omit=omit)
        if clock == "settable":
            self.clock = SettableClock(self.desktop.tmp, BEFORE_STEP)
            self.program = pendalo.start(self.desktop, folder=self.folder, lang="de_DE.UTF-8",
                                         extra_env=self.clock.environment())
        else:
            self.program = pendalo.start(self.desktop, folder=self.folder, lang="de_DE.UTF-8",
                                         fake_time=fake_time)

    def assertTooltipBeside(self, pointer, point, window, text):
        nodes = pointer.tooltip_nodes()
        self.assertIsNotNone(nodes, f"the tooltip shown at {window} is not published over AT-SPI")
        window_node, label = nodes
        self.assertEqual(window_node.name, text)
        self.assertEqual((label.role, label.name), ("label", text))
        lx, ly, lw, lh = label.extents
        self.assertEqual((window.width, window.height), (lw + 2 * TOOLTIP_MARGIN, TOOLTIP_HEIGHT),
                         f"the window must fit its label {label.extents}")
        self.assertEqual((lx - window.x, ly - window.y, lh), (TOOLTIP_MARGIN, TOOLTIP_MARGIN, 13))
        self.assertEqual((window.x, window.y),
                         place_beside_pointer(*point, window.width, window.height),
                         f"tooltip {window} for the pointer at {point}")

    def check_hover_placement(self, corner, offsets):
        self.start(corner=corner)
        pointer = TrayIconPointer(self.desktop, self.program)
        # Before the first tick the tooltip is empty and narrow; its place is
        # judged once it has the minute's text.
        pointer.wait_for_tip_text(MINUTE_TEXT)

        for dx, dy in offsets:
            with self.subTest(corner=corner, offset=(dx, dy)):
                point, window = pointer.hover(pointer.point(dx, dy))
                self.assertTooltipBeside(pointer, point, window, MINUTE_TEXT)

    def test_hover_near_the_top_left_corner_shows_the_tooltip_right_of_the_pointer(self):
        # Near the top of the screen the tooltip goes below the pointer; from
        # the icon's lower rows there is room above it.
        self.check_hover_placement("top left", [(2, 2), (3, -2)])

    def test_hover_near_the_bottom_right_corner_shows_the_tooltip_above_left(self):
        # Points below the last one, which its tooltip above does not cover.
        self.check_hover_placement("bottom right", [(-3, -3), (2, -2)])

    def test_tooltip_hides_by_itself_and_shows_again_at_a_new_position(self):
        self.start()
        pointer = TrayIconPointer(self.desktop, self.program)

        pointer.hover()
        pointer.wait_for_tip_text(MINUTE_TEXT)
        still_shown = pointer.tooltip_window()

        self.assertIsNotNone(still_shown, "the tooltip hid at once")
        wait_for_no_tooltip(pointer, timeout=20)
        pointer.hover()  # a new position shows it again

    def test_changed_schedule_shows_at_the_next_minute(self):
        self.start(schedule="10:00 Alte Zeile\r\n", fake_time="2026-12-15 10:17:50")
        pointer = TrayIconPointer(self.desktop, self.program)
        pointer.wait_for_tip_text("Alte Zeile")
        schedule = self.folder / "Pendalo.Txt"
        before = schedule.stat()

        schedule.write_bytes("10:00 Neue Zeile\r\n".encode("cp1252"))
        os.utime(schedule, (before.st_atime, before.st_mtime + 10))

        # The tick after 10:18:00 reads the file again; if the change came too
        # late for it, the one after 10:19:00 does.
        pointer.wait_for_tip_text("Neue Zeile", timeout=80)

    def test_missing_hand_picture_is_reported_and_the_last_face_stays(self):
        self.assertEqual(
            [POSITION_BEFORE, POSITION_AFTER], [620, 625], "the clock settings must step the dial")
        self.start(clock="settable", omit=("m25.bmp",))
        pointer = TrayIconPointer(self.desktop, self.program)
        last_good = self.hands.face(POSITION_BEFORE)
        pendalo.wait_for_face_in_tray(self.desktop, self.program, last_good)

        self.clock.set(AFTER_STEP)

        pointer.wait_for_tip_text("m25.bmp nicht gefunden", timeout=45)
        # The report stays until the next tick, half a minute on; the icon
        # is looked at once the tooltip no longer covers part of it.
        wait_for_no_tooltip(pointer)
        self.desktop.input.move(*self.desktop.x.window(self.desktop.tray.panel.id).center)
        pendalo.wait_for_face_in_tray(self.desktop, self.program, last_good, timeout=1)

    def step_the_clock(self):
        """Start on a settable clock and set it past a step of the dial; returns
        once the icon has followed."""
        self.start(clock="settable")
        pendalo.wait_for_face_in_tray(self.desktop, self.program, self.hands.face(POSITION_BEFORE))

        self.clock.set(AFTER_STEP)

        pendalo.wait_for_face_in_tray(self.desktop, self.program, self.hands.face(POSITION_AFTER),
                                      timeout=45)

    def test_icon_follows_the_clock(self):
        self.step_the_clock()

    def test_fonts_wait_until_the_tooltip_first_shows(self):
        # The idle clock ticks with nothing shown: it sets the tooltip's text
        # but has no text to lay out, so no font file is opened. The first
        # hover lays the text out, and the tooltip fits it as ever.
        self.step_the_clock()
        self.assertEqual(font_files_mapped(self.program.pid), [])

        pointer = TrayIconPointer(self.desktop, self.program)
        point, window = pointer.hover(pointer.point(2, 2))
        self.assertTooltipBeside(pointer, point, window, MINUTE_TEXT)
        self.assertNotEqual(font_files_mapped(self.program.pid), [])

    def test_quit_signal_ends_with_exit_code_zero_and_the_icon_goes(self):
        for signum in (signal.SIGTERM, signal.SIGINT):
            with self.subTest(signal=signum.name), Desktop(tray="tint2") as desktop:
                folder = HandPictures().write(desktop.tmp / "pictures", schedule=SCHEDULE)
                program = pendalo.start(desktop, folder=folder, fake_time=QUIET_MINUTE)
                desktop.tray.wait_for_icon(program.pid, program=program)

                os.kill(program.pid, signum)

                self.assertEqual(program.wait(20), 0, program.output())
                self.assertEqual(desktop.tray.icons(program.pid), [])

    def test_icon_docks_when_a_tray_host_appears_after_the_start(self):
        self.start(tray=None, fake_time="2026-12-15 10:17:58")
        notice = "no system tray found yet"
        self.program.wait_until(lambda: notice in self.program.output(), 20,
                                f"the notice {notice!r} on standard error")

        self.desktop.start_tray("tint2")

        pendalo.wait_for_face_in_tray(self.desktop, self.program,
                                      self.hands.face(dial_position(10, 17, 58)))
        lines = [line for line in self.program.output().splitlines() if notice in line]
        self.assertEqual(len(lines), 1, self.program.output())


if __name__ == "__main__":
    unittest.main()
