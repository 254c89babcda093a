#include "window/WindowActivation.h"

#include "window/DisplayServer.h"

#include <QString>
#include <QWidget>

using x11::Atom;

void PrepareActivation(QWidget* window, const QString& token) {
    xcb_connection_t* connection = QtX11Connection();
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
    if (token.isEmpty() || !OnWayland()) {
        window->activateWindow();
        return;
    }
    qputenv("XDG_ACTIVATION_TOKEN", token.toUtf8());
    window->activateWindow();
    qunsetenv("XDG_ACTIVATION_TOKEN");
}
