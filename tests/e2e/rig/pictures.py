"""Hand pictures for the tests and the face the program must compose from them.

`HandPictures` draws the 24 hand pictures in distinct colours and positions, so
that a wrong picture anywhere shows as wrong pixels. `compose_face` is the
reference composition: OR of the two pictures over x, y 0..31, then the mask
pass over 33 x 33 positions with the colour of the face's pixel (0, 0) as the
transparent colour.
"""

import dataclasses
import math
import pathlib
import struct

from PIL import Image, ImageChops, ImageStat

BLACK = (0, 0, 0)
WHITE = (255, 255, 255)
HOUR_NUMBERS = tuple(range(12))
MINUTE_NUMBERS = tuple(range(0, 60, 5))
SCHEDULE_FILE = "Pendalo.Txt"


# Dial positions and names ----------------------------------------------------

def hour_number(position):
    """Number of the hour picture for a dial position: the nearer full hour."""
    hour = position // 60
    return (hour + 1) % 12 if position % 60 >= 30 else hour


def minute_number(position):
    return position % 60


def picture_names(position):
    """(hour file, minute file) for a dial position, e.g. 620 -> h10.bmp, m20.bmp."""
    return (f"h{hour_number(position):02d}.bmp", f"m{minute_number(position):02d}.bmp")


def time_text(position):
    """The time field's text for a dial position: "HH:MM"."""
    return f"{position // 60:02d}:{position % 60:02d}"


DIAL_POSITIONS = tuple(range(0, 12 * 60, 5))


def dial_position(hour, minute, second=0, millisecond=0):
    """Dial position of a local time: nearest five-minute step, halves to even."""
    ms = ((hour * 60 + minute) * 60 + second) * 1000 + millisecond
    steps = round(ms / 86_400_000 * 288)  # Python rounds halves to even
    return (steps % 144) * 5


# BMP files -------------------------------------------------------------------

def write_bmp(path, image):
    """Write an RGB image as an uncompressed 24-bit Windows bitmap (bottom-up)."""
    image = image.convert("RGB")
    width, height = image.size
    stride = (width * 3 + 3) & ~3
    rows = []
    for y in reversed(range(height)):
        row = bytearray()
        for x in range(width):
            r, g, b = image.getpixel((x, y))
            row += bytes((b, g, r))
        row += b"\0" * (stride - len(row))
        rows.append(bytes(row))
    pixels = b"".join(rows)
    header = struct.pack("<2sIHHI", b"BM", 14 + 40 + len(pixels), 0, 0, 14 + 40)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    pathlib.Path(path).write_bytes(header + info + pixels)


def read_bmp(path):
    return Image.open(path).convert("RGB")


# The test pictures -----------------------------------------------------------

def hour_colour(number):
    return (0x60 + 8 * number, 0x10, 0x00)


def minute_colour(number):
    index = number // 5
    return (0x00, 0x40 + 8 * index, 0x80 + 6 * index)


def hand_picture(angle_steps_of_30deg, length, colour, size=32, background=BLACK, width=2):
    """A picture with one straight hand from the centre, on a plain background.

    The hand points at angle_steps_of_30deg * 30 degrees clockwise from twelve.
    """
    image = Image.new("RGB", (size, size), background)
    cx = cy = size // 2
    angle = math.radians(angle_steps_of_30deg * 30)
    dx, dy = math.sin(angle), -math.cos(angle)
    for step in range(length * 4 + 1):
        t = step / 4
        px, py = cx + dx * t, cy + dy * t
        for ox in range(width):
            for oy in range(width):
                x, y = int(round(px)) + ox - width // 2, int(round(py)) + oy - width // 2
                if 0 <= x < size and 0 <= y < size:
                    image.putpixel((x, y), colour)
    return image


class HandPictures:
    """The 24 hand pictures: black background, each hand in its own colour.

    An hour hand is short and points at its hour; a minute hand is long and
    points at its minute. Both start at the centre, so where they cross the
    face shows the OR of their colours. `images` maps file names to images.
    """

    def __init__(self, size=32):
        self.images = {}
        for n in HOUR_NUMBERS:
            self.images[f"h{n:02d}.bmp"] = hand_picture(n, 8, hour_colour(n), size)
        for m in MINUTE_NUMBERS:
            self.images[f"m{m:02d}.bmp"] = hand_picture(m / 5, 13, minute_colour(m), size, width=1)

    def write(self, folder, schedule="00:00 Pendalo\r\n", omit=()):
        """Write the pictures (all but those named in omit) and the schedule file."""
        folder = pathlib.Path(folder)
        folder.mkdir(parents=True, exist_ok=True)
        for name, image in self.images.items():
            if name not in omit:
                write_bmp(folder / name, image)
        if schedule is not None:
            (folder / SCHEDULE_FILE).write_bytes(
                schedule.encode("cp1252") if isinstance(schedule, str) else schedule
            )
        return folder

    def for_position(self, position):
        """(hour image, minute image) shown at a dial position."""
        hour_name, minute_name = picture_names(position)
        return self.images[hour_name], self.images[minute_name]

    def face(self, position):
        face = compose_face(*self.for_position(position))
        face.position = position
        face.hands = self
        return face

    def scaled_faces(self, side, background):
        """The face of every dial position (0, 5, ... 715) over a plain
        background, scaled to side x side pixels by area averaging; made
        once for each size and background."""
        cache = self.__dict__.setdefault("_scaled_faces", {})
        key = (side, tuple(background))
        if key not in cache:
            faces = self.__dict__.setdefault("_faces", {})
            for position in DIAL_POSITIONS:
                if position not in faces:
                    faces[position] = compose_face(*self.for_position(position))
            cache[key] = {position: face.over(background).resize((side, side), Image.BOX)
                          for position, face in faces.items()}
        return cache[key]


# The composed face -----------------------------------------------------------

@dataclasses.dataclass
class Face:
    """The composed face: colours with transparent pixels black, and the
    transparency of each pixel (True where the icon shows what is below)."""

    colour: Image.Image
    transparent: list  # [y][x] -> bool
    # Where HandPictures.face made it: its dial position and the pictures,
    # which give the faces of the other positions (see scaled_face_differences).
    position: int | None = None
    hands: object = None

    @property
    def size(self):
        return self.colour.size

    def mask_image(self):
        """The mask as shown: white where transparent, black where opaque."""
        image = Image.new("RGB", self.size, BLACK)
        for y, row in enumerate(self.transparent):
            for x, clear in enumerate(row):
                if clear:
                    image.putpixel((x, y), WHITE)
        return image

    def over(self, background):
        """The icon drawn over a plain background colour."""
        image = self.colour.copy()
        for y, row in enumerate(self.transparent):
            for x, clear in enumerate(row):
                if clear:
                    image.putpixel((x, y), tuple(background))
        return image


def compose_face(hour, minute, control_size=33):
    """Compose the face from an hour and a minute picture.

    The face is a copy of the hour picture; over x, y 0..31 (the control size
    less one, exclusive) each pixel where both pictures have one becomes the
    bitwise OR of the two. Then, over control_size x control_size positions
    that lie inside the face, every pixel equal to the face's pixel (0, 0)
    becomes transparent (black in the colour picture), every other one opaque.
    """
    face = hour.convert("RGB").copy()
    minute = minute.convert("RGB")
    width, height = face.size
    limit = control_size - 1
    for x in range(min(limit, width, minute.width)):
        for y in range(min(limit, height, minute.height)):
            a = face.getpixel((x, y))
            b = minute.getpixel((x, y))
            face.putpixel((x, y), tuple(p | q for p, q in zip(a, b)))
    ref = face.getpixel((0, 0))
    transparent = [[False] * width for _ in range(height)]
    colour = face.copy()
    for x in range(min(control_size, width)):
        for y in range(min(control_size, height)):
            if face.getpixel((x, y)) == ref:
                transparent[y][x] = True
                colour.putpixel((x, y), BLACK)
    return Face(colour=colour, transparent=transparent)


# Comparing pixels ------------------------------------------------------------

def pixel_differences(actual, expected, limit=8):
    """Up to `limit` differing pixels as (x, y, actual, expected), and the count."""
    if actual.size != expected.size:
        return [("size", actual.size, expected.size)], 1
    actual = actual.convert("RGB")
    expected = expected.convert("RGB")
    found = []
    count = 0
    width, height = expected.size
    a_data, e_data = actual.load(), expected.load()
    for y in range(height):
        for x in range(width):
            if a_data[x, y] != e_data[x, y]:
                count += 1
                if len(found) < limit:
                    found.append((x, y, a_data[x, y], e_data[x, y]))
    return found, count


def describe_differences(actual, expected, what):
    found, count = pixel_differences(actual, expected)
    if not count:
        return ""
    return f"{what}: {count} pixels differ, first (x, y, seen, expected): {found}"


def _distance(a, b):
    """Sum of the squared channel differences of two images of one size."""
    return sum(ImageStat.Stat(ImageChops.difference(a, b)).sum2)


def scaled_face_differences(shown, face, background):
    """Text describing how `shown`, a square picture of another size than
    the face's, fails to be `face` drawn at that size over a plain
    background; empty when it is.

    A host that draws the face at another size scales it its own way, so
    the picture is not compared pixel for pixel: each dial position's face
    is scaled to the size by area averaging, and `shown` must be nearer to
    the expected one than to the face of any other position and than to
    the bare background (the face wholly missing). The face must come from
    HandPictures.face.
    """
    if face.hands is None:
        raise ValueError("the face must come from HandPictures.face to be compared scaled")
    shown = shown.convert("RGB")
    size = shown.size
    if size[0] != size[1]:
        return f"the icon's picture {size} is not square"
    distances = {position: _distance(shown, scaled)
                 for position, scaled in face.hands.scaled_faces(size[0], background).items()}
    blank = _distance(shown, Image.new("RGB", size, tuple(background)))
    expected = distances.pop(face.position)
    rivals = sorted(distances, key=distances.get)[:3]
    if expected < distances[rivals[0]] and expected < blank:
        return ""
    return (f"the icon's {size[0]}-pixel picture is not the face of dial position "
            f"{face.position} scaled: its distance to that face is {round(expected)}, to the "
            f"nearest others (positions {rivals}) {[round(distances[p]) for p in rivals]}, to "
            f"the bare background {round(blank)}")


def find_image(haystack, needle, opaque=None):
    """Top-left corners (x, y) where needle appears in haystack, pixel for pixel.

    opaque, a [y][x] list of booleans, limits the comparison to the pixels
    where it is True (an icon's drawn pixels, without what shows through).
    """
    haystack = haystack.convert("RGB")
    needle = needle.convert("RGB")
    width, height = needle.size
    points = [(x, y) for y in range(height) for x in range(width)
              if opaque is None or opaque[y][x]]
    if not points:
        return []
    hay, pins = haystack.load(), needle.load()
    # Anchor on the first compared pixel; candidates are where its colour shows.
    ax, ay = points[0]
    anchor = pins[ax, ay]
    found = []
    for y in range(ay, haystack.height - height + ay + 1):
        for x in range(ax, haystack.width - width + ax + 1):
            if hay[x, y] != anchor:
                continue
            left, top = x - ax, y - ay
            if all(hay[left + px, top + py] == pins[px, py] for px, py in points):
                found.append((left, top))
    return found
