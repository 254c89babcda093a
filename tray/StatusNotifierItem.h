#pragma once
// The program's icon as a StatusNotifierItem: the tray protocol over D-Bus
// that KDE Plasma, waybar, xfce4-panel, LXQt and GNOME's AppIndicator
// extension speak. The panel (the host) draws the icon from our pixels,
// shows its own tooltip with our text and reports clicks as method calls.
//
// This is the endpoint only: it publishes the item at /StatusNotifierItem
// (and its menu, DBusMenu.h, at /MenuBar) on the given bus connection while
// it is offered, goes by the bus name it is told, and reports what hosts do
// with it. Whom it registers with, and when, is the tray icon's business
// (TTrayIcon.h, WatcherLink.h); so is whether it carries a menu: a menu
// path, even one that leads nowhere, makes hosts show a menu instead of
// calling Activate for the left button and ContextMenu for the right one.

#include "tray/TrayChoice.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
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

// A host's call on the item, answered: the reply to send (an error
// included), and what the call asks of the program once the reply is out.
struct SniCallAnswer {
    // False where Qt answers (introspection).
    bool Handled = true;
    QDBusMessage Reply;
    enum class Then { Nothing, Activated, ContextMenu, PictureRead };
    Then Next = Then::Nothing;
    QPoint Position;
    QString ActivationToken;
};

class StatusNotifierItem : public QObject {
    Q_OBJECT
public:
    static constexpr int DefaultCallTimeoutMs = 5000;
    static inline const QString ItemPath = QStringLiteral("/StatusNotifierItem");
    // Where the Menu property points, for the hosts that get one.
    static inline const QString MenuPath = QStringLiteral("/MenuBar");

    // `information` is the text of the menu's entry that opens the dialog.
    StatusNotifierItem(const QDBusConnection& bus, const QString& information, QObject* parent,
                       int callTimeoutMs = DefaultCallTimeoutMs);
    ~StatusNotifierItem() override;

    // Whether the item is on the bus. Offered, it is exported and says it is
    // active (a host that still holds it from before shows it again);
    // withdrawn, it leaves the bus and releases its name, which makes every
    // host drop it, and a host that holds it by the connection's name is
    // told first that it may hide it (Status Passive). Not offered until
    // told.
    void SetOffered(bool offered);
    // Whether the item carries its Menu property.
    void SetMenu(bool menu);
    bool HasMenu() const { return FMenu; }
    // The bus name the item goes by while offered: its well-known name
    // org.kde.StatusNotifierItem-<pid>-<n>, taken from the bus, or the
    // connection's own.
    void SetName(ItemName name);
    // No answer of the bus to a request for the name is awaited.
    bool NameSettled() const { return !FNamePending; }
    // The name a watcher is to know the item by now.
    QString BusName() const { return FNameOwned ? FServiceName : FBus.baseService(); }
    // The well-known name.
    const QString& ServiceName() const { return FServiceName; }

    // The picture, and the title of the host's tooltip, which is also the
    // first entry of the menu. Hosts hear of a change (NewIcon, NewToolTip,
    // the menu's ItemsPropertiesUpdated) only when the thing changed.
    void SetIcon(const QImage& picture);
    void SetToolTipTitle(const QString& title);

    // The answer to a host's call on /StatusNotifierItem, without a bus:
    // every property of the interface, the clicks, the token. No answer
    // grows with the size of the call. The object on the bus sends it and
    // then carries it out.
    SniCallAnswer Answer(const QDBusMessage& call);
    void Carry(const SniCallAnswer& answer);
    QVariantMap AllProperties() const;

signals:
    // The bus answered the request for the well-known name: taken or not.
    void NameAnswered(bool taken);
    // A bus peer read the item's picture: something draws it.
    void PictureRead();
    // The host's primary action (left button, or the menu's entry) and
    // context request (right button), with the position the host passed and
    // the activation token it handed over for this click (empty for none).
    void Activated(QPoint position, const QString& activationToken);
    void ContextMenuRequested(QPoint position, const QString& activationToken);

private:
    friend class StatusNotifierItemObject;

    void Export();
    void Unexport();
    void UpdateName();
    void SendSignal(const QString& name, const QVariantList& arguments = {});
    QString TakeActivationToken();

    QDBusConnection FBus;
    int FCallTimeoutMs;
    QString FServiceName;
    class StatusNotifierItemObject* FObject;
    class DBusMenu* FMenuObject;
    bool FOffered = false;
    bool FMenu = false;
    ItemName FName = ItemName::WellKnown;
    bool FExported = false;
    bool FNamePending = false;
    bool FNameOwned = false;
    // The token of the host's next click (ProvideXdgActivationToken); a
    // token is good for one window.
    QString FActivationToken;
    QImage FIcon;
    SniPixmapList FPixmaps;
    QString FToolTipTitle;
};
