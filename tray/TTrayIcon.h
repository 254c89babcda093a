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
//   the text goes there, and reports clicks as method calls
//   (StatusNotifierItem.h, WatcherLink.h). On Wayland it is the only way.
//
// What the desktop tells of itself goes to one place (TrayState.h); which
// icon shows, with or without a menu, under which bus name, and whether the
// user hears that no tray is there, is decided from those facts alone
// (TrayChoice.h), whenever one of them changes, and carried out here. Once
// things settle, exactly one icon shows.
//
// A session bus connection that closes takes the item with it; the icon then
// shows in an X11 tray where one is, and at every showing (the minute tick)
// the icon connects to the bus again and registers anew.

#include "tray/Tray.h"
#include "tray/TrayChoice.h"
#include "tray/TrayState.h"

#include <QByteArray>
#include <QDBusConnection>

#include <chrono>
#include <functional>
#include <optional>

class StatusNotifierItem;
class WatcherLink;
class XEmbedTrayIcon;

// A D-Bus server address with the guid of every transport left out.
QString AddressWithoutGuid(const QString& address);

// Where the icon looks for its trays: the session bus for item hosts, and the
// X display for XEmbed trays (Qt's own on X11, none elsewhere); and how long
// it waits for them.
struct TrayDesktop {
    QDBusConnection Bus = QDBusConnection::sessionBus();
    std::optional<QByteArray> XDisplay = QtXDisplay();
    std::chrono::milliseconds NoTrayNoticeDelay = TrayState::NoTrayNoticeDelay;
    std::chrono::milliseconds ItemReadTime = TrayState::ItemReadTime;
    // How long a call to another program on the bus may take.
    int CallTimeoutMs = 5000;
    // A new connection to the session bus, once the one before was lost.
    std::function<QDBusConnection()> ConnectBus = SessionBusAgain;

    // The display Qt's windows are on, where Qt runs on X11.
    static std::optional<QByteArray> QtXDisplay();
    static QDBusConnection SessionBusAgain();
};

class TTrayIcon : public Tray {
    Q_OBJECT
public:
    TTrayIcon(QObject* parent, const TrayTexts& texts, const TrayDesktop& desktop = TrayDesktop());
    ~TTrayIcon() override;

    void Show(const TrayView& view) override;
    void Remove() override;

    // True when an XEmbed host has embedded the icon's window.
    bool IsEmbedded() const;
    // True while the icon is shown as our StatusNotifierItem.
    bool UsesItem() const;

private:
    void Add();
    void JoinBus();
    void FollowBus();
    void Decide();
    void Carry(const TrayChoice& choice);
    void Click(TrayMessage::Event event, const QString& token);

    TrayTexts FTexts;
    TrayDesktop FDesktop;
    TrayView FView;
    // The session bus the item is on; a connection of our own once the
    // first one was lost.
    QDBusConnection FBus = QDBusConnection(QString());
    bool FOwnBus = false;
    bool FHadBus = false;
    // What the icon is made of while it is added.
    TrayState* FState = nullptr;
    XEmbedTrayIcon* FXEmbed = nullptr;
    StatusNotifierItem* FItem = nullptr;
    WatcherLink* FWatcher = nullptr;
    // What was done with the facts.
    TrayPath FPath = TrayPath::None;
    QString FRegisteredWith;
    QString FRegisteredAs;
    bool FRegisteredMenu = false;
    bool FDeciding = false;
    bool FDecideAgain = false;
    bool FSaidNoTray = false;
    bool FNotified = false;
};
