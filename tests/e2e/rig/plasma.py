"""KDE Plasma 5.27 on X11 for end-to-end tests.

    with PlasmaDesktop() as desktop:            # or start_panel=False
        program = pendalo.start(desktop, folder=..., fake_time=...)
        desktop.panel.wait_for_face(program, face)
        desktop.panel.click_icon(program, button=3)

The session is stood up as Plasma's own start-up makes it, on the rig's Xvfb
with its session and accessibility buses (rig.desktop.Desktop): KWin
(kwin_x11, without compositing), kded5, whose statusnotifierwatcher module
is the StatusNotifierWatcher, xembedsniproxy, which owns the XEmbed tray
selection and turns every XEmbed icon into an item of its own, and, as the
panel, plasmashell, whose system tray is the host that draws the items.
Every process gets the variables a Plasma session sets (XDG_CURRENT_DESKTOP
and the like); the ones the session bus starts on demand (kactivitymanagerd,
kglobalaccel5, ...) inherit them and the desktop's marker, so the desktop
ends them by their marker.

Plasma's settings are written before anything starts: one panel along the
bottom edge holding only the system tray, whose icons are scaled to the
panel (32 pixels, the face's size, so that it is drawn unscaled), and a
plain desktop. `desktop.panel` is a `PlasmaPanel` (rig.panels.Panel's shape):
the program's item is found on the panel by its pixmap, and an XEmbed icon
of the program counts as well, as the item xembedsniproxy makes of it.
"""

from gi.repository import GLib

from . import panels, pictures
from .desktop import Desktop
from .waiting import wait_until

# What Plasma's session start-up sets for every process of the session.
SESSION_VARIABLES = {
    "XDG_CURRENT_DESKTOP": "KDE",
    "XDG_SESSION_DESKTOP": "KDE",
    "XDG_SESSION_TYPE": "x11",
    "DESKTOP_SESSION": "plasma",
    "KDE_FULL_SESSION": "true",
    "KDE_SESSION_VERSION": "5",
    # Xvfb has no graphics driver: Mesa's software renderer draws.
    "LIBGL_ALWAYS_SOFTWARE": "1",
    # No compositing: nothing to draw twice, and screenshots show the panel
    # as it is.
    "KWIN_COMPOSE": "N",
}

ACTIVITY = "6a6b7b63-2b2f-4f6f-9e8e-2d3a7e1c9f01"
PANEL_THICKNESS = 44
_ACTIVITIES = f"""\
[activities]
{ACTIVITY}=Default

[main]
currentActivity={ACTIVITY}
"""
# Containment 1 is the desktop, 2 the panel, 3 the system tray applet on it
# and 4 the tray's own containment. knownItems names every plasmoid that
# would otherwise be added to the tray by default: the tray holds items only.
_LAYOUT = f"""\
[Containments][1]
activityId={ACTIVITY}
formfactor=0
immutability=1
lastScreen=0
location=0
plugin=org.kde.desktopcontainment
wallpaperplugin=org.kde.color

[Containments][1][Wallpaper][org.kde.color][General]
Color=0,0,0

[Containments][2]
activityId=
formfactor=2
immutability=1
lastScreen=0
location=4
plugin=org.kde.panel

[Containments][2][Applets][3]
immutability=1
plugin=org.kde.plasma.systemtray

[Containments][2][Applets][3][Configuration]
SystrayContainmentId=4

[Containments][2][General]
AppletOrder=3

[Containments][4]
activityId=
formfactor=2
immutability=1
lastScreen=0
location=4
plugin=org.kde.plasma.private.systemtray

[Containments][4][General]
extraItems=
knownItems=org.kde.plasma.battery,org.kde.plasma.keyboardlayout,org.kde.plasma.manage-inputmethod,org.kde.plasma.mediacontroller,org.kde.plasma.devicenotifier,org.kde.plasma.clipboard,org.kde.plasma.notifications
scaleIconsToFit=true
"""
_SHELL = f"""\
[PlasmaViews][Panel 2][Defaults]
thickness={PANEL_THICKNESS}
"""


class PlasmaDesktop(Desktop):
    """Context manager for one Plasma desktop on Xvfb (see the module's
    documentation); `start_panel` = False starts all but plasmashell, which
    the test then starts with `desktop.panel.start()`."""

    def __init__(self, width=1280, height=1024, start_panel=True):
        super().__init__(width=width, height=height, wm="kwin_x11", start_panel=start_panel)

    def _prepare_environment(self):
        super()._prepare_environment()
        self.env.update(SESSION_VARIABLES)
        config = self.tmp / "home/.config"
        (config / "kactivitymanagerdrc").write_text(_ACTIVITIES)
        (config / "plasma-org.kde.plasma.desktop-appletsrc").write_text(_LAYOUT)
        (config / "plasmashellrc").write_text(_SHELL)

    def _start(self):
        super()._start()
        # kded5 loads the watcher module at start, as in a Plasma session.
        kded = self.spawn("kded5", ["kded5"])
        self.panel = PlasmaPanel(self)
        wait_until(lambda: _alive(kded, self, "kded5") and self.panel.items.watcher_owner(), 60,
                   "kded5's StatusNotifierWatcher")
        proxy = self.spawn("xembedsniproxy", ["xembedsniproxy"])
        wait_until(lambda: _alive(proxy, self, "xembedsniproxy")
                   and self.x.selection_owner("_NET_SYSTEM_TRAY_S0"), 60,
                   "xembedsniproxy to own the system tray selection")
        if self.start_panel_now:
            self.panel.start()


def _alive(proc, desktop, label):
    if proc.poll() is not None:
        raise AssertionError(f"{label} ended with code {proc.returncode}: {desktop.log(label)}")
    return True


class PlasmaPanel(panels.StatusNotifierPanel):
    """plasmashell's panel along the bottom edge: its system tray is the
    StatusNotifierHost (the watcher is kded5's and stays when the panel goes)."""

    kind = "plasmashell"

    def _spawn(self):
        return self.desktop.spawn("panel", ["plasmashell", "--no-respawn"])

    def start(self, timeout=120):
        # plasmashell loads much QML on a software renderer: on a busy
        # machine it takes a while to a usable panel.
        return super().start(timeout)

    def _host_registered(self):
        """True while plasmashell's StatusNotifierHost owns its name."""
        if not self.running:
            return False
        name = f"org.kde.StatusNotifierHost-{self.proc.pid}"
        try:
            self.items._call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                             "org.freedesktop.DBus", "GetNameOwner",
                             GLib.Variant("(s)", (name,)), "(s)")
            return True
        except GLib.Error:
            return False

    def _ready(self):
        return self._host_registered() and self.rect() is not None

    def _gone(self):
        return self._window() is None

    def _window(self):
        width, height = self.desktop.size
        for window in self.desktop.x.windows(top_level_only=True):
            if ("plasmashell" in window.wm_class and window.width == width
                    and window.y + window.height == height and window.height < height // 4
                    and "_NET_WM_WINDOW_TYPE_DOCK" in (self.desktop.x.window_type(window.id)
                                                       or [])):
                return window
        return None

    def rect(self):
        window = self._window()
        return None if window is None else (window.x, window.y, window.width, window.height)

    def wait_for_tooltip(self, program, text, timeout=20):
        """Wait until the item's ToolTip title reads text (D-Bus), and then
        until a hover over the icon shows Plasma's tooltip with that text:
        a window of plasmashell above the panel whose label, read over
        AT-SPI, is the text."""
        super().wait_for_tooltip(program, text, timeout)
        x, y, width, height = self.wait_for_icon(program)
        self.desktop.move(x + width // 2, y + height // 2)
        panel_top = self.rect()[1]
        seen = []

        def shown():
            tree = self.desktop.a11y.read_tree(self.proc.pid)
            if tree is None:
                return None
            mapped = {(w.x, w.y, w.width, w.height)
                      for w in self.desktop.windows_of(self.proc.pid)}
            seen[:] = [node.name for node in tree.walk() if node.role == "label" and node.name]
            for window in tree.children:
                if (window.extents and tuple(window.extents) in mapped
                        and window.extents[1] + window.extents[3] <= panel_top
                        and window.find_all(role="label", name=text)):
                    return window
            return None

        try:
            program.wait_until(shown, timeout, f"Plasma's tooltip to read {text!r}")
        except AssertionError as error:
            raise AssertionError(f"{error}\nplasmashell's labels: {seen}") from None
        return text

    def icon_count(self, program):
        """The program's own items and the items xembedsniproxy made of its
        XEmbed icons, registered with the watcher (kded5's, which stays
        while the panel is away)."""
        return len(self.items.items_of(program)) + len(self.proxied_items(program))

    def _registered(self, program):
        return self.icon_count(program) > 0

    def face_differences(self, program, face):
        """As on every panel, with the panel's own colour under the icon's
        top-left pixel, which the face always leaves transparent."""
        place = self.icon_place(program)
        if place is None:
            return f"no icon of pid {program.pid} in {self.kind}"
        x, y, _, _ = place
        expected = face.over(self.desktop.x.pixel(x, y))
        shown = self.desktop.screenshot(x, y, *expected.size)
        return pictures.describe_differences(shown, expected, f"the icon at {place}")


__all__ = ["PlasmaDesktop", "PlasmaPanel", "SESSION_VARIABLES"]
