#pragma once
// The work area: the part of a monitor that windows may take, the monitor
// less the strips that panels keep for themselves. A window placed inside it
// leaves the window manager nothing to push and covers no panel, also where
// the manager keeps no window out of the panels.

#include <QRect>
#include <QSize>

#include <xcb/xcb.h>

#include <cstdint>
#include <vector>

class QScreen;

// The work area of `screen` in Qt's coordinates, as the desktop tells it:
// on X11 the window manager's _NET_WORKAREA of the current desktop, or where
// it publishes none (i3), the monitor less the strips that mapped windows
// reserve (_NET_WM_STRUT_PARTIAL, _NET_WM_STRUT); elsewhere the available
// geometry the compositor gives. The whole monitor where nothing is told, or
// where what is told leaves nothing of the monitor.
QRect WorkArea(const QScreen* screen);

// The work area of `monitor` (in the X server's pixels) as the X server on
// `c` tells it: within _NET_WORKAREA of the current desktop, or where the
// window manager publishes none, the monitor less the strips of the mapped
// windows, top-level ones and those inside them (a reparenting manager's
// frames). Empty when that leaves nothing of the monitor.
QRect X11WorkArea(xcb_connection_t* c, QRect monitor);

// The strips a window reserves along the screen's edges, as
// _NET_WM_STRUT_PARTIAL gives them: the widths at the left and right edges
// and the heights at the top and bottom edges of the whole screen, and the
// stretch of each edge that they cover (first and last pixel, inclusive).
// _NET_WM_STRUT gives the widths alone, for the whole length of each edge.
struct Strut {
    std::uint32_t Left, Right, Top, Bottom;
    std::uint32_t LeftStartY, LeftEndY, RightStartY, RightEndY;
    std::uint32_t TopStartX, TopEndX, BottomStartX, BottomEndX;
};

// What is left of `monitor` (in pixels of the whole screen, which is
// `screen` large) once the strips of `struts` are taken from it. A strip
// cuts the monitor back from its side when the strip's inner edge lies on
// the monitor: a panel at the right edge of the left one of two monitors
// reserves a strip to the screen's right edge over the whole right monitor,
// which is not that panel's monitor. Strips that name more than the screen
// are cut to the screen. Empty when nothing of the monitor is left.
QRect MonitorLessStruts(QRect monitor, QSize screen, const std::vector<Strut>& struts);
