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

import dataclasses
import json
import shutil
import uuid

from gi.repository import GLib

from . import panels, sni, x11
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

    window_manager = "kwin_x11"

    def __init__(self, width=1280, height=1024, start_panel=True):
        super().__init__(width=width, height=height, wm=self.window_manager,
                         start_panel=start_panel)

    def _prepare_environment(self):
        super()._prepare_environment()
        self.env.update(SESSION_VARIABLES)
        config = self.tmp / "home/.config"
        (config / "kactivitymanagerdrc").write_text(_ACTIVITIES)
        (config / "plasma-org.kde.plasma.desktop-appletsrc").write_text(_LAYOUT)
        (config / "plasmashellrc").write_text(_SHELL)

    def _start(self):
        super()._start()
        self._start_compositor()
        # kded5 loads the watcher module at start, as in a Plasma session.
        kded = self.spawn("kded5", ["kded5"])
        self.panel = self._make_panel()
        wait_until(lambda: _alive(kded, self, "kded5") and self.panel.items.watcher_owner(), 60,
                   "kded5's StatusNotifierWatcher")
        proxy = self.spawn("xembedsniproxy", ["xembedsniproxy"])
        wait_until(lambda: _alive(proxy, self, "xembedsniproxy")
                   and x11.selection_owner_on(self.env["DISPLAY"], "_NET_SYSTEM_TRAY_S0"), 60,
                   "xembedsniproxy to own the system tray selection")
        if self.start_panel_now:
            self.panel.start()

    def _start_compositor(self):
        """On X11, KWin is the window manager, which the desktop started."""

    def _make_panel(self):
        return PlasmaPanel(self)


# kwin_wayland as Debian installs it carries a file capability
# (cap_sys_resource), which makes exec fail for root where the capability
# may not be raised (a container); a plain copy of the binary runs.
KWIN_WAYLAND = "/usr/bin/kwin_wayland"


@dataclasses.dataclass(frozen=True)
class Window:
    """A snapshot of one window KWin manages on Wayland: `id` is KWin's
    internal id, x, y, width and height its frame on the screen."""

    id: str
    title: str
    x: int
    y: int
    width: int
    height: int
    pid: int
    # An X11 client's window (through Xwayland), not a Wayland client's.
    x11: bool
    # A panel (dock) window.
    dock: bool

    @property
    def center(self):
        return (self.x + self.width // 2, self.y + self.height // 2)


class PlasmaWaylandDesktop(PlasmaDesktop):
    """KDE Plasma 5.27 on Wayland: kwin_wayland (a copy, see KWIN_WAYLAND)
    runs windowed on the rig's Xvfb, which so shows the whole Wayland
    screen: screenshots come from it, and pointer input through xdotool on
    it reaches KWin as a user's does. KWin starts Xwayland for the
    session's X11 clients (xembedsniproxy) and tells its display to the
    first program it starts. Then kded5, xembedsniproxy and plasmashell as
    on X11, with XDG_SESSION_TYPE=wayland. Programs get the session's
    WAYLAND_DISPLAY and Xwayland's DISPLAY and no QT_QPA_PLATFORM, as in a
    Plasma session: Qt chooses Wayland there.

    Windows are listed and closed through KWin's scripting interface on
    the session bus: a script of the rig's prints what it finds, which KWin
    writes to its log (the kwin_scripting debug category)."""

    protocol = "wayland"
    window_manager = None

    def __init__(self, width=1280, height=1024, start_panel=True, scale=1):
        super().__init__(width=width, height=height, start_panel=start_panel)
        self.scale = scale
        # KWin's window is the screen at its scale: the Xvfb holds it whole.
        self.screen_pixels = (width * scale, height * scale)
        self.socket = None
        self.xwayland = None
        self._bus = None

    def _prepare_environment(self):
        super()._prepare_environment()
        self.env["XDG_SESSION_TYPE"] = "wayland"

    def _start_compositor(self):
        kwin = self.tmp / "kwin_wayland"
        shutil.copyfile(KWIN_WAYLAND, kwin)
        kwin.chmod(0o755)
        told = self.tmp / "xwayland-display"
        tell = self.tmp / "tell-display"
        tell.write_text(f'#!/bin/sh\necho "$DISPLAY" > {told}.part && mv {told}.part {told}\n')
        tell.chmod(0o755)
        self.socket = f"pendalo-kwin-{self.marker[:8]}"
        env = dict(self.env, QT_LOGGING_RULES="kwin_scripting.debug=true")
        # KWin's own window on the Xvfb; no compositing switch: the Wayland
        # compositor always composites.
        for name in ("QT_QPA_PLATFORM", "KWIN_COMPOSE"):
            env.pop(name, None)
        proc = self.spawn("kwin", [
            str(kwin), "--x11-display", self.display, "--width", str(self.size[0]),
            "--height", str(self.size[1]), "--scale", str(self.scale), "--socket", self.socket,
            "--xwayland", "--no-lockscreen", str(tell)], env=env)
        self._bus = sni.ItemReader(self)
        wait_until(lambda: _alive(proc, self, "kwin") and told.exists()
                   and self._bus.has_name("org.kde.KWin"), 60, "kwin_wayland and its Xwayland")
        display = told.read_text().strip()
        if not display:
            raise AssertionError(f"KWin told no Xwayland display: {self.log('kwin')[-3000:]}")
        # The rig's own X connection and input stay on the Xvfb.
        self.input = x11.Input(dict(self.env), self.x)
        self.xwayland = display
        self.env.update(WAYLAND_DISPLAY=self.socket, DISPLAY=display)
        self.env.pop("QT_QPA_PLATFORM", None)
        self.env.pop("KWIN_COMPOSE", None)

    def _make_panel(self):
        return PlasmaWaylandPanel(self)

    def close(self):
        if self._bus is not None:
            self._bus.close()
            self._bus = None
        super().close()

    # KWin --------------------------------------------------------------------

    def kwin_script(self, body, timeout=20):
        """The value a JavaScript function body returns in KWin's scripting
        (its `workspace` and the like), parsed from JSON."""
        marker = f"pendalo-rig-{uuid.uuid4().hex[:12]}"
        path = self.tmp / f"{marker}.js"
        path.write_text(f'print("{marker} " + JSON.stringify((function () {{ {body} }})()));\n')
        scripting = ("org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting")
        self._bus._call(*scripting, "loadScript", GLib.Variant("(ss)", (str(path), marker)), "(i)")
        try:
            self._bus._call(*scripting, "start")
            needle = f"js: {marker} "
            line = wait_until(lambda: next((entry for entry in self.log("kwin").splitlines()
                                            if entry.startswith(needle)), None),
                              timeout, "KWin to run the rig's script")
        finally:
            self._bus._call(*scripting, "unloadScript", GLib.Variant("(s)", (marker,)), "(b)")
            path.unlink(missing_ok=True)
        return json.loads(line[len(needle):])

    def windows(self):
        """Every window KWin manages."""
        found = self.kwin_script("""return workspace.clientList().map(c => [
            c.internalId.toString(), c.caption || '', c.frameGeometry.x, c.frameGeometry.y,
            c.frameGeometry.width, c.frameGeometry.height, c.pid,
            typeof c.windowId === 'number', c.dock]);""")
        return [Window(*entry) for entry in found]

    # The same on every desktop -----------------------------------------------

    def windows_of(self, pid, title=None):
        return [w for w in self.windows() if w.pid == pid and (title is None or w.title == title)]

    def close_window(self, window):
        """Ask a window to close, as its close button would."""
        self.kwin_script(f"""workspace.clientList().filter(c => c.internalId.toString() ===
            {json.dumps(window.id)}).forEach(c => c.closeWindow()); return true;""")

    # Where windows go: KWin places new windows itself on Wayland.
    places_windows_itself = True

    def work_area(self, point):
        """KWin's area for maximised windows on the screen at a point: the
        screen less the panel."""
        x, y = point
        return tuple(self.kwin_script(f"""const r = workspace.clientArea(KWin.MaximizeArea,
            workspace.screenAt({{x: {x}, y: {y}}}), workspace.currentDesktop);
            return [r.x, r.y, r.width, r.height];"""))

    def outer_frame(self, window):
        """The window's frame on the screen as KWin has it."""
        return (window.x, window.y, window.width, window.height)


def _alive(proc, desktop, label):
    if proc.poll() is not None:
        raise AssertionError(f"{label} ended with code {proc.returncode}: {desktop.log(label)}")
    return True


class PlasmaPanel(panels.StatusNotifierPanel):
    """plasmashell's panel along the bottom edge: its system tray is the
    StatusNotifierHost (the watcher is kded5's and stays when the panel goes)."""

    kind = "plasmashell"
    # The panel's colour comes from Plasma's theme.
    background = None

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
            seen[:] = [node.name for node in tree.walk() if node.role == "label" and node.name]
            return self._tooltip_shown(tree, text, panel_top)

        try:
            program.wait_until(shown, timeout, f"Plasma's tooltip to read {text!r}")
        except AssertionError as error:
            raise AssertionError(f"{error}\nplasmashell's labels: {seen}") from None
        return text

    def _tooltip_shown(self, tree, text, panel_top):
        """The window of plasmashell's tree, mapped above the panel, that
        holds a label reading text, or None."""
        mapped = {(w.x, w.y, w.width, w.height) for w in self.desktop.windows_of(self.proc.pid)}
        for window in tree.children:
            if (window.extents and tuple(window.extents) in mapped
                    and window.extents[1] + window.extents[3] <= panel_top
                    and window.find_all(role="label", name=text)):
                return window
        return None

    def icon_count(self, program):
        """The program's own items and the items xembedsniproxy made of its
        XEmbed icons, registered with the watcher (kded5's, which stays
        while the panel is away)."""
        return len(self.items.items_of(program)) + len(self.proxied_items(program))

    def _registered(self, program):
        return self.icon_count(program) > 0


class PlasmaWaylandPanel(PlasmaPanel):
    """plasmashell on Wayland: its panel is a dock window in KWin's list,
    and so is its tooltip."""

    def _window(self):
        width, height = self.desktop.size
        for window in self.desktop.windows_of(self.proc.pid) if self.running else []:
            if window.dock and window.width == width and window.y + window.height == height:
                return window
        return None

    def _tooltip_shown(self, tree, text, panel_top):
        """The label reading text that plasmashell shows (AT-SPI: showing)
        inside one of its windows above the panel, or None."""
        windows = [w for w in self.desktop.windows_of(self.proc.pid)
                   if w.y + w.height <= panel_top]
        for label in tree.find_all(role="label", name=text):
            if "showing" not in label.states or not label.extents:
                continue
            x, y, width, height = label.extents
            if any(w.x <= x and x + width <= w.x + w.width and w.y <= y
                   and y + height <= w.y + w.height for w in windows):
                return label
        return None


__all__ = ["KWIN_WAYLAND", "PlasmaDesktop", "PlasmaPanel", "PlasmaWaylandDesktop",
           "PlasmaWaylandPanel", "SESSION_VARIABLES", "Window"]
