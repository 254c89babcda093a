"""The clock on real desktops, each with its own kind of notification area:
openbox with tint2 (X11, XEmbed: the icon is the program's own window), the
same with KDE's StatusNotifierWatcher loaded in kded5 and no panel that draws
items (the icon stays in tint2), xfwm4 with xfce4-panel (X11; its
notification area is both a StatusNotifierItem host and an XEmbed tray, and
the icon is the program's own window there too), openbox with MATE's panel
(the same), openbox with LXQt's panel (X11, StatusNotifierItem, beside an
XEmbed tray that turns icons into items), openbox with lxpanel and with
polybar, IceWM, fluxbox and Budgie (X11, XEmbed; Budgie's tray draws icons
at 24 pixels), GNOME Flashback (X11, XEmbed beside a watcher nobody shows,
and with its Status Notifier applet StatusNotifierItem), Cinnamon (X11, its
items shown as XApp status icons through xapp-sn-watcher, and XEmbed
without it), headless sway with waybar (Wayland, StatusNotifierItem) and
with swaybar (the same, with no text shown at all), i3 with i3bar (X11,
XEmbed, under a window manager that tells nothing of its frames), KDE
Plasma on X11 and on Wayland (StatusNotifierItem, with xembedsniproxy
beside the panel) and headless GNOME Shell with its AppIndicator extension
(Wayland, StatusNotifierItem with a menu). Every check runs on every
desktop: one test class per desktop, one test method per check; where a
desktop shows things its own way (GNOME: a menu instead of a tooltip;
swaybar: nothing), its class checks them that way."""

import os
import pathlib
import signal
import tempfile
import time
import unittest

from PIL import ImageChops

from rig import Desktop, HandPictures, dial_position, have_xvfb, panels, pendalo
from rig.fakeclock import SettableClock
from rig.gnome import GnomeDesktop, have_gnome_shell
from rig.plasma import PlasmaDesktop, PlasmaWaylandDesktop
from rig.popups import DIALOG_CLIENT_SIZE, place_beside_pointer
from rig.sni import ItemCallMonitor, ItemReader, KdedWatcher
from rig.waiting import hold
from rig.wayland import WaylandDesktop

START_TIME = "2026-12-15 10:17:05"
POSITION = dial_position(10, 17, 5)
SCHEDULE = "10:00 Guten Morgen\r\n10:15 Zeit für Kaffee\r\n"
MINUTE_TEXT = "Zeit für Kaffee"
# A point far from every panel, where the pointer rests while pixels are read.
AWAY = (640, 500)
# How long the clock runs before the panel comes, in the late-panel check.
EARLY_START = 10
# How long a click that must open nothing is watched.
NOTHING_OPENS_WATCH = 3
# How long an icon that must stay is watched.
ICON_STAYS_WATCH = 5
# How long the icon is watched after a watcher that nobody draws came: longer
# than the clock waits for a host to read its item.
UNSEEN_ITEM_WATCH = 5


class DesktopChecks:
    """What a user must meet on every desktop. A subclass says how its
    desktop is made (`make_desktop(start_panel)`)."""

    # The size the panel gives the icon; None: the face's own.
    icon_size = None

    def make_desktop(self, start_panel):
        raise NotImplementedError

    def before_the_clock(self):
        """What else runs on the desktop before the clock starts."""

    def start(self, start_panel=True, clock=None, extra_env=None):
        """The desktop, and the clock on it at START_TIME, or standing where
        `clock` (rig.fakeclock.SettableClock) stands; `extra_env` as for
        rig.program.Program.start."""
        self.desktop = self.enterContext(self.make_desktop(start_panel))
        self.panel = self.desktop.panel
        self.before_the_clock()
        self.hands = HandPictures()
        folder = self.hands.write(self.desktop.tmp / "pictures", schedule=SCHEDULE)
        self.face = self.hands.face(POSITION)
        if clock is None:
            self.program = pendalo.start(self.desktop, folder=folder, lang="de_DE.UTF-8",
                                         fake_time=START_TIME, extra_env=extra_env)
        else:
            self.program = pendalo.start(self.desktop, folder=folder, lang="de_DE.UTF-8",
                                         extra_env=clock.environment() | (extra_env or {}))

    def wait_for_face(self, timeout=20):
        self.desktop.move(*AWAY)
        return self.panel.wait_for_face(self.program, self.face, timeout=timeout)

    def wait_for_one_icon(self):
        # One icon: no second item beside it, no icon window beside the item.
        # A program that moves from one kind of icon to the other may show
        # both for a moment.
        counts = []

        def one():
            counts[:] = [self.panel.icon_count(self.program)]
            return counts[0] == 1

        try:
            self.program.wait_until(one, 10, "exactly one icon of the program")
        except AssertionError as error:
            raise AssertionError(f"{error}\nicons seen: {counts}") from None

    def dialogs(self):
        # In tray mode the information dialog is the program's only window
        # with the program's title.
        return self.desktop.windows_of(self.program.pid, title=pendalo.TITLE)

    # Checks -------------------------------------------------------------------

    def test_icon_shows_the_face_of_the_time(self):
        self.start()

        place = self.wait_for_face()

        self.assertEqual(place[2:], self.icon_size or self.face.size)
        self.assertEqual(self.panel.icon_count(self.program), 1)

    def test_tooltip_shows_the_schedule_text(self):
        self.start()

        self.panel.wait_for_tooltip(self.program, MINUTE_TEXT)

    def test_left_and_right_buttons_open_the_dialog_and_the_middle_one_nothing(self):
        self.start()
        self.panel.wait_for_icon(self.program)
        # Where the panel draws the icon, what it called on the item tells
        # a failure of ours from a click the panel kept to itself.
        calls = ItemCallMonitor(self.desktop) if self.panel.protocol == "sni" else None

        def what_the_panel_did(seen_before):
            if calls is None:
                return ""
            return f"\n{self.panel.kind} called on the item: {calls.calls()[seen_before:] or 'nothing'}"

        self.panel.click_icon(self.program, button=2)
        hold(lambda: not self.dialogs(), NOTHING_OPENS_WATCH, "no dialog after the middle button")

        for button, name in ((1, "left"), (3, "right")):
            with self.subTest(button=name):
                seen_before = len(calls.calls()) if calls else 0

                self.panel.click_icon(self.program, button=button)

                try:
                    (dialog,) = self.program.wait_until(self.dialogs, 20,
                                                        f"the dialog after the {name} button")
                except AssertionError as error:
                    raise AssertionError(f"{error}{what_the_panel_did(seen_before)}") from None
                self.desktop.close_window(dialog)
                self.program.wait_until(lambda: not self.dialogs(), 20, "the dialog to close")

    def test_panel_killed_and_started_again_brings_the_icon_back(self):
        self.start()
        self.wait_for_face()

        self.panel.kill()
        self.panel.start()

        self.wait_for_face(timeout=30)
        self.wait_for_one_icon()

    def test_clock_started_before_the_panel_gets_its_icon_when_the_panel_comes(self):
        self.start(start_panel=False)
        started = time.monotonic()
        self.program.wait_until(lambda: time.monotonic() - started >= EARLY_START,
                                EARLY_START + 5, "the clock to run without a panel")

        self.panel.start()

        self.wait_for_face(timeout=30)
        self.wait_for_one_icon()

    def test_terminate_ends_with_code_0_and_the_icon_goes(self):
        self.start()
        self.wait_for_face()

        os.kill(self.program.pid, signal.SIGTERM)

        self.assertEqual(self.program.wait(20), 0, self.program.output())
        self.panel.wait_for_no_icon(self.program)


@unittest.skipUnless(have_xvfb(), "Xvfb is not installed")
class OpenboxTint2Test(DesktopChecks, unittest.TestCase):
    def make_desktop(self, start_panel):
        return Desktop(wm="openbox", panel="tint2", start_panel=start_panel)


@unittest.skipUnless(have_xvfb(), "Xvfb is not installed")
class OpenboxTint2UnseenWatcherTest(DesktopChecks, unittest.TestCase):
    """A StatusNotifierWatcher that no panel draws (kded5's module, as a KDE
    application leaves it behind) beside tint2: the icon stays in tint2,
    whether the watcher was there before the clock or comes after it."""

    watcher_first = True

    def make_desktop(self, start_panel):
        return Desktop(wm="openbox", panel="tint2", start_panel=start_panel)

    def before_the_clock(self):
        self.items = self.enterContext(ItemReader(self.desktop))
        if self.watcher_first:
            KdedWatcher(self.desktop)

    def test_watcher_loaded_after_the_clock_leaves_the_icon_in_the_panel(self):
        self.watcher_first = False
        self.start()
        self.wait_for_face()

        KdedWatcher(self.desktop)

        # The clock offers its item to the watcher, and nobody reads it.
        self.items.wait_for_item(self.program)
        hold(lambda: self.panel.icon_count(self.program) == 1, UNSEEN_ITEM_WATCH,
             "one icon in tint2")
        self.wait_for_face()
        self.panel.wait_for_tooltip(self.program, MINUTE_TEXT)


@unittest.skipUnless(have_xvfb(), "Xvfb is not installed")
class Xfwm4XfcePanelTest(DesktopChecks, unittest.TestCase):
    def make_desktop(self, start_panel):
        return Desktop(wm="xfwm4", panel="xfce4-panel", start_panel=start_panel)


@unittest.skipUnless(have_xvfb(), "Xvfb is not installed")
class OpenboxMatePanelTest(DesktopChecks, unittest.TestCase):
    """MATE's panel, whose notification area applet owns the watcher name
    and the XEmbed selection and embeds for real: the icon is the program's
    own window, which shows its own tooltip window, and no item beside it."""

    def make_desktop(self, start_panel):
        return Desktop(wm="openbox", panel="mate-panel", start_panel=start_panel)


@unittest.skipUnless(have_xvfb(), "Xvfb is not installed")
class OpenboxLxqtPanelTest(DesktopChecks, unittest.TestCase):
    """LXQt's panel with the notification area plugins of Debian's default
    configuration: its System Tray plugin, in the same process as the
    watcher, would pass an XEmbed icon on as an item made from the window's
    pixels, with the window's title as the tooltip. The icon is the
    program's own item, and the panel's tooltip (read over AT-SPI) shows the
    schedule text."""

    def make_desktop(self, start_panel):
        return Desktop(wm="openbox", panel="lxqt-panel", start_panel=start_panel)


@unittest.skipUnless(have_xvfb(), "Xvfb is not installed")
class SwayWaybarTest(DesktopChecks, unittest.TestCase):
    def make_desktop(self, start_panel):
        return WaylandDesktop(panel="waybar", start_panel=start_panel)


@unittest.skipUnless(have_xvfb(), "Xvfb is not installed")
class PlasmaX11Test(DesktopChecks, unittest.TestCase):
    """KDE Plasma on X11: kded5's watcher, xembedsniproxy beside it, and
    plasmashell's system tray drawing the items."""

    def make_desktop(self, start_panel):
        return PlasmaDesktop(start_panel=start_panel)


@unittest.skipUnless(have_xvfb(), "Xvfb is not installed")
class I3I3barTest(DesktopChecks, unittest.TestCase):
    """i3 draws a frame (borders and a title bar) around the dialog but
    tells nothing of it: no _NET_FRAME_EXTENTS, no answer to
    _NET_REQUEST_FRAME_EXTENTS."""

    def make_desktop(self, start_panel):
        return Desktop(wm="i3", panel="i3bar", start_panel=start_panel)

    def test_dialog_frame_stands_beside_the_pointer_wholly_on_the_screen(self):
        self.start()
        x, y, _, _ = self.panel.wait_for_icon(self.program)
        screen = (0, 0, *self.desktop.size)
        # Each click right of and below the one before, so never on the
        # dialog that the one before opened above and left of the pointer.
        openings = (
            ("first opening", (x + 8, y + 8), False),
            ("click while open", (x + 16, y + 14), False),
            ("later opening", (x + 24, y + 20), True),
        )
        for what, point, closed_before in openings:
            with self.subTest(what):
                if closed_before:
                    (dialog,) = self.dialogs()
                    self.desktop.close_window(dialog)
                    self.program.wait_until(lambda: not self.dialogs(), 20, "the dialog to close")
                self.desktop.click(*point)
                frame = self.wait_for_dialog_frame(point, what)
                self.assertGreater(frame[2:], DIALOG_CLIENT_SIZE, "i3 draws a frame")
                left, top, width, height = frame
                self.assertTrue(0 <= left and left + width <= screen[2]
                                and 0 <= top and top + height <= screen[3],
                                f"{what}: outer frame {frame} wholly on the screen {screen}")

    def wait_for_dialog_frame(self, point, what):
        """The dialog's outer frame once it stands beside the pointer at
        point (the program may move it once after i3 has mapped it)."""
        seen = []

        def beside():
            found = self.dialogs()
            frame = self.desktop.x.frame(found[0].id) if len(found) == 1 else None
            seen[:] = [frame]
            if frame and frame[:2] == place_beside_pointer(*point, *frame[2:]):
                return frame
            return None

        try:
            return self.program.wait_until(beside, 20, f"the dialog beside the pointer, {what}")
        except AssertionError as error:
            raise AssertionError(
                f"{error}\nouter frame seen last: {seen} for the pointer at {point}") from None


@unittest.skipUnless(have_xvfb(), "Xvfb is not installed")
class OpenboxLxpanelTest(DesktopChecks, unittest.TestCase):
    """LXDE's panel, lxpanel, with openbox: its System Tray embeds the
    program's icon window."""

    def make_desktop(self, start_panel):
        return Desktop(wm="openbox", panel="lxpanel", start_panel=start_panel)


@unittest.skipUnless(have_xvfb(), "Xvfb is not installed")
class OpenboxPolybarTest(DesktopChecks, unittest.TestCase):
    """polybar with openbox: its tray is XEmbed only."""

    def make_desktop(self, start_panel):
        return Desktop(wm="openbox", panel="polybar", start_panel=start_panel)


@unittest.skipUnless(have_xvfb(), "Xvfb is not installed")
class IceWmTest(DesktopChecks, unittest.TestCase):
    """IceWM, window manager and taskbar in one process: the panel killed is
    the window manager killed with it."""

    def make_desktop(self, start_panel):
        return Desktop(panel="icewm", start_panel=start_panel)


@unittest.skipUnless(have_xvfb(), "Xvfb is not installed")
class FluxboxTest(DesktopChecks, unittest.TestCase):
    """fluxbox, window manager and toolbar in one process."""

    def make_desktop(self, start_panel):
        return Desktop(panel="fluxbox", start_panel=start_panel)


@unittest.skipUnless(have_xvfb(), "Xvfb is not installed")
class BudgieTest(DesktopChecks, unittest.TestCase):
    """Budgie: budgie-wm, budgie-daemon and budgie-panel, whose System Tray
    embeds the icon window at 24 pixels whatever the panel's size: the face
    is checked as drawn at that size."""

    icon_size = (panels.BUDGIE_ICON_SIZE, panels.BUDGIE_ICON_SIZE)

    def make_desktop(self, start_panel):
        return Desktop(wm="budgie-wm", panel="budgie-panel", start_panel=start_panel)


@unittest.skipUnless(have_xvfb(), "Xvfb is not installed")
class GnomeFlashbackTest(DesktopChecks, unittest.TestCase):
    """GNOME Flashback: metacity, gnome-flashback (whose StatusNotifierWatcher
    no applet of the default layout shows) and gnome-panel with its
    Notification Area: the icon stays the embedded window."""

    # The Notification Area gives each icon 32 pixels and the panel's
    # height; the face stands in the middle.
    icon_size = (panels.ICON_SIZE, panels.PANEL_HEIGHT)

    def make_desktop(self, start_panel):
        return Desktop(wm="metacity", panel="gnome-panel", start_panel=start_panel)


@unittest.skipUnless(have_xvfb(), "Xvfb is not installed")
class GnomeFlashbackStatusNotifierTest(DesktopChecks, unittest.TestCase):
    """GNOME Flashback with the Status Notifier applet added beside the
    Notification Area: the applet reads and draws the item, which then is
    the only icon."""

    def make_desktop(self, start_panel):
        return Desktop(wm="metacity", panel="gnome-panel-sni", start_panel=start_panel)


@unittest.skipUnless(have_xvfb(), "Xvfb is not installed")
class CinnamonTest(DesktopChecks, unittest.TestCase):
    """Cinnamon with xapp-sn-watcher: the item becomes an XApp status icon,
    drawn by Cinnamon's status applet, whose tooltip shows the XApp icon's
    TooltipText. The panel killed is Cinnamon killed, window manager and
    all; the watcher runs on."""

    def make_desktop(self, start_panel):
        return Desktop(panel="cinnamon", start_panel=start_panel)


@unittest.skipUnless(have_xvfb(), "Xvfb is not installed")
class CinnamonXEmbedTest(DesktopChecks, unittest.TestCase):
    """Cinnamon without xapp-sn-watcher: no watcher at all, and Cinnamon
    embeds the icon window."""

    def make_desktop(self, start_panel):
        return Desktop(panel="cinnamon-xembed", start_panel=start_panel)


@unittest.skipUnless(have_xvfb(), "Xvfb is not installed")
class PlasmaWaylandTest(DesktopChecks, unittest.TestCase):
    """KDE Plasma on Wayland: kwin_wayland windowed on the test's Xvfb,
    kded5's watcher, xembedsniproxy on KWin's Xwayland, plasmashell's
    system tray drawing the items; the clock chooses Wayland as Qt does in
    a Plasma session. KWin places new windows itself on Wayland, so where
    the dialog opens is not checked here."""

    def make_desktop(self, start_panel):
        return PlasmaWaylandDesktop(start_panel=start_panel)

    def test_dialog_is_a_wayland_window_activated_with_plasmas_token(self):
        # Plasma hands the item an activation token before each click; the
        # dialog the click opens is activated with it (the program's
        # xdg_activation_v1.activate request, read from its WAYLAND_DEBUG log).
        self.start(extra_env={"WAYLAND_DEBUG": "1"})
        calls = ItemCallMonitor(self.desktop)

        self.panel.click_icon(self.program, button=1)

        (dialog,) = self.program.wait_until(self.dialogs, 20, "the dialog after the left button")
        self.assertFalse(dialog.x11, "the dialog is a Wayland window")
        tokens = calls.tokens()
        self.assertTrue(tokens, f"no token came; the item's calls: {calls.calls()}")
        activations = [line for line in self.program.output().splitlines()
                       if "xdg_activation_v1@" in line and ".activate(" in line]
        self.assertTrue(any(f'.activate("{tokens[-1]}", ' in line for line in activations),
                        f"the token {tokens[-1]!r}; the program's activations: {activations}")


@unittest.skipUnless(have_xvfb(), "Xvfb is not installed")
class SwaySwaybarTest(DesktopChecks, unittest.TestCase):
    """sway with its own swaybar, whose tray is the watcher and host: it
    draws the item and passes the buttons on, but shows no text of an item
    at all (it reads neither ToolTip nor Title, and has no menu)."""

    def make_desktop(self, start_panel):
        return WaylandDesktop(panel="swaybar", start_panel=start_panel)

    # swaybar shows no text on hover; what it does instead is checked below.
    test_tooltip_shows_the_schedule_text = None

    def test_hover_shows_no_text_while_the_item_carries_it(self):
        self.start()
        x, y, width, height = self.panel.wait_for_face(self.program, self.face)
        # The item carries the minute's text, for hosts that show it.
        self.panel.wait_for_tooltip(self.program, MINUTE_TEXT)
        cursor = 32  # sway draws its cursor into screenshots: left out below
        parked = self.desktop.screenshot()
        parked_at = (self.desktop.size[0] // 2, self.desktop.size[1] // 2)

        self.desktop.move(x + width // 2, y + height // 2)

        def unchanged():
            shown = self.desktop.screenshot()
            for image in (shown, parked):
                for cx, cy in (parked_at, (x + width // 2, y + height // 2)):
                    image.paste((0, 0, 0), (cx - cursor, cy - cursor, cx + cursor, cy + cursor))
            return ImageChops.difference(shown.convert("RGB"),
                                         parked.convert("RGB")).getbbox() is None

        hold(unchanged, NOTHING_OPENS_WATCH, "the screen as before the hover (swaybar shows no text)")
        self.assertEqual(self.desktop.windows_of(self.program.pid), [])


@unittest.skipUnless(have_gnome_shell(), "GNOME Shell is not installed")
class GnomeShellTest(DesktopChecks, unittest.TestCase):
    """GNOME's AppIndicator extension shows the item's menu on a click and
    never a tooltip: the schedule text is the menu's first entry, and the
    dialog opens from the menu's "Informationen …" or on a double click.
    The panel killed and started again is the extension switched off and on,
    and the clock started before the panel one started before the extension
    is switched on. The shell places new windows itself on Wayland, so where
    the dialog opens is not checked here."""

    def make_desktop(self, start_panel):
        return GnomeDesktop(start_panel=start_panel)

    def test_icon_shows_the_face_of_the_time(self):
        # The extension drops an item that has no menu a second or two after
        # showing it, and the clock learns so from its first item: once the
        # icon has its menu, it must stay.
        self.start()
        self.panel.wait_for_icon(self.program)

        place = self.wait_for_face()

        self.assertEqual(place[2:], self.face.size)
        self.assertEqual(self.panel.icon_count(self.program), 1)
        hold(lambda: self.panel.icon_place(self.program), ICON_STAYS_WATCH,
             "the icon in the top bar")

    def test_tooltip_shows_the_schedule_text(self):
        folder = pathlib.Path(self.enterContext(tempfile.TemporaryDirectory()))
        clock = SettableClock(folder, "2026-12-15 10:17:59")
        self.start(clock=clock)
        self.panel.click_icon(self.program, button=3)

        # The first minute tick, a second after the start, brings the text.
        text, separator, information = self.program.wait_until(
            lambda: (entries := self.panel.wait_for_menu(self.program))[0]["label"] == MINUTE_TEXT
            and entries, 20, f"the menu's first entry to read {MINUTE_TEXT!r}")

        self.assertEqual((text["label"], text["sensitive"]), (MINUTE_TEXT, False))
        self.assertTrue(separator["separator"])
        self.assertEqual((information["label"], information["sensitive"]),
                         ("Informationen …", True))
        # Kept current while the menu is open: an earlier minute, an earlier text.
        clock.set("2026-12-15 10:05:59")
        self.program.wait_until(
            lambda: self.panel.menu_entries(self.program)[0]["label"] == "Guten Morgen", 20,
            "the menu's first entry to follow the schedule")

    def test_left_and_right_buttons_open_the_dialog_and_the_middle_one_nothing(self):
        self.start()
        self.panel.wait_for_icon(self.program)

        self.panel.click_icon(self.program, button=2)
        hold(lambda: not self.dialogs() and not self.panel.menu_open(self.program),
             NOTHING_OPENS_WATCH, "no dialog and no menu after the middle button")

        with self.subTest("double click"):
            x, y, width, height = self.panel.wait_for_icon(self.program)
            self.desktop.click(x + width // 2, y + height // 2, count=2)
            self.close_dialog("a double click")
        for button, name in ((1, "left"), (3, "right")):
            with self.subTest(button=name):
                self.panel.click_icon(self.program, button=button)
                self.panel.choose(self.program, "Informationen …")
                self.close_dialog(f"the menu's entry after the {name} button")

    def test_dialog_is_activated_with_the_shells_token(self):
        # The extension hands the item an activation token before Activate.
        # The dialog a double click opens is activated with it: on Wayland
        # through xdg-activation (seen in the program's protocol log), under
        # Xwayland as its startup id, which the shell holds for the window.
        self.start(extra_env=None if self.desktop_is_x11 else {"WAYLAND_DEBUG": "1"})
        calls = ItemCallMonitor(self.desktop)
        x, y, width, height = self.panel.wait_for_icon(self.program)

        self.desktop.click(x + width // 2, y + height // 2, count=2)

        dialog = self.close_dialog("a double click")
        tokens = calls.tokens()
        self.assertTrue(tokens, f"no token came; the item's calls: {calls.calls()}")
        if self.desktop_is_x11:
            self.assertEqual(dialog.startup_id, tokens[-1])
        else:
            activations = [line for line in self.program.output().splitlines()
                           if "xdg_activation_v1@" in line and ".activate(" in line]
            self.assertTrue(any(f'.activate("{tokens[-1]}", ' in line for line in activations),
                            f"the token {tokens[-1]!r}; the program's activations: {activations}")

    desktop_is_x11 = False

    def close_dialog(self, after):
        """Waits for the dialog, closes it and returns the window it was."""
        (dialog,) = self.program.wait_until(self.dialogs, 20, f"the dialog after {after}")
        self.assertEqual(dialog.x11, self.desktop.xwayland, "the dialog's kind of client")
        self.desktop.close_window(dialog)
        self.program.wait_until(lambda: not self.dialogs(), 20, "the dialog to close")
        return dialog


@unittest.skipUnless(have_gnome_shell(), "GNOME Shell is not installed")
class GnomeShellXwaylandTest(GnomeShellTest):
    """The same GNOME, with the clock as an X11 client of the shell's
    Xwayland: the shell is then also the XEmbed tray (the extension's legacy
    tray, clicks only, no hover), and the item with its menu is still the
    icon."""

    desktop_is_x11 = True

    def make_desktop(self, start_panel):
        return GnomeDesktop(start_panel=start_panel, xwayland=True)


if __name__ == "__main__":
    unittest.main()
