"""The clock and its face folder: one clock in the tray per folder, and a
folder that is deleted and made anew at the same path while the clock runs."""

import os
import shutil
import signal
import unittest

from PIL import Image

from rig import Desktop, HandPictures, dial_position, have_xvfb, pendalo
from rig.fakeclock import SettableClock
from rig.popups import TrayIconPointer, wait_for_no_tooltip

SCHEDULE = "10:00 Guten Morgen\r\n"
QUIET_MINUTE = "2026-12-15 10:17:05"
REFUSAL = "a clock is already running in"


@unittest.skipUnless(have_xvfb(), "Xvfb is not installed")
class OneClockPerFolderTest(unittest.TestCase):
    def setUp(self):
        self.desktop = self.enterContext(Desktop(tray="tint2", accessibility=False))
        self.folder = HandPictures().write(self.desktop.tmp / "faces", schedule=SCHEDULE)

    def start(self, *args, folder=None, extra_env=None):
        return pendalo.start(self.desktop, *args, folder=folder or self.folder,
                             fake_time=QUIET_MINUTE, extra_env=extra_env)

    def start_docked(self, folder=None, extra_env=None):
        program = self.start(folder=folder, extra_env=extra_env)
        self.desktop.tray.wait_for_icon(program.pid, program=program)
        return program

    def assertRefused(self, program, first):
        self.assertEqual(program.wait(20), 0, program.output())
        # One line of its own; without XDG_RUNTIME_DIR Qt warns of that first.
        lines = [line for line in program.output().splitlines()
                 if not line.startswith("QStandardPaths: XDG_RUNTIME_DIR not set")]
        self.assertEqual(len(lines), 1, program.output())
        self.assertIn(REFUSAL, lines[0])
        self.assertIn(str(self.folder), lines[0])
        # The first clock goes on with its one icon.
        first.assert_running()
        self.assertEqual(len(self.desktop.tray.icons(first.pid)), 1)
        self.assertEqual(len(self.desktop.tray.icons()), 1, "a second icon docked")

    def test_second_start_in_the_same_folder_ends_at_once(self):
        link = self.desktop.tmp / "link-to-faces"
        link.symlink_to(self.folder)
        cases = (
            # name, folder of the second start, environment of both
            ("same path", self.folder, None),
            ("through a link", link, None),
            ("without XDG_RUNTIME_DIR", self.folder, {"XDG_RUNTIME_DIR": None,
                                                "TMPDIR": str(self.desktop.tmp)}),
        )
        for name, second_folder, env in cases:
            with self.subTest(name):
                first = self.start_docked(extra_env=env)

                self.assertRefused(self.start(folder=second_folder, extra_env=env), first)

                first.kill()

    def test_start_after_the_first_clock_was_killed_docks(self):
        first = self.start_docked()
        os.kill(first.pid, signal.SIGKILL)
        first.wait(20)

        self.start_docked()

    def test_clock_in_another_folder_and_a_preview_run_beside_a_clock(self):
        first = self.start_docked()
        other = HandPictures().write(self.desktop.tmp / "other faces", schedule=SCHEDULE)

        second = self.start_docked(folder=other)
        preview = pendalo.Preview(self.desktop, self.start("x"))

        first.assert_running()
        self.assertEqual(len(self.desktop.tray.icons()), 2)
        self.assertEqual(preview.close(), 0)
        second.assert_running()


def swapped_colours(hands):
    """The same hands in other colours (red and blue swapped): another face set."""
    other = HandPictures()
    other.images = {name: Image.merge("RGB", image.split()[::-1])
                    for name, image in hands.images.items()}
    return other


@unittest.skipUnless(have_xvfb(), "Xvfb is not installed")
class FolderMadeAnewTest(unittest.TestCase):
    # A clock standing at hh:mm:59 ticks about once a second (rig.fakeclock).
    BEFORE = "2026-12-15 10:21:59"
    AFTER = "2026-12-15 10:22:59"

    def test_clock_takes_the_new_folder_at_its_path_at_the_next_tick(self):
        before, after = dial_position(10, 21, 59), dial_position(10, 22, 59)
        self.assertEqual((before, after), (620, 625), "the clock settings must step the dial")
        desktop = self.enterContext(Desktop(tray="tint2"))
        hands = HandPictures()
        folder = hands.write(desktop.tmp / "faces", schedule="10:00 Alter Ordner\r\n")
        clock = SettableClock(desktop.tmp, self.BEFORE)
        # The files' real stamps: a standing faked clock would otherwise show
        # every file as written at its own moment.
        program = pendalo.start(desktop, folder=folder, lang="de_DE.UTF-8",
                                extra_env={**clock.environment(), "NO_FAKE_STAT": "1"})
        pointer = TrayIconPointer(desktop, program)
        pendalo.wait_for_face_in_tray(desktop, program, hands.face(before))
        pointer.wait_for_tip_text("Alter Ordner")
        shown_before = set(desktop.map_recorder.titles())

        # Deleted: the next step of the dial finds no picture, as with
        # pictures that are missing; the last face stays.
        shutil.rmtree(folder)
        clock.set(self.AFTER)
        pointer.wait_for_tip_text("m25.bmp nicht gefunden")
        wait_for_no_tooltip(pointer)
        desktop.input.move(*desktop.x.window(desktop.tray.panel.id).center)
        pendalo.wait_for_face_in_tray(desktop, program, hands.face(before), timeout=1)

        # Made anew: first the empty folder, which the clock enters at its
        # next tick; then the files of a backup, other pictures and text,
        # restored with their old stamps (older than the deleted files').
        folder.mkdir()
        program.wait_until(lambda: os.readlink(f"/proc/{program.pid}/cwd") == str(folder), 20,
                           "the clock to enter the new folder")
        new_hands = swapped_colours(hands)
        backup = new_hands.write(desktop.tmp / "backup", schedule="10:00 Neuer Ordner\r\n")
        for entry in list(backup.iterdir()):
            os.utime(entry, (0, entry.stat().st_mtime - 86400))
            os.rename(entry, folder / entry.name)

        pendalo.wait_for_face_in_tray(desktop, program, new_hands.face(after))
        pointer.wait_for_tip_text("Neuer Ordner")
        self.assertEqual(set(desktop.map_recorder.titles()) - shown_before, set(),
                         "a window (an error box?) was shown")


if __name__ == "__main__":
    unittest.main()
