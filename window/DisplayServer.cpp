#include "window/DisplayServer.h"

#include <QGuiApplication>

#include <X11/Xlib.h>

bool OnX11() {
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

bool OnWayland() {
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

namespace {
QNativeInterface::QX11Application* QtX11() {
    return OnX11() ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
}
} // namespace

xcb_connection_t* QtX11Connection() {
    auto* x11 = QtX11();
    return x11 ? x11->connection() : nullptr;
}

const char* QtX11DisplayName() {
    auto* x11 = QtX11();
    Display* display = x11 ? x11->display() : nullptr;
    return display ? XDisplayString(display) : nullptr;
}

namespace x11 {

xcb_atom_t Atom(xcb_connection_t* c, std::string_view name) {
    const auto reply = Ask(c, xcb_intern_atom(c, 0, std::uint16_t(name.size()), name.data()),
                           xcb_intern_atom_reply);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

xcb_window_t SelectionOwner(xcb_connection_t* c, xcb_atom_t selection) {
    const auto reply = Ask(c, xcb_get_selection_owner(c, selection), xcb_get_selection_owner_reply);
    return reply ? reply->owner : xcb_window_t(XCB_NONE);
}

std::optional<std::vector<std::uint32_t>> Property32(xcb_connection_t* c, xcb_window_t window,
                                                     xcb_atom_t property, xcb_atom_t type,
                                                     std::uint32_t most) {
    const auto reply =
        Ask(c, xcb_get_property(c, 0, window, property, type, 0, most), xcb_get_property_reply);
    if (!reply || reply->type != type || reply->format != 32)
        return std::nullopt;
    const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    return std::vector<std::uint32_t>(values, values + count);
}

} // namespace x11
