#pragma once
// The program's icon as a StatusNotifierItem: the tray protocol over D-Bus
// that KDE Plasma, waybar, xfce4-panel and GNOME's AppIndicator extension
// speak. The panel (the host) draws the icon from our pixels, shows its own
// tooltip with our text and reports clicks as method calls.
//
// The item lives at /StatusNotifierItem on the given bus connection and
// registers with org.kde.StatusNotifierWatcher whenever that name gets an
// owner: at start, when a panel starts later, and when it restarts. The
// watcher's name is followed through the bus's owner-change signal, so
// nothing runs while nothing changes; every call to the watcher is
// asynchronous with a time-out, so a watcher that refuses or hangs never
// blocks the clock.
//
// The item offers no menu and says it is no menu (ItemIsMenu false, no Menu
// property): hosts then call Activate for the left button and ContextMenu
// for the right one, where a menu path, even one that leads nowhere, makes
// them show an empty menu instead.

#include <QDBusArgument>
#include <QDBusConnection>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QString>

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

class StatusNotifierItem : public QObject {
    Q_OBJECT
public:
    static constexpr int DefaultCallTimeoutMs = 5000;

    StatusNotifierItem(const QDBusConnection& bus, QObject* parent,
                       int callTimeoutMs = DefaultCallTimeoutMs);
    ~StatusNotifierItem() override;

    // Exports the item and starts following the watcher's name; the first
    // WatcherChanged answers whether a watcher is there now.
    void Start();
    // Takes the item off the bus.
    void Stop();

    // The picture and the title of the host's tooltip. Hosts hear of a
    // change (NewIcon, NewToolTip) only when the thing changed.
    void SetIcon(const QImage& picture);
    void SetToolTipTitle(const QString& title);

    bool WatcherPresent() const { return !FWatcherOwner.isEmpty(); }
    // True once the current watcher has accepted the item.
    bool IsRegistered() const { return FRegistered; }

    const SniPixmap& Pixmap() const { return FPixmap; }
    const QString& ToolTipTitle() const { return FToolTipTitle; }

signals:
    // The watcher's name got an owner (true) or lost it (false); the first
    // one after Start answers whether a watcher is there now.
    void WatcherChanged(bool present);
    // The current watcher accepted the item.
    void Registered();
    // The host's primary action (left button) and context request (right
    // button), with the position the host passed.
    void Activated(QPoint position);
    void ContextMenuRequested(QPoint position);

private:
    void WatcherOwnerChanged(const QString& owner);
    void Register();

    QDBusConnection FBus;
    int FCallTimeoutMs;
    class StatusNotifierItemAdaptor* FAdaptor;
    bool FExported = false;
    bool FOwnerKnown = false;
    QString FWatcherOwner;
    bool FRegistered = false;
    QImage FIcon;
    SniPixmap FPixmap;
    QString FToolTipTitle;
};
