"""Pendalo's windows in tray mode and the pointer work that brings them up:
the tooltip window beside the tray icon, the information dialog, and the
message boxes of the dialog's web link.

The pointer rule the program follows for both windows is `place_beside_pointer`.
A hover reaches the program only where the pointer comes to rest at a new
position: the program ignores a hover at the position where it last showed
the tooltip, so `TrayIconPointer` never rests twice in a row on one point.
"""

from . import pendalo

GAP = 3
TOOLTIP_HEIGHT = 17
# The tooltip's label stands 2 pixels in from the window's left and top edges.
TOOLTIP_MARGIN = 2
DIALOG_TITLE = pendalo.TITLE
DIALOG_CLIENT_SIZE = (287, 184)


def place_beside_pointer(x, y, width, height):
    """Top-left corner of a window of this outer size beside the pointer at
    (x, y): above and left of it with a gap of 3 pixels, or to its right or
    below it where the window would otherwise reach past coordinate 0."""
    left = x - GAP - width
    top = y - GAP - height
    return (left if left >= 0 else x + GAP, top if top >= 0 else y + GAP)


def place_on_area(x, y, width, height, area):
    """Top-left corner of a window of this outer size beside the pointer at
    (x, y) on area (x, y, width, height), the pointer's monitor or its work
    area: the rule of place_beside_pointer with the area's left and top
    edges for coordinate 0, and then moved as little as keeps the window
    wholly on the area (a window larger than the area keeps its left or top
    edge on the area's)."""
    left, top = place_beside_pointer(x - area[0], y - area[1], width, height)

    def kept(start, size, area_start, area_size):
        return max(area_start, min(start, area_start + area_size - size))

    return (kept(left + area[0], width, area[0], area[2]),
            kept(top + area[1], height, area[1], area[3]))


def _inside(point, window, margin=1):
    x, y = point
    return (window.x - margin <= x < window.x + window.width + margin
            and window.y - margin <= y < window.y + window.height + margin)


class TrayIconPointer:
    """Hovers and clicks on the docked tray icon of one program, and reads
    what the tooltip window shows."""

    def __init__(self, desktop, program, timeout=20, icon=None):
        """`icon` is the program's embedded icon window where the desktop's
        tray is not a rig.tray.TrayHost (xfce4-panel's notification area)."""
        self.desktop = desktop
        self.program = program
        self.icon = icon or desktop.tray.wait_for_icon(program.pid, timeout=timeout, program=program)
        self._last = None

    # Places -------------------------------------------------------------------

    def refresh_icon(self):
        """The icon window as it stands now (hosts may move it after docking)."""
        window = self.desktop.x.window(self.icon.id)
        if window is not None:
            self.icon = window
        return self.icon

    def point(self, dx, dy):
        """Screen point dx, dy inside the icon; negative values count from its
        right or bottom edge (-1 is the last column or row)."""
        icon = self.refresh_icon()
        return (icon.x + (dx if dx >= 0 else icon.width + dx),
                icon.y + (dy if dy >= 0 else icon.height + dy))

    def free_point(self):
        """A point of the icon, not the last one rested on, that none of the
        program's windows covers; the nearest such point to the icon's middle."""
        icon = self.refresh_icon()
        covering = self.desktop.x.windows(pid=self.program.pid, top_level_only=True)
        cx, cy = icon.center
        points = sorted(
            ((x, y) for y in range(icon.y + 2, icon.y + icon.height - 2)
             for x in range(icon.x + 2, icon.x + icon.width - 2)),
            key=lambda p: ((p[0] - cx) ** 2 + (p[1] - cy) ** 2, p))
        for point in points:
            if point != self._last and not any(_inside(point, w) for w in covering):
                return point
        raise AssertionError(f"no free point on the tray icon {icon}; windows over it: {covering}")

    def wait_uncovered(self, point, timeout=10):
        """Wait until none of the program's windows covers a screen point."""
        self.program.wait_until(
            lambda: not any(_inside(point, w) for w in
                            self.desktop.x.windows(pid=self.program.pid, top_level_only=True)),
            timeout, f"no window of the program over {point}")

    # Tooltip ------------------------------------------------------------------

    def tooltip_window(self):
        """The program's tooltip window while it is shown, else None."""
        found = self.desktop.x.windows(title=pendalo.TOOLTIP_TITLE, pid=self.program.pid,
                                       top_level_only=True)
        return found[0] if found else None

    def tooltip_nodes(self):
        """(window node, label node) of the shown tooltip over AT-SPI, or None.

        The window's accessible name is the text as shown; its one child is
        the label that draws it (role "label", named by the same text).
        """
        window = self.tooltip_window()
        tree = self.desktop.a11y.read_tree(self.program.pid)
        if window is None or tree is None:
            return None
        for node in tree.children:
            if (node.role == "filler" and node.extents and node.extents[:2] == [window.x, window.y]
                    and len(node.children) == 1):
                return node, node.children[0]
        return None

    def tip_text(self):
        """The shown tooltip's text, or None when no tooltip is shown."""
        nodes = self.tooltip_nodes()
        return nodes[0].name if nodes else None

    def hover(self, point=None, timeout=10):
        """Rest the pointer on the icon at point (by default a free point) and
        wait until the tooltip window is shown for it; returns (point, window).

        When the tooltip is shown already, the wait is for it to move. A
        point that one of the program's windows covers (the tooltip of the
        last hover, say) is rested on only once that window has gone.
        """
        if point is None:
            point = self.free_point()
        else:
            self.wait_uncovered(point, timeout)
        if point == self._last:
            raise ValueError(f"the pointer rests at {point} already; a hover needs a new position")
        before = self.tooltip_window()
        self.desktop.input.move(*point)
        self._last = point

        def shown():
            window = self.tooltip_window()
            if window is None or (before is not None and (window.x, window.y) == (before.x, before.y)):
                return None
            return window

        window = self.program.wait_until(
            shown, timeout, f"the tooltip window after the pointer came to rest at {point}")
        return point, window

    def wait_for_tip_text(self, expected, timeout=20):
        """Wait until the tooltip shows `expected`, hovering again whenever the
        tooltip has hidden itself; returns the text."""
        seen = []

        def probe():
            if self.tooltip_window() is None:
                self.hover()
            text = self.tip_text()
            seen[:] = [text]
            return text == expected

        try:
            self.program.wait_until(probe, timeout, f"the tooltip to read {expected!r}")
        except AssertionError as error:
            raise AssertionError(f"{error}\nthe tooltip read {seen[0] if seen else None!r}") from None
        return expected

    # Clicks -------------------------------------------------------------------

    def click(self, point=None, button=1):
        """Press and release a button on the icon at point (by default a free
        point); returns the point."""
        if point is None:
            point = self.free_point()
        else:
            self.wait_uncovered(point)
        self.desktop.input.click(*point, button=button)
        self._last = point
        return point


class InfoDialog:
    """The information dialog of one program (titled "Pendalo" as the clock
    window and the message boxes are; it is known by its size: the height of
    DIALOG_CLIENT_SIZE and at least its width, wider where the captions of
    the language need more room; both times `scale`, QT_SCALE_FACTOR)."""

    def __init__(self, desktop, program, scale=1):
        self.desktop = desktop
        self.program = program
        self.scale = scale

    def window(self):
        """The dialog's window while it is shown, else None."""
        width, height = (self.scale * d for d in DIALOG_CLIENT_SIZE)
        for window in self.desktop.x.windows(title=DIALOG_TITLE, pid=self.program.pid,
                                             top_level_only=True):
            if window.height == height and window.width >= width:
                return window
        return None

    def wait_shown(self, timeout=20, where=None, beside=None):
        """Wait until the dialog is shown (at the screen point where=(x, y),
        or beside the pointer at beside=(x, y) by the placement rule for its
        size, when given); returns its window."""

        def probe():
            window = self.window()
            if window is None:
                return None
            if beside is not None:
                place = place_beside_pointer(*beside, window.width, window.height)
            else:
                place = where
            if place is not None and (window.x, window.y) != tuple(place):
                return None
            return window

        place = where or (beside and f"beside the pointer at {beside}")
        what = "the information dialog" + (f" at {place}" if place else "")
        return self.program.wait_until(probe, timeout, what)

    def wait_hidden(self, timeout=20):
        self.program.wait_until(lambda: self.window() is None, timeout,
                                "the information dialog to close")

    def node(self):
        """The dialog's accessible node (role "dialog")."""
        tree = self.desktop.a11y.tree(self.program.pid)
        return tree.find(role="dialog", name=DIALOG_TITLE)

    def label(self, text):
        """The accessible node of the label showing `text`: static text, or a
        link for the mail and web addresses."""
        return self.node().find(name=text, where=lambda n: n.role in ("label", "link"))

    def button(self, name):
        """The accessible node of a button by its caption without "&"."""
        return self.node().find(role="push button", name=name)

    def click(self, node):
        """Click with the pointer in the middle of a control of the dialog."""
        self.desktop.input.click(*node.center)


class MessageBox:
    """A message box of the program, read over AT-SPI (role "alert")."""

    def __init__(self, desktop, program, node):
        self.desktop = desktop
        self.program = program
        self.node = node

    @classmethod
    def wait(cls, desktop, program, timeout=20):
        def probe():
            tree = desktop.a11y.read_tree(program.pid)
            found = tree.find_all(role="alert") if tree else []
            return found[0] if found else None

        return cls(desktop, program, program.wait_until(probe, timeout, "a message box"))

    @staticmethod
    def present(desktop, program):
        tree = desktop.a11y.read_tree(program.pid)
        return bool(tree and tree.find_all(role="alert"))

    @property
    def caption(self):
        return self.node.name

    @property
    def text(self):
        texts = [n.name for n in self.node.find_all(role="label") if n.name]
        return "\n".join(texts)

    @property
    def buttons(self):
        return [n.name for n in self.node.find_all(role="push button")]

    def press(self, name, timeout=20):
        """Click the button captioned `name` and wait until the box has gone."""
        button = self.node.find(role="push button", name=name)
        self.desktop.input.click(*button.center)
        self.program.wait_until(lambda: not self.present(self.desktop, self.program), timeout,
                                f"the message box to close after {name!r}")


def wait_for_no_tooltip(pointer, timeout=20):
    """Wait until the tooltip window of pointer's program has hidden itself."""
    pointer.program.wait_until(lambda: pointer.tooltip_window() is None, timeout,
                               "the tooltip window to hide")


__all__ = [
    "DIALOG_CLIENT_SIZE", "DIALOG_TITLE", "GAP", "InfoDialog", "MessageBox", "TOOLTIP_HEIGHT",
    "TOOLTIP_MARGIN", "TrayIconPointer", "place_beside_pointer", "place_on_area",
    "wait_for_no_tooltip",
]
