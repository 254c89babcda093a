"""The rig's own promises: its reference face composition, its picture files
and its clean-up. The end-to-end tests are only as right as these."""

import os
import tempfile
import unittest

from PIL import Image

from rig import Desktop, compose_face, dial_position, have_xvfb, picture_names, time_text, write_bmp
from rig.desktop import _marked_pids
from rig.pictures import BLACK, WHITE, HandPictures, read_bmp

RED = (0xC0, 0x00, 0x00)
BLUE = (0x00, 0x00, 0xC0)


def picture(size, pixels, background=BLACK):
    image = Image.new("RGB", size, background)
    for xy, colour in pixels.items():
        image.putpixel(xy, colour)
    return image


class ReferenceFaceTest(unittest.TestCase):
    def test_hands_are_ored_and_the_background_of_pixel_zero_is_transparent(self):
        hour = picture((32, 32), {(5, 5): RED, (6, 6): RED})
        minute = picture((32, 32), {(6, 6): BLUE, (7, 7): BLUE})

        face = compose_face(hour, minute)

        self.assertEqual(face.colour.getpixel((5, 5)), RED)
        self.assertEqual(face.colour.getpixel((6, 6)), (0xC0, 0x00, 0xC0))
        self.assertEqual(face.colour.getpixel((7, 7)), BLUE)
        self.assertTrue(face.transparent[0][0])
        self.assertFalse(face.transparent[6][6])
        self.assertEqual(face.mask_image().getpixel((6, 6)), BLACK)
        self.assertEqual(face.mask_image().getpixel((9, 9)), WHITE)
        self.assertEqual(face.over((1, 2, 3)).getpixel((9, 9)), (1, 2, 3))

    def test_every_pixel_of_the_colour_of_pixel_zero_turns_transparent(self):
        hour = picture((32, 32), {(0, 0): RED, (10, 10): RED, (11, 11): BLUE})

        face = compose_face(hour, picture((32, 32), {}))

        self.assertTrue(face.transparent[10][10])
        self.assertEqual(face.colour.getpixel((10, 10)), BLACK)
        self.assertFalse(face.transparent[1][1])  # black is opaque on this face
        self.assertEqual(face.colour.getpixel((11, 11)), BLUE)

    def test_last_row_and_column_of_33_pixel_pictures_are_masked_but_not_ored(self):
        hour = picture((33, 33), {(32, 5): RED, (31, 5): RED})
        minute = picture((33, 33), {(32, 5): BLUE, (31, 5): BLUE, (5, 32): BLUE})

        face = compose_face(hour, minute)

        self.assertEqual(face.colour.getpixel((31, 5)), (0xC0, 0x00, 0xC0))
        self.assertEqual(face.colour.getpixel((32, 5)), RED)
        self.assertTrue(face.transparent[32][5])  # the minute hand's pixel is left out
        self.assertFalse(face.transparent[5][32])


class DialTest(unittest.TestCase):
    def test_positions_round_to_the_nearest_step_and_name_their_pictures(self):
        cases = (
            ((13, 2, 0, 50), 60, "01:00", ("h01.bmp", "m00.bmp")),
            ((0, 22, 30, 0), 20, "00:20", ("h00.bmp", "m20.bmp")),  # half: to even
            ((1, 7, 30, 0), 70, "01:10", ("h01.bmp", "m10.bmp")),
            ((23, 58, 0, 50), 0, "00:00", ("h00.bmp", "m00.bmp")),
            ((10, 17, 58, 0), 620, "10:20", ("h10.bmp", "m20.bmp")),
            ((11, 30, 0, 0), 690, "11:30", ("h00.bmp", "m30.bmp")),
            ((0, 30, 0, 0), 30, "00:30", ("h01.bmp", "m30.bmp")),
        )
        for clock, position, text, names in cases:
            with self.subTest(clock=clock):
                self.assertEqual(dial_position(*clock), position)
                self.assertEqual(time_text(position), text)
                self.assertEqual(picture_names(position), names)


class PictureFileTest(unittest.TestCase):
    def test_written_bitmaps_read_back_pixel_for_pixel(self):
        hands = HandPictures()
        with tempfile.TemporaryDirectory() as folder:
            hands.write(folder)
            odd = picture((5, 3), {(4, 2): RED, (0, 0): BLUE})  # rows need padding
            write_bmp(os.path.join(folder, "odd.bmp"), odd)

            self.assertEqual(len([n for n in os.listdir(folder) if n.endswith(".bmp")]), 25)
            self.assertEqual(list(read_bmp(os.path.join(folder, "odd.bmp")).getdata()), list(odd.getdata()))
            for name, image in hands.images.items():
                self.assertEqual(list(read_bmp(os.path.join(folder, name)).getdata()),
                                 list(image.getdata()), name)

    def test_every_hand_picture_differs_from_every_other(self):
        images = HandPictures().images
        contents = {bytes(image.tobytes()) for image in images.values()}

        self.assertEqual(len(images), 24)
        self.assertEqual(len(contents), 24)


@unittest.skipUnless(have_xvfb(), "Xvfb is not installed")
class DesktopCleanUpTest(unittest.TestCase):
    def test_no_process_of_a_desktop_survives_it_even_after_a_failure(self):
        marker = None
        with self.assertRaises(RuntimeError):
            with Desktop(tray="tint2") as desktop:
                marker = desktop.marker
                folder = desktop.tmp
                desktop.a11y.read_tree(os.getpid())  # starts the agent as well
                # One helper leaves its process group, as daemons do.
                desktop.spawn("sleeper", ["sh", "-c", "setsid sleep 600 & sleep 600"])
                self.assertTrue(_marked_pids(marker))
                raise RuntimeError("a failing test")

        self.assertEqual(_marked_pids(marker), [])
        self.assertFalse(folder.exists())


if __name__ == "__main__":
    unittest.main()
