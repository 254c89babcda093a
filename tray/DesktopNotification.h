#pragma once
// A message for the user through the desktop's notification server
// (org.freedesktop.Notifications), for news that must reach a user who
// started the program from a menu and sees no terminal.

#include <QDBusConnection>
#include <QString>

// Sends one notification from "Pendalo". The call is asynchronous with a
// time-out and its answer is not awaited: without a notification server,
// or with one that does not answer, nothing happens.
void SendDesktopNotification(const QDBusConnection& bus, const QString& summary,
                             const QString& body);
