"""XEmbed tray hosts (system tray protocol) for the tray-mode tests.

Both hosts draw a plain background in BACKGROUND, so that transparent icon
pixels show a known colour, and stand at the top-left corner of the screen
unless a test asks for the bottom-right one.
tint2 hands each icon a square 32 x 32 window, the size of the program's face,
so the face is drawn unscaled; trayer gives icons only the width they ask for,
which the tests accept for docking checks but not for pixel checks.
"""

import shutil

from .waiting import wait_until

BACKGROUND = (0x33, 0x66, 0x99)
ICON_SIZE = 32
HOSTS = ("tint2", "trayer")
# Screen corners a panel can stand in. In the top left corner windows placed
# beside the pointer on the icon go to its right and below it; in the bottom
# right corner they go to its left and above it. tint2 also stands in the
# bottom left corner (of each monitor).
CORNERS = ("top left", "bottom right")
TINT2_CORNERS = CORNERS + ("bottom left",)

_TINT2_CONFIG = f"""\
# Background 1: plain, opaque, no border.
rounded = 0
border_width = 0
border_sides = TBLR
background_color = #{BACKGROUND[0]:02x}{BACKGROUND[1]:02x}{BACKGROUND[2]:02x} 100
border_color = #000000 0
background_color_hover = #{BACKGROUND[0]:02x}{BACKGROUND[1]:02x}{BACKGROUND[2]:02x} 100
border_color_hover = #000000 0
background_color_pressed = #{BACKGROUND[0]:02x}{BACKGROUND[1]:02x}{BACKGROUND[2]:02x} 100
border_color_pressed = #000000 0

panel_items = S
panel_size = 400 {ICON_SIZE + 8}
panel_margin = 0 0
panel_padding = 4 4 4
panel_background_id = 1
panel_dock = 0
panel_position = {{corner}} horizontal
panel_layer = normal
panel_monitor = all
panel_shrink = {{shrink}}
autohide = 0
strut_policy = none
panel_window_name = tint2
disable_transparency = 1
mouse_effects = 0
font_shadow = 0

systray_padding = 0 0 4
systray_background_id = 0
systray_sort = ascending
systray_icon_size = {ICON_SIZE}
systray_icon_asb = 100 0 0
systray_monitor = {{monitor}}
"""


class TrayHost:
    """A running tray host: its process, its panel window, its icons."""

    # The panel windows' title; a host found otherwise has none.
    title = None

    def __init__(self, desktop, kind, proc, title):
        self.desktop = desktop
        self.kind = kind
        self.proc = proc
        self.background = BACKGROUND
        self.title = title
        self.panel = wait_until(
            lambda: self._find_panel(title), 30,
            f"the {kind} panel window (log: {desktop.log('tray')!r})",
        )
        # Programs look for the selection owner when they add their icon.
        wait_until(self.owns_selection, 30, f"{kind} to own the system tray selection")

    @property
    def exact_icon_size(self):
        """True when icons get exactly the face's size, so pixels can be compared."""
        return self.kind == "tint2"

    def _panels(self, title):
        """The host's panel windows: one, or one on each monitor (tint2).
        Not every host sets _NET_WM_PID, so a panel is known by its title."""
        return self.desktop.x.windows(title=title, top_level_only=True)

    def _find_panel(self, title):
        found = self._panels(title)
        return found[0] if found else None

    def panel_windows(self):
        """Every panel window of the host (tint2 stands on each monitor)."""
        return (self._panels(self.title) if self.title else []) or [self.panel]

    def owns_selection(self):
        return self.desktop.x.selection_owner("_NET_SYSTEM_TRAY_S0") != 0

    def icons(self, pid=None):
        """Mapped client windows embedded in the panel, optionally of one process."""
        found = []
        descendants = [wid for panel in self.panel_windows()
                       for wid in self.desktop.x.descendants(panel.id)]
        for wid in descendants:
            window = self.desktop.x.window(wid)
            if window is None or not window.mapped or window.pid is None:
                continue
            if window.pid == self.proc.pid:
                continue  # the host's own windows
            if pid is None or window.pid == pid:
                found.append(window)
        return found

    def wait_for_icon(self, pid, timeout=20, program=None):
        """The docked icon window of process pid, once it is mapped in the panel.

        With program given, the wait fails at once when that program dies.
        """
        probe = lambda: self.icons(pid)  # noqa: E731
        what = f"an icon of pid {pid} docked in {self.kind}"
        if program is not None:
            found = program.wait_until(probe, timeout, what)
        else:
            found = wait_until(probe, timeout, what)
        return found[0]

    def background_sample(self):
        """Colour of the panel where no icon stands (its right end)."""
        p = self.panel
        return self.desktop.x.pixel(p.x + p.width - 3, p.y + p.height // 2)


def start(desktop, kind, corner="top left", monitor=1, shrink=False):
    """Start a tray host of the given kind ("tint2" or "trayer") in a corner
    of the screen (one of CORNERS; tint2 also TINT2_CORNERS). tint2 stands
    in that corner of every monitor and holds the notification area on the
    one numbered `monitor` (from 1, in tint2's order); with `shrink` its
    panels are only as wide as what they hold, so that an icon stands at the
    monitor's edge in a right-hand corner too."""
    if kind not in HOSTS:
        raise ValueError(f"unknown tray host {kind!r}; known: {HOSTS}")
    if corner not in (TINT2_CORNERS if kind == "tint2" else CORNERS):
        raise ValueError(f"unknown corner {corner!r} for {kind}")
    vertical, horizontal = corner.split()
    if shutil.which(kind) is None:
        raise RuntimeError(f"tray host {kind} is not installed")
    if kind == "tint2":
        # tint2 waits until a window manager has announced the virtual
        # desktops; where no manager runs, the rig announces one desktop.
        if desktop.x.window_manager() is None:
            desktop.x.set_root_cardinal("_NET_NUMBER_OF_DESKTOPS", 1)
            desktop.x.set_root_cardinal("_NET_CURRENT_DESKTOP", 0)
        config = desktop.tmp / "tint2rc"
        config.write_text(_TINT2_CONFIG.replace("{corner}", corner)
                          .replace("{monitor}", str(monitor))
                          .replace("{shrink}", "1" if shrink else "0"))
        proc = desktop.spawn("tray", ["tint2", "-c", str(config)])
        return TrayHost(desktop, kind, proc, "tint2")
    colour = "0x%02x%02x%02x" % BACKGROUND
    proc = desktop.spawn("tray", [
        "trayer", "--edge", vertical, "--align", horizontal, "--widthtype", "pixel",
        "--width", "400", "--height", str(ICON_SIZE + 8), "--transparent", "true",
        "--alpha", "0", "--tint", colour, "--SetDockType", "false",
        "--SetPartialStrut", "false",
    ])
    return TrayHost(desktop, kind, proc, "panel")
