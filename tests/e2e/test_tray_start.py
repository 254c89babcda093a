"""Tray mode: `pendalo` without an argument docks an icon showing the face of
the current time and never shows a window."""

import unittest

from rig import Desktop, HandPictures, dial_position, have_xvfb, pendalo, picture_names, tray

# The clock starts here and runs on; 10:17:58 is nearest to the 10:20 step and
# stays there for the next four minutes.
START_TIME = "2026-12-15 10:17:58"
POSITION = dial_position(10, 17, 58)


@unittest.skipUnless(have_xvfb(), "Xvfb is not installed")
class TrayStartTest(unittest.TestCase):
    def start(self, *args, tray="tint2"):
        self.desktop = self.enterContext(Desktop(tray=tray))
        self.hands = HandPictures()
        folder = self.hands.write(self.desktop.tmp / "pictures")
        self.program = pendalo.start(self.desktop, *args, folder=folder, fake_time=START_TIME)

    def assertNoClockWindowEverMapped(self):
        self.program.assert_running()
        titles = self.desktop.map_recorder.titles()
        self.assertNotIn(pendalo.TITLE, titles, f"windows mapped: {titles}")
        self.assertEqual(self.desktop.x.windows(title=pendalo.TITLE), [])

    def test_face_of_the_start_time_docks_in_the_tray(self):
        self.assertEqual(picture_names(POSITION), ("h10.bmp", "m20.bmp"))
        self.start()

        icon = pendalo.wait_for_face_in_tray(self.desktop, self.program, self.hands.face(POSITION))

        self.assertEqual((icon.width, icon.height), (32, 32))
        # The transparent pixels showed this colour: the tray's, not black.
        self.assertEqual(self.desktop.tray.background_sample(), tray.BACKGROUND)
        self.assertNoClockWindowEverMapped()

    def test_empty_argument_counts_as_none(self):
        self.start("")

        pendalo.wait_for_face_in_tray(self.desktop, self.program, self.hands.face(POSITION))

        self.assertNoClockWindowEverMapped()

    def test_icon_docks_in_trayer_as_well(self):
        self.start(tray="trayer")

        self.desktop.tray.wait_for_icon(self.program.pid, program=self.program)

        self.assertNoClockWindowEverMapped()


if __name__ == "__main__":
    unittest.main()
