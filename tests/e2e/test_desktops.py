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

import contextlib
import os
import pathlib
import signal
import tempfile
import time
import unittest

from PIL import ImageChops

from rig import Desktop, HandPictures, dial_position, have_xvfb, panels, pendalo
from rig.desktop import contains, inside
from rig.fakeclock import SettableClock
from rig.gnome import GnomeDesktop, have_gnome_shell
from rig.plasma import PlasmaDesktop, PlasmaWaylandDesktop
from rig.popups import DIALOG_CLIENT_SIZE, TrayIconPointer, place_on_area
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
# Two monitors of 1280 x 1024 side by side, and one above the other; the
# first is the primary one.
LEFT_MONITOR, RIGHT_MONITOR = (0, 0, 1280, 1024), (1280, 0, 1280, 1024)
UPPER_MONITOR, LOWER_MONITOR = (0, 0, 1280, 1024), (0, 1024, 1280, 1024)
# How near a monitor's edge the icon stands where a layout puts it there
# (IceWM's clock stands right of its tray).
NEAR_EDGE = 128


class DesktopChecks:
    """What a user must meet on every desktop. A subclass says how its
    desktop is made (`make_desktop(start_panel)`)."""

    # The size the panel gives the icon; None: the face's own.
    icon_size = None

    def make_desktop(self, start_panel):
        raise NotImplementedError

    def before_the_clock(self):
        """What else runs on the desktop before the clock starts."""

    def start(self, start_panel=True, clock=None, extra_env=None, within=None, **desktop_options):
        """The desktop, and the clock on it at START_TIME, or standing where
        `clock` (rig.fakeclock.SettableClock) stands; `extra_env` as for
        rig.program.Program.start. The desktop ends with the test, or with
        `within` (a contextlib.ExitStack); `desktop_options` go to
        make_desktop."""
        enter = within.enter_context if within is not None else self.enterContext
        self.desktop = enter(self.make_desktop(start_panel, **desktop_options))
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

    def open_dialog_at(self, point):
        """Open the dialog with the pointer at a point on the icon."""
        self.desktop.click(*point)

    def close_dialog_window(self):
        (dialog,) = self.dialogs()
        self.desktop.close_window(dialog)
        self.program.wait_until(lambda: not self.dialogs(), 20, "the dialog to close")

    def pointer_the_clock_is_told(self, point):
        """Where the clock learns the pointer is for a click at point: there
        (a tray passes the click on, a host's item calls come with the
        pointer where it is), unless a class says otherwise."""
        return point

    def wait_for_dialog_placed(self, point, what):
        """The dialog's outer frame once it stands where it belongs for the
        pointer at point (the program may move it once after the window
        manager has mapped it): wholly inside the work area of the pointer's
        monitor and, where the program places it, beside the pointer by the
        placement rule with the work area's edges for coordinate 0, moved as
        little as keeps it inside. Where the compositor places new windows,
        only the work area is its to keep."""
        point = self.pointer_the_clock_is_told(point)
        area = self.desktop.work_area(point)
        seen = []

        def placed():
            found = self.dialogs()
            frame = self.desktop.outer_frame(found[0]) if len(found) == 1 else None
            seen[:] = [frame]
            if frame is None:
                return None
            if self.desktop.places_windows_itself:
                return frame if contains(area, frame) else None
            return frame if frame[:2] == place_on_area(*point, *frame[2:], area) else None

        try:
            frame = self.program.wait_until(placed, 20, f"the dialog in place, {what}")
        except AssertionError as error:
            raise AssertionError(f"{error}\nouter frame seen last: {seen} for the pointer at "
                                 f"{point}, work area {area}") from None
        self.assertTrue(contains(area, frame), f"{what}: {frame} inside the work area {area}")
        return frame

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

    def test_dialog_opens_beside_the_pointer_inside_the_work_area(self):
        self.start()
        x, y, width, height = self.panel.wait_for_icon(self.program)
        middle = (x + width // 2, y + height // 2)
        # Points of the icon, a click on each; one that the open dialog
        # covers is passed over (the dialog stands beside the one before).
        offsets = ((-6, -6), (0, 0), (6, 6), (-6, 6), (6, -6), (-9, 0), (9, 0))
        openings = [("first opening", False), ("later opening", True), ("third opening", True)]
        if not self.desktop.places_windows_itself:
            # An open dialog moves beside the pointer of a new click.
            openings.insert(1, ("click while open", False))
        frame = None
        used = set()
        for what, closed_before in openings:
            with self.subTest(what):
                if closed_before:
                    self.close_dialog_window()
                    frame = None
                    # The pointer goes elsewhere meanwhile, as a user's does.
                    self.desktop.move(*AWAY)
                point = next(p for p in ((middle[0] + dx, middle[1] + dy) for dx, dy in offsets)
                             if p not in used and not (frame and inside(p, frame)))
                used.add(point)
                self.open_dialog_at(point)
                frame = self.wait_for_dialog_placed(point, what)
                if not self.desktop.places_windows_itself:
                    # Every manager here draws a title bar; KWin's Breeze no
                    # side borders.
                    self.assertTrue(frame[2] >= DIALOG_CLIENT_SIZE[0]
                                    and frame[3] > DIALOG_CLIENT_SIZE[1],
                                    f"{what}: the window manager draws a frame around the "
                                    f"dialog; outer frame {frame}")

    # Two monitors for the tooltip check, on desktops where a hover over the
    # icon shows the clock's own tooltip window: rows of (what, monitors,
    # panel options for make_desktop, and the edge of the pointer's monitor
    # that the icon stands at there: "left", "right", "top" or "bottom").
    tooltip_monitor_layouts = ()

    def test_tooltip_and_dialog_stay_on_the_pointers_monitor(self):
        if not self.tooltip_monitor_layouts:
            self.skipTest("the desktop shows no tooltip window of the clock's own")
        for what, monitors, panel_options, edge in self.tooltip_monitor_layouts:
            with self.subTest(what), contextlib.ExitStack() as stack:
                right = max(m[0] + m[2] for m in monitors)
                bottom = max(m[1] + m[3] for m in monitors)
                self.start(within=stack, width=right, height=bottom, monitors=monitors,
                           panel_options=panel_options)
                self.check_tooltip_on_the_monitor(what, edge)
                # The dialog too: inside the work area of the clicked monitor.
                x, y, width, height = self.panel.wait_for_icon(self.program)
                point = (x + width // 2, y + height // 2)
                self.open_dialog_at(point)
                self.wait_for_dialog_placed(point, what)

    def check_tooltip_on_the_monitor(self, what, edge):
        self.panel.wait_for_icon(self.program)
        pointer = TrayIconPointer(self.desktop, self.program,
                                  icon=self.panel.icon_window(self.program))
        # The text of the minute gives the tooltip its width.
        pointer.wait_for_tip_text(MINUTE_TEXT)
        icon = pointer.refresh_icon()
        monitor = self.desktop.monitor_at(icon.center)
        distance = {"left": icon.x - monitor[0], "top": icon.y - monitor[1],
                    "right": monitor[0] + monitor[2] - (icon.x + icon.width),
                    "bottom": monitor[1] + monitor[3] - (icon.y + icon.height)}[edge]
        self.assertLess(distance, NEAR_EDGE,
                        f"{what}: the icon {icon} at the {edge} edge of its monitor {monitor}")
        # Near the icon's left and right edges, in its middle row, where the
        # tooltip has to move to (a hover is seen where it shows anew) and
        # does not stand already.
        for near in (range(1, 9), range(-2, -10, -1)):
            shown = pointer.tooltip_window()
            point = next(p for p in (pointer.point(dx, icon.height // 2) for dx in near)
                         if shown is None or not (inside(p, _rect(shown)) or place_on_area(
                             *p, shown.width, shown.height, self.desktop.monitor_at(p))
                                                  == (shown.x, shown.y)))
            point, window = pointer.hover(point)
            tooltip = _rect(window)
            monitor = self.desktop.monitor_at(point)
            self.assertTrue(contains(monitor, tooltip),
                            f"{what}: the tooltip {tooltip} wholly on the pointer's monitor "
                            f"{monitor}, pointer at {point}")
            self.assertEqual(tooltip[:2], place_on_area(*point, *tooltip[2:], monitor),
                             f"{what}: the tooltip {tooltip} beside the pointer at {point}")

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


def _rect(window):
    return (window.x, window.y, window.width, window.height)


@unittest.skipUnless(have_xvfb(), "Xvfb is not installed")
class OpenboxTint2Test(DesktopChecks, unittest.TestCase):
    """tint2 stands in a corner of every monitor and holds the notification
    area on one of them."""

    tooltip_monitor_layouts = (
        ("tray at the left edge of the right monitor", (LEFT_MONITOR, RIGHT_MONITOR),
         {"corner": "bottom left", "tray_monitor": 2}, "left"),
        ("tray at the right edge of the left monitor", (LEFT_MONITOR, RIGHT_MONITOR),
         {"corner": "bottom right", "tray_monitor": 1, "shrink": True}, "right"),
        ("tray at the left edge of the left monitor", (LEFT_MONITOR, RIGHT_MONITOR),
         {"corner": "bottom left", "tray_monitor": 1}, "left"),
        ("tray at the right edge of the right monitor", (LEFT_MONITOR, RIGHT_MONITOR),
         {"corner": "bottom right", "tray_monitor": 2, "shrink": True}, "right"),
        ("tray at the top edge of the lower monitor", (UPPER_MONITOR, LOWER_MONITOR),
         {"corner": "top left", "tray_monitor": 2}, "top"),
    )

    def make_desktop(self, start_panel, **options):
        return Desktop(wm="openbox", panel="tint2", start_panel=start_panel, **options)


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
    """xfce4-panel stands along the bottom of the primary monitor, its
    notification area at the panel's right end, or its left end."""

    tooltip_monitor_layouts = (
        ("tray at the left edge of the right monitor", (RIGHT_MONITOR, LEFT_MONITOR),
         {"tray_first": True}, "left"),
        ("tray at the right edge of the left monitor", (LEFT_MONITOR, RIGHT_MONITOR), None,
         "right"),
    )

    def make_desktop(self, start_panel, **options):
        return Desktop(wm="xfwm4", panel="xfce4-panel", start_panel=start_panel, **options)


@unittest.skipUnless(have_xvfb(), "Xvfb is not installed")
class OpenboxMatePanelTest(DesktopChecks, unittest.TestCase):
    """MATE's panel, whose notification area applet owns the watcher name
    and the XEmbed selection and embeds for real: the icon is the program's
    own window, which shows its own tooltip window, and no item beside it."""

    # The panel stands along the top of the whole screen, over both monitors.
    tooltip_monitor_layouts = (
        ("tray at the right edge of the right monitor", (LEFT_MONITOR, RIGHT_MONITOR), None,
         "right"),
    )

    def make_desktop(self, start_panel, **options):
        return Desktop(wm="openbox", panel="mate-panel", start_panel=start_panel, **options)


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
    _NET_REQUEST_FRAME_EXTENTS; it publishes no work area either, and i3bar
    reserves its strip. With two monitors i3bar stands on each, and its
    notification area at the right end of the primary monitor's."""

    tooltip_monitor_layouts = (
        ("tray at the right edge of the left monitor", (LEFT_MONITOR, RIGHT_MONITOR), None,
         "right"),
        ("tray at the right edge of the right monitor", (RIGHT_MONITOR, LEFT_MONITOR), None,
         "right"),
    )

    def make_desktop(self, start_panel, **options):
        return Desktop(wm="i3", panel="i3bar", start_panel=start_panel, **options)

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

    def pointer_the_clock_is_told(self, point):
        # Cinnamon draws the embedded icons in its own stage and passes a
        # click on to the icon window at the window's middle, wherever on
        # the icon the pointer is.
        x, y, width, height = self.panel.wait_for_icon(self.program)
        return (x + width // 2, y + height // 2)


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

    def open_dialog_at(self, point):
        # A click opens the item's menu, whose entry opens the dialog. (A
        # double click opens it directly, but the shell lets one of a few
        # pass unseen.)
        self.panel.open_menu(self.program, point=point)
        self.panel.choose(self.program, "Informationen …")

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
        self.panel.open_menu(self.program, button=3)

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
                self.panel.open_menu(self.program, button=button)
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

    def test_fixed_size_windows_offer_no_maximise(self):
        # The dialog and the clock window (a preview beside the clock) have
        # a fixed size: the shell offers no maximise for them. On Wayland
        # the shell draws no frames, and the clock draws its own (under
        # Xwayland the shell's): its title bar holds a close button, and a
        # minimise button on the clock window only. Qt's frame had three on
        # both, maximise between minimise and close; neither a click there
        # nor a double click on the title changes the window.
        self.start()
        x, y, width, height = self.panel.wait_for_icon(self.program)
        self.open_dialog_at((x + width // 2, y + height // 2))
        (dialog,) = self.program.wait_until(self.dialogs, 20, "the dialog")
        preview = pendalo.start(self.desktop, "x", folder=self.desktop.tmp / "pictures",
                                lang="de_DE.UTF-8", fake_time=START_TIME)
        (clock_window,) = preview.wait_until(
            lambda: [w for w in self.desktop.windows_of(preview.pid) if w.width], 20,
            "the clock window")
        for name, window, buttons in (("dialog", dialog, 1), ("clock window", clock_window, 2)):
            with self.subTest(name):
                state = self.program.wait_until(
                    lambda: (s := self.desktop.window_state(window))["frame"][2] and s, 20,
                    f"the {name} shown")
                self.assertFalse(state["can_maximize"], f"the shell offers maximise: {state}")
                if self.desktop_is_x11:
                    continue
                glyphs = self.title_bar_buttons(state["frame"])
                self.assertEqual(len(glyphs), buttons, f"buttons in the {name}'s title bar, "
                                 f"as column ranges from its right edge: {glyphs}")
                left, top, frame_width, _ = state["frame"]
                clicks = [("a double click on the title", (left + frame_width // 2, top + 15), 2)]
                if buttons == 1:
                    # Where Qt's frame had maximise: one button (23 pixels)
                    # left of close. (The clock window's minimise stands there.)
                    close = glyphs[0]
                    clicks.append(("a click where Qt's maximise button stood",
                                   (left + frame_width - (close[0] + close[1]) // 2 - 23, top + 15),
                                   1))
                for what, point, count in clicks:
                    self.desktop.click(*point, count=count)
                    hold(lambda: self.desktop.window_state(window) == state, NOTHING_OPENS_WATCH,
                         f"the {name} as it was after {what}")

    def close_dialog(self, after):
        """Waits for the dialog, closes it and returns the window it was."""
        (dialog,) = self.program.wait_until(self.dialogs, 20, f"the dialog after {after}")
        self.assertEqual(dialog.x11, self.desktop.xwayland, "the dialog's kind of client")
        self.desktop.close_window(dialog)
        self.program.wait_until(lambda: not self.dialogs(), 20, "the dialog to close")
        return dialog

    def title_bar_buttons(self, frame):
        """The buttons drawn at the right end of a frame's title bar (its
        top 30 rows), right to left, each as the (nearest, farthest) of its
        columns with ink, counted from the frame's right edge; the title
        ends further left."""
        left, top, width, _ = frame
        reach = 70
        bar = self.desktop.screenshot(left + width - reach, top + 5, reach - 3, 20)
        background = bar.getpixel((0, 0))
        runs = []
        previous = False
        for x in range(bar.width - 1, -1, -1):
            ink = any(sum(abs(a - b) for a, b in zip(bar.getpixel((x, y)), background)) > 60
                      for y in range(bar.height))
            if ink and previous:
                runs[-1] = (runs[-1][0], reach - x)
            elif ink:
                runs.append((reach - x, reach - x))
            previous = ink
        return runs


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
