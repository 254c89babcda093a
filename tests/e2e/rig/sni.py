"""A StatusNotifierItem host for a test desktop, and the host's side of the
items: reading their properties and activating them as a panel would.
`ItemReader` reads the items of any watcher, a real panel's included;
`StatusNotifierHost` also runs a stand-in watcher of the rig's own.

    with Desktop() as desktop:
        host = StatusNotifierHost(desktop)  # before the program starts
        program = pendalo.start(desktop, folder=...)
        item = host.wait_for_item(program)
        title = host.tooltip(item)[2]
        host.activate(item, 100, 100)

The watcher runs as a process of the desktop (rig/sni_watcher.py). The host's
calls go over a connection of this process to the desktop's session bus.
"""

import pathlib
import re
import sys

from gi.repository import Gio, GLib

from .waiting import wait_until

_WATCHER = pathlib.Path(__file__).with_name("sni_watcher.py")
WATCHER_NAME = "org.kde.StatusNotifierWatcher"
WATCHER_PATH = "/StatusNotifierWatcher"
ITEM_PATH = "/StatusNotifierItem"
ITEM_INTERFACE = "org.kde.StatusNotifierItem"
CALL_TIMEOUT_MS = 10_000


class ItemReader:
    """Context manager: a bus connection of this process to the desktop's
    session bus (or to bus_address), to read the items registered with the
    StatusNotifierWatcher there, a panel's or the rig's own, and to drive
    them as a host does."""

    def __init__(self, desktop, bus_address=None):
        self.desktop = desktop
        self.connection = Gio.DBusConnection.new_for_address_sync(
            bus_address or desktop.env["DBUS_SESSION_BUS_ADDRESS"],
            Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
            | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
            None, None)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def close(self):
        if self.connection is not None:
            try:
                self.connection.close_sync(None)
            except GLib.Error:
                pass  # the bus may be gone already
            self.connection = None

    # Calls --------------------------------------------------------------------

    def _call(self, name, path, interface, method, parameters=None, reply=None):
        result = self.connection.call_sync(
            name, path, interface, method, parameters,
            GLib.VariantType(reply) if reply else None,
            Gio.DBusCallFlags.NONE, CALL_TIMEOUT_MS, None)
        return result.unpack() if result is not None else None

    def _property(self, name, path, interface, prop):
        (value,) = self._call(name, path, "org.freedesktop.DBus.Properties", "Get",
                              GLib.Variant("(ss)", (interface, prop)), "(v)")
        return value

    def watcher_property(self, prop):
        return self._property(WATCHER_NAME, WATCHER_PATH, WATCHER_NAME, prop)

    def items(self):
        """Registered items as (bus name, object path). Watchers write an
        item as its bus name, followed by its path ("name/path") or, GNOME's
        extension, by "@" and its path."""
        found = []
        for item in self.watcher_property("RegisteredStatusNotifierItems"):
            name, at, path = item.partition("@/")
            if at:
                found.append((name, "/" + path))
                continue
            slash = item.find("/")
            found.append((item, ITEM_PATH) if slash < 0 else (item[:slash], item[slash:]))
        return found

    def watcher_owner(self):
        """Unique bus name of the watcher's owner, or None while nobody owns it."""
        try:
            (owner,) = self._call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                  "org.freedesktop.DBus", "GetNameOwner",
                                  GLib.Variant("(s)", (WATCHER_NAME,)), "(s)")
            return owner
        except GLib.Error:
            return None

    def has_name(self, name):
        """True while someone owns the bus name."""
        try:
            self._call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                       "GetNameOwner", GLib.Variant("(s)", (name,)), "(s)")
            return True
        except GLib.Error:
            return False

    def items_of(self, program):
        """Every item that program has registered with the watcher."""
        if self.watcher_owner() is None:
            return []
        found = []
        for item in self.items():
            try:
                if self.bus_name_pid(item[0]) == program.pid:
                    found.append(item)
            except GLib.Error:
                continue  # an item whose connection has just gone
        return found

    def item_of(self, program):
        """The (first) item that program has registered with the watcher, or None."""
        found = self.items_of(program)
        return found[0] if found else None

    def bus_name_pid(self, bus_name):
        (pid,) = self._call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                            "GetConnectionUnixProcessID", GLib.Variant("(s)", (bus_name,)), "(u)")
        return pid

    def wait_for_item(self, program, timeout=20):
        """The item that program registered, once it has."""

        return program.wait_until(lambda: self.item_of(program), timeout, f"a StatusNotifierItem of pid {program.pid}")

    def item_property(self, item, prop):
        return self._property(item[0], item[1], ITEM_INTERFACE, prop)

    def tooltip(self, item):
        """The item's ToolTip: (icon name, icon pixmaps, title, description)."""
        return self.item_property(item, "ToolTip")

    def tooltip_title(self, item):
        """The title of the item's ToolTip: the text a host shows on hover."""
        return self.tooltip(item)[2]

    def icon_pixmaps(self, item):
        """The item's IconPixmap as {(width, height): ARGB32 bytes in network order}."""
        return {(w, h): bytes(data) for w, h, data in self.item_property(item, "IconPixmap")}

    def activate(self, item, x, y):
        """What a host does on a click with the primary button."""
        self._call(item[0], item[1], ITEM_INTERFACE, "Activate", GLib.Variant("(ii)", (x, y)))

    def context_menu(self, item, x, y):
        """What a host does on a click with the secondary button."""
        self._call(item[0], item[1], ITEM_INTERFACE, "ContextMenu", GLib.Variant("(ii)", (x, y)))

    def provide_activation_token(self, item, token):
        """What Plasma does before each click: hands the item a token for the
        window the click may open."""
        self._call(item[0], item[1], ITEM_INTERFACE, "ProvideXdgActivationToken",
                   GLib.Variant("(s)", (token,)))

    def secondary_activate(self, item, x, y):
        """What a host does on a click with the middle button."""
        self._call(item[0], item[1], ITEM_INTERFACE, "SecondaryActivate",
                   GLib.Variant("(ii)", (x, y)))

    def properties(self, item):
        """All of the item's properties, as a host reads them when it adds the item."""
        (values,) = self._call(item[0], item[1], "org.freedesktop.DBus.Properties", "GetAll",
                               GLib.Variant("(s)", (ITEM_INTERFACE,)), "(a{sv})")
        return values


class StatusNotifierHost(ItemReader):
    """A stand-in watcher and host: starts rig/sni_watcher.py on the desktop
    and reads and drives the items registered with it. `silent` makes it a
    watcher that never answers a registration; `stop()` ends the watcher,
    as a panel that quits, and a new StatusNotifierHost starts it again
    (each one logs as `label`)."""

    def __init__(self, desktop, timeout=20, silent=False, label="sni-watcher"):
        argv = [sys.executable, str(_WATCHER)] + (["--silent"] if silent else [])
        self.label = label
        self.proc = desktop.spawn(label, argv)
        self.desktop = desktop
        wait_until(lambda: "ready" in self.log() or self._died(),
                   timeout, "the StatusNotifierWatcher to own its name")
        self._died(fail=True)
        super().__init__(desktop)

    def log(self):
        """The lines the watcher has written so far."""
        return self.desktop.log(self.label).split("\n")

    def stop(self, timeout=20):
        self.proc.terminate()
        self.proc.wait(timeout)
        wait_until(lambda: self.watcher_owner() is None, timeout,
                   "the StatusNotifierWatcher's name to go")

    def _died(self, fail=False):
        if self.proc.poll() is None:
            return False
        if fail:
            raise AssertionError(f"the StatusNotifierWatcher ended: {self.desktop.log(self.label)}")
        return True


class KdedWatcher:
    """KDE's StatusNotifierWatcher as a KDE application leaves it behind on
    any desktop: kded5 with its statusnotifierwatcher module loaded, and no
    panel that draws the items registered there (it says a host is
    registered all the same). It runs as a process of the desktop and ends
    with it."""

    def __init__(self, desktop, timeout=30):
        self.desktop = desktop
        self.proc = desktop.spawn("kded5", ["kded5"])
        with ItemReader(desktop) as bus:
            wait_until(lambda: self._alive() and self._owner(bus, "org.kde.kded5"), timeout,
                       "kded5 on the session bus")
            bus._call("org.kde.kded5", "/kded", "org.kde.kded5", "loadModule",
                      GLib.Variant("(s)", ("statusnotifierwatcher",)), "(b)")
            wait_until(lambda: self._alive() and bus.watcher_owner(), timeout,
                       "kded5's StatusNotifierWatcher")

    def _alive(self):
        if self.proc.poll() is not None:
            raise AssertionError(f"kded5 ended: {self.desktop.log('kded5')}")
        return True

    @staticmethod
    def _owner(bus, name):
        try:
            return bus._call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                             "org.freedesktop.DBus", "GetNameOwner", GLib.Variant("(s)", (name,)),
                             "(s)")
        except GLib.Error:
            return None


class ItemCallMonitor:
    """Records the method calls that reach any item on the desktop's session
    bus (dbus-monitor as a process of the desktop): what a panel did on a
    click, for failure messages and notes."""

    _SKIP = ("NameAcquired", "NameLost")

    def __init__(self, desktop, timeout=20):
        self.desktop = desktop
        self.label = f"item-calls-{len(desktop._procs)}"
        self.proc = desktop.spawn(self.label, [
            "dbus-monitor", "--session", f"type='method_call',interface='{ITEM_INTERFACE}'"])
        # dbus-monitor says NameLost last, when it has become a monitor.
        wait_until(lambda: "member=NameLost" in desktop.log(self.label) or self.proc.poll() is not None,
                   timeout, "dbus-monitor to watch the bus")
        if self.proc.poll() is not None:
            raise AssertionError(f"dbus-monitor ended: {desktop.log(self.label)}")

    def calls(self):
        """Names of the item methods called so far, in order."""
        return [name for name in re.findall(r"member=(\w+)", self.desktop.log(self.label))
                if name not in self._SKIP]

    def tokens(self):
        """The activation tokens handed to items so far (ProvideXdgActivationToken), in order."""
        return re.findall(r'member=ProvideXdgActivationToken\n\s*string "([^"]*)"',
                          self.desktop.log(self.label))


def pixmap_differences(pixmap, face):
    """Pixels where an item's icon pixmap (width, height, ARGB32 bytes in
    network order) differs from a composed face, as (x, y, seen, expected)."""
    width, height, data = pixmap
    found = []
    for y in range(height):
        for x in range(width):
            a, r, g, b = data[4 * (y * width + x):4 * (y * width + x) + 4]
            expected = (0, None) if face.transparent[y][x] else (255, face.colour.getpixel((x, y)))
            seen = (a, None) if a == 0 else (a, (r, g, b))
            if seen != expected:
                found.append((x, y, seen, expected))
    return found
