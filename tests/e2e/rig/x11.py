"""Window queries, screenshots, input and close requests on an X display.

Under the bare Xvfb of the rig no window manager runs, so top-level windows are
direct children of the root window and their client areas stand exactly where
the program put them. Under a reparenting window manager (openbox, xfwm4) a
program's top-level window is a child of the manager's frame; the queries
here then mean the client window (the one carrying WM_STATE), and
`frame_extents` / `frame` tell where the frame stands around it; where the
manager publishes no frame extents (i3), `frame` reads the frame from the
window tree.
"""

import ctypes
import ctypes.util
import dataclasses
import select
import subprocess
import threading
import time

from PIL import Image
from Xlib import X, Xatom, display as xdisplay, error as xerror
from Xlib.ext import randr
from Xlib.protocol import event as xevent, rq

from .waiting import WaitTimeout, wait_until


@dataclasses.dataclass(frozen=True)
class Window:
    """A snapshot of one X window: absolute geometry of its inside area."""

    id: int
    title: str
    x: int
    y: int
    width: int
    height: int
    mapped: bool  # viewable: mapped and all its ancestors mapped
    pid: int | None
    wm_class: tuple

    @property
    def center(self):
        return (self.x + self.width // 2, self.y + self.height // 2)

    def to_screen(self, x, y):
        """Screen coordinates of a point given relative to the window."""
        return (self.x + x, self.y + y)


class _SetMonitor(rq.Request):
    """RandR's SetMonitor (1.5) with the monitor's fields in line: the
    request of python-xlib 0.33 cannot pack its nested monitor."""

    _request = rq.Struct(
        rq.Card8("opcode"), rq.Opcode(43), rq.RequestLength(), rq.Window("window"),
        rq.Card32("name"), rq.Bool("primary"), rq.Bool("automatic"), rq.LengthOf("outputs", 2),
        rq.Int16("x"), rq.Int16("y"), rq.Card16("width"), rq.Card16("height"),
        rq.Card32("width_in_millimeters"), rq.Card32("height_in_millimeters"),
        rq.List("outputs", rq.Card32Obj))


class X11:
    """One connection to the display with the queries the tests need."""

    def __init__(self, display_name):
        self.display_name = display_name
        self._d = xdisplay.Display(display_name)
        self._root = self._d.screen().root
        self._atoms = {}

    def close(self):
        self._d.close()

    def atom(self, name):
        if name not in self._atoms:
            self._atoms[name] = self._d.intern_atom(name)
        return self._atoms[name]

    def selection_owner(self, name):
        """Window id owning the named selection, 0 when nobody owns it."""
        owner = self._d.get_selection_owner(self.atom(name))
        return owner if isinstance(owner, int) else owner.id

    def set_root_cardinal(self, name, value):
        self._root.change_property(self.atom(name), Xatom.CARDINAL, 32, [value])
        self._d.sync()

    # Monitors and the work area -------------------------------------------

    @property
    def size(self):
        screen = self._d.screen()
        return (screen.width_in_pixels, screen.height_in_pixels)

    def monitors(self):
        """The screen's monitors (RandR), each (x, y, width, height); the
        whole screen where RandR names none."""
        found = [(m.x, m.y, m.width_in_pixels, m.height_in_pixels)
                 for m in self._root.xrandr_get_monitors(is_active=True).monitors]
        return found or [(0, 0, *self.size)]

    def set_monitors(self, rects):
        """Divide the screen into these monitors, each (x, y, width, height),
        as `xrandr --setmonitor` does: the first one holds the screen's one
        output and is the primary monitor, the others hold none. Programs
        that start afterwards see them (Qt, panels, window managers)."""
        outputs = list(self._root.xrandr_get_screen_resources().outputs)
        for number, (x, y, width, height) in enumerate(rects):
            _SetMonitor(display=self._d.display, opcode=self._d.display.get_extension_major(randr.extname),
                        window=self._root, name=self.atom(f"PENDALO-{number}"),
                        primary=number == 0, automatic=False, x=x, y=y, width=width,
                        height=height,
                        # 96 dots per inch.
                        width_in_millimeters=round(width * 25.4 / 96),
                        height_in_millimeters=round(height * 25.4 / 96),
                        outputs=outputs[:1] if number == 0 else [])
        self._d.sync()
        wanted = sorted(tuple(r) for r in rects)
        wait_until(lambda: sorted(self.monitors()) == wanted, 10, f"the monitors {wanted}")

    def work_area(self):
        """The window manager's work area of the current desktop
        (_NET_WORKAREA) as (x, y, width, height), or None where it publishes
        none."""
        areas = self._cardinals(self._root.id, "_NET_WORKAREA")
        if not areas or len(areas) < 4:
            return None
        current = self._cardinals(self._root.id, "_NET_CURRENT_DESKTOP") or [0]
        first = 4 * current[0] if len(areas) >= 4 * (current[0] + 1) else 0
        return tuple(areas[first:first + 4])

    # Window tree -----------------------------------------------------------

    def _title(self, win):
        prop = win.get_full_property(self.atom("_NET_WM_NAME"), self.atom("UTF8_STRING"))
        if prop is not None and prop.value:
            value = prop.value
            return value.decode("utf-8", "replace") if isinstance(value, bytes) else str(value)
        prop = win.get_full_property(Xatom.WM_NAME, X.AnyPropertyType)
        if prop is not None and prop.value:
            value = prop.value
            return value.decode("latin-1") if isinstance(value, bytes) else str(value)
        return ""

    def _pid(self, win):
        prop = win.get_full_property(self.atom("_NET_WM_PID"), Xatom.CARDINAL)
        return int(prop.value[0]) if prop is not None and len(prop.value) else None

    def _wm_class(self, win):
        prop = win.get_full_property(Xatom.WM_CLASS, Xatom.STRING)
        if prop is None or not prop.value:
            return ()
        value = prop.value
        if isinstance(value, bytes):
            value = value.decode("latin-1")
        return tuple(part for part in value.split("\0") if part)

    def window(self, wid):
        """Snapshot of window wid, or None when it no longer exists."""
        win = self._d.create_resource_object("window", wid)
        try:
            attrs = win.get_attributes()
            geom = win.get_geometry()
            origin = win.translate_coords(self._root, 0, 0)
            return Window(
                id=wid,
                title=self._title(win),
                x=-origin.x,
                y=-origin.y,
                width=geom.width,
                height=geom.height,
                mapped=attrs.map_state == X.IsViewable,
                pid=self._pid(win),
                wm_class=self._wm_class(win),
            )
        except (xerror.BadWindow, xerror.BadDrawable, xerror.BadMatch):
            return None

    def children(self, wid=None):
        """Ids of the direct children of wid (the root window by default)."""
        win = self._root if wid is None else self._d.create_resource_object("window", wid)
        try:
            return [child.id for child in win.query_tree().children]
        except xerror.BadWindow:
            return []

    def descendants(self, wid=None):
        """Ids of all windows below wid, depth first."""
        result = []
        stack = list(reversed(self.children(wid)))
        while stack:
            child = stack.pop()
            result.append(child)
            stack.extend(reversed(self.children(child)))
        return result

    def has_wm_state(self, wid):
        """True when a window manager manages wid as a client window."""
        win = self._d.create_resource_object("window", wid)
        try:
            return win.get_full_property(self.atom("WM_STATE"), X.AnyPropertyType) is not None
        except (xerror.BadWindow, xerror.BadAtom):
            return False

    def top_level(self):
        """Ids of the top-level windows: the root's children, except that a
        window manager's frame stands for the client window inside it."""
        result = []
        for wid in self.children():
            if self.has_wm_state(wid):
                result.append(wid)
                continue
            clients = [child for child in self.descendants(wid) if self.has_wm_state(child)]
            result.extend(clients or [wid])
        return result

    def windows(self, title=None, pid=None, mapped_only=True, top_level_only=False):
        """Snapshots of the windows with this exact title and/or owner pid;
        with top_level_only, of top-level windows only (see `top_level`)."""
        ids = self.top_level() if top_level_only else self.descendants()
        found = []
        for wid in ids:
            info = self.window(wid)
            if info is None:
                continue
            if mapped_only and not info.mapped:
                continue
            if title is not None and info.title != title:
                continue
            if pid is not None and info.pid != pid:
                continue
            found.append(info)
        return found

    # What a window manager says about a window --------------------------------

    def _cardinals(self, wid, name):
        win = self._d.create_resource_object("window", wid)
        try:
            prop = win.get_full_property(self.atom(name), Xatom.CARDINAL)
        except xerror.BadWindow:
            return None
        return list(prop.value) if prop is not None else None

    def _atom_list(self, wid, name):
        win = self._d.create_resource_object("window", wid)
        try:
            prop = win.get_full_property(self.atom(name), Xatom.ATOM)
        except xerror.BadWindow:
            return None
        if prop is None:
            return None
        return [self._d.get_atom_name(atom) for atom in prop.value]

    def startup_id(self, wid):
        """The window's startup id (_NET_STARTUP_ID), or None."""
        win = self._d.create_resource_object("window", wid)
        try:
            prop = win.get_full_property(self.atom("_NET_STARTUP_ID"), self.atom("UTF8_STRING"))
        except xerror.BadWindow:
            return None
        return bytes(prop.value).decode() if prop is not None else None

    def frame_extents(self, wid):
        """(left, right, top, bottom) of the frame around client window wid
        from _NET_FRAME_EXTENTS, or None while the manager has set none."""
        value = self._cardinals(wid, "_NET_FRAME_EXTENTS")
        return tuple(value) if value and len(value) == 4 else None

    def frame(self, wid):
        """Outer rectangle (x, y, width, height) of client window wid with its
        frame, or None while the window or its frame extents are unknown.
        Where the manager publishes no frame extents at all (i3), the frame
        is the client's outermost ancestor below the root, once it has one."""
        window = self.window(wid)
        extents = self.frame_extents(wid)
        if window is None:
            return None
        if extents is None:
            return None if self.supported("_NET_FRAME_EXTENTS") else self._outermost_frame(wid)
        left, right, top, bottom = extents
        return (window.x - left, window.y - top, window.width + left + right,
                window.height + top + bottom)

    def supported(self, name):
        """True when the window manager lists the named atom in _NET_SUPPORTED."""
        return name in (self._atom_list(self._root.id, "_NET_SUPPORTED") or [])

    def _outermost_frame(self, wid):
        """Outer rectangle of the window that frames client window wid: its
        ancestor just below the root; None while wid is not reparented."""
        win = self._d.create_resource_object("window", wid)
        try:
            while True:
                parent = win.query_tree().parent
                if parent.id == self._root.id or parent.id == X.NONE:
                    break
                win = parent
            if win.id == wid:
                return None
            geom = win.get_geometry()
        except (xerror.BadWindow, xerror.BadDrawable):
            return None
        border = geom.border_width
        return (geom.x, geom.y, geom.width + 2 * border, geom.height + 2 * border)

    def wait_for_frame(self, wid, timeout=10):
        """The outer rectangle of client window wid once its manager has
        framed it (see `frame`)."""
        return wait_until(lambda: self.frame(wid), timeout, f"a frame around window {wid:#x}")

    def allowed_actions(self, wid):
        """Atom names in _NET_WM_ALLOWED_ACTIONS ("_NET_WM_ACTION_MOVE", ...),
        or None while the manager has set none."""
        return self._atom_list(wid, "_NET_WM_ALLOWED_ACTIONS")

    def window_type(self, wid):
        """Atom names in _NET_WM_WINDOW_TYPE ("_NET_WM_WINDOW_TYPE_DIALOG", ...),
        most preferred first, or None when the window names no type."""
        return self._atom_list(wid, "_NET_WM_WINDOW_TYPE")

    def wm_state(self, wid):
        """Atom names in _NET_WM_STATE ("_NET_WM_STATE_ABOVE", ...), or None."""
        return self._atom_list(wid, "_NET_WM_STATE")

    def active_window(self):
        """The client window the manager reports as active, or None."""
        prop = self._root.get_full_property(self.atom("_NET_ACTIVE_WINDOW"), Xatom.WINDOW)
        return int(prop.value[0]) if prop is not None and len(prop.value) and prop.value[0] else None

    def manages_a_new_window(self, wait=1.0):
        """True when a window mapped now is managed (given WM_STATE) by the
        window manager within `wait` seconds; the window is destroyed
        again. Openbox announces itself before it handles map requests: one
        that comes in that moment is lost, and its window never shows."""
        win = self._root.create_window(-20, -20, 10, 10, 0, X.CopyFromParent)
        win.set_wm_name("pendalo-rig-probe")
        win.map()
        self._d.sync()
        try:
            return wait_until(lambda: self.has_wm_state(win.id), wait, "the probe window managed")
        except WaitTimeout:
            return False
        finally:
            win.destroy()
            self._d.sync()

    def window_manager(self):
        """Name of the running EWMH window manager, or None when none runs."""
        prop = self._root.get_full_property(self.atom("_NET_SUPPORTING_WM_CHECK"), Xatom.WINDOW)
        if prop is None or not len(prop.value):
            return None
        check = self.window(int(prop.value[0]))
        return check.title if check is not None else None

    # Pictures --------------------------------------------------------------

    def screenshot(self, x=0, y=0, width=None, height=None):
        """The screen contents of a rectangle as an RGB image."""
        screen = self._d.screen()
        width = screen.width_in_pixels - x if width is None else width
        height = screen.height_in_pixels - y if height is None else height
        raw = self._root.get_image(x, y, width, height, X.ZPixmap, 0xFFFFFFFF)
        # Xvfb's 24-bit screens store pixels as 32-bit little-endian words.
        return Image.frombytes("RGB", (width, height), raw.data, "raw", "BGRX")

    def pixel(self, x, y):
        return self.screenshot(x, y, 1, 1).getpixel((0, 0))

    # Requests --------------------------------------------------------------

    def request_close(self, wid):
        """Ask a window to close as a window manager would: WM_DELETE_WINDOW."""
        win = self._d.create_resource_object("window", wid)
        message = xevent.ClientMessage(
            window=win,
            client_type=self.atom("WM_PROTOCOLS"),
            data=(32, [self.atom("WM_DELETE_WINDOW"), X.CurrentTime, 0, 0, 0]),
        )
        win.send_event(message, event_mask=X.NoEventMask)
        self._d.sync()

    def pointer(self):
        reply = self._root.query_pointer()
        return (reply.root_x, reply.root_y)


def selection_owner_on(display_name, selection):
    """Window id owning the named selection on another X server, 0 when
    nobody owns it, through libX11: python-xlib cannot hold a second
    display whose extensions differ from the first one's (Xwayland's RandR
    events beside Xvfb's)."""
    libx11 = ctypes.CDLL(ctypes.util.find_library("X11"))
    libx11.XOpenDisplay.restype = ctypes.c_void_p
    libx11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    libx11.XInternAtom.restype = ctypes.c_ulong
    libx11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    libx11.XGetSelectionOwner.restype = ctypes.c_ulong
    libx11.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    libx11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    connection = libx11.XOpenDisplay(display_name.encode())
    if not connection:
        raise RuntimeError(f"cannot open the X display {display_name}")
    try:
        return libx11.XGetSelectionOwner(connection, libx11.XInternAtom(connection,
                                                                        selection.encode(), 0))
    finally:
        libx11.XCloseDisplay(connection)


class MapRecorder:
    """Records every top-level window that gets mapped, with its title (under
    a window manager: the client window in each frame that gets mapped).

    It runs its own connection on a thread and listens to the root window's
    structure events, so a window that is mapped only for a moment is still
    seen. The title is read when the map is reported.
    """

    def __init__(self, display_name):
        self._d = xdisplay.Display(display_name)
        self._root = self._d.screen().root
        self._root.change_attributes(event_mask=X.SubstructureNotifyMask)
        self._d.sync()
        self._net_wm_name = self._d.intern_atom("_NET_WM_NAME")
        self._utf8 = self._d.intern_atom("UTF8_STRING")
        self._wm_state = self._d.intern_atom("WM_STATE")
        self._lock = threading.Lock()
        self._mapped = []
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._run, name="MapRecorder", daemon=True)
        self._thread.start()

    def _title(self, win):
        for atom, kind in ((self._net_wm_name, self._utf8), (Xatom.WM_NAME, X.AnyPropertyType)):
            prop = win.get_full_property(atom, kind)
            if prop is not None and prop.value:
                value = prop.value
                return value.decode("utf-8", "replace") if isinstance(value, bytes) else str(value)
        return ""

    def _client(self, win):
        """The client window inside a window manager's frame, or win itself.

        A manager maps the client inside its frame before the frame, so the
        client is there when the frame's map is reported.
        """
        if win.get_full_property(self._wm_state, X.AnyPropertyType) is not None:
            return win
        stack = list(win.query_tree().children)
        while stack:
            child = stack.pop()
            if child.get_full_property(self._wm_state, X.AnyPropertyType) is not None:
                return child
            stack.extend(child.query_tree().children)
        return win

    def _run(self):
        fd = self._d.fileno()
        while not self._stop.is_set():
            if not self._d.pending_events():
                select.select([fd], [], [], 0.1)
            while self._d.pending_events():
                ev = self._d.next_event()
                if ev.type == X.MapNotify:
                    try:
                        window = self._client(ev.window)
                        title = self._title(window)
                    except (xerror.BadWindow, xerror.BadValue):
                        window, title = ev.window, None  # already gone again
                    with self._lock:
                        self._mapped.append((window.id, title, time.monotonic()))

    def mapped(self):
        """(window id, title) of every top-level map seen so far."""
        with self._lock:
            return [(wid, title) for wid, title, _ in self._mapped]

    def first_map_after(self, title, after):
        """When (time.monotonic()) a window titled `title` was first mapped
        after the moment `after`, or None."""
        with self._lock:
            return next((at for _, t, at in self._mapped if t == title and at > after), None)

    def titles(self):
        return [title for _, title in self.mapped()]

    def close(self):
        self._stop.set()
        self._thread.join(timeout=5)
        self._d.close()


class Input:
    """Pointer and keyboard input through xdotool (XTEST)."""

    def __init__(self, env, x11):
        self._env = env
        self._x = x11

    def _xdotool(self, *args):
        subprocess.run(["xdotool", *map(str, args)], env=self._env, check=True,
                       timeout=30, capture_output=True)

    def move(self, x, y):
        """Move the pointer and wait until the server has it there.

        xdotool's own --sync waits for a motion, which never comes when the
        pointer is there already, so the position is polled instead.
        """
        self._xdotool("mousemove", x, y)
        wait_until(lambda: self._x.pointer() == (x, y), 10, f"the pointer at {(x, y)}")

    def click(self, x, y, button=1):
        """Move the pointer to (x, y) and press and release a button there."""
        self.move(x, y)
        self._xdotool("click", button)

    def press(self, x, y, button=1):
        self.move(x, y)
        self._xdotool("mousedown", button)

    def release(self, button=1):
        self._xdotool("mouseup", button)

    def key(self, *keys):
        """Send key strokes such as "Return" or "alt+F4" to the focused window."""
        self._xdotool("key", *keys)

    def type(self, text):
        self._xdotool("type", "--", text)
