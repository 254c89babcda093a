#pragma once
// What the tray's tests stand in for the desktop with: a private session bus
// with fake StatusNotifierWatchers (each acting as one kind of host), a fake
// notification server, a private X server with a fake XEmbed tray manager,
// in this process or in a process of its own, and a connection to look at
// windows and move the pointer. A test can run both kinds of tray at once.

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QImage>
#include <QObject>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tray_test {

constexpr int kWaitMs = 10000;

inline const QString kWatcherName = QStringLiteral("org.kde.StatusNotifierWatcher");
inline const QString kItemInterface = QStringLiteral("org.kde.StatusNotifierItem");
inline const QString kNotifications = QStringLiteral("org.freedesktop.Notifications");
inline const QString kMenuInterface = QStringLiteral("com.canonical.dbusmenu");

// A dbus-daemon of the test's own, without any activatable services.
class PrivateBus {
public:
    PrivateBus();
    ~PrivateBus();

    // A new connection of its own to the bus.
    QDBusConnection Connect(const QString& name) const;

    QString Address;

private:
    QTemporaryDir FDir;
    QProcess FDaemon;
};

// A test on a private bus of its suite's own, with two connections of each
// test's own: the one the code under test speaks on, and a host's.
class PrivateBusTest : public ::testing::Test {
public:
    // The suite's bus, while its tests run.
    static PrivateBus* Bus;

protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;
    // What the test made on the connections goes before they do.
    virtual void Release() {}

    std::unique_ptr<QDBusConnection> FItemBus;
    std::unique_ptr<QDBusConnection> FHostBus;
    QString FSuffix;
};

// Calls and waits for the answer while the event loop runs, so that an item
// in this process can answer.
QDBusMessage CallAndWait(const QDBusConnection& connection, const QDBusMessage& call);

// The owner of a bus name, or "" when it has none.
QString NameOwner(const QDBusConnection& connection, const QString& name);

// All properties of the item at /StatusNotifierItem of `service`; empty
// when it does not answer.
QVariantMap ItemProperties(const QDBusConnection& host, const QString& service);

// What a fake watcher does with an item that registers, standing for the
// kinds of hosts there are.
enum class Host {
    Silent,          // never answers a registration (a hanging watcher)
    Takes,           // answers and keeps it, reads nothing (a watcher nobody draws)
    Shows,           // answers, keeps it and reads it as a panel does
    NeedsMenu,       // reads it and drops it without a Menu (GNOME's extension)
    NeedsMenuEarly,  // the same, before it answers the registration
    DropsEverything, // reads it and drops it, menu or not (a host refusing items)
};

// A StatusNotifierWatcher that records registrations and what it read of
// each item, and drops items as its kind of host does.
class FakeWatcher : public QDBusVirtualObject {
public:
    FakeWatcher(const PrivateBus& bus, const QString& connectionName, Host host);
    ~FakeWatcher() override;

    QDBusConnection Connection() const { return QDBusConnection(FConnectionName); }
    QString Owner() const { return Connection().baseService(); }

    // Owns the watcher's name (again) on the same connection.
    void SwitchOn();
    // Gives up the name as GNOME's extension does when it is switched off:
    // it names every item it held as unregistered first, and the
    // connection stays.
    void SwitchOff();
    // The watcher ends: its connection and with it the name go.
    void Leave();
    // Tells, as watchers do, that another program registered `item`.
    void Announce(const QString& item);
    // Once the watcher has answered a call over `connection`, it has
    // handled everything that connection sent it before.
    void Barrier(const QDBusConnection& connection) const;

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;
    QString introspect(const QString&) const override { return {}; }

    QStringList Registrations;
    // The item's Menu property as read after each registration ("" when absent).
    QStringList MenusRead;
    QStringList Items;

private:
    void Read(const QString& item, const QDBusMessage& waiting);
    void Unregistered(const QString& item);

    QString FConnectionName;
    Host FHost;
};

// A notification server that records what it is sent.
class FakeNotificationServer : public QDBusVirtualObject {
public:
    FakeNotificationServer(const PrivateBus& bus, const QString& connectionName);
    ~FakeNotificationServer() override;

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;
    QString introspect(const QString&) const override { return {}; }

    QList<QVariantList> Notifications;

private:
    QString FConnectionName;
};

// Records the signals an item sends, as a host hears them.
class SignalRecorder : public QObject {
    Q_OBJECT
public:
    SignalRecorder(QDBusConnection host, const QString& item);
    // Each signal's name, and its argument if it has one ("NewStatus Active").
    QStringList Names;

public slots:
    void Heard(const QDBusMessage& message);
};

// A picture of two pixels.
QImage Picture(QRgb first, QRgb second);

// An Xvfb server of the test's own, on a display number it picks itself.
class PrivateXServer {
public:
    PrivateXServer();
    ~PrivateXServer();

    QByteArray Display;

private:
    QProcess FServer;
};

// Whether Xvfb is there to start.
bool HaveXvfb();

xcb_atom_t Atom(xcb_connection_t* c, const char* name);

template <typename T> struct XReply {
    struct Free {
        void operator()(T* reply) const { std::free(reply); }
    };
    using Type = std::unique_ptr<T, Free>;
};
template <typename T> typename XReply<T>::Type Take(T* reply) {
    return typename XReply<T>::Type(reply);
}

// A connection of the test's own, to look at windows and move the pointer.
class XClient {
public:
    explicit XClient(const QByteArray& display);
    ~XClient();

    // The property's bytes, or nothing when it is not set.
    std::optional<std::string> Property(xcb_window_t window, const char* name) const;
    std::vector<std::uint32_t> Cardinals(xcb_window_t window, const char* name) const;
    XReply<xcb_get_window_attributes_reply_t>::Type Attributes(xcb_window_t window) const;
    bool Viewable(xcb_window_t window) const;
    int Depth(xcb_window_t window) const;
    // The pixels of a rectangle of a drawable as 32-bit values (Xvfb keeps
    // depth 24 and 32 in 32 bits, least significant byte first).
    QImage Pixels(xcb_drawable_t drawable, QRect area) const;
    // The screen's colours there, as they show.
    QImage OnScreen(QRect area) const;
    void MovePointer(QPoint to) const;
    void Click(int button) const;

    xcb_connection_t* C;
    xcb_screen_t* Screen;
};

// The fake tray's panel: where it stands, its background, and where in it
// the icon goes.
constexpr QRgb kTrayBackground = qRgb(0x33, 0x66, 0x99);
constexpr QPoint kPanel(100, 100);
constexpr QSize kPanelSize(200, 80);
constexpr QPoint kIconInPanel(8, 4);

// A tray manager as panels are: it owns the tray selection, takes dock
// requests and embeds the icon windows in its panel, which has a plain
// background. With `alphaVisual` it asks its icons to use a visual with an
// alpha channel. It ends, as a crashed panel does, when it is destroyed.
class FakeXEmbedTray {
public:
    FakeXEmbedTray(const QByteArray& display, bool alphaVisual);

    // The window of the next dock request, or 0 when none came in time.
    xcb_window_t WaitForDockRequest(int waitMs = kWaitMs);
    // Embeds the icon as trays do, at this size, and waits until the icon
    // has mapped itself.
    bool Embed(xcb_window_t icon, QSize size);
    void Resize(xcb_window_t icon, QSize size);

    xcb_window_t Panel;

private:
    xcb_visualid_t AlphaVisual() const;

    XClient FClient;
    xcb_atom_t FOpcode;
    xcb_atom_t FXEmbed;
};

// The same tray manager in a process of its own (as a panel beside a
// watcher of another program is): it embeds every icon that asks, at
// 32 × 32, and ends with this object.
class XEmbedTrayProcess {
public:
    explicit XEmbedTrayProcess(const QByteArray& display);
    ~XEmbedTrayProcess();

    // The tray manager has taken the selection.
    bool Ready() const { return FReady; }
    // The windows embedded so far.
    std::vector<xcb_window_t> Embedded();

private:
    QProcess FProcess;
    bool FReady = false;
    std::vector<xcb_window_t> FEmbedded;
};

} // namespace tray_test
