#include "window/WindowActivation.h"

#include <QGuiApplication>
#include <QString>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>
#include <string_view>

namespace {
xcb_connection_t* X11Connection() {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t Atom(xcb_connection_t* connection, std::string_view name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, name.size(), name.data()), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}
} // namespace

void PrepareActivation(QWidget* window, const QString& token) {
    xcb_connection_t* connection = X11Connection();
    if (!connection)
        return;
    const auto id = static_cast<xcb_window_t>(window->winId());
    const xcb_atom_t startupId = Atom(connection, "_NET_STARTUP_ID");
    if (token.isEmpty()) {
        xcb_delete_property(connection, id, startupId);
    } else {
        const QByteArray bytes = token.toUtf8();
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, startupId,
                            Atom(connection, "UTF8_STRING"), 8, bytes.size(), bytes.constData());
    }
    xcb_flush(connection);
}

void Activate(QWidget* window, const QString& token) {
    if (token.isEmpty() || !QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        window->activateWindow();
        return;
    }
    qputenv("XDG_ACTIVATION_TOKEN", token.toUtf8());
    window->activateWindow();
    qunsetenv("XDG_ACTIVATION_TOKEN");
}
