"""A private Wayland desktop for end-to-end tests: headless sway with waybar.

    with WaylandDesktop() as desktop:
        folder = HandPictures().write(desktop.tmp / "pictures")
        program = pendalo.start(desktop, folder=folder, fake_time="2026-12-15 10:17:58")
        place = desktop.panel.wait_for_icon(program)
        desktop.panel.click_icon(program, button=3)

`WaylandDesktop` has the shape of rig.desktop.Desktop where a test needs it:
`env`, `tmp`, `spawn`, `log`, `launch` (so rig.pendalo.start works),
`screenshot` (grim), `move` / `click` (sway's seat cursor), `windows_of` /
`close_window` (sway's window tree), and `panel`, a waybar whose tray module
is the StatusNotifierWatcher and host (rig.panels.StatusNotifierPanel). Programs
run with QT_QPA_PLATFORM=wayland. There is no X server and no AT-SPI here.

sway refuses to run as root, so when the tests run as root every process of
the desktop runs as the unprivileged user USER_ID (setpriv), and what they
read is copied into the desktop's folder, which that user owns: a program
under test is copied there at its first launch. The session bus lets root in
as well, so that the rig's own bus connection reads the items.

The seat of a headless sway has no pointer until a client brings one: the
rig starts seat-pointer (tests/e2e/pointer, built by CMake; CTest passes its
path in PENDALO_E2E_SEAT_POINTER), after which sway's `seat - cursor`
commands move and click.
"""

import dataclasses
import io
import json
import os
import pathlib
import shutil
import subprocess

from PIL import Image

from . import panels
from .desktop import Desktop, inside, start_session_bus
from .waiting import Abort, wait_until

# The built fetch module (set by CTest), which the program loads at the
# first release check from its place relative to the program.
FETCH_MODULE_VARIABLE = "PENDALO_E2E_FETCH_MODULE"

SWAY = "sway"
USER_ID = 65534  # nobody, when the tests run as root
SEAT_POINTER_VARIABLE = "PENDALO_E2E_SEAT_POINTER"
OUTPUT = "HEADLESS-1"

_BUS_CONFIG = """\
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <include>/usr/share/dbus-1/session.conf</include>
  <!-- The rig reads and drives the items from a process of root's. -->
  <policy context="default">
    <allow user="root"/>
  </policy>
</busconfig>
"""

_SWAY_CONFIG = """\
xwayland disable
output {output} mode {width}x{height} position 0 0 bg #000000 solid_color
default_border none
default_floating_border none
focus_follows_mouse no
"""

# swaybar, sway's own bar, along the bottom edge, as high as waybar, with
# its tray (tray_output: it is then the StatusNotifierWatcher and host) at
# its right end, icons of 32 pixels (the bar's height less the padding
# twice), plain BACKGROUND. sway starts no bar itself (its bar command ends
# at once): the rig starts swaybar for this bar's id, so that a test can
# kill it and start it again.
SWAYBAR_ID = "bar-0"
_SWAYBAR_CONFIG = """\
bar {{
    id {bar}
    swaybar_command /bin/true
    position bottom
    height {height}
    tray_output *
    tray_padding {padding}
    colors {{
        background #{colour}
        statusline #ffffff
    }}
}}
"""

_WAYBAR_CONFIG = {
    "layer": "top",
    "position": "top",
    "height": panels.PANEL_HEIGHT,
    "modules-left": [],
    "modules-center": [],
    "modules-right": ["tray"],
    "tray": {"icon-size": panels.ICON_SIZE, "spacing": 4},
}

_WAYBAR_STYLE = """\
* {{ border: none; border-radius: 0; min-height: 0; margin: 0; padding: 0; }}
window#waybar, #tray {{ background: #{0:02x}{1:02x}{2:02x}; }}
"""


def have_sway():
    return shutil.which(SWAY) is not None


@dataclasses.dataclass(frozen=True)
class Window:
    """A snapshot of one window in sway's tree: `id` is sway's container id,
    x, y, width and height its content's place on the screen."""

    id: int
    title: str
    x: int
    y: int
    width: int
    height: int
    pid: int | None
    app_id: str | None
    floating: bool

    @property
    def center(self):
        return (self.x + self.width // 2, self.y + self.height // 2)


class WaylandDesktop(Desktop):
    """Context manager for one private headless sway desktop with waybar
    (`panel` = "waybar", "swaybar" or None; `start_panel` = False leaves the
    panel for the test to start)."""

    protocol = "wayland"

    def __init__(self, width=1280, height=1024, panel="waybar", start_panel=True, scale=1,
                 icon_size=None):
        super().__init__(width=width, height=height, accessibility=False)
        # The output's scale, and waybar's icon-size (logical pixels); the
        # output keeps its mode in its own pixels, so that the logical
        # screen is the size divided by the scale.
        self.scale = scale
        self.icon_size = icon_size or panels.ICON_SIZE
        self.panel_kind = panel
        self.start_panel_now = start_panel
        self.user = USER_ID if os.getuid() == 0 else None
        self.swaysock = None
        self.wayland_display = None
        self._copies = {}

    # Context -----------------------------------------------------------------

    def _start(self):
        if self.user is not None:
            os.chown(self.tmp, self.user, self.user)
        self.tmp.chmod(0o755)
        self._prepare_environment()
        for folder in (self.tmp / "home", self.tmp / "runtime", self.tmp / "bin"):
            self._give(folder)
        self.env.update(
            QT_QPA_PLATFORM="wayland",
            WLR_BACKENDS="headless",
            WLR_LIBINPUT_NO_DEVICES="1",
            WLR_RENDERER="pixman",
            # Nothing here reads the accessibility bus; GTK would start one.
            NO_AT_BRIDGE="1",
        )
        for name in ("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "QT_ACCESSIBILITY"):
            self.env.pop(name, None)
        self._start_session_bus()
        self._start_sway()
        self._start_seat_pointer()
        if self.panel_kind:
            self.panel = make_panel(self, self.panel_kind)
            if self.start_panel_now:
                self.panel.start()

    def _give(self, path):
        """Hand a file or folder (and what is inside) to the desktop's user."""
        if self.user is None:
            return
        for root, folders, files in os.walk(path):
            os.chown(root, self.user, self.user)
            for name in folders + files:
                os.chown(os.path.join(root, name), self.user, self.user)

    def _start_session_bus(self):
        config = self.tmp / "session-bus.conf"
        config.write_text(_BUS_CONFIG)
        start_session_bus(self, f"--config-file={config}", self.tmp / "runtime" / "bus")

    def _start_sway(self):
        config = self.tmp / "sway.config"
        text = _SWAY_CONFIG.format(output=OUTPUT, width=self.size[0], height=self.size[1])
        if self.scale != 1:
            text += f"output {OUTPUT} scale {self.scale}\n"
        if self.panel_kind == "swaybar":
            text += _SWAYBAR_CONFIG.format(
                bar=SWAYBAR_ID, height=panels.PANEL_HEIGHT,
                padding=(panels.PANEL_HEIGHT - panels.ICON_SIZE) // 2,
                colour="{:02x}{:02x}{:02x}".format(*panels.BACKGROUND))
        config.write_text(text)
        self._give(config)
        proc = self.spawn("sway", [SWAY, "-c", str(config)])
        runtime = self.tmp / "runtime"

        def ready():
            if proc.poll() is not None:
                raise Abort(f"sway ended with code {proc.returncode}: {self.log('sway')}")
            sockets = sorted(runtime.glob("sway-ipc.*.sock"))
            displays = sorted(p for p in runtime.glob("wayland-*") if not p.name.endswith(".lock"))
            return (sockets[0], displays[0]) if sockets and displays else None

        sock, display = wait_until(ready, 30, "sway's sockets")
        self.swaysock = str(sock)
        self.wayland_display = display.name
        self.env["SWAYSOCK"] = self.swaysock
        self.env["WAYLAND_DISPLAY"] = self.wayland_display
        wait_until(lambda: OUTPUT in [o.get("name") for o in self.swaymsg("-t", "get_outputs")],
                   30, f"sway's output {OUTPUT}")

    def _start_seat_pointer(self):
        built = os.environ.get(SEAT_POINTER_VARIABLE)
        if not built or not os.access(built, os.X_OK):
            raise AssertionError(
                f"{SEAT_POINTER_VARIABLE} must name the built seat-pointer (tests/e2e/pointer); "
                f"run the tests through ctest")
        proc = self.spawn("seat-pointer", [self.runnable(built)])
        wait_until(lambda: self._seat_pointer_ready(proc), 30, "the seat's virtual pointer")

    def _seat_pointer_ready(self, proc):
        if proc.poll() is not None:
            raise Abort(f"seat-pointer ended: {self.log('seat-pointer')}")
        for seat in self.swaymsg("-t", "get_seats"):
            if any(d.get("type") == "pointer" for d in seat.get("devices", [])):
                return True
        return False

    # Processes ---------------------------------------------------------------

    def spawn(self, label, argv, env=None, cwd=None, pass_fds=()):
        """As Desktop.spawn, but as the desktop's user (see the module)."""
        if self.user is not None:
            # A preloaded library goes to the program only: libfaketime
            # loaded into setpriv would make its shared clock as root, which
            # the program then may not open.
            env = dict(self.env if env is None else env)
            preload = env.pop("LD_PRELOAD", None)
            wrapper = ["env", f"LD_PRELOAD={preload}"] if preload else []
            argv = ["setpriv", f"--reuid={self.user}", f"--regid={self.user}", "--clear-groups",
                    "--", *wrapper, *argv]
        return super().spawn(label, argv, env=env, cwd=cwd, pass_fds=pass_fds)

    def runnable(self, path):
        """A copy of executable path that the desktop's user can run."""
        path = pathlib.Path(path).resolve()
        if self.user is None:
            return str(path)
        if path not in self._copies:
            target = self.tmp / "bin" / f"{len(self._copies)}-{path.name}"
            shutil.copy2(path, target)
            target.chmod(0o755)
            self._give(target)
            self._copy_fetch_module(path)
            self._copies[path] = str(target)
        return self._copies[path]

    def _copy_fetch_module(self, path):
        """The program loads its fetch module (the release check) from a
        folder relative to its own: put a copy at the same relative place
        from the copies' folder, when that stays inside this desktop's
        folder (for the program; other executables have no module)."""
        module = os.environ.get(FETCH_MODULE_VARIABLE)
        if not module:
            return
        module = pathlib.Path(module).resolve()
        relative = os.path.relpath(module.parent, path.parent)
        folder = pathlib.Path(os.path.normpath(self.tmp / "bin" / relative))
        if not folder.is_relative_to(self.tmp) or (folder / module.name).exists():
            return
        folder.mkdir(parents=True, exist_ok=True)
        shutil.copy2(module, folder / module.name)
        (folder / module.name).chmod(0o644)
        top = self.tmp / pathlib.Path(os.path.relpath(folder, self.tmp)).parts[0]
        top.chmod(0o755)
        self._give(top)

    def launch(self, argv, cwd, lang=None, fake_time=None, extra_env=None, label=None):
        """Start a program under test (a copy the desktop's user can run)."""
        argv = [self.runnable(argv[0]), *argv[1:]]
        return super().launch(argv, cwd, lang=lang, fake_time=fake_time, extra_env=extra_env,
                              label=label)

    # sway ---------------------------------------------------------------------

    def swaymsg(self, *args):
        """sway's answer to an IPC message, parsed from JSON."""
        result = subprocess.run(["swaymsg", "-r", *args], env=self.env, capture_output=True,
                                text=True, timeout=20)
        if result.returncode != 0:
            raise RuntimeError(f"swaymsg {' '.join(args)} failed: {result.stderr or result.stdout}")
        return json.loads(result.stdout) if result.stdout.strip() else None

    def tree(self):
        """sway's window tree (swaymsg -t get_tree)."""
        return self.swaymsg("-t", "get_tree")

    def windows(self):
        """Every window in the tree, tiled or floating."""
        found = []

        def walk(node):
            if node.get("type") in ("con", "floating_con") and node.get("pid"):
                rect = node["rect"]
                found.append(Window(
                    id=node["id"], title=node.get("name") or "", x=rect["x"], y=rect["y"],
                    width=rect["width"], height=rect["height"], pid=node.get("pid"),
                    app_id=node.get("app_id"), floating=node.get("type") == "floating_con"))
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                walk(child)

        walk(self.tree())
        return found

    # The same on every desktop -----------------------------------------------

    def screenshot(self, x=0, y=0, width=None, height=None):
        """The screen contents of a rectangle as a PIL RGB image (grim)."""
        width = self.size[0] - x if width is None else width
        height = self.size[1] - y if height is None else height
        result = subprocess.run(
            ["grim", "-t", "ppm", "-g", f"{x},{y} {width}x{height}", "-"],
            env=self.env, capture_output=True, timeout=20)
        if result.returncode != 0:
            raise RuntimeError(f"grim failed: {result.stderr.decode(errors='replace')}")
        return Image.open(io.BytesIO(result.stdout)).convert("RGB")

    def move(self, x, y):
        self.swaymsg("seat", "-", "cursor", "set", str(x), str(y))

    def click(self, x, y, button=1):
        self.move(x, y)
        self.swaymsg("seat", "-", "cursor", "press", f"button{button}")
        self.swaymsg("seat", "-", "cursor", "release", f"button{button}")

    def windows_of(self, pid, title=None):
        return [w for w in self.windows() if w.pid == pid and (title is None or w.title == title)]

    def close_window(self, window):
        """Ask a window to close (sway's `kill`, an xdg_toplevel close)."""
        self.swaymsg(f"[con_id={window.id}]", "kill")

    # Where windows go: sway places new windows itself.
    places_windows_itself = True

    def monitors(self):
        return [_rect(o) for o in self.swaymsg("-t", "get_outputs") if o.get("active")]

    def work_area(self, point):
        """The area of the visible workspace on the output at a point: the
        output less the bars' exclusive zones (waybar's)."""
        output = next(o["name"] for o in self.swaymsg("-t", "get_outputs")
                      if o.get("active") and inside(point, _rect(o)))
        for workspace in self.swaymsg("-t", "get_workspaces"):
            if workspace.get("visible") and workspace.get("output") == output:
                return _rect(workspace)
        raise AssertionError(f"no visible workspace on {output}")

    def outer_frame(self, window):
        """sway draws no frames here (no borders): the window itself."""
        return (window.x, window.y, window.width, window.height)

    def _keep_artifacts(self):
        # Desktop's, with the screenshot from grim instead of the X server.
        folder = os.environ.get("PENDALO_E2E_ARTIFACTS")
        if folder and self.tmp is not None and self.swaysock:
            try:
                target = pathlib.Path(folder)
                target.mkdir(parents=True, exist_ok=True)
                self.screenshot().save(target / f"wayland-{self.marker[:8]}.png")
            except Exception:  # noqa: BLE001 - sway may be gone already
                pass
        super()._keep_artifacts()


def _rect(node):
    """(x, y, width, height) of a node in sway's answers."""
    rect = node["rect"]
    return (rect["x"], rect["y"], rect["width"], rect["height"])


class Waybar(panels.StatusNotifierPanel):
    """waybar along the top edge with only its tray module, which is the
    StatusNotifierWatcher and host; plain BACKGROUND, 32-pixel icons."""

    kind = "waybar"

    def __init__(self, desktop):
        super().__init__(desktop)
        self.config = desktop.tmp / "waybar.json"
        self.style = desktop.tmp / "waybar.css"
        config = dict(_WAYBAR_CONFIG, tray=dict(_WAYBAR_CONFIG["tray"],
                                                 **{"icon-size": desktop.icon_size}))
        self.config.write_text(json.dumps(config))
        self.style.write_text(_WAYBAR_STYLE.format(*panels.BACKGROUND))
        desktop._give(self.config)
        desktop._give(self.style)
        self._log_start = 0

    def _spawn(self):
        self._log_start = len(self.desktop.log("panel"))
        return self.desktop.spawn("panel", ["waybar", "-c", str(self.config), "-s", str(self.style)])

    def _bar_shown(self):
        return "Bar configured" in self.desktop.log("panel")[self._log_start:]

    def _ready(self):
        return super()._ready() and self._bar_shown()

    def rect(self):
        if not self.running:
            return None
        return (0, 0, self.desktop.size[0], panels.PANEL_HEIGHT)


class Swaybar(panels.StatusNotifierPanel):
    """swaybar along the bottom edge (see _SWAYBAR_CONFIG): its tray is the
    StatusNotifierWatcher and host. It draws the item's pixmap and passes
    the buttons on (left Activate, middle SecondaryActivate, right
    ContextMenu), but reads neither the item's ToolTip nor its Title, and
    shows no menu: a hover over the icon shows nothing."""

    kind = "swaybar"

    def _spawn(self):
        return self.desktop.spawn("panel", ["swaybar", "-b", SWAYBAR_ID])

    def _ready(self):
        # The bar is drawn once its colour shows in its middle.
        if self.items.watcher_owner() is None:
            return False
        width, height = self.desktop.size
        return self.desktop.screenshot(width // 2, height - 2, 1, 1).getpixel(
            (0, 0)) == panels.BACKGROUND

    def rect(self):
        if not self.running:
            return None
        width, height = self.desktop.size
        return (0, height - panels.PANEL_HEIGHT, width, panels.PANEL_HEIGHT)


PANELS = ("waybar", "swaybar")


def make_panel(desktop, kind):
    if kind == "waybar":
        return Waybar(desktop)
    if kind == "swaybar":
        return Swaybar(desktop)
    raise ValueError(f"unknown Wayland panel {kind!r}; known: {PANELS}")


__all__ = ["OUTPUT", "PANELS", "SWAYBAR_ID", "Swaybar", "USER_ID", "WaylandDesktop", "Waybar",
           "Window", "have_sway", "make_panel"]
