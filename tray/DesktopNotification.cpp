#include "tray/DesktopNotification.h"

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QStringList>
#include <QVariantMap>

namespace {
constexpr int kCallTimeoutMs = 5000;
}

void SendDesktopNotification(const QDBusConnection& bus, const QString& summary,
                             const QString& body) {
    QDBusMessage notify = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    // Application name, no notification to replace, the installed icon's
    // name, texts, no actions, no hints, the server's own display time.
    notify << QStringLiteral("Pendalo") << 0u << QStringLiteral("pendalo") << summary << body
           << QStringList() << QVariantMap() << -1;
    bus.asyncCall(notify, kCallTimeoutMs);
}
