"""What the rig knows about Pendalo itself: its binary, start-up, and the
layout of the preview window."""

import os
import pathlib

from . import pictures

BINARY_VARIABLE = "PENDALO_BIN"
TITLE = "Pendalo"
TOOLTIP_TITLE = "ToolTipForm"

PREVIEW_ORIGIN = (500, 104)
PREVIEW_CLIENT_SIZE = (206, 77)

# Client-relative rectangles (x, y, width, height) of the preview's controls.
CONTROLS = {
    "StundeImage": (8, 8, 33, 33),
    "MinuteImage": (48, 8, 33, 33),
    "Uhr": (88, 8, 33, 33),
    "Maske": (128, 8, 33, 33),
    "UhrIcon": (168, 8, 33, 33),
    "ZeitEdit": (80, 48, 49, 24),
    "StundeUpDown": (64, 48, 16, 24),
    "MinuteUpDown": (128, 48, 16, 24),
}
PICTURE_CONTROLS = ("StundeImage", "MinuteImage", "Uhr", "Maske", "UhrIcon")
# A point of the preview's client area that no control covers: the window's
# own background (the button face colour).
BACKGROUND_POINT = (3, 3)


def binary():
    """Path of the program under test, from PENDALO_BIN (set by CTest)."""
    value = os.environ.get(BINARY_VARIABLE)
    if not value:
        raise AssertionError(
            f"{BINARY_VARIABLE} is not set; run the end-to-end tests through ctest "
            f"or set it to the built program (build/app/pendalo)"
        )
    path = pathlib.Path(value)
    if not os.access(path, os.X_OK):
        raise AssertionError(f"{BINARY_VARIABLE}={value} is not an executable file")
    return path.resolve()


def start(desktop, *args, folder, lang=None, fake_time=None, extra_env=None):
    """Start Pendalo on the desktop with its working directory in folder.

    No args: tray mode. Any argument, even "x": preview mode. lang and
    fake_time as for rig.program.Program.start.
    """
    return desktop.launch([binary(), *args], folder, lang=lang, fake_time=fake_time,
                          extra_env=extra_env, label=f"pendalo-{len(desktop._procs)}")


class Preview:
    """The preview window of a running Pendalo, with its controls."""

    def __init__(self, desktop, program, timeout=20):
        self.desktop = desktop
        self.program = program
        self.window = program.wait_until(
            lambda: (desktop.x.windows(title=TITLE, pid=program.pid) or [None])[0],
            timeout, f"a mapped window titled {TITLE!r}",
        )

    def rect(self, control):
        """Screen rectangle (x, y, width, height) of a control."""
        x, y, w, h = CONTROLS[control]
        return (self.window.x + x, self.window.y + y, w, h)

    # Up-down controls ----------------------------------------------------------

    def click_up(self, updown):
        """Click the upper arrow (upper 12 pixels) of StundeUpDown or MinuteUpDown."""
        x, y, w, h = self.rect(updown)
        self.desktop.input.click(x + w // 2, y + h // 4)

    def click_down(self, updown):
        x, y, w, h = self.rect(updown)
        self.desktop.input.click(x + w // 2, y + 3 * h // 4)

    # Time field ----------------------------------------------------------------

    def time_field(self):
        """The accessible node of ZeitEdit: the text widget at its place."""
        tree = self.desktop.a11y.tree(self.program.pid)
        x, y, w, h = self.rect("ZeitEdit")
        cx, cy = x + w // 2, y + h // 2

        def at_zeit_edit(node):
            if not node.extents:
                return False
            nx, ny, nw, nh = node.extents
            return nx <= cx < nx + nw and ny <= cy < ny + nh

        return tree.find(role="text", where=at_zeit_edit)

    def time_text(self):
        return self.time_field().text

    def wait_for_time_text(self, expected, timeout=10):
        seen = []

        def probe():
            seen[:] = [self.time_text()]
            return seen[0] == expected

        try:
            self.program.wait_until(probe, timeout, f"the time field to read {expected!r}")
        except AssertionError as error:
            raise AssertionError(f"{error}\nthe time field read {seen[0] if seen else None!r}") from None

    # Pictures ------------------------------------------------------------------

    def background(self):
        x, y = BACKGROUND_POINT
        return self.desktop.x.pixel(self.window.x + x, self.window.y + y)

    def grab(self, control, size):
        """The top-left size = (width, height) pixels of a control, as shown."""
        x, y, _, _ = self.rect(control)
        return self.desktop.x.screenshot(x, y, *size)

    def expected_pictures(self, hand_pictures, position, background):
        """What the five picture controls must show at a dial position."""
        hour, minute = hand_pictures.for_position(position)
        face = pictures.compose_face(hour, minute)
        return {
            "StundeImage": hour,
            "MinuteImage": minute,
            "Uhr": face.colour,
            "Maske": face.mask_image(),
            "UhrIcon": face.over(background),
        }

    def picture_differences(self, hand_pictures, position):
        """Text describing every picture control that differs; empty when all match."""
        background = self.background()
        problems = []
        for control, expected in self.expected_pictures(hand_pictures, position, background).items():
            actual = self.grab(control, expected.size)
            text = pictures.describe_differences(actual, expected, control)
            if text:
                problems.append(text)
        return "\n".join(problems)

    def wait_for_pictures(self, hand_pictures, position, timeout=10):
        """Wait until the five picture controls show the pictures of a position."""
        last = []

        def probe():
            last[:] = [self.picture_differences(hand_pictures, position)]
            return not last[0]

        try:
            self.program.wait_until(probe, timeout, f"the pictures of {pictures.time_text(position)}")
        except AssertionError as error:
            raise AssertionError(f"{error}\n{last[0] if last else ''}") from None

    # Ending --------------------------------------------------------------------

    def close(self, timeout=20):
        """Ask the window to close, as a window manager would; return the exit code."""
        self.desktop.x.request_close(self.window.id)
        return self.program.wait(timeout)


def wait_for_face_in_tray(desktop, program, face, timeout=20):
    """Wait until the program's tray icon shows face over the tray background.

    Returns the icon window. Needs a tray host that gives the icon the face's
    size (tint2 here); the face is expected at the icon's top-left.
    """
    icon = desktop.tray.wait_for_icon(program.pid, timeout=timeout, program=program)
    expected = face.over(desktop.tray.background)
    last = []

    def probe():
        # The host may still move or resize the icon after it has docked.
        window = desktop.x.window(icon.id)
        if window is None:
            last[:] = ["the icon window is gone"]
            return None
        shown = desktop.x.screenshot(window.x, window.y, *expected.size)
        last[:] = [pictures.describe_differences(shown, expected, f"tray icon {window}")]
        return None if last[0] else window

    try:
        return program.wait_until(probe, timeout, "the tray icon to show the expected face")
    except AssertionError as error:
        raise AssertionError(f"{error}\n{last[0] if last else ''}") from None

