"""Cinnamon 5.6 for end-to-end tests: `Desktop(panel="cinnamon")` and
`Desktop(panel="cinnamon-xembed")` (rig.panels.make_panel makes these).

    with Desktop(panel="cinnamon") as desktop:   # with xapp-sn-watcher
        program = pendalo.start(desktop, folder=..., fake_time=...)
        desktop.panel.wait_for_face(program, face)
        desktop.panel.wait_for_tooltip(program, text)   # the XApp icon's TooltipText

`cinnamon --replace` is window manager, panel, notification server and
XEmbed tray manager in one process, on the rig's Xvfb; the settings are
written through gsettings before it starts. As Debian installs it, with
xapp-sn-watcher: Cinnamon's status applet starts the watcher, which turns
every StatusNotifierItem into an XApp status icon, which the applet draws;
Cinnamon draws their tooltips inside its own stage, with the text of the
XApp icon's TooltipText. Without the watcher (the XApp setting that lists
the desktops it runs on emptied), there is no StatusNotifierWatcher at all
and Cinnamon embeds XEmbed icons in its panel, each in a socket window of
its own.
"""

from gi.repository import GLib

from .panels import ICON_SIZE, StatusNotifierPanel, XEmbedPanel, FoundTrayHost, gsettings_set


# The settings: one panel along the bottom edge, 40 high, holding the
# menu, the grouped window list, the XEmbed tray (systray@cinnamon.org) and
# the tray of XApp status icons (xapp-status@cinnamon.org, which shows the
# items xapp-sn-watcher turns into such icons), full-colour icons on the
# right of 32 pixels. The notifications applet is left out: the counter it
# shows after Cinnamon's start-up notice moves the icons aside a few seconds
# after the start.
CINNAMON_PANEL_HEIGHT = 40
_CINNAMON_SETTINGS = (
    ("org.cinnamon", "panels-enabled", "['1:0:bottom']"),
    ("org.cinnamon", "panels-height", f"['1:{CINNAMON_PANEL_HEIGHT}']"),
    ("org.cinnamon", "panel-zone-icon-sizes",
     f'[{{"panelId": 1, "left": 0, "center": 0, "right": {ICON_SIZE}}}]'),
    ("org.cinnamon", "enabled-applets",
     "['panel1:left:0:menu@cinnamon.org', 'panel1:left:1:grouped-window-list@cinnamon.org', "
     "'panel1:right:0:systray@cinnamon.org', 'panel1:right:1:xapp-status@cinnamon.org', "
     "'panel1:right:2:calendar@cinnamon.org']"),
)
XAPP_ICON_INTERFACE = "org.x.StatusIcon"
XAPP_ICON_PATH = "/org/x/StatusIcon"


class _CinnamonSession:
    """What both Cinnamon panel classes share: Cinnamon is window manager,
    panel and XEmbed tray manager in one process (`cinnamon --replace`);
    the panel is drawn in its own stage, not in an X window, so the panel's
    place is known from its settings; its colour comes from its theme."""

    background = None
    watcher = True

    def prepare(self):
        self.desktop.env.update(XDG_CURRENT_DESKTOP="X-Cinnamon", LIBGL_ALWAYS_SOFTWARE="1")
        settings = list(_CINNAMON_SETTINGS)
        if not self.watcher:
            # Cinnamon then starts no xapp-sn-watcher, and no desktop has
            # a StatusNotifierWatcher.
            settings.append(("org.x.apps.statusicon", "status-notifier-enabled-desktops", "[]"))
        for schema, key, value in settings:
            gsettings_set(self.desktop, schema, key, value)

    def _cinnamon(self):
        return self.desktop.spawn("panel", ["cinnamon", "--replace"])

    def _manages(self):
        return (self.desktop.x.selection_owner("WM_S0") and self.desktop.x.window_manager()
                and self.desktop.x.selection_owner("_NET_SYSTEM_TRAY_S0")
                and self.desktop.x.manages_a_new_window())

    def rect(self):
        if not self.running:
            return None
        width, height = self.desktop.size
        return (0, height - CINNAMON_PANEL_HEIGHT, width, CINNAMON_PANEL_HEIGHT)

    def rects(self):
        rect = self.rect()
        return [rect] if rect else []

    def search_rect(self):
        # The grouped window list on the left shows the dialog's window
        # icon, the face, as large as the tray's icons.
        rect = self.rect()
        return None if rect is None else (rect[2] // 2, rect[1], rect[2] - rect[2] // 2, rect[3])

    def _embedded(self, pid):
        """The program's icon windows embedded by Cinnamon: each in a
        window of Cinnamon's own (a socket of its tray) below the root."""
        if not self.running:
            return []
        found = []
        for wid in self.desktop.x.children():
            window = self.desktop.x.window(wid)
            if window is None or window.pid != self.proc.pid:
                continue
            found += [w for w in map(self.desktop.x.window, self.desktop.x.descendants(wid))
                      if w is not None and w.mapped and w.pid == pid]
        return found


class _CinnamonTrayHost(FoundTrayHost):
    """Cinnamon's XEmbed tray: no panel window holds the icons, each stands
    in a socket window of Cinnamon's own."""

    def __init__(self, panel):
        super().__init__(panel.desktop, panel.kind, panel.proc, None)
        self._owner = panel

    def icons(self, pid=None):
        if pid is None:
            raise ValueError("Cinnamon's tray lists the icons of one process")
        return self._owner._embedded(pid)


class CinnamonXEmbedPanel(_CinnamonSession, XEmbedPanel):
    """Cinnamon 5.6 without xapp-sn-watcher (the XApp setting that lists
    the desktops it runs on is empty): no StatusNotifierWatcher at all, and
    Cinnamon embeds XEmbed icons in its panel."""

    kind = "cinnamon-xembed"
    watcher = False

    def __init__(self, desktop):
        super().__init__(desktop, kind=self.kind)

    def _spawn(self):
        return self._cinnamon()

    def _ready(self):
        if not self._manages():
            return False
        self.host = _CinnamonTrayHost(self)
        self.desktop.tray = self.host
        return True

    def _gone(self):
        return not self.desktop.x.selection_owner("_NET_SYSTEM_TRAY_S0")


class CinnamonPanel(_CinnamonSession, StatusNotifierPanel):
    """Cinnamon 5.6 as Debian installs it with xapp-sn-watcher: Cinnamon's
    status applet starts the watcher, which turns every item into an XApp
    status icon that the applet draws; its tooltip is drawn inside
    Cinnamon's stage, with the text of the XApp icon's TooltipText.
    Cinnamon owns the XEmbed selection as well: an icon window of the
    program embedded there counts as an icon too. The watcher runs on by
    itself, so it stays when Cinnamon goes."""

    kind = "cinnamon"

    def _spawn(self):
        return self._cinnamon()

    def _ready(self):
        return self._manages() and self.items.watcher_owner() is not None

    def _gone(self):
        return not self.desktop.x.selection_owner("_NET_SYSTEM_TRAY_S0")

    def icon_count(self, program):
        return super().icon_count(program) + len(self._embedded(program.pid))

    def _registered(self, program):
        return self.icon_count(program) > 0

    def xapp_icons(self):
        """Properties of every XApp status icon xapp-sn-watcher shows, as
        dicts, keyed by (bus name, object path)."""
        found = {}
        (names,) = self.items._call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                    "org.freedesktop.DBus", "ListNames", None, "(as)")
        for name in names:
            if not name.startswith(XAPP_ICON_INTERFACE + ".") or "Monitor" in name:
                continue
            try:
                (objects,) = self.items._call(name, XAPP_ICON_PATH,
                                              "org.freedesktop.DBus.ObjectManager",
                                              "GetManagedObjects", None, "(a{oa{sa{sv}}})")
            except GLib.Error:
                continue  # gone meanwhile
            for path, interfaces in objects.items():
                if XAPP_ICON_INTERFACE in interfaces:
                    found[(name, path)] = interfaces[XAPP_ICON_INTERFACE]
        return found

    def wait_for_tooltip(self, program, text, timeout=20):
        """Wait until the TooltipText of the XApp icon xapp-sn-watcher made
        of the program's item reads text: what Cinnamon's tooltip shows."""
        seen = []

        def probe():
            item = self.item(program)
            if item is None:
                return False
            title = self.items.item_property(item, "Title")
            seen[:] = [(props.get("Name"), props.get("TooltipText"))
                       for props in self.xapp_icons().values()]
            return any(props.get("TooltipText") == text for props in self.xapp_icons().values()
                       if props.get("Name") in (title, self.items.item_property(item, "Id")))

        try:
            program.wait_until(probe, timeout, f"the XApp icon's TooltipText to read {text!r}")
        except AssertionError as error:
            raise AssertionError(f"{error}\nXApp icons (name, tooltip): {seen}") from None
        return text


__all__ = ["CINNAMON_PANEL_HEIGHT", "CinnamonPanel", "CinnamonXEmbedPanel"]
