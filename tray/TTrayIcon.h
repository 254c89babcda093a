#pragma once
// The program's icon in the notification area, with the pointer events the
// clock needs: a pointer resting on the icon, and a button released over it.
//
// Two kinds of tray hosts exist on Linux, and the icon goes to the one that
// shows it:
// - An XEmbed tray on X11 (tint2, polybar, i3bar, xfce4-panel, MATE's
//   notification area): a window of ours that the tray manager embeds and
//   that gets the pointer itself (XEmbedTrayIcon.h), so the hover shows our
//   own tooltip window and either button's release opens the dialog.
// - A StatusNotifierItem host (KDE Plasma, LXQt, waybar, GNOME's AppIndicator
//   extension), known by a watcher that owns org.kde.StatusNotifierWatcher on
//   the session bus. The host draws our item and shows its own tooltip, so
//   the title goes there, and reports clicks as method calls
//   (StatusNotifierItem.h). On Wayland it is the only way.
//
// Where both are there, which one shows the icon is decided from what the
// desktop tells (TrayChoice.h): whether the watcher's process is the tray
// manager's, whether that is also the window manager, whether any host reads
// the item's picture, whether the watcher dropped the item, whether the tray
// manager passed the XEmbed icon on to the watcher as an item of its own
// (LXQt's System Tray plugin beside its Status Notifier). Every change of
// those facts comes as a notice (the X server's selection events, the bus's
// owner changes, the item's signals), and the choice is made again; once
// things settle, exactly one icon shows.
//
// When no tray has shown the icon some time after it was added, the user
// gets one desktop notification that says so.

#include "tray/TrayChoice.h"

#include <QDBusConnection>
#include <QImage>
#include <QObject>
#include <QPoint>
#include <QString>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <optional>

class QDBusMessage;
class StatusNotifierItem;
class XEmbedTrayIcon;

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
    // How long an item registered beside an XEmbed tray waits for a host to
    // read its picture before the XEmbed icon shows instead. Hosts read it
    // within milliseconds of the registration.
    static constexpr std::chrono::milliseconds ItemReadTime = std::chrono::seconds(2);

    explicit TTrayIcon(QObject* parent, const QDBusConnection& bus = QDBusConnection::sessionBus(),
                       std::chrono::milliseconds noTrayNoticeDelay = NoTrayNoticeDelay);
    ~TTrayIcon() override;

    // Adds the icon with the composed face; `title` is the text for hosts
    // that draw their own tooltip. Says once on standard error when no tray
    // is there yet (the icon shows when one appears).
    void Add(const QImage& face, const QString& title);
    // Replaces the picture and the host's tooltip text.
    void Modify(const QImage& face, const QString& title);
    void Delete();

    // True when an XEmbed host has embedded the icon's window.
    bool IsEmbedded() const;
    // True while the icon is shown as our StatusNotifierItem.
    bool UsesItem() const;
    // The activation token the host handed over for its last click, for the
    // window that click opens; empty when none came. Taking it clears it.
    QString TakeActivationToken();

signals:
    // A pointer event over the icon and the pointer position (screen pixels).
    void Message(TTrayIcon::Event event, QPoint position);

private slots:
    void WatcherRegisteredItem(const QDBusMessage& message);

private:
    void WatcherOwnerChanged(const QString& owner);
    void Decide();
    void XEmbedButtonReleased(int button, QPoint position);
    void SayNoTrayOnce();
    void NoTrayNotice();

    QDBusConnection FBus;
    StatusNotifierItem* FItem = nullptr;
    XEmbedTrayIcon* FXEmbed = nullptr;
    QTimer* FNoticeTimer;
    QTimer* FReadTimer;
    bool FAdded = false;
    bool FTrayCame = false;
    bool FSaidNoTray = false;

    // What is known of the watcher: its owner (empty for none), once the bus
    // has answered, and the owner's process, once asked.
    bool FWatcherKnown = false;
    QString FWatcherOwner;
    bool FAskingWatcherPid = false;
    std::optional<std::int64_t> FWatcherPid;
    // What happened to the item with the current watcher.
    bool FItemOffered = false;
    bool FItemRead = false;
    bool FItemDropped = false;
    bool FReadTimeOver = false;
    // The tray manager (its selection owner window) that registered an item
    // of its own for the XEmbed icon; 0 for none.
    std::uint32_t FProxiedBy = 0;
    TrayPath FPath = TrayPath::None;
};
