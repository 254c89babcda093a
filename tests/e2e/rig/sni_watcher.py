"""A stand-in StatusNotifierWatcher with a host, run as a process of a test
desktop (see rig/sni.py).

Desktops such as KDE Plasma run a watcher service, org.kde.StatusNotifierWatcher,
that tray items register with and that tells them whether a host (the panel
that draws the items) is there. Qt's xcb platform asks the watcher, when the
first tray icon is made, whether a host is registered; if so the icon becomes
a D-Bus StatusNotifierItem instead of an XEmbed window. This service owns the
watcher name on the session bus of its environment, says that a host is
registered, and keeps the list of registered items; an item whose bus name
goes away leaves the list.

It writes "ready" on standard output once it owns the name, and a line
"registered <item>" or "unregistered <item>" for each change, where an item
is written as "<bus name><object path>" as Plasma's watcher does.

With the argument --silent it stands for a watcher that hangs: it takes
registrations ("asked <service>") and never answers them.
"""

import sys

from gi.repository import Gio, GLib

WATCHER_NAME = "org.kde.StatusNotifierWatcher"
WATCHER_PATH = "/StatusNotifierWatcher"
ITEM_PATH = "/StatusNotifierItem"
PROTOCOL_VERSION = 0

INTERFACE_XML = """
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem">
      <arg name="service" type="s" direction="in"/>
    </method>
    <method name="RegisterStatusNotifierHost">
      <arg name="service" type="s" direction="in"/>
    </method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
</node>
"""


def say(line):
    sys.stdout.write(line + "\n")
    sys.stdout.flush()


class Watcher:
    def __init__(self, connection, silent=False):
        self.connection = connection
        self.silent = silent
        self.items = []  # "<bus name><path>" in registration order
        self.watches = {}  # bus name -> watch id
        info = Gio.DBusNodeInfo.new_for_xml(INTERFACE_XML).interfaces[0]
        connection.register_object(WATCHER_PATH, info, self.on_call, self.on_get_property, None)

    def emit(self, signal, parameters=None):
        self.connection.emit_signal(None, WATCHER_PATH, WATCHER_NAME, signal, parameters)

    def on_call(self, connection, sender, path, interface, method, parameters, invocation):
        (service,) = parameters.unpack()
        if method == "RegisterStatusNotifierItem" and self.silent:
            say(f"asked {service}")
            self.pending = invocation  # kept, never answered
            return
        if method == "RegisterStatusNotifierItem":
            # An item names its bus name, or only its object path on the
            # sender's connection.
            if service.startswith("/"):
                bus_name, item_path = sender, service
            else:
                bus_name, item_path = service, ITEM_PATH
            self.add(bus_name, item_path)
        elif method == "RegisterStatusNotifierHost":
            self.emit("StatusNotifierHostRegistered")
        invocation.return_value(None)

    def on_get_property(self, connection, sender, path, interface, name):
        if name == "RegisteredStatusNotifierItems":
            return GLib.Variant("as", self.items)
        if name == "IsStatusNotifierHostRegistered":
            return GLib.Variant("b", True)
        if name == "ProtocolVersion":
            return GLib.Variant("i", PROTOCOL_VERSION)
        return None

    def add(self, bus_name, item_path):
        item = bus_name + item_path
        if item in self.items:
            return
        self.items.append(item)
        if bus_name not in self.watches:
            self.watches[bus_name] = Gio.bus_watch_name_on_connection(
                self.connection, bus_name, Gio.BusNameWatcherFlags.NONE, None, self.on_vanished)
        say(f"registered {item}")
        self.emit("StatusNotifierItemRegistered", GLib.Variant("(s)", (item,)))

    def on_vanished(self, connection, bus_name):
        for item in [i for i in self.items if i.startswith(bus_name + "/")]:
            self.items.remove(item)
            say(f"unregistered {item}")
            self.emit("StatusNotifierItemUnregistered", GLib.Variant("(s)", (item,)))
        watch = self.watches.pop(bus_name, None)
        if watch is not None:
            Gio.bus_unwatch_name(watch)


def main():
    loop = GLib.MainLoop()
    connection = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    watcher = Watcher(connection, silent="--silent" in sys.argv[1:])  # noqa: F841

    def lost(connection, name):
        say(f"lost the name {name}")
        loop.quit()

    Gio.bus_own_name_on_connection(connection, WATCHER_NAME, Gio.BusNameOwnerFlags.NONE,
                                   lambda c, n: say("ready"), lost)
    loop.run()
    return 1


if __name__ == "__main__":
    sys.exit(main())
