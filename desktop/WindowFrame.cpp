#include "desktop/WindowFrame.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <X11/Xlib.h>
#include <poll.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace {
// How long the window manager may take to answer a frame request. It
// answers within milliseconds; one that never does costs this once.
constexpr std::chrono::milliseconds kAnswerWait(300);

template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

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

    xcb_atom_t Atom(const char* name) const {
        Reply<xcb_intern_atom_reply_t> reply(
            xcb_intern_atom_reply(
                FConnection, xcb_intern_atom(FConnection, 0, std::strlen(name), name), nullptr),
            &std::free);
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    // The 32-bit values of a property, or nothing when it is not set.
    std::optional<std::vector<std::uint32_t>> Property(xcb_window_t window, xcb_atom_t property,
                                                       xcb_atom_t type) const {
        Reply<xcb_get_property_reply_t> reply(
            xcb_get_property_reply(
                FConnection, xcb_get_property(FConnection, 0, window, property, type, 0, 4096),
                nullptr),
            &std::free);
        if (!reply || reply->type != type || reply->format != 32)
            return std::nullopt;
        const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
        return std::vector<std::uint32_t>(values,
                                          values + xcb_get_property_value_length(reply.get()) / 4);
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

// Waits for the window manager to set the window's frame extents.
bool AwaitExtents(const Connection& x, xcb_window_t window, xcb_atom_t extents) {
    const auto deadline = std::chrono::steady_clock::now() + kAnswerWait;
    pollfd descriptor{xcb_get_file_descriptor(*x), POLLIN, 0};
    for (;;) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(*x)) {
            const auto* change = reinterpret_cast<xcb_property_notify_event_t*>(event);
            const bool answer = (event->response_type & 0x7F) == XCB_PROPERTY_NOTIFY &&
                                change->window == window && change->atom == extents;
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

QMargins AskWindowManager(xcb_connection_t* application, const char* display, xcb_window_t window) {
    // The window must exist on the server before another connection names it.
    xcb_flush(application);
    const Connection x(display);
    if (!x.Ok())
        return {};
    const xcb_atom_t extents = x.Atom("_NET_FRAME_EXTENTS");
    if (const auto known = FrameExtents(x, window, extents))
        return *known;

    Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(*x, xcb_get_geometry(*x, window), nullptr), &std::free);
    if (!geometry)
        return {};
    const xcb_window_t root = geometry->root;
    const xcb_atom_t request = x.Atom("_NET_REQUEST_FRAME_EXTENTS");
    const auto supported = x.Property(root, x.Atom("_NET_SUPPORTED"), XCB_ATOM_ATOM);
    if (!supported || std::find(supported->begin(), supported->end(), request) == supported->end())
        return {}; // no window manager, or one that does not answer this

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
} // namespace

QMargins WindowFrame(QWidget* window) {
    const Qt::WindowType type = window->windowType();
    if ((window->windowFlags() & Qt::FramelessWindowHint) || type == Qt::ToolTip ||
        type == Qt::Popup || type == Qt::SplashScreen)
        return {};
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !x11 || !x11->connection()) {
        // Elsewhere the frame is what Qt knows of it.
        const QWindow* handle = window->windowHandle();
        return handle ? handle->frameMargins() : QMargins();
    }
    const auto native = static_cast<xcb_window_t>(window->winId());
    Display* display = x11->display();
    return AskWindowManager(x11->connection(), display ? XDisplayString(display) : nullptr, native);
}
