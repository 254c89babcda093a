"""The clock's icon on desktops at scale 2, as their users see it: the host
draws one of the pictures the item publishes at the size it needs, so that
the face stays sharp: every pixel of the face a k x k block of its colour
(k the whole multiple of the face the host draws), and no colour on the icon
that the face does not have. GNOME Shell with its AppIndicator extension
(32 logical pixels, 64 of the screen's: the face doubled), and sway with
waybar at its default icon size (16 logical, 32 of the screen's: the face as
composed).

Hosts that scale a picture themselves to a size that is no whole multiple of
the face cannot be sharp whatever the item publishes (Plasma 5.27 at scale 2,
waybar at icon-size 24 and scale 2); the README says so."""

import io
import subprocess
import unittest

from PIL import Image

from rig import HandPictures, dial_position, have_xvfb, pendalo, pictures
from rig.gnome import GnomeDesktop, have_gnome_shell
from rig.wayland import WaylandDesktop, have_sway

START_TIME = "2026-12-15 10:17:05"
POSITION = dial_position(10, 17, 5)
SCALE = 2


def multiplied(face, background, k):
    """The face over the background at k times its size, pixel for pixel,
    and its opaque pixels."""
    image = face.over(background).resize((face.size[0] * k, face.size[1] * k), Image.NEAREST)
    opaque = [[not face.transparent[y // k][x // k] for x in range(image.width)]
              for y in range(image.height)]
    return image, opaque


class ScaledDesktopChecks:
    """A subclass says how its desktop is made, how its panel's strip is
    taken as a picture of the screen's own pixels (`panel_strip`), and which
    multiple of the face its host draws (`multiple`)."""

    multiple = SCALE

    def make_desktop(self):
        raise NotImplementedError

    def panel_strip(self):
        raise NotImplementedError

    def test_icon_is_a_whole_multiple_of_the_face_with_its_colours_only(self):
        self.desktop = self.enterContext(self.make_desktop())
        hands = HandPictures()
        folder = hands.write(self.desktop.tmp / "pictures", schedule="10:00 Tee\r\n")
        program = pendalo.start(self.desktop, folder=folder, fake_time=START_TIME)
        face = hands.face(POSITION)
        seen = []

        def shown():
            strip = self.panel_strip()
            background = strip.getpixel((0, 0))
            image, opaque = multiplied(face, background, self.multiple)
            seen[:] = [strip]
            return pictures.find_image(strip, image, opaque)

        ((left, top),) = program.wait_until(shown, 30,
                                            f"the face {self.multiple} times its size on the panel")
        strip = seen[0]
        background = strip.getpixel((0, 0))
        side = face.size[0] * self.multiple
        icon = strip.crop((left, top, left + side, min(top + side, strip.height)))
        others = set(icon.getdata()) - set(face.over(background).getdata()) - {background}
        self.assertEqual(others, set(), "colours on the icon that the face does not have")


@unittest.skipUnless(have_xvfb() and have_gnome_shell(), "GNOME Shell is not installed")
class GnomeShellScale2Test(ScaledDesktopChecks, unittest.TestCase):
    """GNOME Shell at scale 2 (its interface's scaling factor): the
    extension draws the icon at 32 logical pixels, 64 of the screen's."""

    def make_desktop(self):
        return GnomeDesktop(scale=SCALE)

    def panel_strip(self):
        # The top bar, in the screen's own pixels.
        return self.desktop.screenshot(0, 0, self.desktop.size[0] // SCALE, 40)


@unittest.skipUnless(have_sway(), "sway is not installed")
class SwayWaybarScale2Test(ScaledDesktopChecks, unittest.TestCase):
    """sway with its output at scale 2 and waybar's tray at its default icon
    size of 16 logical pixels: waybar scales the item's largest picture, the
    face tripled, to 32 of the output's pixels, the face as composed."""

    multiple = 1

    def make_desktop(self):
        return WaylandDesktop(scale=SCALE, icon_size=16)

    def panel_strip(self):
        result = subprocess.run(["grim", "-t", "ppm", "-"], env=self.desktop.env,
                                capture_output=True, timeout=20, check=True)
        shot = Image.open(io.BytesIO(result.stdout)).convert("RGB")
        return shot.crop((0, 0, shot.width, 36 * SCALE))



if __name__ == "__main__":
    unittest.main()
