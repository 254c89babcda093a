"""A private X desktop for end-to-end tests.

`Desktop` starts, inside a fresh temporary directory, a headless X server
(Xvfb), a D-Bus session bus, the accessibility bus and, on request, a bare
tray host, or a window manager and its panel (rig.panels). Every process it starts runs in its own process group and carries a
marker in its environment; leaving the context ends them all, the helpers they
spawned included, whether the test passed or not.
"""

import ctypes
import os
import pathlib
import select
import shutil
import signal
import subprocess
import tempfile
import time
import uuid

from . import a11y, panels, tray, x11
from .waiting import WaitTimeout, wait_until

XVFB = "Xvfb"
DBUS_DAEMON = "dbus-daemon"
AT_SPI_BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
MARKER_VARIABLE = "PENDALO_E2E_DESKTOP"
# Set to a folder to keep, for each desktop, its logs and a last screenshot.
ARTIFACTS_VARIABLE = "PENDALO_E2E_ARTIFACTS"

# Environment variables that would tie a program to the caller's session.
_SESSION_VARIABLES = (
    "DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "DBUS_SESSION_BUS_ADDRESS",
    "AT_SPI_BUS_ADDRESS", "XDG_CURRENT_DESKTOP", "XDG_SESSION_TYPE",
    "XDG_SESSION_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
    "GNOME_DESKTOP_SESSION_ID", "SESSION_MANAGER", "BROWSER", "DEFAULT_BROWSER",
    "QT_QPA_PLATFORM", "QT_QPA_PLATFORMTHEME", "QT_STYLE_OVERRIDE",
    "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_AUTO_SCREEN_SCALE_FACTOR",
    "QT_ENABLE_HIGHDPI_SCALING", "QT_FONT_DPI", "LD_PRELOAD", "FAKETIME",
    "LANG", "LANGUAGE", "LC_ALL", "LC_MESSAGES", "LC_CTYPE", "TZ",
    "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
    "XDG_STATE_HOME", "HOME", "NO_AT_BRIDGE",
)


def have_xvfb():
    """True when this machine can run the end-to-end tests at all."""
    return shutil.which(XVFB) is not None


class Desktop:
    """Context manager for one private desktop.

    Arguments: screen size and depth; `tray` = None for no tray host, or
    "trayer" / "tint2" for that XEmbed tray host without a window manager
    (see rig.tray); `wm` = "openbox" or "xfwm4" for that window manager and
    `panel` = "tint2" or "xfce4-panel" for that panel along the bottom edge
    (see rig.panels; `start_panel` = False makes it ready but leaves it for
    the test to start; `panel_options` go to the panel, see
    rig.panels.make_panel); `accessibility` starts the accessibility bus so
    that programs publish their widgets over AT-SPI; `monitors` divides the
    screen into monitors, each (x, y, width, height), before anything else
    starts (rig.x11.X11.set_monitors; the first is the primary one).

    Inside the context: `display` (":N"), `env` (the environment for programs
    on this desktop), `tmp` (a private directory removed afterwards), `x` (an
    rig.x11.X11 connection), `input` (rig.x11.Input), `tray` (the running
    rig.tray.TrayHost or None), `wm` (rig.panels.WindowManager or None),
    `panel` (rig.panels.Panel or None), `map_recorder` (rig.x11.MapRecorder
    started with the desktop), `xdg_open_log` (file the recording xdg-open
    appends to).
    """

    protocol = "x11"

    def __init__(self, width=1280, height=1024, depth=24, tray=None, accessibility=True,
                 wm=None, panel=None, start_panel=True, monitors=None, panel_options=None):
        if tray and panel:
            raise ValueError("a desktop has either a bare tray host or a panel")
        self.size = (width, height)
        # The X server's screen, in its own pixels: the size, unless a
        # compositor windowed on it draws the screen at a scale.
        self.screen_pixels = self.size
        self.depth = depth
        self.tray_kind = tray
        self.wm_kind = wm
        self.panel_kind = panel
        self.start_panel_now = start_panel
        self.monitor_layout = monitors
        self.panel_options = panel_options or {}
        self.wm = None
        self.panel = None
        self.accessibility = accessibility
        self.marker = uuid.uuid4().hex
        self.display = None
        self.env = None
        self.tmp = None
        self.x = None
        self.input = None
        self.tray = None
        self.map_recorder = None
        self.a11y = None
        self._procs = []  # (label, Popen) in start order
        self._logs = []

    # Context -----------------------------------------------------------------

    def __enter__(self):
        _become_subreaper()
        self.tmp = pathlib.Path(tempfile.mkdtemp(prefix="pendalo-e2e-"))
        try:
            self._start()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def _start(self):
        self._prepare_environment()
        if self.panel_kind == "xfce4-panel":
            panels.preseed_xfce_panel(self.env["XDG_CONFIG_HOME"], **self.panel_options)
        self._start_xvfb()
        self._start_session_bus()
        if self.accessibility:
            self._start_accessibility_bus()
        self.x = x11.X11(self.display)
        if self.monitor_layout:
            self.x.set_monitors(self.monitor_layout)
        self.input = x11.Input(self.env, self.x)
        self.map_recorder = x11.MapRecorder(self.display)
        if self.accessibility:
            self.a11y = a11y.Agent(self)
        if self.tray_kind:
            self.tray = tray.start(self, self.tray_kind)
        if self.panel_kind:
            # The panel's settings and the session's variables come first:
            # the window manager and the session's daemons read them too.
            self.panel = panels.make_panel(self, self.panel_kind, **self.panel_options)
            self.panel.prepare()
        if self.wm_kind:
            self.wm = panels.WindowManager(self, self.wm_kind)
        if self.panel and self.start_panel_now:
            self.panel.start()

    def _prepare_environment(self):
        env = {k: v for k, v in os.environ.items() if k not in _SESSION_VARIABLES}
        home = self.tmp / "home"
        runtime = self.tmp / "runtime"
        for folder in (home, runtime, home / ".config", home / ".cache", home / ".local/share"):
            folder.mkdir(parents=True, exist_ok=True)
        runtime.chmod(0o700)
        bin_dir = self.tmp / "bin"
        bin_dir.mkdir()
        self.xdg_open_log = self.tmp / "xdg-open.log"
        _write_recording_xdg_open(bin_dir / "xdg-open", self.xdg_open_log)
        env.update(
            HOME=str(home),
            XDG_RUNTIME_DIR=str(runtime),
            XDG_CONFIG_HOME=str(home / ".config"),
            XDG_CACHE_HOME=str(home / ".cache"),
            XDG_DATA_HOME=str(home / ".local/share"),
            PATH=f"{bin_dir}:{env.get('PATH', '/usr/bin:/bin')}",
            LANG="C.UTF-8",
            TZ="UTC",
            QT_QPA_PLATFORM="xcb",
            QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
            QT_ACCESSIBILITY="1",
        )
        env[MARKER_VARIABLE] = self.marker
        self.env = env

    # Processes ---------------------------------------------------------------

    def spawn(self, label, argv, env=None, cwd=None, pass_fds=()):
        """Start a helper process of the desktop in its own process group.

        Its output goes to a log file in tmp (see `log`); it is ended when the
        desktop closes.
        """
        env = dict(self.env if env is None else env)
        env[MARKER_VARIABLE] = self.marker
        log_path = self.tmp / f"{label}.log"
        log = open(log_path, "ab")
        self._logs.append(log)
        proc = subprocess.Popen(
            argv, env=env, cwd=cwd, stdin=subprocess.DEVNULL, stdout=log, stderr=log,
            start_new_session=True, pass_fds=pass_fds,
        )
        self._procs.append((label, proc))
        return proc

    def adopt(self, label, proc):
        """Have the desktop end a process that was started elsewhere."""
        self._procs.append((label, proc))

    def log(self, label):
        """Text that helper `label` has written so far."""
        path = self.tmp / f"{label}.log"
        return path.read_text(errors="replace") if path.exists() else ""

    def _start_xvfb(self):
        read_fd, write_fd = os.pipe()
        try:
            argv = [
                XVFB, "-displayfd", str(write_fd), "-screen", "0",
                f"{self.screen_pixels[0]}x{self.screen_pixels[1]}x{self.depth}",
                "-nolisten", "tcp", "-noreset", "-ac", "+extension", "XTEST",
            ]
            proc = self.spawn("xvfb", argv, pass_fds=(write_fd,))
        finally:
            os.close(write_fd)
        number = _read_line(read_fd, 30, lambda: proc.poll() is not None)
        if not number.strip().isdigit():
            raise RuntimeError(f"Xvfb did not start: {self.log('xvfb')}")
        self.display = f":{number.strip()}"
        self.env["DISPLAY"] = self.display

    def _start_session_bus(self):
        start_session_bus(self, "--session", self.tmp / "session-bus")

    def _start_accessibility_bus(self):
        self.spawn("at-spi", [AT_SPI_BUS_LAUNCHER, "--launch-immediately", "--a11y=1"])
        # The launcher owns org.a11y.Bus on the session bus once its own bus
        # runs; programs ask it for the address at start.
        wait_until(
            lambda: self._bus_call("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus.GetAddress"),
            30, "the accessibility bus",
        )

    def _bus_call(self, service, path, method):
        result = subprocess.run(
            ["dbus-send", "--session", "--print-reply", f"--dest={service}", path, method],
            env=self.env, capture_output=True, text=True, timeout=10,
        )
        return result.stdout if result.returncode == 0 else None

    def close(self):
        """End every process of the desktop and remove its files."""
        self._keep_artifacts()
        for closer in (self.panel, self.a11y, self.map_recorder, self.x):
            if closer is not None:
                try:
                    closer.close()
                except Exception:  # noqa: BLE001 - the server may be gone already
                    pass
        self.panel = None
        self.a11y = None
        self.map_recorder = None
        self.x = None
        # The newest first: programs, then the tray, the buses, the X server.
        for label, proc in reversed(self._procs):
            _end_group(proc)
        self._procs.clear()
        _sweep(self.marker)
        _reap_orphans()
        for log in self._logs:
            log.close()
        self._logs.clear()
        if self.tmp is not None:
            shutil.rmtree(self.tmp, ignore_errors=True)

    def _keep_artifacts(self):
        folder = os.environ.get(ARTIFACTS_VARIABLE)
        if not folder or self.tmp is None:
            return
        target = pathlib.Path(folder) / f"desktop-{time.strftime('%H%M%S')}-{self.marker[:8]}"
        target.mkdir(parents=True, exist_ok=True)
        for log in self.tmp.glob("*.log"):
            shutil.copy(log, target / log.name)
        if self.x is not None:
            try:
                self.x.screenshot().save(target / "screen.png")
            except Exception:  # noqa: BLE001 - the server may be gone already
                pass

    # Programs under test -----------------------------------------------------

    def launch(self, argv, cwd, lang=None, fake_time=None, extra_env=None, label=None):
        """Start a program under test on this desktop; returns a rig.program.Program."""
        from .program import Program  # local import: program uses Desktop's env

        return Program.start(self, argv, cwd, lang=lang, fake_time=fake_time,
                             extra_env=extra_env, label=label)

    def start_tray(self, kind="tint2", corner="top left"):
        """Start a tray host now (see rig.tray.start), for a desktop made
        without one or to put the panel in another corner; returns it."""
        if self.tray is not None:
            raise RuntimeError(f"this desktop has a tray host already: {self.tray.kind}")
        self.tray = tray.start(self, kind, corner)
        return self.tray

    # The same on every desktop, the Wayland one included ---------------------

    def screenshot(self, x=0, y=0, width=None, height=None):
        """The screen contents of a rectangle as a PIL RGB image."""
        return self.x.screenshot(x, y, width, height)

    def move(self, x, y):
        """Move the pointer to (x, y) and wait until it is there."""
        self.input.move(x, y)

    def click(self, x, y, button=1):
        """Press and release a pointer button at (x, y): 1 left, 2 middle, 3 right."""
        self.input.click(x, y, button=button)

    def windows_of(self, pid, title=None):
        """Mapped top-level windows of process pid (with this title)."""
        return self.x.windows(title=title, pid=pid, top_level_only=True)

    def close_window(self, window):
        """Ask a top-level window to close, as its close button would."""
        self.x.request_close(window.id)

    # Where windows go ----------------------------------------------------------

    # The program places its dialog itself; on Wayland the compositor does.
    places_windows_itself = False

    def monitors(self):
        """The monitors, each (x, y, width, height)."""
        return self.x.monitors()

    def monitor_at(self, point):
        """The monitor that holds a screen point (the first one listed where
        monitors overlap)."""
        for monitor in self.monitors():
            if inside(point, monitor):
                return monitor
        raise AssertionError(f"no monitor holds {point}: {self.monitors()}")

    def work_area(self, point):
        """The part of the monitor at a screen point that windows may take:
        the monitor within the window manager's _NET_WORKAREA, or where it
        publishes none (i3), the monitor less the panel's strips along the
        edges they stand at (panels there reserve theirs: i3bar)."""
        monitor = self.monitor_at(point)
        area = self.x.work_area()
        if area is not None:
            return intersection(monitor, area)
        for strip in self.panel.rects() if self.panel is not None else []:
            monitor = less_strip(monitor, strip)
        return monitor

    def outer_frame(self, window):
        """The window's outer rectangle with the frame the manager draws
        around it (rig.x11.X11.frame), or None before it has one."""
        return self.x.frame(window.id)

    # Convenience -------------------------------------------------------------

    def wait_for_window(self, title, pid=None, timeout=20):
        """The first mapped window with this title (and owner pid), once there."""
        found = wait_until(lambda: self.x.windows(title=title, pid=pid), timeout,
                           f"a mapped window titled {title!r}")
        return found[0]

    def wait_for_no_window(self, title, pid=None, timeout=20):
        wait_until(lambda: not self.x.windows(title=title, pid=pid), timeout,
                   f"no mapped window titled {title!r}")

    def accessible_tree(self, pid, timeout=20):
        """The AT-SPI tree of the application with process id pid (rig.a11y.Node)."""
        return self.a11y.tree(pid, timeout=timeout)

    def xdg_open_calls(self):
        """Argument lists of every xdg-open call on this desktop so far."""
        if not self.xdg_open_log.exists():
            return []
        calls = []
        for record in self.xdg_open_log.read_bytes().split(b"\0\n"):
            if record:
                calls.append([arg.decode("utf-8", "replace") for arg in record.split(b"\0")])
        return calls


def inside(point, rect):
    """True when a screen point lies in a rectangle (x, y, width, height)."""
    x, y = point
    return rect[0] <= x < rect[0] + rect[2] and rect[1] <= y < rect[1] + rect[3]


def contains(outer, inner):
    """True when rectangle inner lies wholly in rectangle outer."""
    return (outer[0] <= inner[0] and inner[0] + inner[2] <= outer[0] + outer[2]
            and outer[1] <= inner[1] and inner[1] + inner[3] <= outer[1] + outer[3])


def intersection(a, b):
    """The common part of two rectangles, (x, y, 0, 0) where there is none."""
    left, top = max(a[0], b[0]), max(a[1], b[1])
    right, bottom = min(a[0] + a[2], b[0] + b[2]), min(a[1] + a[3], b[1] + b[3])
    return (left, top, max(0, right - left), max(0, bottom - top))


def less_strip(area, strip):
    """An area less a strip that stands along one of its edges: a panel
    along the bottom edge takes its height from the bottom, and so on. A
    strip that lies along no edge, or outside the area, leaves it."""
    x, y, width, height = area
    sx, sy, sw, sh = intersection(area, strip)
    if sw == 0 or sh == 0:
        return area
    if sw >= sh:  # a horizontal strip: at the top or the bottom edge
        if sy == y:
            return (x, y + sh, width, height - sh)
        if sy + sh == y + height:
            return (x, y, width, height - sh)
    else:
        if sx == x:
            return (x + sw, y, width - sw, height)
        if sx + sw == x + width:
            return (x, y, width - sw, height)
    return area


def _write_recording_xdg_open(path, log_path):
    # Each call appends its arguments separated by NUL and ends the record
    # with NUL and a newline, so any argument text survives.
    path.write_text(
        "#!/bin/sh\n"
        f"log='{log_path}'\n"
        "{ for arg in \"$@\"; do printf '%s\\0' \"$arg\"; done; printf '\\n'; } >> \"$log\"\n"
        "exit 0\n"
    )
    path.chmod(0o755)


def start_session_bus(desktop, bus_option, socket):
    """Start the desktop's own dbus-daemon (`bus_option` is "--session" or
    "--config-file=…") listening on `socket`, and put its address into the
    desktop's environment."""
    read_fd, write_fd = os.pipe()
    try:
        argv = [
            DBUS_DAEMON, bus_option, "--nofork", "--nopidfile",
            f"--address=unix:path={socket}", f"--print-address={write_fd}",
        ]
        proc = desktop.spawn("dbus", argv, pass_fds=(write_fd,))
    finally:
        os.close(write_fd)
    address = _read_line(read_fd, 30, lambda: proc.poll() is not None).strip()
    if not address:
        raise RuntimeError(f"dbus-daemon did not start: {desktop.log('dbus')}")
    desktop.env["DBUS_SESSION_BUS_ADDRESS"] = address


def _read_line(fd, timeout, died):
    """Read one line from a pipe that a starting server writes to."""
    data = b""
    deadline = time.monotonic() + timeout
    try:
        while b"\n" not in data:
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                raise WaitTimeout("a server did not report its address in time")
            ready, _, _ = select.select([fd], [], [], min(remaining, 0.2))
            if ready:
                chunk = os.read(fd, 256)
                if not chunk:
                    break
                data += chunk
            elif died():
                break
    finally:
        os.close(fd)
    return data.decode()


def _end_group(proc, grace=5):
    """End a process and its process group: TERM, then KILL after a grace time."""
    if proc.poll() is None:
        try:
            os.killpg(proc.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        try:
            proc.wait(timeout=grace)
        except subprocess.TimeoutExpired:
            pass
    try:
        os.killpg(proc.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    try:
        proc.wait(timeout=grace)
    except subprocess.TimeoutExpired:
        pass


def _become_subreaper():
    """Adopt orphaned descendants (e.g. helpers whose parent was killed) so
    that they can be reaped here; the init of a container may not reap them."""
    try:
        libc = ctypes.CDLL(None, use_errno=True)
        libc.prctl(36, 1, 0, 0, 0)  # PR_SET_CHILD_SUBREAPER
    except (OSError, AttributeError):
        pass


def _reap_orphans():
    """Collect adopted helpers that have ended (zombies whose parent is us)."""
    me = os.getpid()
    for entry in os.scandir("/proc"):
        if not entry.name.isdigit():
            continue
        try:
            with open(f"/proc/{entry.name}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        state, ppid = fields[0], int(fields[1])
        if state == "Z" and ppid == me:
            try:
                os.waitpid(int(entry.name), os.WNOHANG)
            except ChildProcessError:
                pass


def _marked_pids(marker):
    needle = f"{MARKER_VARIABLE}={marker}".encode()
    pids = []
    for entry in os.scandir("/proc"):
        if not entry.name.isdigit() or int(entry.name) == os.getpid():
            continue
        try:
            with open(f"/proc/{entry.name}/environ", "rb") as f:
                if needle in f.read().split(b"\0"):
                    pids.append(int(entry.name))
        except OSError:
            continue
    return pids


def _sweep(marker):
    """Kill whatever still carries the desktop's marker: helpers that a bus
    started on demand or that left their process group."""
    deadline = time.monotonic() + 5
    while True:
        pids = _marked_pids(marker)
        if not pids:
            return
        for pid in pids:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        if time.monotonic() > deadline:
            raise RuntimeError(f"processes of the test desktop survived SIGKILL: {pids}")
        time.sleep(0.05)
