"""The program's windows under real window managers, which draw frames around
them: the information dialog placed beside the pointer by its outer size,
frame included, at its first opening as at later ones; the frame buttons of
the dialog and of the clock window, as the manager allows them; a click on
the tray icon while a message box of the dialog's web link is open; and the
error box of an unreadable schedule, one at a time while the ticks go on. One
test class per desktop: openbox with tint2 (XEmbed) and xfwm4 with
xfce4-panel (StatusNotifierItem)."""

import os
import unittest

from rig import Desktop, HandPictures, have_xvfb, pendalo
from rig.popups import DIALOG_CLIENT_SIZE, MessageBox, place_on_area
from rig.waiting import hold
from rig.website import refusing_proxy

START_TIME = "2026-12-15 10:17:05"
SCHEDULE = "10:00 Guten Morgen\r\n"
WEB = "http://www.pendalo.example/"
CLOCK_CLIENT_SIZE = (206, 77)
# How long the tooltip is watched for not showing.
NO_TOOLTIP_WATCH = 3
# How long an open error box is watched for a second one: failing ticks come
# every second meanwhile (a failing tick leaves the interval as it was).
ONE_BOX_WATCH = 4

ACTION = "_NET_WM_ACTION_"
# Neither window can be resized or maximised; both can be moved and closed.
NEVER = {ACTION + "RESIZE", ACTION + "MAXIMIZE_HORZ", ACTION + "MAXIMIZE_VERT"}
ALWAYS = {ACTION + "MOVE", ACTION + "CLOSE"}


class WindowManagerChecks:
    """A subclass says how its desktop is made (`make_desktop()`) and
    whether its manager takes a dialog's lack of a minimise button from the
    window's hints (`dialog_minimise_follows_hints`)."""

    def make_desktop(self):
        raise NotImplementedError

    def start(self, *args, extra_env=None, unreadable_schedule=False):
        folder = HandPictures().write(self.desktop.tmp / "pictures", schedule=SCHEDULE)
        if unreadable_schedule:
            # A regular file whose read fails with an input/output error.
            os.replace(folder / "Pendalo.Txt", folder / "Pendalo.Txt.good")
            os.symlink("/proc/self/mem", folder / "Pendalo.Txt")
        self.folder = folder
        return pendalo.start(self.desktop, *args, folder=folder, lang="de_DE.UTF-8",
                             fake_time=START_TIME, extra_env=extra_env)

    def setUp(self):
        self.desktop = self.enterContext(self.make_desktop())
        self.panel = self.desktop.panel
        self.icons = {}

    def window_of(self, program, size):
        found = [w for w in self.desktop.windows_of(program.pid, title=pendalo.TITLE)
                 if (w.width, w.height) == size]
        return found[0] if found else None

    def click_icon(self, program, dx):
        """Click the icon dx pixels right of its middle; returns the point.
        The icon's place is taken once: xfce4-panel's task list shows the
        same face for a message box, where a later search could find it."""
        if program.pid not in self.icons:
            self.icons[program.pid] = self.panel.wait_for_icon(program)
        x, y, width, height = self.icons[program.pid]
        point = (x + width // 2 + dx, y + height // 2)
        self.desktop.click(*point)
        return point

    def expected_place(self, point, size):
        """Where the dialog's outer frame of this size belongs for the pointer
        at point: beside the pointer and wholly inside the work area, which
        leaves out a panel's reserved strip (xfce4-panel reserves one; the
        rig's tint2 does not), when it opens as when it moves."""
        return place_on_area(*point, *size, self.desktop.work_area(point))

    def assertDialogBeside(self, program, point, what, moving=False):
        """The dialog's outer frame stands beside the pointer at point, from
        the moment the manager has framed it; a dialog that is open already
        (moving) is waited for until it has moved there."""
        seen = []

        def placed():
            dialog = self.window_of(program, DIALOG_CLIENT_SIZE)
            frame = self.desktop.x.frame(dialog.id) if dialog else None
            if frame is None:
                return None
            seen[:] = [frame]
            if moving and frame[:2] != self.expected_place(point, frame[2:]):
                return None
            return dialog, frame

        try:
            dialog, frame = program.wait_until(placed, 20, f"the dialog {what}")
        except AssertionError as error:
            raise AssertionError(f"{error}\nlast frame seen: {seen}") from None
        self.assertEqual(frame[:2], self.expected_place(point, frame[2:]),
                         f"{what}: outer frame {frame} for the pointer at {point}")
        self.assertGreater(frame[2:], DIALOG_CLIENT_SIZE, "the manager draws a frame")
        return dialog

    def close_dialog(self, program, dialog):
        self.desktop.close_window(dialog)
        program.wait_until(lambda: self.window_of(program, DIALOG_CLIENT_SIZE) is None, 20,
                           "the dialog to close")

    # Checks -------------------------------------------------------------------

    def test_dialog_stands_beside_the_pointer_by_its_frame_at_first_and_later(self):
        program = self.start()
        for opening, dx in (("at its first opening", 0), ("at a later opening", -5)):
            with self.subTest(opening):
                point = self.click_icon(program, dx)
                try:
                    self.assertDialogBeside(program, point, opening)
                finally:
                    dialog = program.wait_until(
                        lambda: self.window_of(program, DIALOG_CLIENT_SIZE), 20, "the dialog")
                    self.close_dialog(program, dialog)

    def test_frame_buttons_of_the_dialog_and_the_clock_window(self):
        tray = self.start()
        preview = self.start("x")
        self.click_icon(tray, 0)
        rows = (
            ("dialog", tray, DIALOG_CLIENT_SIZE, "_NET_WM_WINDOW_TYPE_DIALOG",
             ALWAYS, NEVER | ({ACTION + "MINIMIZE"} if self.dialog_minimise_follows_hints else set())),
            ("clock window", preview, CLOCK_CLIENT_SIZE, "_NET_WM_WINDOW_TYPE_NORMAL",
             ALWAYS | {ACTION + "MINIMIZE"}, NEVER),
        )
        for name, program, size, window_type, allowed, refused in rows:
            with self.subTest(name):
                window = program.wait_until(lambda: self.window_of(program, size), 20, name)
                actions = set(program.wait_until(
                    lambda: self.desktop.x.allowed_actions(window.id), 20,
                    f"the allowed actions of the {name}"))
                self.assertEqual(self.desktop.x.window_type(window.id)[0], window_type)
                self.assertLessEqual(allowed, actions)
                self.assertFalse(actions & refused, f"{name} allows {sorted(actions & refused)}")

    def test_click_on_the_icon_during_a_message_box_moves_the_dialog(self):
        proxy = self.enterContext(refusing_proxy())
        program = self.start(extra_env=proxy)
        point = self.click_icon(program, 0)
        self.assertDialogBeside(program, point, "before the message box")
        link = self.desktop.a11y.wait_for_node(program.pid, role="link", name=WEB)
        self.desktop.click(*link.center)
        box = MessageBox.wait(self.desktop, program, timeout=60)

        point = self.click_icon(program, -6)
        self.assertDialogBeside(program, point, "after a click during the message box", moving=True)
        self.desktop.move(point[0] + 3, point[1])
        hold(lambda: not self.desktop.windows_of(program.pid, title=pendalo.TOOLTIP_TITLE),
             NO_TOOLTIP_WATCH, "no tooltip while the dialog is open")
        self.assertTrue(MessageBox.present(self.desktop, program), "the message box stays open")
        box.press("OK")


    def test_schedule_read_failure_shows_one_error_box_at_a_time_while_the_ticks_go_on(self):
        program = self.start(unreadable_schedule=True)

        def boxes():
            tree = self.desktop.a11y.read_tree(program.pid)
            return tree.find_all(role="alert") if tree else []

        for box_number in (1, 2):
            with self.subTest(box=box_number):
                box = MessageBox.wait(self.desktop, program)
                self.assertEqual(box.caption, pendalo.TITLE)
                self.assertIn("Pendalo.Txt", box.text)
                hold(lambda: len(boxes()) == 1, ONE_BOX_WATCH, "one error box while ticks fail")
                if box_number == 2:
                    # The ticks go on behind the box: a readable schedule
                    # reaches the tooltip while the box is still open.
                    os.replace(self.folder / "Pendalo.Txt.good", self.folder / "Pendalo.Txt")
                    self.panel.wait_for_tooltip(program, "Guten Morgen")
                    self.assertTrue(MessageBox.present(self.desktop, program))
                box.press("OK")


@unittest.skipUnless(have_xvfb(), "Xvfb is not installed")
class OpenboxTint2Test(WindowManagerChecks, unittest.TestCase):
    # Openbox lets no window hint take the minimise button from a dialog.
    dialog_minimise_follows_hints = False

    def make_desktop(self):
        return Desktop(wm="openbox", panel="tint2")


@unittest.skipUnless(have_xvfb(), "Xvfb is not installed")
class Xfwm4XfcePanelTest(WindowManagerChecks, unittest.TestCase):
    dialog_minimise_follows_hints = True

    def make_desktop(self):
        return Desktop(wm="xfwm4", panel="xfce4-panel")


del WindowManagerChecks
