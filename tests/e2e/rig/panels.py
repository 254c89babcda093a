"""Real X desktops: a window manager and a panel with its notification area.

    with Desktop(wm="openbox", panel="tint2") as desktop:         # XEmbed tray
    with Desktop(wm="xfwm4", panel="xfce4-panel") as desktop:     # both
    with Desktop(wm="i3", panel="i3bar") as desktop:              # XEmbed tray
    with Desktop(wm="openbox", panel="mate-panel") as desktop:    # both
    with Desktop(wm="openbox", panel="lxqt-panel") as desktop:    # items
    with Desktop(wm="openbox", panel="lxpanel") as desktop:       # XEmbed tray
    with Desktop(wm="openbox", panel="polybar") as desktop:       # XEmbed tray
    with Desktop(panel="icewm") as desktop:    # window manager and XEmbed tray
    with Desktop(panel="fluxbox") as desktop:  # window manager and XEmbed tray
    with Desktop(wm="budgie-wm", panel="budgie-panel") as desktop:  # XEmbed, 24 px
    with Desktop(wm="metacity", panel="gnome-panel") as desktop:    # both
    with Desktop(wm="metacity", panel="gnome-panel-sni") as desktop:  # items too
    with Desktop(panel="cinnamon") as desktop:          # see rig.cinnamon

The panel object (`desktop.panel`) has the same shape on every desktop, the
Wayland one in rig.wayland included, so that one test can run on all of them:
where the program's icon stands on the screen, whether it shows a face, the
text a hover over it shows, clicks on it, and the panel killed and started
again.

tint2 embeds the icon's own window (XEmbed). xfce4-panel's notification area
also owns org.kde.StatusNotifierWatcher, so a program there may publish a
StatusNotifierItem over D-Bus, whose pixmap the panel draws itself and which
is then found on the screen by that pixmap, or dock an icon window of its own
as on tint2 (Pendalo does the latter); MATE's notification area is both as
well. LXQt's panel draws items; its System Tray plugin, in the same process,
owns the XEmbed selection and turns XEmbed icons into items of its own. All
panels draw a plain background in BACKGROUND and give icons 32 x 32 pixels,
the face's size, so the face is drawn unscaled.
"""

import os
import pathlib
import signal
import subprocess

from PIL import Image

from . import pictures, sni, tray
from .waiting import Abort, WaitTimeout, wait_until

BACKGROUND = tray.BACKGROUND
ICON_SIZE = tray.ICON_SIZE
PANEL_HEIGHT = ICON_SIZE + 8

WINDOW_MANAGERS = {
    # The menu file that Debian's openbox looks for is made by a package
    # that is not installed; openbox says so on standard error and goes on.
    "openbox": ["openbox", "--sm-disable"],
    # No compositor: no shadows in the screenshots.
    "xfwm4": ["xfwm4", "--compositor=off", "--sm-client-disable"],
    # With a configuration of the rig's own (I3_CONFIG), written per desktop.
    "i3": ["i3", "-c"],
    # KDE Plasma's (rig.plasma).
    "kwin_x11": ["kwin_x11"],
    # GNOME Flashback's and Budgie's.
    "metacity": ["metacity", "--replace"],
    "budgie-wm": ["budgie-wm", "--x11", "--replace"],
}
PANELS = ("tint2", "xfce4-panel", "i3bar", "mate-panel", "lxqt-panel", "lxpanel", "polybar",
          "icewm", "fluxbox", "budgie-panel", "gnome-panel", "gnome-panel-sni", "cinnamon",
          "cinnamon-xembed")
# The usual pairs: the panel each window manager comes with.
PANEL_OF = {"openbox": "tint2", "xfwm4": "xfce4-panel", "i3": "i3bar"}

# i3 with its bar along the bottom edge: plain BACKGROUND, 40 pixels high,
# tray icons of 32 pixels (the bar's height less the tray's padding twice).
# i3 starts no bar itself (its bar command ends at once): the rig starts
# i3bar, which asks i3 for this bar's settings, so that a test can kill it
# and start it again. No key bindings; frames as i3 draws them by default
# (2-pixel borders, a title bar).
I3_BAR_ID = "bar-0"
I3_CONFIG = f"""\
# i3 config file (v4)
font pango:monospace 8
focus_follows_mouse no
bar {{
    id {I3_BAR_ID}
    i3bar_command /bin/true
    position bottom
    height {ICON_SIZE + 8}
    tray_padding 4
    colors {{
        background #{BACKGROUND[0]:02x}{BACKGROUND[1]:02x}{BACKGROUND[2]:02x}
    }}
}}
"""


def wait_for_window_manager(desktop, alive, timeout, what):
    """Wait until a window manager manages the screen, and return its name:
    it owns WM_S0, names itself on the _NET_SUPPORTING_WM_CHECK window (it
    speaks EWMH), and manages a window mapped now (see
    rig.x11.X11.manages_a_new_window). `alive()` raises Abort once the
    manager's process has ended."""
    name = wait_until(lambda: alive() and desktop.x.selection_owner("WM_S0")
                      and desktop.x.window_manager(), timeout, f"{what} to manage the screen")
    wait_until(lambda: alive() and desktop.x.manages_a_new_window(), timeout,
               f"{what} to manage new windows")
    return name


class WindowManager:
    """A running window manager, once it has announced itself (EWMH)."""

    def __init__(self, desktop, kind, timeout=30):
        if kind not in WINDOW_MANAGERS:
            raise ValueError(f"unknown window manager {kind!r}; known: {sorted(WINDOW_MANAGERS)}")
        self.desktop = desktop
        self.kind = kind
        argv = WINDOW_MANAGERS[kind]
        if kind == "i3":
            config = desktop.tmp / "i3config"
            config.write_text(I3_CONFIG)
            argv = argv + [str(config)]
        self.proc = desktop.spawn("wm", argv)
        self.name = wait_for_window_manager(desktop, self._alive, timeout, kind)

    def _alive(self):
        if self.proc.poll() is not None:
            raise Abort(f"{self.kind} ended with code {self.proc.returncode}: {self.desktop.log('wm')}")
        return True


class Panel:
    """What every panel offers the tests; see the module's documentation.

    Subclasses set `kind`, `protocol` ("xembed" or "sni") and implement
    `_spawn`, `_ready`, `_gone`, `rect` and `icon_place`.
    """

    kind = None
    protocol = None
    # The colour the panel draws under its icons; None where its theme
    # decides: then the colour under the icon's top-left pixel, which the
    # face always leaves transparent.
    background = BACKGROUND
    icon_size = ICON_SIZE

    def __init__(self, desktop):
        self.desktop = desktop
        self.proc = None
        self._icons = {}  # pid -> (image, opaque) last seen of that program's icon

    # Life ---------------------------------------------------------------------

    @property
    def running(self):
        return self.proc is not None and self.proc.poll() is None

    def prepare(self):
        """Write the panel's settings and the session's variables into the
        desktop's home and environment; the desktop calls it once, before
        its window manager starts."""

    def close(self):
        """Let go of what the rig holds of the panel (the desktop ends it)."""

    def start(self, timeout=30):
        """Start the panel and wait until its notification area is there."""
        if self.running:
            raise RuntimeError(f"{self.kind} runs already")
        self.proc = self._spawn()
        wait_until(lambda: self._check_alive() and self._ready(), timeout,
                   f"{self.kind} and its notification area (log: {self.desktop.log('panel')!r})")
        return self

    def kill(self, timeout=20):
        """Kill the panel (SIGKILL to its process group, as a crash would end
        it) and wait until its notification area has gone."""
        if self.proc is not None:
            try:
                os.killpg(self.proc.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            self.proc.wait(timeout=timeout)
        wait_until(self._gone, timeout, f"{self.kind}'s notification area to go")

    def restart(self, timeout=30):
        self.kill(timeout)
        return self.start(timeout)

    def _check_alive(self):
        if self.proc.poll() is not None:
            raise Abort(f"{self.kind} ended with code {self.proc.returncode}: "
                                 f"{self.desktop.log('panel')}")
        return True

    # The program's icon -------------------------------------------------------

    def rects(self):
        """The panel's windows on the screen: one, or one on each monitor."""
        rect = self.rect()
        return [rect] if rect else []

    def icon_place(self, program):
        """Screen rectangle (x, y, width, height) of program's icon, or None.
        Where the panel draws the icon, it is found by its pixels: keep the
        pointer off it (the waits of StatusNotifierPanel do so)."""
        raise NotImplementedError

    def icon_count(self, program):
        """How many icons the program has in the panel: embedded windows and
        registered items together."""
        raise NotImplementedError

    def wait_for_icon(self, program, timeout=20):
        """The place of program's icon once the panel shows it."""
        return program.wait_until(lambda: self.icon_place(program), timeout,
                                  f"the icon of pid {program.pid} in {self.kind}")

    def icon_shown(self, pid):
        """True while the last seen picture of process pid's icon is on the panel."""
        seen = self._icons.get(pid)
        if seen is None or not self.running:
            return False
        return bool(self._find(*seen))

    def wait_for_no_icon(self, program, timeout=20):
        """Wait until program's icon has left the panel (also after its end)."""
        wait_until(lambda: not self.icon_shown(program.pid) and not self._registered(program),
                   timeout, f"the icon of pid {program.pid} to leave {self.kind}")

    def _registered(self, program):
        return False

    def background_under(self, place):
        """The colour that shows through the icon's transparent pixels."""
        if self.background is not None:
            return self.background
        return self.desktop.screenshot(place[0], place[1], 1, 1).getpixel((0, 0))

    def face_differences(self, program, face):
        """Text describing how program's icon differs from face drawn over the
        panel's background; empty when it shows exactly that.

        The face stands in the middle of the icon's place. Where the panel
        gives the icon the face's size (or more), it must show the face
        pixel for pixel; where it gives less, the face scaled to the
        largest square the place holds (rig.pictures.scaled_face_differences)."""
        place = self.icon_place(program)
        if place is None:
            return f"no icon of pid {program.pid} in {self.kind}"
        x, y, width, height = place
        background = self.background_under(place)
        side = min(width, height)
        if side >= face.size[0]:
            expected = face.over(background)
            left, top = x + (width - expected.width) // 2, y + (height - expected.height) // 2
            shown = self.desktop.screenshot(left, top, *expected.size)
            return pictures.describe_differences(shown, expected,
                                                 f"the icon at {(left, top, *expected.size)}")
        left, top = x + (width - side) // 2, y + (height - side) // 2
        shown = self.desktop.screenshot(left, top, side, side)
        return pictures.scaled_face_differences(shown, face, background)

    def wait_for_face(self, program, face, timeout=20):
        """Wait until program's icon shows face; returns its place.

        Keep the pointer off the panel: some panels light an icon up under it.
        """
        last = []

        def probe():
            last[:] = [self.face_differences(program, face)]
            return not last[0]

        try:
            program.wait_until(probe, timeout, "the icon to show the expected face")
        except AssertionError as error:
            raise AssertionError(f"{error}\n{last[0] if last else ''}") from None
        return self.icon_place(program)

    def click_icon(self, program, button=1, timeout=20):
        """Press and release a pointer button over the middle of program's
        icon; returns the point."""
        x, y, width, height = self.wait_for_icon(program, timeout)
        point = (x + width // 2, y + height // 2)
        self.desktop.click(*point, button=button)
        return point

    def wait_for_tooltip(self, program, text, timeout=20):
        """Wait until a hover over program's icon shows text; see subclasses."""
        raise NotImplementedError

    # Helpers ------------------------------------------------------------------

    def _remember(self, pid, image, opaque):
        self._icons[pid] = (image, opaque)

    def search_rect(self):
        """Where on the screen the panel shows the program's icon: the
        panel (rect()), or the part of it that holds the notification area
        where a task list beside it may show the same picture."""
        return self.rect()

    def _find(self, image, opaque):
        """Screen rectangles where image (its opaque pixels) shows on the panel."""
        rect = self.search_rect()
        if rect is None:
            return []
        shot = self.desktop.screenshot(*rect)
        return [(rect[0] + x, rect[1] + y, *image.size)
                for x, y in pictures.find_image(shot, image, opaque)]


class XEmbedPanel(Panel):
    """tint2: the program's icon is its own window embedded in the panel.
    `host` is the rig.tray.TrayHost of the running panel; the desktop's
    `tray` is kept pointing at it, so rig.popups works on this desktop."""

    protocol = "xembed"

    def __init__(self, desktop, kind="tint2", corner="bottom right", tray_monitor=1,
                 shrink=False):
        super().__init__(desktop)
        self.kind = kind
        self.corner = corner
        self.tray_monitor = tray_monitor
        self.shrink = shrink
        self.host = None

    def _spawn(self):
        self.host = tray.start(self.desktop, self.kind, self.corner, self.tray_monitor,
                               self.shrink)
        self.desktop.tray = self.host
        return self.host.proc

    def _ready(self):
        return self.host.owns_selection()

    def _gone(self):
        return not self.desktop.x.selection_owner("_NET_SYSTEM_TRAY_S0")

    def kill(self, timeout=20):
        super().kill(timeout)
        self.desktop.tray = None

    def rect(self):
        panel = self.desktop.x.window(self.host.panel.id) if self.running else None
        return None if panel is None else (panel.x, panel.y, panel.width, panel.height)

    def rects(self):
        if not self.running:
            return []
        return [(w.x, w.y, w.width, w.height) for w in self.host.panel_windows()]

    def icon_window(self, program):
        """The program's embedded icon window, or None."""
        if not self.running:
            return None
        found = self.host.icons(program.pid)
        return found[0] if found else None

    def icon_place(self, program):
        window = self.icon_window(program)
        if window is None:
            return None
        place = (window.x, window.y, window.width, window.height)
        self._remember(program.pid, self.desktop.screenshot(*place), None)
        return place

    def icon_shown(self, pid):
        return self.running and bool(self.host.icons(pid))

    def icon_count(self, program):
        return len(self.host.icons(program.pid)) if self.running else 0

    def wait_for_tooltip(self, program, text, timeout=20):
        """Hover over the icon until the program's own tooltip window shows
        text, read over AT-SPI (rig.popups.TrayIconPointer)."""
        from .popups import TrayIconPointer  # popups needs pendalo, which needs nothing here

        return TrayIconPointer(self.desktop, program).wait_for_tip_text(text, timeout)


class _I3barHost(tray.TrayHost):
    """i3bar as a tray host: its bar window is known by its class, since
    its title names the output."""

    def _panels(self, title):
        # One bar on each monitor.
        return [window for window in self.desktop.x.windows(top_level_only=True)
                if title in window.wm_class]


class I3barPanel(XEmbedPanel):
    """i3bar along the bottom edge (see I3_CONFIG): an XEmbed tray whose
    icons stand at the bar's right end."""

    def __init__(self, desktop):
        super().__init__(desktop, kind="i3bar", corner="bottom right")

    def _spawn(self):
        proc = self.desktop.spawn("panel", ["i3bar", f"--bar_id={I3_BAR_ID}"])
        self.host = _I3barHost(self.desktop, self.kind, proc, "i3bar")
        self.desktop.tray = self.host
        return proc


class StatusNotifierPanel(Panel):
    """A panel that is the StatusNotifierWatcher and host: the program's icon
    is an item on the session bus whose pixmap the panel draws. `items` is
    the rig.sni.ItemReader the panel's items are read with."""

    protocol = "sni"

    def __init__(self, desktop, bus_address=None):
        super().__init__(desktop)
        self.items = sni.ItemReader(desktop, bus_address)

    def close(self):
        self.items.close()

    def _ready(self):
        return self.items.watcher_owner() is not None and self.rect() is not None

    def _gone(self):
        return self.items.watcher_owner() is None

    def item(self, program):
        """(bus name, object path) of the program's registered item, or None."""
        return self.items.item_of(program)

    def _registered(self, program):
        return self.running and self.item(program) is not None

    def icon_count(self, program):
        return len(self.items.items_of(program)) if self.running else 0

    def proxied_items(self, program):
        """Items that an XEmbed tray which passes icons on as items
        (xembedsniproxy, LXQt's System Tray plugin) made of the program's
        XEmbed icon windows: their WindowId names a window of the program."""
        if self.items.watcher_owner() is None:
            return []
        found = []
        for item in self.items.items():
            try:
                if self.items.bus_name_pid(item[0]) == program.pid:
                    continue
                window = self.desktop.x.window(int(self.items.item_property(item, "WindowId")))
            except Exception:  # noqa: BLE001 - items without a window, or gone meanwhile
                continue
            if window is not None and window.pid == program.pid:
                found.append(item)
        return found

    def icon_picture(self, item):
        """The item's pixmap at the size the panel draws icons (else its
        largest) over the panel's background, and its opaque pixels ([y][x]
        booleans)."""
        pixmaps = self.items.icon_pixmaps(item)
        if not pixmaps:
            return None
        drawn = (self.icon_size, self.icon_size)
        if drawn in pixmaps:
            (width, height), data = drawn, pixmaps[drawn]
        else:
            (width, height), data = max(pixmaps.items(),
                                        key=lambda entry: entry[0][0] * entry[0][1])
        image = Image.new("RGB", (width, height), self.background or pictures.BLACK)
        opaque = [[False] * width for _ in range(height)]
        for y in range(height):
            for x in range(width):
                a, r, g, b = data[4 * (y * width + x):4 * (y * width + x) + 4]
                if a == 255:
                    image.putpixel((x, y), (r, g, b))
                    opaque[y][x] = True
        return image, opaque

    def icon_place(self, program):
        """Where the panel draws the pixmap of program's item, or None."""
        if not self.running:
            return None
        item = self.item(program)
        if item is None:
            return None
        picture = self.icon_picture(item)
        if picture is None:
            return None
        self._remember(program.pid, *picture)
        found = self._find(*picture)
        return found[0] if found else None

    # The icon is found by its pixels, which a pointer resting on it hides
    # (sway draws its cursor into the screenshots) or changes (xfce lights
    # up the button under it): the searches start with the pointer parked.

    def park_pointer(self):
        """Move the pointer to the middle of the screen, off every panel."""
        width, height = self.desktop.size
        self.desktop.move(width // 2, height // 2)

    def wait_for_icon(self, program, timeout=20):
        self.park_pointer()
        return super().wait_for_icon(program, timeout)

    def wait_for_face(self, program, face, timeout=20):
        self.park_pointer()
        return super().wait_for_face(program, face, timeout)

    def wait_for_no_icon(self, program, timeout=20):
        self.park_pointer()
        return super().wait_for_no_icon(program, timeout)

    def wait_for_tooltip(self, program, text, timeout=20):
        """Wait until the ToolTip of program's item, whose title is what the
        panel shows on hover, reads text."""
        seen = []

        def probe():
            item = self.item(program)
            seen[:] = [self.items.tooltip_title(item) if item else None]
            return seen[0] == text

        try:
            program.wait_until(probe, timeout, f"the item's tooltip to read {text!r}")
        except AssertionError as error:
            raise AssertionError(f"{error}\nthe tooltip read {seen[0] if seen else None!r}") from None
        return text


_XFCE_PANEL_XML = """\
<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=8;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="{height}"/>
      <property name="icon-size" type="uint" value="{icon}"/>
      <property name="background-style" type="uint" value="1"/>
      <property name="background-rgba" type="array">
{rgba}
      </property>
      <property name="plugin-ids" type="array">
{plugin_ids}
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="tasklist"/>
    <property name="plugin-2" type="string" value="separator">
      <property name="expand" type="bool" value="true"/>
      <property name="style" type="uint" value="0"/>
    </property>
    <property name="plugin-3" type="string" value="systray">
      <property name="icon-size" type="int" value="{icon}"/>
      <property name="square-icons" type="bool" value="false"/>
    </property>
  </property>
</channel>
"""


def preseed_xfce_panel(config_home, tray_first=False):
    """Write the panel's settings where xfconfd reads them, so that the panel
    starts without its first-run dialog: one panel along the bottom edge with
    a task list and the notification area (at the panel's right end, or its
    left end with `tray_first`), plain BACKGROUND, 32-pixel icons. Must
    happen before xfconfd starts (it is D-Bus activated)."""
    folder = pathlib.Path(config_home) / "xfce4/xfconf/xfce-perchannel-xml"
    folder.mkdir(parents=True, exist_ok=True)
    rgba = "\n".join(f'        <value type="double" value="{c / 255:.6f}"/>' for c in BACKGROUND)
    rgba += '\n        <value type="double" value="1.000000"/>'
    # Plugins 1 to 3: the task list, the separator that takes the room left
    # and the notification area.
    order = (3, 2, 1) if tray_first else (1, 2, 3)
    plugin_ids = "\n".join(f'        <value type="int" value="{n}"/>' for n in order)
    (folder / "xfce4-panel.xml").write_text(_XFCE_PANEL_XML.format(
        height=PANEL_HEIGHT, icon=ICON_SIZE, rgba=rgba, plugin_ids=plugin_ids))


class XfcePanel(StatusNotifierPanel):
    """xfce4-panel along the bottom edge; its notification area owns both
    the StatusNotifierWatcher name and the XEmbed selection, so a program
    may also dock there with an icon window of its own: `icon_place` finds
    the program's item first, else such a window (`icon_window`)."""

    kind = "xfce4-panel"
    WM_CLASS = "Xfce4-panel"
    HEIGHT = PANEL_HEIGHT
    AT_TOP = False

    def __init__(self, desktop, tray_first=False):
        # tray_first is for the settings written before the desktop starts
        # (preseed_xfce_panel); the panel reads them there.
        super().__init__(desktop)

    def _spawn(self):
        return self.desktop.spawn("panel", ["xfce4-panel", "--sm-client-disable"])

    def _gone(self):
        return super()._gone() and self._window() is None

    def _window(self):
        # Along the top or bottom edge of the screen or of one monitor, as
        # wide as that.
        edges = {(0, 0, *self.desktop.size), *self.desktop.x.monitors()}
        for window in self.desktop.x.windows(top_level_only=True):
            if self.WM_CLASS in window.wm_class and window.height == self.HEIGHT and any(
                    (window.x, window.width) == (x, width)
                    and window.y == (y if self.AT_TOP else y + height - self.HEIGHT)
                    for x, y, width, height in edges):
                return window
        return None

    def rect(self):
        window = self._window()
        return None if window is None else (window.x, window.y, window.width, window.height)

    def icon_place(self, program):
        place = super().icon_place(program)
        if place is not None or self.item(program) is not None:
            return place
        window = self.icon_window(program)
        return None if window is None else (window.x, window.y, window.width, window.height)

    def _embedded(self, pid):
        panel = self._window() if self.running else None
        if panel is None:
            return []
        return [w for w in map(self.desktop.x.window, self.desktop.x.descendants(panel.id))
                if w is not None and w.mapped and w.pid == pid]

    def icon_window(self, program):
        """The program's own icon window embedded in the panel (XEmbed), or None."""
        found = self._embedded(program.pid)
        return found[0] if found else None

    def wait_for_tooltip(self, program, text, timeout=20):
        """Where the program shows a registered item, wait until its ToolTip
        title reads text; where it shows an icon window of its own, hover
        over it until the program's own tooltip window shows text (AT-SPI,
        rig.popups.TrayIconPointer)."""
        from .popups import TrayIconPointer  # popups needs pendalo, which needs nothing here

        self.wait_for_icon(program, timeout)
        window = self.icon_window(program)
        if self.item(program) is not None or window is None:
            return super().wait_for_tooltip(program, text, timeout)
        return TrayIconPointer(self.desktop, program, icon=window).wait_for_tip_text(text, timeout)

    def icon_shown(self, pid):
        return super().icon_shown(pid) or bool(self._embedded(pid))

    def icon_count(self, program):
        return super().icon_count(program) + len(self._embedded(program.pid))


# MATE's panel with the notification area applet alone at its right end (the
# default layout also has a clock applet and a menu bar), as tall as the
# icons: the applet gives each icon the panel's height.
_MATE_LAYOUT = f"""\
[Toplevel top]
expand=true
orientation=top
size={ICON_SIZE}

[Object notification-area]
object-type=applet
applet-iid=NotificationAreaAppletFactory::NotificationArea
toplevel-id=top
position=0
relative-to-edge=end
locked=true
"""
_MATE_BACKGROUND = "org.mate.panel.toplevel.background:/org/mate/panel/toplevels/top/background/"


class MatePanel(XfcePanel):
    """mate-panel along the top edge, its default place, holding only the
    Notification Area applet. The applet runs as a process of its own
    (notification-area-applet, which the session bus starts for the panel)
    and owns both the StatusNotifierWatcher name and the XEmbed selection;
    it embeds XEmbed icons for real and ends with the panel. The panel's
    settings go to dconf under the desktop's home before its first start:
    the rig's layout and a plain BACKGROUND."""

    kind = "mate-panel"
    WM_CLASS = "Mate-panel"
    HEIGHT = ICON_SIZE
    AT_TOP = True

    def __init__(self, desktop):
        super().__init__(desktop)
        self._configured = False

    def _configure(self):
        layout = self.desktop.tmp / "mate-panel.layout"
        layout.write_text(_MATE_LAYOUT)
        colour = "#{:02x}{:02x}{:02x}".format(*BACKGROUND)
        for schema, key, value in (("org.mate.panel", "default-layout", str(layout)),
                                   (_MATE_BACKGROUND, "type", "color"),
                                   (_MATE_BACKGROUND, "color", colour)):
            # gsettings writes through dconf's service, which the session bus
            # starts within the desktop's environment.
            result = subprocess.run(["gsettings", "set", schema, key, value], env=self.desktop.env,
                                    capture_output=True, text=True, timeout=30)
            if result.returncode != 0:
                raise RuntimeError(f"gsettings set {schema} {key} failed: {result.stderr}")
        self._configured = True

    def _spawn(self):
        if not self._configured:
            self._configure()
        return self.desktop.spawn("panel", ["mate-panel"])

    def _ready(self):
        return super()._ready() and self.desktop.x.selection_owner("_NET_SYSTEM_TRAY_S0")

    def _gone(self):
        return super()._gone() and not self.desktop.x.selection_owner("_NET_SYSTEM_TRAY_S0")


# LXQt's panel as Debian's default configuration has it, as far as the
# notification area goes: the Status Notifier plugin (the watcher and the
# host that draws items) and the System Tray plugin (which owns the XEmbed
# selection and passes XEmbed icons on to the watcher as items of its own),
# along the bottom edge. The default's other plugins, a clock among them,
# are left out.
_LXQT_PANEL_CONF = """\
panels=panel1

[panel1]
plugins=statusnotifier,tray
position=Bottom
desktop=0
panelSize={height}
iconSize={icon}
background-color=#{colour}

[statusnotifier]
alignment=Right
type=statusnotifier

[tray]
type=tray
"""


class LxqtPanel(StatusNotifierPanel):
    """lxqt-panel along the bottom edge with its Status Notifier and System
    Tray plugins (see _LXQT_PANEL_CONF), read from a configuration file of
    the rig's own; plain BACKGROUND, 32-pixel icons. Both plugins run in the
    panel's process. An item that the System Tray plugin made of an XEmbed
    icon of the program counts as an icon of the program."""

    kind = "lxqt-panel"
    WM_CLASS = "lxqt-panel"

    def __init__(self, desktop):
        super().__init__(desktop)
        self.config = desktop.tmp / "lxqt-panel.conf"
        self.config.write_text(_LXQT_PANEL_CONF.format(
            height=PANEL_HEIGHT, icon=ICON_SIZE,
            colour="{:02x}{:02x}{:02x}".format(*BACKGROUND)))

    def _spawn(self):
        return self.desktop.spawn("panel", ["lxqt-panel", "--config", str(self.config)])

    # lxqt-panel 1.2 on Xvfb now and then sets its window up (geometry, strut,
    # dock type) and never maps it, while its plugins run; seen at one
    # desktop's start in nearly every run of the whole class. Started anew, it
    # shows. When it shows, it does within a second.
    FIRST_START_WAIT = 8

    def start(self, timeout=30):
        try:
            return super().start(self.FIRST_START_WAIT)
        except WaitTimeout:
            if self._window() is not None:
                raise
            os.killpg(self.proc.pid, signal.SIGKILL)
            self.proc.wait(timeout=10)
            self.proc = None
            return super().start(timeout)

    def _ready(self):
        return super()._ready() and self.desktop.x.selection_owner("_NET_SYSTEM_TRAY_S0")

    def _gone(self):
        return (super()._gone() and self._window() is None
                and not self.desktop.x.selection_owner("_NET_SYSTEM_TRAY_S0"))

    def _window(self):
        width, height = self.desktop.size
        for window in self.desktop.x.windows(top_level_only=True):
            if (self.WM_CLASS in window.wm_class and window.width == width
                    and window.height == PANEL_HEIGHT and window.y == height - PANEL_HEIGHT):
                return window
        return None

    def rect(self):
        window = self._window()
        return None if window is None else (window.x, window.y, window.width, window.height)

    def icon_count(self, program):
        if not self.running:
            return 0
        return len(self.items.items_of(program)) + len(self.proxied_items(program))

    def _registered(self, program):
        return self.icon_count(program) > 0

    def tooltips(self):
        """Texts of the tooltips lxqt-panel shows now, read over AT-SPI (a
        tooltip that has closed may linger in the tree: only those with a
        mapped window of the panel count)."""
        tree = self.desktop.a11y.read_tree(self.proc.pid) if self.running else None
        if tree is None:
            return []
        mapped = {(w.x, w.y, w.width, w.height) for w in self.desktop.windows_of(self.proc.pid)}
        return [node.name for node in tree.walk()
                if node.role == "tool tip" and node.extents and tuple(node.extents) in mapped]

    def wait_for_tooltip(self, program, text, timeout=20):
        """Rest the pointer on the icon until the panel's tooltip reads text.
        A tooltip shows the text it had when it opened, so one with another
        text is left and the icon hovered anew."""
        x, y, width, height = self.wait_for_icon(program)
        resting = []
        seen = []

        def shown():
            if not resting:
                # Onto the icon, and a step on it: Qt counts a hover from a
                # move inside the button.
                self.desktop.move(x + width // 2, y + height // 2)
                self.desktop.move(x + width // 2 + 1, y + height // 2 + 1)
                resting.append(True)
                return None
            seen[:] = self.tooltips()
            if text in seen:
                return text
            if seen:
                self.park_pointer()
                resting.clear()
            return None

        try:
            return program.wait_until(shown, timeout, f"{self.kind}'s tooltip to read {text!r}")
        except AssertionError as error:
            raise AssertionError(f"{error}\nthe tooltips seen last: {seen}") from None


# Panels with an XEmbed tray of their own process ------------------------------


class FoundTrayHost(tray.TrayHost):
    """The XEmbed tray of a panel whose window the panel class has found
    (rig.tray.TrayHost's shape, for rig.popups)."""

    def __init__(self, desktop, kind, proc, panel):  # noqa: D107 - no waits: found already
        self.desktop = desktop
        self.kind = kind
        self.proc = proc
        self.background = BACKGROUND
        self.panel = panel


class OwnXEmbedPanel(XEmbedPanel):
    """A panel that embeds the icon windows in a window of its own, started
    with `_argv()`; `_panel_window()` finds that window. Where the panel's
    process is also the window manager (`is_window_manager`), it is ready
    once it manages the screen too."""

    kind = None
    is_window_manager = False

    def __init__(self, desktop):
        super().__init__(desktop, kind=self.kind)

    def _argv(self):
        raise NotImplementedError

    def _panel_window(self):
        raise NotImplementedError

    def _spawn(self):
        self.host = None
        return self.desktop.spawn("panel", self._argv(), env=self._environment())

    def _environment(self):
        return None

    def _ready(self):
        # fluxbox names itself (EWMH) but owns no WM_S0.
        if self.is_window_manager and not (self.desktop.x.window_manager()
                                           and self.desktop.x.manages_a_new_window()):
            return False
        if not self.desktop.x.selection_owner("_NET_SYSTEM_TRAY_S0"):
            return False
        window = self._panel_window()
        if window is None:
            return False
        self.host = FoundTrayHost(self.desktop, self.kind, self.proc, window)
        self.desktop.tray = self.host
        return True

    def _gone(self):
        return super()._gone() and (not self.is_window_manager
                                    or self.desktop.x.window_manager() is None)

    def _top_level(self, where):
        """The first mapped top-level window (rig.x11.X11.top_level: a
        client in a window manager's frame, or a child of the root) for
        which where(window) holds."""
        for window in self.desktop.x.windows(top_level_only=True):
            if where(window):
                return window
        return None

    def _bottom_bar(self, height, wm_class=None):
        """The panel's window along the whole bottom edge, `height` high."""
        width, screen_height = self.desktop.size
        return self._top_level(lambda w: w.width == width and w.height == height
                               and w.y == screen_height - height
                               and (wm_class is None or wm_class in w.wm_class))


# lxpanel, LXDE's panel, with the notification area alone along the bottom
# edge: plain BACKGROUND, as high as tint2, 32-pixel icons. A profile of the
# rig's own, so that Debian's default (menus, launchers) stays out.
_LXPANEL_PROFILE = "pendalo"
_LXPANEL_CONFIG = """\
Global {{
    edge=bottom
    align=left
    margin=0
    widthtype=percent
    width=100
    height={height}
    iconsize={icon}
    transparent=1
    tintcolor=#{colour}
    alpha=255
    background=0
    setdocktype=1
    setpartialstrut=1
}}
Plugin {{
    type=space
    expand=1
    Config {{
        Size=2
    }}
}}
Plugin {{
    type=tray
}}
"""


def _hex(colour):
    return "{:02x}{:02x}{:02x}".format(*colour)


class LxPanel(OwnXEmbedPanel):
    """lxpanel 0.10 along the bottom edge with its System Tray plugin, which
    embeds XEmbed icons (it is no StatusNotifierItem host)."""

    kind = "lxpanel"

    def prepare(self):
        folder = pathlib.Path(self.desktop.env["XDG_CONFIG_HOME"]) / "lxpanel" / _LXPANEL_PROFILE
        (folder / "panels").mkdir(parents=True, exist_ok=True)
        (folder / "panels" / "panel").write_text(_LXPANEL_CONFIG.format(
            height=PANEL_HEIGHT, icon=ICON_SIZE, colour=_hex(BACKGROUND)))

    def _argv(self):
        return ["lxpanel", "--profile", _LXPANEL_PROFILE]

    def _panel_window(self):
        return self._bottom_bar(PANEL_HEIGHT, "lxpanel")


# polybar with its tray at the right end of a bar along the bottom edge:
# plain BACKGROUND, as high as tint2, 32-pixel icons. Its one module is an
# empty text: a bar needs a module.
_POLYBAR_BAR = "pendalo"
_POLYBAR_CONFIG = """\
[bar/{bar}]
width = 100%
height = {height}
bottom = true
background = #{colour}
foreground = #ffffff
font-0 = DejaVu Sans:size=10
modules-right = blank
tray-position = right
tray-maxsize = {icon}
tray-padding = 0
tray-background = #{colour}

[module/blank]
type = custom/text
content = " "
"""


class _PolybarTrayHost(FoundTrayHost):
    """polybar's tray: a window of its own over the bar's right end, mapped
    only while it holds icons."""

    def __init__(self, panel, bar):
        super().__init__(panel.desktop, panel.kind, panel.proc, bar)
        self._owner = panel

    def icons(self, pid=None):
        window = self._owner.tray_window()
        if window is None:
            return []
        return [w for w in map(self.desktop.x.window, self.desktop.x.descendants(window.id))
                if w is not None and w.mapped and w.pid is not None and w.pid != self.proc.pid
                and (pid is None or w.pid == pid)]


class PolybarPanel(OwnXEmbedPanel):
    """polybar 3.6: its tray (XEmbed only) is a window of its own, which
    stands over the bar's right end while it holds icons."""

    kind = "polybar"

    def prepare(self):
        self.config = self.desktop.tmp / "polybar.ini"
        self.config.write_text(_POLYBAR_CONFIG.format(
            bar=_POLYBAR_BAR, height=PANEL_HEIGHT, icon=ICON_SIZE, colour=_hex(BACKGROUND)))

    def _argv(self):
        return ["polybar", "-c", str(self.config), _POLYBAR_BAR]

    def _panel_window(self):
        return self._bottom_bar(PANEL_HEIGHT, "polybar")

    def _ready(self):
        if not super()._ready():
            return False
        self.host = _PolybarTrayHost(self, self.host.panel)
        self.desktop.tray = self.host
        return True

    def tray_window(self):
        """The tray's window while it is mapped, else None."""
        return self._top_level(lambda w: w.wm_class[:1] == ("tray",) and "Polybar" in w.wm_class)


# IceWM's preferences, read from a folder of the rig's own (ICEWM_PRIVCFG):
# tray icons of 32 pixels, no status monitors, the taskbar in BACKGROUND.
# The theme's colours win over "preferences"; "prefoverride" wins over the
# theme.
_ICEWM_PREFERENCES = f"""\
TrayIconMaxHeight={ICON_SIZE}
TrayIconMaxWidth={ICON_SIZE}
TaskBarShowCPUStatus=0
TaskBarShowMEMStatus=0
TaskBarShowNetStatus=0
TaskBarShowMailboxStatus=0
TaskBarShowAPMStatus=0
ColorDefaultTaskBar="rgb:{BACKGROUND[0]:02x}/{BACKGROUND[1]:02x}/{BACKGROUND[2]:02x}"
"""


class IceWmPanel(OwnXEmbedPanel):
    """IceWM 3.3: window manager and taskbar in one process; the taskbar's
    tray embeds XEmbed icons. Killing the panel kills the window manager
    with it, as a crash of IceWM does."""

    kind = "icewm"
    is_window_manager = True

    def prepare(self):
        self.config = self.desktop.tmp / "icewm"
        self.config.mkdir(exist_ok=True)
        for name in ("preferences", "prefoverride"):
            (self.config / name).write_text(_ICEWM_PREFERENCES)

    def _argv(self):
        return ["icewm"]

    def _environment(self):
        return dict(self.desktop.env, ICEWM_PRIVCFG=str(self.config))

    def _panel_window(self):
        # The taskbar stands in frames of IceWM's own.
        for wid in self.desktop.x.descendants():
            window = self.desktop.x.window(wid)
            if window is not None and window.mapped and window.wm_class == ("icewm", "TaskBar"):
                return window
        return None


# fluxbox's settings and a style of the rig's own: the toolbar along the
# bottom edge, 32 high, with a workspace name, the icon bar, a clock and the
# system tray, whose icons are as high as the toolbar; plain BACKGROUND.
_FLUXBOX_INIT = """\
session.styleFile: {style}
session.styleOverlay: {style}
session.configVersion: 13
session.screen0.workspaces: 1
session.screen0.toolbar.visible: true
session.screen0.toolbar.widthPercent: 100
session.screen0.toolbar.height: {height}
session.screen0.toolbar.placement: BottomCenter
session.screen0.toolbar.tools: workspacename, iconbar, clock, systemtray
"""
_FLUXBOX_STYLE = f"""\
toolbar: flat solid
toolbar.color: #{_hex(BACKGROUND)}
toolbar.borderWidth: 0
toolbar.bevelWidth: 0
toolbar.systray: flat solid
toolbar.systray.color: #{_hex(BACKGROUND)}
"""


class FluxboxPanel(OwnXEmbedPanel):
    """fluxbox 1.3.5: window manager and toolbar in one process; the
    toolbar's system tray embeds XEmbed icons. Killing the panel kills the
    window manager with it."""

    kind = "fluxbox"
    is_window_manager = True

    def prepare(self):
        folder = pathlib.Path(self.desktop.env["HOME"]) / ".fluxbox"
        folder.mkdir(exist_ok=True)
        (folder / "style").write_text(_FLUXBOX_STYLE)
        self.config = folder / "init"
        self.config.write_text(_FLUXBOX_INIT.format(style=folder / "style", height=ICON_SIZE))

    def _argv(self):
        return ["fluxbox", "-rc", str(self.config)]

    def _panel_window(self):
        # The toolbar's window carries neither a class nor a title.
        return self._bottom_bar(ICON_SIZE)


def gsettings_set(desktop, schema, key, value):
    # gsettings writes through dconf's service, which the session bus
    # starts within the desktop's environment.
    result = subprocess.run(["gsettings", "set", schema, key, value], env=desktop.env,
                            capture_output=True, text=True, timeout=30)
    if result.returncode != 0:
        raise RuntimeError(f"gsettings set {schema} {key} failed: {result.stderr}")


def _dconf_load(desktop, folder, text):
    result = subprocess.run(["dconf", "load", folder], input=text, env=desktop.env,
                            capture_output=True, text=True, timeout=30)
    if result.returncode != 0:
        raise RuntimeError(f"dconf load {folder} failed: {result.stderr}")


# Budgie's panel as settings of its own, so that the panel does not make its
# default layout (its first start on a fresh home writes that layout and
# then crashes): one panel along the bottom edge with a task list and the
# System Tray applet. migration-level 1 keeps it from adding applets of a
# newer layout.
_BUDGIE_PANEL = "6d6f6e64-0000-4000-8000-000000000001"
_BUDGIE_TASKS = "6d6f6e64-0000-4000-8000-000000000002"
_BUDGIE_TRAY = "6d6f6e64-0000-4000-8000-000000000003"
_BUDGIE_LAYOUT = f"""\
[/]
panels=['{_BUDGIE_PANEL}']
migration-level=1

[applets/{{{_BUDGIE_TASKS}}}]
alignment='start'
name='Icon Task List'
position=0

[applets/{{{_BUDGIE_TRAY}}}]
alignment='end'
name='System Tray'
position=0

[panels/{{{_BUDGIE_PANEL}}}]
applets=['{_BUDGIE_TASKS}', '{_BUDGIE_TRAY}']
enable-shadow=false
location='bottom'
size={PANEL_HEIGHT}
spacing=2
transparency='none'
"""
BUDGIE_ICON_SIZE = 24


class BudgiePanel(OwnXEmbedPanel):
    """budgie-panel 10.7 (with budgie-wm as the window manager and
    budgie-daemon, which the first start brings, beside it): its System
    Tray applet embeds XEmbed icons, always at 24 pixels, whatever the
    panel's size; the panel's colour comes from its theme."""

    kind = "budgie-panel"
    background = None

    def __init__(self, desktop):
        super().__init__(desktop)
        self._daemon = None

    def prepare(self):
        self.desktop.env["XDG_CURRENT_DESKTOP"] = "Budgie:GNOME"
        _dconf_load(self.desktop, "/com/solus-project/budgie-panel/", _BUDGIE_LAYOUT)

    def _spawn(self):
        if self._daemon is None:
            # Notifications and the on-screen displays; a session service
            # that stays when the panel goes.
            self._daemon = self.desktop.spawn("budgie-daemon", ["budgie-daemon"])
        return super()._spawn()

    def _argv(self):
        return ["budgie-panel", "--replace"]

    def _panel_window(self):
        width, height = self.desktop.size
        return self._top_level(lambda w: "budgie-panel" in w.wm_class and w.width == width
                               and w.y + w.height == height)


# GNOME Flashback's panel with one toplevel along the top edge, as high as
# tint2: the Notification Area applet (XEmbed; it gives icons 32 x 40), and
# with `status_notifier` also the Status Notifier applet (a host of items,
# which it draws 32 pixels high in a panel of that size), both at its right
# end.
_GNOME_PANEL_LAYOUT = """\
[layout]
object-id-list={objects}
toplevel-id-list=['top-panel']

[layout/objects/notification-area]
object-iid='org.gnome.gnome-panel.notification-area::notification-area'
pack-index=0
pack-type='end'
toplevel-id='top-panel'

[layout/objects/status-notifier]
object-iid='org.gnome.gnome-panel.status-notifier::status-notifier'
pack-index=1
pack-type='end'
toplevel-id='top-panel'

[layout/toplevels/top-panel]
expand=true
orientation='top'
size={size}
"""


class _FlashbackSession:
    """What GNOME Flashback's panel classes share: the session's variables,
    the panel's layout, gnome-flashback (which owns a StatusNotifierWatcher
    and stays when the panel goes), the panel along the top edge."""

    status_notifier = False

    def prepare(self):
        self.desktop.env.update(XDG_CURRENT_DESKTOP="GNOME-Flashback:GNOME",
                                XDG_SESSION_DESKTOP="gnome-flashback-metacity")
        objects = ["notification-area"] + (["status-notifier"] if self.status_notifier else [])
        _dconf_load(self.desktop, "/org/gnome/gnome-panel/",
                    _GNOME_PANEL_LAYOUT.format(objects=repr(objects), size=PANEL_HEIGHT))
        self._flashback = None

    def _start_flashback(self):
        if self._flashback is None:
            self._flashback = self.desktop.spawn("gnome-flashback", ["gnome-flashback"])
            with sni.ItemReader(self.desktop) as bus:
                wait_until(lambda: self._flashback_alive() and bus.watcher_owner(), 30,
                           "gnome-flashback's StatusNotifierWatcher")

    def _flashback_alive(self):
        if self._flashback.poll() is not None:
            raise Abort(f"gnome-flashback ended with code {self._flashback.returncode}: "
                        f"{self.desktop.log('gnome-flashback')}")
        return True

    def _panel_toplevel(self):
        width = self.desktop.size[0]
        for wid in self.desktop.x.children():
            window = self.desktop.x.window(wid)
            if (window is not None and window.mapped and "gnome-panel" in window.wm_class
                    and (window.x, window.y, window.width, window.height) == (0, 0, width,
                                                                              PANEL_HEIGHT)):
                return window
        return None


class FlashbackPanel(_FlashbackSession, OwnXEmbedPanel):
    """GNOME Flashback 3.46's gnome-panel with the Notification Area applet
    (XEmbed), as its default layout has it: gnome-flashback's watcher is
    there too, but nothing shows the items registered with it. The panel's
    colour comes from its theme."""

    kind = "gnome-panel"
    background = None

    def _spawn(self):
        self._start_flashback()
        return super()._spawn()

    def _argv(self):
        return ["gnome-panel", "--replace"]

    def _panel_window(self):
        return self._panel_toplevel()


class FlashbackStatusNotifierPanel(_FlashbackSession, StatusNotifierPanel):
    """The same gnome-panel with its Status Notifier applet beside the
    Notification Area: the applet is the host that draws the items
    registered with gnome-flashback's watcher, and the Notification Area
    still embeds XEmbed icons. An icon window of the program embedded there
    counts as an icon too."""

    kind = "gnome-panel-sni"
    status_notifier = True
    background = None

    def _spawn(self):
        self._start_flashback()
        return self.desktop.spawn("panel", ["gnome-panel", "--replace"])

    def _ready(self):
        return (self.desktop.x.selection_owner("_NET_SYSTEM_TRAY_S0")
                and self.items.watcher_owner() is not None and self.rect() is not None)

    def _gone(self):
        # The watcher is gnome-flashback's and stays.
        return self._panel_toplevel() is None and not self.desktop.x.selection_owner(
            "_NET_SYSTEM_TRAY_S0")

    def rect(self):
        window = self._panel_toplevel() if self.running else None
        return None if window is None else (window.x, window.y, window.width, window.height)

    def _embedded(self, pid):
        window = self._panel_toplevel() if self.running else None
        if window is None:
            return []
        return [w for w in map(self.desktop.x.window, self.desktop.x.descendants(window.id))
                if w is not None and w.mapped and w.pid == pid]

    def icon_count(self, program):
        return super().icon_count(program) + len(self._embedded(program.pid))

    def _registered(self, program):
        return self.icon_count(program) > 0

    def wait_for_tooltip(self, program, text, timeout=20):
        """Wait until the item's ToolTip title reads text (D-Bus), then until
        the applet's button for the icon holds it as its tooltip (AT-SPI:
        GTK gives a widget's tooltip as its description), and until a hover
        over the icon shows gnome-panel's tooltip window below the panel
        (the window only: GTK's tooltip text is not in the tree)."""
        super().wait_for_tooltip(program, text, timeout)
        x, y, width, height = self.wait_for_icon(program)
        centre = (x + width // 2, y + height // 2)
        seen = []

        def button():
            tree = self.desktop.a11y.read_tree(self.proc.pid)
            buttons = [node for node in tree.walk() if node.role == "push button"
                       and node.extents and _inside(centre, node.extents)] if tree else []
            seen[:] = [(node.description, node.states) for node in buttons]
            return any(node.description == text and "has tooltip" in node.states
                       for node in buttons)

        try:
            program.wait_until(button, timeout, f"the applet's button to carry {text!r}")
        except AssertionError as error:
            raise AssertionError(f"{error}\nbuttons under the icon: {seen}") from None
        panel = self.rect()
        self.desktop.move(*centre)
        self.desktop.move(centre[0] + 1, centre[1] + 1)
        program.wait_until(
            lambda: any(w.y >= panel[1] + panel[3] and w.x <= centre[0] < w.x + w.width
                        for w in self.desktop.windows_of(self.proc.pid)), timeout,
            "gnome-panel's tooltip window below the icon")
        return text


def _inside(point, rect):
    x, y = point
    return rect[0] <= x < rect[0] + rect[2] and rect[1] <= y < rect[1] + rect[3]


def make_panel(desktop, kind, **options):
    """A panel of the given kind (one of PANELS) for an X desktop, not yet
    started (see Panel.start). tint2 takes `corner` (rig.tray.TINT2_CORNERS),
    `tray_monitor` (the number of the monitor, from 1 in tint2's order,
    whose panel holds the notification area) and `shrink` (see
    rig.tray.start); xfce4-panel `tray_first` (see preseed_xfce_panel)."""
    if kind == "tint2":
        return XEmbedPanel(desktop, **options)
    if kind == "xfce4-panel":
        return XfcePanel(desktop, **options)
    if kind == "i3bar":
        return I3barPanel(desktop)
    if kind == "mate-panel":
        return MatePanel(desktop)
    if kind == "lxqt-panel":
        return LxqtPanel(desktop)
    from . import cinnamon  # cinnamon builds on this module

    for panel in (LxPanel, PolybarPanel, IceWmPanel, FluxboxPanel, BudgiePanel, FlashbackPanel,
                  FlashbackStatusNotifierPanel, cinnamon.CinnamonPanel,
                  cinnamon.CinnamonXEmbedPanel):
        if kind == panel.kind:
            return panel(desktop)
    raise ValueError(f"unknown panel {kind!r}; known: {PANELS}")


__all__ = ["BACKGROUND", "BudgiePanel", "FlashbackPanel", "FlashbackStatusNotifierPanel",
           "FluxboxPanel", "FoundTrayHost", "I3barPanel", "IceWmPanel", "LxPanel", "LxqtPanel",
           "MatePanel", "OwnXEmbedPanel", "PANELS", "PANEL_OF", "Panel", "PolybarPanel",
           "StatusNotifierPanel", "WINDOW_MANAGERS", "WindowManager", "XEmbedPanel", "XfcePanel",
           "gsettings_set", "make_panel", "preseed_xfce_panel", "wait_for_window_manager"]
