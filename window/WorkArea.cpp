#include "window/WorkArea.h"

#include "window/DisplayServer.h"

#include <QScreen>

#include <algorithm>
#include <optional>

namespace {

// The stretch [From, To) of a screen edge that a strip covers.
struct Band {
    std::int64_t From, To;
};

// The stretch [from, to] of an edge of `length` pixels, as a half-open band
// cut to the edge.
Band Stretch(std::uint32_t from, std::uint32_t to, std::int64_t length) {
    const std::int64_t start = std::min<std::int64_t>(from, length);
    const std::int64_t end = std::min<std::int64_t>(std::int64_t(to) + 1, length);
    return {start, std::max(start, end)};
}

bool Overlaps(Band stretch, std::int64_t start, std::int64_t end) {
    return stretch.From < stretch.To && stretch.From < end && start < stretch.To;
}

} // namespace

QRect MonitorLessStruts(QRect monitor, QSize screen, const std::vector<Strut>& struts) {
    const std::int64_t width = screen.width();
    const std::int64_t height = screen.height();
    // Half-open bounds of what is left.
    std::int64_t left = monitor.left();
    std::int64_t top = monitor.top();
    std::int64_t right = std::int64_t(monitor.left()) + monitor.width();
    std::int64_t bottom = std::int64_t(monitor.top()) + monitor.height();
    const std::int64_t monitorLeft = left, monitorTop = top, monitorRight = right,
                       monitorBottom = bottom;
    for (const Strut& s : struts) {
        // Each strip's inner edge: the first pixel past it (left, top) or
        // its own first pixel (right, bottom), in screen pixels.
        const std::int64_t leftEdge = std::min<std::int64_t>(s.Left, width);
        const std::int64_t rightEdge = width - std::min<std::int64_t>(s.Right, width);
        const std::int64_t topEdge = std::min<std::int64_t>(s.Top, height);
        const std::int64_t bottomEdge = height - std::min<std::int64_t>(s.Bottom, height);
        if (s.Left && monitorLeft < leftEdge && leftEdge < monitorRight &&
            Overlaps(Stretch(s.LeftStartY, s.LeftEndY, height), monitorTop, monitorBottom))
            left = std::max(left, leftEdge);
        if (s.Right && monitorLeft < rightEdge && rightEdge < monitorRight &&
            Overlaps(Stretch(s.RightStartY, s.RightEndY, height), monitorTop, monitorBottom))
            right = std::min(right, rightEdge);
        if (s.Top && monitorTop < topEdge && topEdge < monitorBottom &&
            Overlaps(Stretch(s.TopStartX, s.TopEndX, width), monitorLeft, monitorRight))
            top = std::max(top, topEdge);
        if (s.Bottom && monitorTop < bottomEdge && bottomEdge < monitorBottom &&
            Overlaps(Stretch(s.BottomStartX, s.BottomEndX, width), monitorLeft, monitorRight))
            bottom = std::min(bottom, bottomEdge);
    }
    if (left >= right || top >= bottom)
        return QRect();
    return QRect(int(left), int(top), int(right - left), int(bottom - top));
}

namespace {

// At most this many windows are asked for struts: the top-level windows and
// the windows inside their frames. A desktop has some dozens.
constexpr std::size_t kMostWindows = 4096;

xcb_window_t Root(xcb_connection_t* c) {
    const xcb_setup_t* setup = xcb_get_setup(c);
    const auto screens = xcb_setup_roots_iterator(setup);
    return screens.rem ? screens.data->root : xcb_window_t(XCB_WINDOW_NONE);
}

// The work area of the current desktop (_NET_WORKAREA), in screen pixels.
std::optional<QRect> WindowManagerWorkArea(xcb_connection_t* c, xcb_window_t root) {
    const auto current =
        x11::Property32(c, root, x11::Atom(c, "_NET_CURRENT_DESKTOP"), XCB_ATOM_CARDINAL, 1);
    const std::uint32_t desktop = current && !current->empty() ? current->front() : 0;
    // Four values for each desktop; only the current one's are read.
    const auto areas = x11::Property32(c, root, x11::Atom(c, "_NET_WORKAREA"), XCB_ATOM_CARDINAL,
                                       4 * (std::min<std::uint32_t>(desktop, 1023) + 1));
    if (!areas || areas->size() < 4)
        return std::nullopt;
    const std::size_t first = areas->size() >= 4 * (std::size_t(desktop) + 1) ? 4 * desktop : 0;
    const auto value = [&](std::size_t i) {
        return int(std::min<std::uint32_t>((*areas)[first + i], 1 << 16));
    };
    return QRect(value(0), value(1), value(2), value(3));
}

// The children of each window, asked for all at once.
std::vector<xcb_window_t> Children(xcb_connection_t* c, const std::vector<xcb_window_t>& parents) {
    std::vector<xcb_query_tree_cookie_t> cookies;
    cookies.reserve(parents.size());
    for (xcb_window_t parent : parents)
        cookies.push_back(xcb_query_tree(c, parent));
    std::vector<xcb_window_t> children;
    for (xcb_query_tree_cookie_t cookie : cookies) {
        const auto tree = x11::Ask(c, cookie, xcb_query_tree_reply);
        if (!tree)
            continue;
        const xcb_window_t* list = xcb_query_tree_children(tree.get());
        const int count = xcb_query_tree_children_length(tree.get());
        for (int i = 0; i < count && children.size() < kMostWindows; ++i)
            children.push_back(list[i]);
    }
    return children;
}

// Those of `windows` that are mapped.
std::vector<xcb_window_t> Mapped(xcb_connection_t* c, const std::vector<xcb_window_t>& windows) {
    std::vector<xcb_get_window_attributes_cookie_t> cookies;
    cookies.reserve(windows.size());
    for (xcb_window_t window : windows)
        cookies.push_back(xcb_get_window_attributes(c, window));
    std::vector<xcb_window_t> mapped;
    for (std::size_t i = 0; i < windows.size(); ++i) {
        const auto attributes = x11::Ask(c, cookies[i], xcb_get_window_attributes_reply);
        if (attributes && attributes->map_state != XCB_MAP_STATE_UNMAPPED)
            mapped.push_back(windows[i]);
    }
    return mapped;
}

// The struts of `windows` that reserve any: _NET_WM_STRUT_PARTIAL, or
// _NET_WM_STRUT where a window sets only that one.
std::vector<Strut> StrutsOf(xcb_connection_t* c, const std::vector<xcb_window_t>& windows) {
    const xcb_atom_t partial = x11::Atom(c, "_NET_WM_STRUT_PARTIAL");
    const xcb_atom_t plain = x11::Atom(c, "_NET_WM_STRUT");
    std::vector<xcb_get_property_cookie_t> cookies;
    cookies.reserve(2 * windows.size());
    for (xcb_window_t window : windows) {
        cookies.push_back(xcb_get_property(c, 0, window, partial, XCB_ATOM_CARDINAL, 0, 12));
        cookies.push_back(xcb_get_property(c, 0, window, plain, XCB_ATOM_CARDINAL, 0, 4));
    }
    const auto values = [&](xcb_get_property_cookie_t cookie) {
        std::vector<std::uint32_t> read;
        const auto reply = x11::Ask(c, cookie, xcb_get_property_reply);
        if (reply && reply->type == XCB_ATOM_CARDINAL && reply->format == 32) {
            const auto* data =
                static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
            read.assign(data, data + xcb_get_property_value_length(reply.get()) / 4);
        }
        return read;
    };
    std::vector<Strut> struts;
    for (std::size_t i = 0; i < cookies.size(); i += 2) {
        const std::vector<std::uint32_t> p = values(cookies[i]);
        const std::vector<std::uint32_t> s = values(cookies[i + 1]);
        if (p.size() == 12)
            struts.push_back(
                {p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8], p[9], p[10], p[11]});
        else if (s.size() == 4)
            struts.push_back({s[0], s[1], s[2], s[3], 0, UINT32_MAX, 0, UINT32_MAX, 0, UINT32_MAX,
                              0, UINT32_MAX});
    }
    return struts;
}

// The struts of the mapped windows: the top-level ones, and those inside
// them, where a reparenting window manager keeps the panels' own windows.
std::vector<Strut> MappedStruts(xcb_connection_t* c, xcb_window_t root) {
    const std::vector<xcb_window_t> topLevel = Mapped(c, Children(c, {root}));
    const std::vector<xcb_window_t> inner = Mapped(c, Children(c, topLevel));
    std::vector<xcb_window_t> windows = topLevel;
    windows.insert(windows.end(), inner.begin(), inner.end());
    return StrutsOf(c, windows);
}

} // namespace

QRect X11WorkArea(xcb_connection_t* c, QRect monitor) {
    const xcb_window_t root = Root(c);
    if (root == XCB_WINDOW_NONE)
        return monitor;
    if (const auto area = WindowManagerWorkArea(c, root))
        return monitor & *area;
    const auto geometry = x11::Ask(c, xcb_get_geometry(c, root), xcb_get_geometry_reply);
    if (!geometry)
        return monitor;
    return MonitorLessStruts(monitor, QSize(geometry->width, geometry->height),
                             MappedStruts(c, root));
}

QRect WorkArea(const QScreen* screen) {
    const QRect monitor = screen->geometry();
    xcb_connection_t* c = QtX11Connection();
    if (!c) {
        const QRect available = screen->availableGeometry();
        return available.isEmpty() ? monitor : available;
    }
    // The X server counts device pixels; Qt scales them around the monitor's
    // top-left corner, which both share.
    const qreal scale = screen->devicePixelRatio();
    const QPoint origin = monitor.topLeft();
    const QRect native(origin, (QSizeF(monitor.size()) * scale).toSize());
    const QRect area = X11WorkArea(c, native);
    if (area.isEmpty())
        return monitor;
    const auto logical = [&](QPoint p) { return origin + (QPointF(p - origin) / scale).toPoint(); };
    const QPoint topLeft = logical(area.topLeft());
    const QPoint pastBottomRight = logical(area.topLeft() + QPoint(area.width(), area.height()));
    return QRect(topLeft,
                 QSize(pastBottomRight.x() - topLeft.x(), pastBottomRight.y() - topLeft.y()))
        .intersected(monitor);
}
