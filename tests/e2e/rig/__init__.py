"""End-to-end test rig: a private X desktop, the program under test on it,
and the helpers to look at and act on what it shows.

    from rig import Desktop, HandPictures, pendalo

    with Desktop(tray="tint2") as desktop:  # or Desktop(wm="openbox", panel="tint2"),
                                            # or rig.wayland.WaylandDesktop()
        folder = HandPictures().write(desktop.tmp / "pictures")
        program = pendalo.start(desktop, folder=folder, fake_time="2026-12-15 10:17:58")
        icon = desktop.tray.wait_for_icon(program.pid, program=program)

See README.md beside this package for the whole interface.
"""

from . import a11y, panels, pendalo, pictures, tray, x11
from .desktop import Desktop, have_xvfb
from .pictures import HandPictures, compose_face, dial_position, picture_names, time_text, write_bmp
from .program import Program, ProgramEnded
from .waiting import Abort, WaitTimeout, wait_until

__all__ = [
    "Abort", "Desktop", "HandPictures", "Program", "ProgramEnded", "WaitTimeout",
    "a11y", "compose_face", "dial_position", "have_xvfb", "pendalo", "picture_names",
    "panels", "pictures", "time_text", "tray", "wait_until", "write_bmp", "x11",
]
