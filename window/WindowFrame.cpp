#include "window/WindowFrame.h"

#include "window/DisplayServer.h"

#include <QWidget>
#include <QWindow>

#include <poll.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {
// How long the window manager may take to answer a frame request. It
// answers within milliseconds; one that never does costs this once.
constexpr std::chrono::milliseconds kAnswerWait(300);
// How long the window manager may take to map a window that is shown. It
// maps it within milliseconds; a busy machine may take longer.
constexpr std::chrono::milliseconds kMapWait(1000);

// A connection of our own to the X server of the application: it receives
// only the events it asks for, so the wait for the window manager's answer
// runs no event loop of the program.
class Connection {
public:
    explicit Connection(const char* display) : FConnection(xcb_connect(display, nullptr)) {}
    ~Connection() { xcb_disconnect(FConnection); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool Ok() const { return xcb_connection_has_error(FConnection) == 0; }
    xcb_connection_t* operator*() const { return FConnection; }

    xcb_atom_t Atom(const char* name) const { return x11::Atom(FConnection, name); }

    // The 32-bit values of a property, or nothing when it is not set.
    std::optional<std::vector<std::uint32_t>> Property(xcb_window_t window, xcb_atom_t property,
                                                       xcb_atom_t type) const {
        return x11::Property32(FConnection, window, property, type);
    }

private:
    xcb_connection_t* FConnection;
};

std::optional<QMargins> FrameExtents(const Connection& x, xcb_window_t window, xcb_atom_t extents) {
    const auto values = x.Property(window, extents, XCB_ATOM_CARDINAL);
    if (!values || values->size() != 4)
        return std::nullopt;
    // _NET_FRAME_EXTENTS: left, right, top, bottom.
    return QMargins(int((*values)[0]), int((*values)[2]), int((*values)[1]), int((*values)[3]));
}

// Waits for the first event on the connection that `wanted` accepts.
template <typename Wanted>
bool AwaitEvent(const Connection& x, std::chrono::milliseconds wait, Wanted wanted) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    pollfd descriptor{xcb_get_file_descriptor(*x), POLLIN, 0};
    for (;;) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(*x)) {
            const bool answer = wanted(event);
            std::free(event);
            if (answer)
                return true;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !x.Ok() || poll(&descriptor, 1, int(left.count())) <= 0)
            return false;
    }
}

// Waits for the window manager to set the window's frame extents.
bool AwaitExtents(const Connection& x, xcb_window_t window, xcb_atom_t extents) {
    return AwaitEvent(x, kAnswerWait, [&](const xcb_generic_event_t* event) {
        const auto* change = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        return (event->response_type & 0x7F) == XCB_PROPERTY_NOTIFY && change->window == window &&
               change->atom == extents;
    });
}

// Waits for the window to be mapped; the connection must have selected the
// window's structure events.
bool AwaitMap(const Connection& x, xcb_window_t window) {
    return AwaitEvent(x, kMapWait, [&](const xcb_generic_event_t* event) {
        const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(event);
        return (event->response_type & 0x7F) == XCB_MAP_NOTIFY && map->window == window;
    });
}

// Whether a window manager manages the screen of `root`: one that owns the
// screen's WM_Sn selection, or names what it supports (EWMH).
bool WindowManagerRuns(const Connection& x, xcb_window_t root) {
    if (x.Property(root, x.Atom("_NET_SUPPORTED"), XCB_ATOM_ATOM))
        return true;
    int screen = 0;
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(*x)); it.rem;
         xcb_screen_next(&it), ++screen) {
        if (it.data->root != root)
            continue;
        const std::string name = "WM_S" + std::to_string(screen);
        return x11::SelectionOwner(*x, x.Atom(name.c_str())) != XCB_WINDOW_NONE;
    }
    return false;
}

std::optional<QMargins> AskWindowManager(xcb_connection_t* application, const char* display,
                                         xcb_window_t window) {
    // The window must exist on the server before another connection names it.
    xcb_flush(application);
    const Connection x(display);
    if (!x.Ok())
        return QMargins();
    const xcb_atom_t extents = x.Atom("_NET_FRAME_EXTENTS");
    if (const auto known = FrameExtents(x, window, extents))
        return *known;

    const auto geometry = x11::Ask(*x, xcb_get_geometry(*x, window), xcb_get_geometry_reply);
    if (!geometry)
        return QMargins();
    const xcb_window_t root = geometry->root;
    const xcb_atom_t request = x.Atom("_NET_REQUEST_FRAME_EXTENTS");
    const auto supported = x.Property(root, x.Atom("_NET_SUPPORTED"), XCB_ATOM_ATOM);
    if (!supported ||
        std::find(supported->begin(), supported->end(), request) == supported->end()) {
        // A manager that does not answer may still draw a frame, which shows
        // once the window is mapped; without a manager there is none.
        if (WindowManagerRuns(x, root))
            return std::nullopt;
        return QMargins();
    }

    const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(*x, window, XCB_CW_EVENT_MASK, &events);
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = request;
    xcb_send_event(*x, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(*x);
    AwaitExtents(x, window, extents);
    return FrameExtents(x, window, extents).value_or(QMargins());
}

// The frame as the window tree shows it: the window's outermost ancestor
// below the root is the manager's frame (or the window itself when the
// manager draws none), and the window stands somewhere inside it.
struct TreeFrame {
    xcb_window_t Outermost;
    FramedPlace Place;
};

std::optional<TreeFrame> ReadFrame(const Connection& x, xcb_window_t window) {
    xcb_window_t outermost = window;
    xcb_window_t root = XCB_WINDOW_NONE;
    for (;;) {
        const auto tree = x11::Ask(*x, xcb_query_tree(*x, outermost), xcb_query_tree_reply);
        if (!tree)
            return std::nullopt;
        root = tree->root;
        if (tree->parent == tree->root || tree->parent == XCB_WINDOW_NONE)
            break;
        outermost = tree->parent;
    }
    const auto outer = x11::Ask(*x, xcb_get_geometry(*x, outermost), xcb_get_geometry_reply);
    const auto own = x11::Ask(*x, xcb_get_geometry(*x, window), xcb_get_geometry_reply);
    const auto origin = x11::Ask(*x, xcb_translate_coordinates(*x, window, root, 0, 0),
                                 xcb_translate_coordinates_reply);
    if (!outer || !own || !origin)
        return std::nullopt;
    const int border = outer->border_width;
    const QRect frame(outer->x, outer->y, outer->width + 2 * border, outer->height + 2 * border);
    const QRect client(origin->dst_x, origin->dst_y, own->width, own->height);
    return TreeFrame{
        outermost,
        FramedPlace{frame,
                    QMargins(client.left() - frame.left(), client.top() - frame.top(),
                             frame.right() - client.right(), frame.bottom() - client.bottom()),
                    client.topLeft()}};
}

// Whether a frame read from the tree is laid out around the window. Right
// after the map a manager may show a frame it has not laid out yet (KWin's
// stands 1 x 1 in the screen's corner for some milliseconds).
bool LaidOut(const FramedPlace& place) {
    const QMargins& f = place.Frame;
    return f.left() >= 0 && f.top() >= 0 && f.right() >= 0 && f.bottom() >= 0;
}

// The frame once the manager has laid it out around the mapped window,
// waiting, bounded, for the changes of the frame and of the window.
std::optional<FramedPlace> ReadLaidOutFrame(const Connection& x, xcb_window_t window) {
    const auto deadline = std::chrono::steady_clock::now() + kMapWait;
    xcb_window_t watched = window;
    for (;;) {
        std::optional<TreeFrame> read = ReadFrame(x, window);
        if (read && read->Outermost != watched) {
            // Its moves and resizes are awaited from now on; a change
            // between the read and the selection shows in the read after it.
            const std::uint32_t events = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
            xcb_change_window_attributes(*x, read->Outermost, XCB_CW_EVENT_MASK, &events);
            watched = read->Outermost;
            read = ReadFrame(x, window);
        }
        if (!read)
            return std::nullopt;
        if (LaidOut(read->Place))
            return read->Place;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 ||
            !AwaitEvent(x, left, [](const xcb_generic_event_t*) { return true; }))
            return std::nullopt;
    }
}

// The X connection and window of a top-level widget, on X11 only.
struct X11Window {
    xcb_connection_t* Application;
    const char* Display;
    xcb_window_t Window;
};

std::optional<X11Window> OnX11(QWidget* window) {
    xcb_connection_t* connection = QtX11Connection();
    if (!connection)
        return std::nullopt;
    return X11Window{connection, QtX11DisplayName(), static_cast<xcb_window_t>(window->winId())};
}
} // namespace

std::optional<QMargins> WindowFrame(QWidget* window) {
    const Qt::WindowType type = window->windowType();
    if ((window->windowFlags() & Qt::FramelessWindowHint) || type == Qt::ToolTip ||
        type == Qt::Popup || type == Qt::SplashScreen)
        return QMargins();
    const auto x11 = OnX11(window);
    if (!x11) {
        // Elsewhere the frame is what Qt knows of it.
        const QWindow* handle = window->windowHandle();
        return handle ? handle->frameMargins() : QMargins();
    }
    return AskWindowManager(x11->Application, x11->Display, x11->Window);
}

std::optional<FramedPlace> MappedFrame(QWidget* window) {
    const auto x11 = OnX11(window);
    if (!x11)
        return std::nullopt;
    // The map request must have left before the wait for its answer.
    xcb_flush(x11->Application);
    const Connection x(x11->Display);
    if (!x.Ok())
        return std::nullopt;
    // The events are selected before the state is read, so a map that
    // happens in between is seen either way.
    const std::uint32_t events = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(*x, x11->Window, XCB_CW_EVENT_MASK, &events);
    const auto attributes =
        x11::Ask(*x, xcb_get_window_attributes(*x, x11->Window), xcb_get_window_attributes_reply);
    if (!attributes)
        return std::nullopt;
    if (attributes->map_state == XCB_MAP_STATE_UNMAPPED && !AwaitMap(x, x11->Window))
        return std::nullopt;
    return ReadLaidOutFrame(x, x11->Window);
}

void MoveFrame(QWidget* window, const FramedPlace& now, QPoint outer) {
    const auto x11 = OnX11(window);
    if (!x11)
        return;
    const QPoint client = now.Client + (outer - now.Outer.topLeft());
    const std::uint32_t position[] = {static_cast<std::uint32_t>(client.x()),
                                      static_cast<std::uint32_t>(client.y())};
    xcb_configure_window(x11->Application, x11->Window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y,
                         position);
    xcb_flush(x11->Application);
}
