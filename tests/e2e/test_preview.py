"""The preview window: `pendalo x` shows the hand pictures, the composed face,
its mask and the icon for a dial position that two up-down controls step."""

import unittest

from rig import Desktop, HandPictures, have_xvfb, pendalo, time_text

# Each row: the arrow clicked, then the dial position expected after it. The
# rows run one after another from twelve o'clock, so that every arrow is
# clicked in both directions, each control wraps past both of its ends, and
# the hour picture changes where the dial crosses a half hour.
CLICKS = (
    ("MinuteUpDown", "up", 5),
    ("MinuteUpDown", "down", 0),
    ("MinuteUpDown", "down", 715),  # 11:55 shows h00: the nearer full hour
    ("MinuteUpDown", "up", 0),
    ("StundeUpDown", "up", 60),
    ("StundeUpDown", "down", 0),
    ("StundeUpDown", "down", 660),
    ("StundeUpDown", "up", 0),
    ("MinuteUpDown", "up", 5),
    ("MinuteUpDown", "up", 10),
    ("MinuteUpDown", "up", 15),  # the control wraps from 2 to 0: still a step up
    ("MinuteUpDown", "up", 20),
    ("MinuteUpDown", "up", 25),
    ("MinuteUpDown", "up", 30),  # half past: h01 with m30
    ("StundeUpDown", "down", 690),  # back from 00:30 to 11:30: h00
    ("MinuteUpDown", "down", 685),  # 11:25: h11
    ("MinuteUpDown", "up", 690),  # 11:30 again: h11 gives way to h00
    ("StundeUpDown", "up", 30),
)


@unittest.skipUnless(have_xvfb(), "Xvfb is not installed")
class PreviewWindowTest(unittest.TestCase):
    def setUp(self):
        self.desktop = self.enterContext(Desktop())
        self.hands = HandPictures()
        self.folder = self.hands.write(self.desktop.tmp / "pictures")
        self.program = pendalo.start(self.desktop, "x", folder=self.folder)
        self.preview = pendalo.Preview(self.desktop, self.program)

    def assertShows(self, position, after="start"):
        problem = None
        try:
            self.preview.wait_for_time_text(time_text(position))
            self.preview.wait_for_pictures(self.hands, position)
        except AssertionError as error:
            problem = str(error)
        if problem:
            self.fail(f"after {after}, expected {time_text(position)}: {problem}")

    def test_opens_at_its_place_showing_twelve_oclock(self):
        window = self.preview.window

        self.assertEqual((window.x, window.y), pendalo.PREVIEW_ORIGIN)
        self.assertEqual((window.width, window.height), pendalo.PREVIEW_CLIENT_SIZE)
        self.assertEqual(self.preview.time_text(), "00:00")
        self.assertShows(0)

    def test_window_is_published_with_title_and_time_field(self):
        tree = self.desktop.a11y.tree(self.program.pid)

        frames = tree.find_all(name=pendalo.TITLE, where=lambda n: n.extents is not None)
        self.assertTrue(frames, f"no accessible window named {pendalo.TITLE!r}:\n{tree.outline()}")
        field = self.preview.time_field()
        self.assertEqual(field.text, "00:00")
        self.assertEqual(field.extents, list(self.preview.rect("ZeitEdit")))

    def test_arrows_step_the_dial_and_rebuild_the_pictures(self):
        self.assertShows(0)
        for step, (updown, direction, position) in enumerate(CLICKS, 1):
            if direction == "up":
                self.preview.click_up(updown)
            else:
                self.preview.click_down(updown)
            # Each row builds on the one before, so the first fault ends the walk.
            self.assertShows(position, f"step {step}: {updown} {direction}")

    def test_twelve_hour_steps_return_to_the_start(self):
        for _ in range(6):
            self.preview.click_up("MinuteUpDown")
        self.assertShows(30)
        # At half past, every hour step also moves the hour hand's picture on.
        for step in range(1, 13):
            self.preview.click_up("StundeUpDown")
            self.assertShows((30 + 60 * step) % 720, f"hour step {step}")

    def test_closing_the_window_ends_with_exit_code_zero(self):
        self.preview.wait_for_time_text("00:00")

        code = self.preview.close()

        self.assertEqual(code, 0, self.program.output())


if __name__ == "__main__":
    unittest.main()
