#pragma once
// The program's icon in the notification area, with the pointer events the
// clock needs: a pointer resting on the icon, and a button released over it.
//
// Two kinds of tray hosts exist on Linux, and the icon goes to the one that
// is there:
// - A StatusNotifierItem host (KDE Plasma, xfce4-panel, waybar, GNOME's
//   AppIndicator extension), known by a watcher that owns
//   org.kde.StatusNotifierWatcher on the session bus. The host draws the
//   icon itself and shows its own tooltip, so the title goes there; it
//   reports the left button as Activate and the right one as ContextMenu,
//   and no hovers. Our own item serves it (StatusNotifierItem.h), also when
//   the host starts after the clock or restarts.
// - Otherwise an XEmbed tray (X11 panels such as tint2), through Qt's
//   QSystemTrayIcon: the host embeds a small window of ours, a hover reaches
//   us as a tooltip event with the pointer position, and the button release
//   reaches that window. Qt docks the icon when such a tray appears later.
//
// Qt decides once per process, when its first tray icon is made, whether
// its tray icons are D-Bus items of its own or XEmbed windows: D-Bus when a
// watcher is there at that moment. So the Qt icon is made only while no
// watcher is there, which keeps Qt on XEmbed for good and leaves our item
// the only one on the bus; it goes as soon as a watcher appears. Wayland has
// no XEmbed, so there the item is the only way.
//
// When neither kind of tray has turned up some time after the icon was
// added, the user gets one desktop notification that says so.

#include <QDBusConnection>
#include <QImage>
#include <QObject>
#include <QPoint>
#include <QString>
#include <QTimer>

#include <chrono>

class QSystemTrayIcon;
class StatusNotifierItem;

class TTrayIcon : public QObject {
    Q_OBJECT
public:
    // What happened over the icon.
    enum class Event {
        MouseMove,     // the pointer rests on the icon
        LeftButtonUp,  // the left button was released over it
        RightButtonUp, // the right button was released over it
    };
    Q_ENUM(Event)

    static constexpr std::chrono::milliseconds NoTrayNoticeDelay = std::chrono::seconds(20);

    explicit TTrayIcon(QObject* parent, const QDBusConnection& bus = QDBusConnection::sessionBus(),
                       std::chrono::milliseconds noTrayNoticeDelay = NoTrayNoticeDelay);
    ~TTrayIcon() override;

    // Adds the icon with the composed face; `title` is the text for hosts
    // that draw their own tooltip. Says once on standard error when no tray
    // is there yet (the icon docks when one appears).
    void Add(const QImage& face, const QString& title);
    // Replaces the picture and the host's tooltip text.
    void Modify(const QImage& face, const QString& title);
    void Delete();

    // True when an XEmbed host has embedded the icon's window.
    bool IsEmbedded() const;
    // True while the icon is offered as our StatusNotifierItem.
    bool UsesItem() const;
    // The activation token the host handed over for its last click, for the
    // window that click opens; empty when none came. Taking it clears it.
    QString TakeActivationToken();

signals:
    // A pointer event over the icon and the pointer position (screen pixels).
    void Message(TTrayIcon::Event event, QPoint position);

private:
    void WatcherChanged(bool present);
    void UseXEmbed();
    void DropXEmbed();
    void SayNoTrayOnce();
    void NoTrayNotice();

    QDBusConnection FBus;
    StatusNotifierItem* FItem = nullptr;
    QSystemTrayIcon* FXEmbed = nullptr;
    QTimer* FNoticeTimer;
    QImage FFace;
    QString FTitle;
    bool FAdded = false;
    bool FTrayCame = false;
    bool FSaidNoTray = false;
};
