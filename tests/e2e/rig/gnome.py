"""A private GNOME desktop for end-to-end tests: GNOME Shell, headless, on
Wayland, with the AppIndicator extension (Debian's
gnome-shell-extension-appindicator, which Ubuntu ships switched on).

    with GnomeDesktop() as desktop:
        folder = HandPictures().write(desktop.tmp / "pictures")
        program = pendalo.start(desktop, folder=folder, fake_time="2026-12-15 10:17:58")
        desktop.panel.wait_for_face(program, face)
        desktop.panel.click_icon(program, button=3)
        desktop.panel.menu_entries(program)

`GnomeDesktop` has the shape of rig.desktop.Desktop where a test needs it
(`env`, `tmp`, `spawn`, `log`, `launch`, `screenshot`, `move`, `click`,
`windows_of`, `close_window`) and `panel`, the top bar as far as the
extension makes it a notification area: the extension is the
StatusNotifierWatcher and draws the items there, each with its menu.
`panel.kill()` switches the extension off and `panel.start()` on again, as a
user does in the Extensions app; `start_panel=False` starts the shell with
the extension off. Programs run as Wayland clients (QT_QPA_PLATFORM=wayland),
or with `xwayland=True` as X11 clients of the shell's Xwayland
(QT_QPA_PLATFORM=xcb, DISPLAY).

The shell is driven through its own D-Bus interfaces: a small extension of
the rig's (pendalo-rig@pendalo.test) puts it into unsafe mode, which opens
org.gnome.Shell.Eval and org.gnome.Shell.Screenshot to the rig. Through Eval
the rig reads the top bar's menus and windows and moves a virtual pointer of
the shell's own seat, so clicks reach the shell as a user's do.

The shell needs a system bus besides the session bus (it looks for logind
and crashes without one): the desktop runs a private one. Settings go to
dconf under the desktop's private home before the shell starts: the
extension switched on or off, notification banners off (they would cover the
top bar's middle), and the extension's icons drawn at 32 pixels and fully
opaque, so that the face shows unscaled and unblended on the black bar.
"""

import dataclasses
import json
import shutil
import subprocess
import sys
import time

from gi.repository import Gio, GLib
from PIL import Image

from . import panels
from .desktop import Desktop, start_session_bus
from .waiting import Abort, wait_until

GNOME_SHELL = "gnome-shell"
APPINDICATOR = "ubuntu-appindicators@ubuntu.com"
RIG_EXTENSION = "pendalo-rig@pendalo.test"
# The top bar is black where nothing is drawn on it.
TOP_BAR_BACKGROUND = (0, 0, 0)
CALL_TIMEOUT_MS = 20_000
# How long a click on the item's button has to open its menu (the shell
# holds a left click for the double-click time once the item takes Activate).
MENU_OPENS = 4

_SYSTEM_BUS_CONFIG = """\
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path={path}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
  </policy>
</busconfig>
"""

_RIG_EXTENSION_JS = """\
// Opens the shell's Eval and Screenshot interfaces to the test rig.
function init() {
    return {
        enable() { global.context.unsafe_mode = true; },
        disable() { global.context.unsafe_mode = false; },
    };
}
"""

# A virtual pointer of the shell's seat, made once; `p` is the device and `t`
# the time now, in microseconds, for the scripts that follow.
_POINTER = """\
const Clutter = imports.gi.Clutter;
if (!global.__pendaloPointer)
    global.__pendaloPointer = Clutter.get_default_backend().get_default_seat()
        .create_virtual_device(Clutter.InputDeviceType.POINTER_DEVICE);
const p = global.__pendaloPointer;
const t = imports.gi.GLib.get_monotonic_time();
"""

# The shell's status-area button that shows the item of a bus connection.
_BUTTON = """\
const button = Object.values(Main.panel.statusArea).find(
    b => b && b._indicator && b._indicator.busName === {bus!r});
"""


def have_gnome_shell():
    return shutil.which(GNOME_SHELL) is not None


@dataclasses.dataclass(frozen=True)
class Window:
    """A snapshot of one window the shell manages: `id` is the shell's
    window id, x, y, width and height its frame on the screen."""

    id: int
    title: str
    x: int
    y: int
    width: int
    height: int
    pid: int
    # An X11 client's window (through Xwayland), not a Wayland client's.
    x11: bool
    # The startup id the shell holds for the window (X11: _NET_STARTUP_ID), or None.
    startup_id: str | None

    @property
    def center(self):
        return (self.x + self.width // 2, self.y + self.height // 2)


class GnomeDesktop(Desktop):
    """Context manager for one private headless GNOME Shell with the
    AppIndicator extension (see the module)."""

    protocol = "wayland"

    def __init__(self, width=1280, height=800, start_panel=True, xwayland=False, scale=1):
        super().__init__(width=width, height=height, accessibility=False)
        # The virtual monitor's scale (the shell takes the interface's
        # scaling factor for it when it starts).
        self.scale = scale
        self.start_panel_now = start_panel
        self.xwayland = xwayland
        if xwayland:
            self.protocol = "x11"
        self.bus = None
        self.shell = None

    # Context -----------------------------------------------------------------

    def _start(self):
        self._prepare_environment()
        self.env.update(
            QT_QPA_PLATFORM="wayland",
            XDG_SESSION_TYPE="wayland",
            XDG_CURRENT_DESKTOP="GNOME",
            # Nothing here reads the accessibility bus; GTK would start one.
            NO_AT_BRIDGE="1",
        )
        for name in ("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "QT_ACCESSIBILITY"):
            self.env.pop(name, None)
        self._start_system_bus()
        start_session_bus(self, "--session", self.tmp / "session-bus")
        self.bus = Gio.DBusConnection.new_for_address_sync(
            self.env["DBUS_SESSION_BUS_ADDRESS"],
            Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
            | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
            None, None)
        self._write_settings()
        self._start_shell()
        self.panel = AppIndicatorPanel(self)
        if self.start_panel_now:
            self.panel.start()

    def _start_system_bus(self):
        socket = self.tmp / "system-bus"
        config = self.tmp / "system-bus.conf"
        config.write_text(_SYSTEM_BUS_CONFIG.format(path=socket))
        proc = self.spawn("system-bus", ["dbus-daemon", f"--config-file={config}", "--nofork",
                                         "--nopidfile"])

        def ready():
            if proc.poll() is not None:
                raise Abort(f"the system bus ended: {self.log('system-bus')}")
            return socket.exists()

        wait_until(ready, 30, "the private system bus")
        self.env["DBUS_SYSTEM_BUS_ADDRESS"] = f"unix:path={socket}"

    def _write_settings(self):
        folder = self.tmp / "home/.local/share/gnome-shell/extensions" / RIG_EXTENSION
        folder.mkdir(parents=True)
        (folder / "metadata.json").write_text(json.dumps({
            "uuid": RIG_EXTENSION, "name": "Pendalo test rig",
            "description": "Opens Eval and Screenshot to the test rig.", "shell-version": ["43"]}))
        (folder / "extension.js").write_text(_RIG_EXTENSION_JS)
        extensions = [RIG_EXTENSION] + ([APPINDICATOR] if self.start_panel_now else [])
        settings = (
            ("org.gnome.shell", "enabled-extensions", repr(extensions)),
            ("org.gnome.desktop.notifications", "show-banners", "false"),
            ("org.gnome.shell.extensions.appindicator", "icon-size", str(panels.ICON_SIZE)),
            ("org.gnome.shell.extensions.appindicator", "icon-opacity", "255"),
        ) + ((("org.gnome.desktop.interface", "scaling-factor", f"uint32 {self.scale}"),)
             if self.scale != 1 else ())
        for schema, key, value in settings:
            # gsettings writes through dconf's service, which the session
            # bus starts within the desktop's environment.
            result = subprocess.run(["gsettings", "set", schema, key, value], env=self.env,
                                    capture_output=True, text=True, timeout=30)
            if result.returncode != 0:
                raise RuntimeError(f"gsettings set {schema} {key} failed: {result.stderr}")

    def _start_shell(self):
        self.wayland_display = f"pendalo-gnome-{self.marker[:8]}"
        self.env["WAYLAND_DISPLAY"] = self.wayland_display
        self.shell = self.spawn("shell", [
            GNOME_SHELL, "--wayland", "--headless",
            "--virtual-monitor", f"{self.size[0]}x{self.size[1]}",
            f"--wayland-display={self.wayland_display}"])

        def started():
            if self.shell.poll() is not None:
                raise Abort(f"gnome-shell ended with code {self.shell.returncode}: "
                            f"{self.log('shell')[-3000:]}")
            try:
                return self.eval("Main.layoutManager._startingUp === false")
            except GLib.Error:
                return False  # not yet on the bus, or not yet in unsafe mode

        wait_until(started, 60, "GNOME Shell to start")
        # The shell starts in the overview, which makes the top bar
        # transparent; a user's first click leaves it.
        self.eval("Main.overview.hide(); true")
        wait_until(lambda: not self.eval("Main.overview.visible"), 20, "the overview to close")
        if self.xwayland:
            # The shell starts Xwayland when the first X client connects, on
            # a display it chose and tells its own children of.
            display, authority = self.eval(
                "['DISPLAY', 'XAUTHORITY'].map(n => imports.gi.GLib.getenv(n))")
            if not display:
                raise AssertionError(f"the shell offers no X display: {self.log('shell')[-3000:]}")
            self.display = display
            self.env.update(DISPLAY=display, QT_QPA_PLATFORM="xcb")
            if authority:
                self.env["XAUTHORITY"] = authority
            self.env.pop("WAYLAND_DISPLAY")

    def close(self):
        if self.bus is not None:
            try:
                self.bus.close_sync(None)
            except GLib.Error:
                pass  # the bus may be gone already
            self.bus = None
        super().close()

    def _keep_artifacts(self):
        # Desktop's, with the screenshot from the shell instead of an X server.
        self.x = None
        super()._keep_artifacts()

    # The shell ---------------------------------------------------------------

    def call(self, name, path, interface, method, parameters=None, reply=None):
        result = self.bus.call_sync(
            name, path, interface, method, parameters,
            GLib.VariantType(reply) if reply else None,
            Gio.DBusCallFlags.NONE, CALL_TIMEOUT_MS, None)
        return result.unpack() if result is not None else None

    def eval(self, script):
        """The value of a script run in the shell (org.gnome.Shell.Eval),
        parsed from the JSON the shell returns; a failing script raises."""
        ok, result = self.call("org.gnome.Shell", "/org/gnome/Shell", "org.gnome.Shell", "Eval",
                               GLib.Variant("(s)", (script,)), "(bs)")
        if not ok:
            raise RuntimeError(f"the shell's Eval failed: {result}\n{script}")
        return json.loads(result) if result else None

    def windows(self):
        """Every window the shell manages."""
        found = self.eval("""global.get_window_actors().map(a => a.meta_window).map(w => {
            const r = w.get_frame_rect();
            return [w.get_id(), w.get_title() || '', r.x, r.y, r.width, r.height, w.get_pid(),
                    w.get_client_type() === imports.gi.Meta.WindowClientType.X11,
                    w.get_startup_id()];
        })""")
        return [Window(*entry) for entry in found]

    # The same on every desktop -----------------------------------------------

    def screenshot(self, x=0, y=0, width=None, height=None):
        """The screen contents of a rectangle as a PIL RGB image, as the
        shell's own screenshot interface gives them."""
        width = self.size[0] - x if width is None else width
        height = self.size[1] - y if height is None else height
        path = self.tmp / "screenshot.png"
        ok, _ = self.call("org.gnome.Shell.Screenshot", "/org/gnome/Shell/Screenshot",
                          "org.gnome.Shell.Screenshot", "ScreenshotArea",
                          GLib.Variant("(iiiibs)", (x, y, width, height, False, str(path))), "(bs)")
        if not ok:
            raise RuntimeError("the shell took no screenshot")
        with Image.open(path) as image:
            return image.convert("RGB")

    def move(self, x, y):
        """Move the pointer to (x, y) and wait until the shell has it there."""
        self.eval(_POINTER + f"p.notify_absolute_motion(t, {x}, {y}); true")
        wait_until(lambda: self.eval("global.get_pointer().slice(0, 2)") == [x, y], 10,
                   f"the pointer at {(x, y)}")

    def click(self, x, y, button=1, count=1):
        """Press and release a pointer button at (x, y) (1 left, 2 middle,
        3 right), `count` times in quick succession (2: a double click)."""
        self.move(x, y)
        events = []
        for n in range(count):
            # Milliseconds apart, well within the double-click time.
            events.append(f"p.notify_button(t + {2 * n * 10_000}, {button}, "
                          f"Clutter.ButtonState.PRESSED);")
            events.append(f"p.notify_button(t + {(2 * n + 1) * 10_000}, {button}, "
                          f"Clutter.ButtonState.RELEASED);")
        self.eval(_POINTER + "\n".join(events) + " true")

    def windows_of(self, pid, title=None):
        return [w for w in self.windows() if w.pid == pid and (title is None or w.title == title)]

    # Where windows go: the shell places new windows itself, X11 ones too.
    places_windows_itself = True

    def monitors(self):
        return self.eval("""[...Array(global.display.get_n_monitors()).keys()].map(i => {
            const r = global.display.get_monitor_geometry(i);
            return [r.x, r.y, r.width, r.height];
        })""")

    def work_area(self, point):
        """The shell's work area on the monitor at a point: the monitor less
        the top bar."""
        x, y = point
        return tuple(self.eval(f"""(() => {{
            const Meta = imports.gi.Meta;
            const monitor = global.display.get_monitor_index_for_rect(
                new Meta.Rectangle({{x: {x}, y: {y}, width: 1, height: 1}}));
            const r = global.workspace_manager.get_active_workspace()
                .get_work_area_for_monitor(monitor);
            return [r.x, r.y, r.width, r.height];
        }})()"""))

    def outer_frame(self, window):
        """The window's frame on the screen as the shell has it."""
        return (window.x, window.y, window.width, window.height)

    def window_state(self, window):
        """What the shell allows and holds of a window: `can_maximize`,
        `can_minimize` (what its frame and keys offer), `maximized` (0 none,
        1 horizontally, 2 vertically, 3 both), `minimized` and `frame`."""
        (state,) = self.eval(f"""global.get_window_actors().map(a => a.meta_window)
            .filter(w => w.get_id() === {window.id}).map(w => {{
                const r = w.get_frame_rect();
                return {{can_maximize: w.can_maximize(), can_minimize: w.can_minimize(),
                        maximized: w.get_maximized(), minimized: w.minimized,
                        frame: [r.x, r.y, r.width, r.height]}};
            }})""")
        state["frame"] = tuple(state["frame"])
        return state

    def close_window(self, window):
        """Ask a window to close, as its close button would."""
        self.eval(f"""global.get_window_actors().map(a => a.meta_window)
            .filter(w => w.get_id() === {window.id})
            .forEach(w => w.delete(global.get_current_time())); true""")


class AppIndicatorPanel(panels.StatusNotifierPanel):
    """The top bar with the AppIndicator extension: the extension is the
    StatusNotifierWatcher and draws each item's pixmap there, with the
    item's menu. Starting and killing the panel switches the extension on
    and off."""

    kind = "gnome-shell"
    background = TOP_BAR_BACKGROUND

    def __init__(self, desktop):
        super().__init__(desktop)
        self._enabled = False

    @property
    def running(self):
        return self._enabled

    def start(self, timeout=30):
        if self._enabled:
            raise RuntimeError("the AppIndicator extension is on already")
        self.desktop.eval(f"Main.extensionManager.enableExtension({APPINDICATOR!r})")
        self._enabled = True
        wait_until(self._ready, timeout, "the AppIndicator extension's watcher")
        return self

    def kill(self, timeout=20):
        """Switch the extension off and wait until its watcher has gone."""
        self.desktop.eval(f"Main.extensionManager.disableExtension({APPINDICATOR!r})")
        self._enabled = False
        wait_until(self._gone, timeout, "the AppIndicator extension's watcher to go")

    def rect(self):
        if not self._enabled:
            return None
        return (0, 0, self.desktop.size[0], self.desktop.eval("Main.panel.height"))

    def icon_count(self, program):
        """Registered items of the program, and the icons of its X11 windows
        that the extension's legacy tray shows (XEmbed, under Xwayland)."""
        if not self._enabled:
            return 0
        legacy = self.desktop.eval(f"""Object.values(Main.panel.statusArea).filter(b => b
            && b.constructor.name.endsWith('IndicatorTrayIcon') && b.icon
            && b.icon.pid === {program.pid}).length""")
        return super().icon_count(program) + legacy

    # The item's button and menu ---------------------------------------------

    def _unique_name(self, program):
        item = self.item(program)
        if item is None:
            return None
        if item[0].startswith(":"):
            return item[0]
        (owner,) = self.items._call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                    "org.freedesktop.DBus", "GetNameOwner",
                                    GLib.Variant("(s)", (item[0],)), "(s)")
        return owner

    def _button(self, program, script, default=None):
        """The value of `script` run with `button` the program's status-area
        button, or default while there is none."""
        bus = self._unique_name(program)
        if bus is None:
            return default
        return self.desktop.eval(_BUTTON.format(bus=bus) + f"button ? ({script}) : {json.dumps(default)}")

    def wait_for_icon(self, program, timeout=20):
        """The icon's place once the shell shows it in a button that has
        filled its menu (until then a click finds an empty menu, which does
        not open) and stands still: the shell replaces the button when the
        item comes back with its menu, and lays the new one out as its
        picture arrives."""
        super().wait_for_icon(program, timeout)
        seen = []

        def settled():
            seen.append(self._button(program, """button.menu.numMenuItems > 0 && button.visible
                && button.mapped && button.reactive
                && [...button.get_transformed_position(), ...button.get_transformed_size()]""",
                                     False))
            return len(seen) > 1 and seen[-1] and seen[-1] == seen[-2]

        program.wait_until(settled, timeout, "the item's button to show its filled menu and "
                           "stand still")
        return super().wait_for_icon(program, timeout)

    def menu_open(self, program):
        return bool(self._button(program, "button.menu.isOpen", False))

    def menu_entries(self, program):
        """The entries of the item's menu as the shell shows them: dicts with
        `label`, `separator`, `sensitive`, `visible` and `center`."""
        return self._button(program, """button.menu._getMenuItems().map(i => {
            const [x, y] = i.get_transformed_position();
            const [w, h] = i.get_transformed_size();
            return {label: i.label ? i.label.get_text() : null,
                    separator: i instanceof imports.ui.popupMenu.PopupSeparatorMenuItem,
                    sensitive: i.sensitive, visible: i.visible,
                    center: [Math.round(x + w / 2), Math.round(y + h / 2)]};
        })""", [])

    def open_menu(self, program, button=1, point=None, timeout=20):
        """Click the item's button (at point, else the icon's middle) until
        its menu is open and filled, and return the menu's entries. A click
        the shell takes while it is still setting the button up opens
        nothing, as a user's would: the click is repeated a few seconds
        later, and each repeat is said on stderr."""
        deadline = time.monotonic() + timeout
        while True:
            if point is None:
                x, y, width, height = self.wait_for_icon(program, timeout)
                at = (x + width // 2, y + height // 2)
            else:
                at = point
            self.desktop.click(*at, button=button)
            try:
                return self.wait_for_menu(program, min(MENU_OPENS, deadline - time.monotonic()))
            except AssertionError:
                state = self._button(program, """({visible: button.visible,
                    reactive: button.reactive, items: button.menu.numMenuItems,
                    place: [...button.get_transformed_position(),
                            ...button.get_transformed_size()]})""")
                if time.monotonic() + MENU_OPENS > deadline:
                    raise AssertionError(f"the item's menu did not open on clicks at {at}; "
                                         f"its button: {state}") from None
                print(f"gnome-shell: no menu on a click at {at} (button {state}); again",
                      file=sys.stderr, flush=True)

    def wait_for_menu(self, program, timeout=20):
        """The menu's entries once the item's menu is open and filled."""
        return program.wait_until(
            lambda: self.menu_open(program) and self.menu_entries(program), timeout,
            "the item's menu to open")

    def choose(self, program, label, timeout=20):
        """Click the entry of the item's open menu that reads label, once the
        menu stands still (it slides in as it opens)."""
        self.wait_for_menu(program, timeout)
        seen = []

        def settled():
            entries = self.menu_entries(program)
            chosen = [e["center"] for e in entries if e["label"] == label]
            seen.append(chosen[0] if chosen else None)
            return len(seen) > 1 and seen[-1] is not None and seen[-1] == seen[-2] and seen[-1]

        center = program.wait_until(settled, timeout, f"the menu's entry {label!r} to stand still")
        self.desktop.click(*center)


__all__ = ["APPINDICATOR", "AppIndicatorPanel", "GnomeDesktop", "Window", "have_gnome_shell"]
