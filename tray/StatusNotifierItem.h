#pragma once
// The program's icon as a StatusNotifierItem: the tray protocol over D-Bus
// that KDE Plasma, waybar, xfce4-panel, LXQt and GNOME's AppIndicator
// extension speak. The panel (the host) draws the icon from our pixels,
// shows its own tooltip with our text and reports clicks as method calls.
//
// The item lives at /StatusNotifierItem on the given bus connection, under a
// well-known name of its own (org.kde.StatusNotifierItem-<pid>-<n>), and is
// there only while it is offered: then it registers with
// org.kde.StatusNotifierWatcher, now and whenever that name gets a new
// owner (a panel that starts later or restarts). Withdrawn, it releases its
// name, which makes every host drop it, and leaves the bus. The watcher's
// name is followed through the bus's owner-change signal, so nothing runs
// while nothing changes; every call to the watcher is asynchronous with a
// time-out, so a watcher that refuses or hangs never blocks the clock.
//
// The menu (DBusMenu.h) is learnt from the host. The item says it is no menu and is first
// offered without a Menu property, so that hosts call Activate for the left
// button and ContextMenu for the right one; a menu path, even one that leads
// nowhere, makes them show a menu instead. A host that needs a menu (GNOME's
// extension) drops such an item about a second after taking it: a watcher
// that unregisters the item while it is still offered gets it again at once
// with a Menu property, and keeps getting it for as long as the same bus
// connection owns the watcher's name. Such a watcher gets the item under the
// connection's own name instead of the well-known one, which GNOME's
// extension mishandles; withdrawn from it, the item first says it may be
// hidden (Status Passive). A watcher that drops the item even with a menu
// has not shown it: the item says so (Dropped) and waits for another owner.

#include <QDBusArgument>
#include <QDBusConnection>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QSet>
#include <QString>

class QDBusMessage;

// One picture of an item, as the protocol carries it: width, height and
// ARGB32 pixels in network byte order (D-Bus signature (iiay)).
struct SniPixmap {
    int Width = 0;
    int Height = 0;
    QByteArray Data;
};
using SniPixmapList = QList<SniPixmap>;

// An item's tooltip: icon name, pictures, title, description
// (D-Bus signature (sa(iiay)ss)).
struct SniToolTip {
    QString IconName;
    SniPixmapList Pixmaps;
    QString Title;
    QString Description;
};

Q_DECLARE_METATYPE(SniPixmap)
Q_DECLARE_METATYPE(SniToolTip)

QDBusArgument& operator<<(QDBusArgument& argument, const SniPixmap& pixmap);
const QDBusArgument& operator>>(const QDBusArgument& argument, SniPixmap& pixmap);
QDBusArgument& operator<<(QDBusArgument& argument, const SniToolTip& toolTip);
const QDBusArgument& operator>>(const QDBusArgument& argument, SniToolTip& toolTip);

// The picture as the protocol carries it, converted to ARGB32.
SniPixmap ToSniPixmap(const QImage& picture);

// Where a watcher's name for an item (in its signals or in
// RegisteredStatusNotifierItems) points: watchers write the bus name alone,
// for an item at /StatusNotifierItem, or followed by the object path
// ("name/path") or by "@" and the path.
struct SniAddress {
    QString BusName;
    QString Path;
};
SniAddress ItemAddress(const QString& watcherItem);

// Whether a watcher's name for an item means the item on the connection
// with one of `busNames`.
bool NamesItem(const QString& watcherItem, const QStringList& busNames);

class StatusNotifierItem : public QObject {
    Q_OBJECT
public:
    static constexpr int DefaultCallTimeoutMs = 5000;
    static inline const QString ItemPath = QStringLiteral("/StatusNotifierItem");
    // Where the Menu property points, for the hosts that get one.
    static inline const QString MenuPath = QStringLiteral("/MenuBar");

    StatusNotifierItem(const QDBusConnection& bus, QObject* parent,
                       int callTimeoutMs = DefaultCallTimeoutMs);
    ~StatusNotifierItem() override;

    // Starts following the watcher's name; the first WatcherChanged answers
    // whether a watcher is there now.
    void Start();
    // Withdraws the item for good (at the end of the program).
    void Stop();

    // Whether the item is offered to the watcher. Offered, it takes its
    // name and registers, now and again whenever a watcher appears or
    // changes owner; withdrawn, it releases its name and stays quiet.
    // Not offered until told.
    void SetOffered(bool offered);
    bool IsOffered() const { return FOffered; }

    // The picture, and the title of the host's tooltip, which is also the
    // first entry of the menu. Hosts hear of a change (NewIcon, NewToolTip,
    // the menu's ItemsPropertiesUpdated) only when the thing changed.
    void SetIcon(const QImage& picture);
    void SetToolTipTitle(const QString& title);

    bool WatcherPresent() const { return !FWatcherOwner.isEmpty(); }
    // The unique bus name of the watcher's owner; empty while there is none.
    QString WatcherOwner() const { return FWatcherOwner; }
    // True once the current watcher has accepted the item.
    bool IsRegistered() const { return FRegistered; }
    // Whether the item offers the current watcher a menu.
    bool OffersMenu() const;
    // The well-known name the item registers under.
    const QString& ServiceName() const { return FServiceName; }

    // The activation token that the host handed over before its last click
    // (ProvideXdgActivationToken), for the window that click opens; empty
    // when none came. Taking it clears it: a token is good for one window.
    QString TakeActivationToken();

    const SniPixmap& Pixmap() const { return FPixmap; }
    const QString& ToolTipTitle() const { return FToolTipTitle; }

signals:
    // The watcher's name got an owner (true) or lost it (false); the first
    // one after Start answers whether a watcher is there now.
    void WatcherChanged(bool present);
    // The current watcher accepted the item.
    void Registered();
    // A bus peer read the item's picture since the item last registered
    // with the current watcher: something draws it. Once per registration.
    void IconRead();
    // The current watcher dropped the item although it was offered with a
    // menu. The item tries no more with that owner.
    void Dropped();
    // The host's primary action (left button, or the menu's entry) and
    // context request (right button), with the position the host passed.
    void Activated(QPoint position);
    void ContextMenuRequested(QPoint position);

private slots:
    void WatcherUnregisteredItem(const QDBusMessage& message);

private:
    friend class StatusNotifierItemObject;

    void WatcherOwnerChanged(const QString& owner);
    void Export();
    void Unexport();
    void RequestName();
    void Register();
    void CheckDropped();
    void ItemDropped();
    void PictureRead();
    void UpdateName();
    void SendSignal(const QString& name, const QVariantList& arguments = {});
    QStringList BusNames() const;

    QDBusConnection FBus;
    int FCallTimeoutMs;
    QString FServiceName;
    class StatusNotifierItemObject* FObject;
    class DBusMenu* FMenu;
    bool FOffered = false;
    bool FExported = false;
    bool FNamePending = false;
    bool FNameOwned = false;
    bool FOwnerKnown = false;
    QString FWatcherOwner;
    // Counts registrations, withdrawals and owner changes; an answer that
    // comes back to an older count is out of date.
    quint64 FGeneration = 0;
    bool FRegistered = false;
    // The watcher named the item as unregistered before it had answered
    // the registration; looked into once it has.
    bool FDropSuspected = false;
    bool FIconReadPending = false;
    // Watcher owners that showed they need a menu, for the rest of the run.
    QSet<QString> FMenuOwners;
    // The owner that dropped the item even with a menu.
    QString FGaveUpOn;
    QString FActivationToken;
    QImage FIcon;
    SniPixmap FPixmap;
    QString FToolTipTitle;
};
