// The tray icon's D-Bus side on a private session bus: the item as a host
// reads it, the signals it sends, its name and its registration with
// watchers that come late, restart, never answer or drop it, the menu it
// learns from a watcher that needs one and what that menu shows and does,
// the host's clicks and activation token, and the notice when no tray turns
// up at all.
#include "support/zusatz.h"
#include "tray/DBusMenu.h"
#include "tray/StatusNotifierItem.h"
#include "tray/TTrayIcon.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <utility>

namespace {

using namespace std::chrono_literals;

const QString kWatcherName = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kItemInterface = QStringLiteral("org.kde.StatusNotifierItem");
const QString kNotifications = QStringLiteral("org.freedesktop.Notifications");
const QString kMenuInterface = QStringLiteral("com.canonical.dbusmenu");
constexpr int kWaitMs = 10000;
// The item's calls give up this soon, so the hanging watcher's case is quick.
constexpr int kShortCallTimeoutMs = 300;

// A dbus-daemon of the test's own, without any activatable services.
class PrivateBus {
public:
    PrivateBus() {
        const QString config = FDir.filePath(QStringLiteral("bus.conf"));
        QFile file(config);
        file.open(QIODevice::WriteOnly);
        file.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration "
                   "1.0//EN\" \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                   "<busconfig><type>session</type><listen>unix:tmpdir=" +
                   FDir.path().toUtf8() +
                   "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                   "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                   "<allow own=\"*\"/></policy></busconfig>\n");
        file.close();
        FDaemon.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--nofork"), QStringLiteral("--print-address"),
                       QStringLiteral("--config-file=") + config});
        if (FDaemon.waitForStarted(kWaitMs) && FDaemon.waitForReadyRead(kWaitMs))
            Address = QString::fromUtf8(FDaemon.readLine()).trimmed();
    }
    ~PrivateBus() {
        FDaemon.terminate();
        FDaemon.waitForFinished(kWaitMs);
    }

    // A new connection of its own to the bus.
    QDBusConnection Connect(const QString& name) {
        return QDBusConnection::connectToBus(Address, name);
    }

    QString Address;

private:
    QTemporaryDir FDir;
    QProcess FDaemon;
};

PrivateBus* Bus = nullptr;

// Calls and waits for the answer while the event loop runs, so that an item
// in this process can answer.
QDBusMessage CallAndWait(const QDBusConnection& connection, const QDBusMessage& call) {
    QDBusPendingCall pending = connection.asyncCall(call, kWaitMs);
    if (!QTest::qWaitFor([&] { return pending.isFinished(); }, kWaitMs + 1000))
        return {};
    return pending.reply();
}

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
    FakeWatcher(const QString& connectionName, Host host)
        : FConnectionName(connectionName), FHost(host) {
        Bus->Connect(connectionName);
        SwitchOn();
    }
    ~FakeWatcher() override { Leave(); }

    QDBusConnection Connection() const { return QDBusConnection(FConnectionName); }
    QString Owner() const { return Connection().baseService(); }

    // Owns the watcher's name (again) on the same connection.
    void SwitchOn() {
        QDBusConnection connection = Connection();
        connection.registerVirtualObject(QStringLiteral("/StatusNotifierWatcher"), this);
        connection.registerService(kWatcherName);
    }
    // Gives up the name as GNOME's extension does when it is switched off:
    // it names every item it held as unregistered first, and the
    // connection stays.
    void SwitchOff() {
        for (const QString& item : std::exchange(Items, {}))
            Unregistered(item);
        QDBusConnection connection = Connection();
        connection.unregisterObject(QStringLiteral("/StatusNotifierWatcher"));
        connection.unregisterService(kWatcherName);
    }
    // The watcher ends: its connection and with it the name go.
    void Leave() {
        if (FConnectionName.isEmpty())
            return;
        QDBusConnection::disconnectFromBus(FConnectionName);
        FConnectionName.clear();
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.member() == QLatin1String("Get") &&
            message.arguments().value(1).toString() == "RegisteredStatusNotifierItems") {
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(Items))));
            return true;
        }
        if (message.member() != QLatin1String("RegisterStatusNotifierItem"))
            return false;
        const QString item = message.arguments().value(0).toString();
        Registrations << item;
        if (FHost == Host::Silent)
            return true;
        Items << item;
        if (FHost == Host::NeedsMenuEarly) {
            Read(item, message);
            return true;
        }
        connection.send(message.createReply());
        if (FHost != Host::Takes)
            Read(item, {});
        return true;
    }
    QString introspect(const QString&) const override { return {}; }

    QStringList Registrations;
    // The item's Menu property as read after each registration ("" when absent).
    QStringList MenusRead;
    QStringList Items;

private:
    // Reads all the item's properties, then drops it or not, and answers a
    // registration still waiting.
    void Read(const QString& item, const QDBusMessage& waiting) {
        QDBusMessage getAll = QDBusMessage::createMethodCall(
            item, QStringLiteral("/StatusNotifierItem"),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("GetAll"));
        getAll << kItemInterface;
        auto* call = new QDBusPendingCallWatcher(Connection().asyncCall(getAll, kWaitMs), this);
        QObject::connect(
            call, &QDBusPendingCallWatcher::finished, this,
            [this, item, waiting](QDBusPendingCallWatcher* call) {
                call->deleteLater();
                QVariantMap properties;
                if (!call->isError())
                    call->reply().arguments().value(0).value<QDBusArgument>() >> properties;
                const QString menu = properties.value("Menu").value<QDBusObjectPath>().path();
                MenusRead << menu;
                if (FHost == Host::DropsEverything || (FHost != Host::Shows && menu.isEmpty())) {
                    Items.removeAll(item);
                    Unregistered(item);
                }
                if (waiting.type() == QDBusMessage::MethodCallMessage)
                    Connection().send(waiting.createReply());
            });
    }

    void Unregistered(const QString& item) {
        QDBusMessage signal =
            QDBusMessage::createSignal(QStringLiteral("/StatusNotifierWatcher"), kWatcherName,
                                       QStringLiteral("StatusNotifierItemUnregistered"));
        signal << item;
        Connection().send(signal);
    }

    QString FConnectionName;
    Host FHost;
};

// A notification server that records what it is sent.
class FakeNotificationServer : public QDBusVirtualObject {
public:
    explicit FakeNotificationServer(const QString& connectionName) {
        QDBusConnection connection = Bus->Connect(connectionName);
        connection.registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"), this);
        connection.registerService(kNotifications);
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.member() == QLatin1String("Notify"))
            Notifications << message.arguments();
        connection.send(message.createReply(QVariantList{1u}));
        return true;
    }
    QString introspect(const QString&) const override { return {}; }

    QList<QVariantList> Notifications;
};

// Records the signals an item sends, as a host hears them.
class SignalRecorder : public QObject {
    Q_OBJECT
public:
    SignalRecorder(QDBusConnection host, const QString& item) {
        for (const char* name : {"NewIcon", "NewToolTip", "NewTitle", "NewStatus"})
            host.connect(item, QStringLiteral("/StatusNotifierItem"), kItemInterface,
                         QLatin1String(name), this, SLOT(Heard(QDBusMessage)));
    }
    // Each signal's name, and its argument if it has one ("NewStatus Active").
    QStringList Names;

public slots:
    void Heard(const QDBusMessage& message) {
        QStringList parts{message.member()};
        if (!message.arguments().isEmpty())
            parts << message.arguments().value(0).toString();
        Names << parts.join(QLatin1Char(' '));
    }
};

QImage Picture(QRgb first, QRgb second) {
    QImage image(2, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, first);
    image.setPixel(1, 0, second);
    return image;
}

class StatusNotifierItemTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Bus = new PrivateBus;
        ASSERT_FALSE(Bus->Address.isEmpty()) << "dbus-daemon did not start";
    }
    static void TearDownTestSuite() {
        delete Bus;
        Bus = nullptr;
    }

    void SetUp() override {
        FGermanBefore = GermanUI;
        static int count = 0;
        const QString suffix = QString::number(++count);
        FItemBus = std::make_unique<QDBusConnection>(Bus->Connect("item" + suffix));
        FHostBus = std::make_unique<QDBusConnection>(Bus->Connect("host" + suffix));
        FSuffix = suffix;
    }
    void TearDown() override {
        GermanUI = FGermanBefore;
        FItem.reset();
        QDBusConnection::disconnectFromBus("item" + FSuffix);
        QDBusConnection::disconnectFromBus("host" + FSuffix);
    }

    // An item that follows the watcher and, unless told otherwise, is
    // offered to it.
    StatusNotifierItem& StartItem(int callTimeoutMs = StatusNotifierItem::DefaultCallTimeoutMs,
                                  bool offered = true) {
        FItem = std::make_unique<StatusNotifierItem>(*FItemBus, nullptr, callTimeoutMs);
        FItem->SetIcon(Picture(qRgba(0x11, 0x22, 0x33, 0xff), qRgba(0, 0, 0, 0)));
        FItem->SetToolTipTitle(QStringLiteral("Zeit für Kaffee"));
        FItem->Start();
        FItem->SetOffered(offered);
        return *FItem;
    }

    // The owner of a bus name, or "" when it has none.
    QString NameOwner(const QString& name) {
        const QDBusMessage reply = CallAndWait(
            *FHostBus, QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                      QStringLiteral("/org/freedesktop/DBus"),
                                                      QStringLiteral("org.freedesktop.DBus"),
                                                      QStringLiteral("GetNameOwner"))
                           << name);
        return reply.type() == QDBusMessage::ReplyMessage ? reply.arguments().value(0).toString()
                                                          : QString();
    }

    // Once the watcher has answered a call over the item's own connection,
    // it has handled everything the item sent it before.
    void Barrier(const FakeWatcher& watcher) {
        CallAndWait(*FItemBus,
                    QDBusMessage::createMethodCall(
                        watcher.Owner(), QStringLiteral("/StatusNotifierWatcher"),
                        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"))
                        << kWatcherName << QStringLiteral("RegisteredStatusNotifierItems"));
    }

    QString ItemName() const { return FItemBus->baseService(); }

    QDBusMessage HostCall(const QString& interface, const QString& method,
                          const QVariantList& arguments) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            ItemName(), QStringLiteral("/StatusNotifierItem"), interface, method);
        call.setArguments(arguments);
        return CallAndWait(*FHostBus, call);
    }

    QVariantMap Properties() {
        const QDBusMessage reply = HostCall(QStringLiteral("org.freedesktop.DBus.Properties"),
                                            QStringLiteral("GetAll"), {kItemInterface});
        QVariantMap properties;
        if (reply.type() == QDBusMessage::ReplyMessage)
            reply.arguments().value(0).value<QDBusArgument>() >> properties;
        return properties;
    }

    QDBusMessage MenuCall(const QString& method, const QVariantList& arguments) {
        QDBusMessage call = QDBusMessage::createMethodCall(ItemName(), StatusNotifierItem::MenuPath,
                                                           kMenuInterface, method);
        call.setArguments(arguments);
        return CallAndWait(*FHostBus, call);
    }

    QString NewWatcherName() { return "watcher" + FSuffix + "-" + QString::number(++FWatchers); }

    std::unique_ptr<QDBusConnection> FItemBus;
    std::unique_ptr<QDBusConnection> FHostBus;
    std::unique_ptr<StatusNotifierItem> FItem;
    QString FSuffix;
    int FWatchers = 0;
    // The language a test sets goes back to what it was.
    bool FGermanBefore = false;
};

TEST_F(StatusNotifierItemTest, HostReadsTheItemAsAClockWithoutMenu) {
    StartItem();

    const QVariantMap properties = Properties();

    EXPECT_EQ(properties.value("Id").toString(), "pendalo");
    EXPECT_EQ(properties.value("Category").toString(), "ApplicationStatus");
    EXPECT_EQ(properties.value("Status").toString(), "Active");
    EXPECT_EQ(properties.value("Title").toString(), "Pendalo");
    EXPECT_EQ(properties.value("IconName").toString(), "");
    ASSERT_TRUE(properties.contains("ItemIsMenu"));
    EXPECT_FALSE(properties.value("ItemIsMenu").toBool());
    // A menu path, even one that leads nowhere, makes hosts show a menu.
    EXPECT_FALSE(properties.contains("Menu"));
    EXPECT_EQ(HostCall(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                       {kItemInterface, QStringLiteral("Menu")})
                  .errorName(),
              "org.freedesktop.DBus.Error.UnknownProperty");
    // GNOME's extension finds items that did not register by this.
    EXPECT_TRUE(HostCall(QStringLiteral("org.freedesktop.DBus.Introspectable"),
                         QStringLiteral("Introspect"), {})
                    .arguments()
                    .value(0)
                    .toString()
                    .contains("<interface name=\"org.kde.StatusNotifierItem\">"));

    SniToolTip toolTip;
    properties.value("ToolTip").value<QDBusArgument>() >> toolTip;
    EXPECT_EQ(toolTip.IconName, "");
    EXPECT_EQ(toolTip.Title, "Zeit für Kaffee");

    SniPixmapList pixmaps;
    properties.value("IconPixmap").value<QDBusArgument>() >> pixmaps;
    ASSERT_EQ(pixmaps.size(), 1);
    EXPECT_EQ(pixmaps[0].Width, 2);
    EXPECT_EQ(pixmaps[0].Height, 1);
    // ARGB32 in network byte order: alpha, red, green, blue per pixel.
    EXPECT_EQ(pixmaps[0].Data, QByteArray::fromHex("ff112233"
                                                   "00000000"));
}

struct NameCase {
    const char* Name;
    QString WatcherItem;
    bool Ours;
    QString BusName;
    QString Path;

    friend void PrintTo(const NameCase& row, std::ostream* out) { *out << row.Name; }
};

// The item's connection is :1.5 and its name org.kde.StatusNotifierItem-7-1.
const NameCase kNameCases[] = {
    {"WellKnownName", "org.kde.StatusNotifierItem-7-1", true, "org.kde.StatusNotifierItem-7-1",
     "/StatusNotifierItem"},
    {"WellKnownNameAndPath", "org.kde.StatusNotifierItem-7-1/StatusNotifierItem", true,
     "org.kde.StatusNotifierItem-7-1", "/StatusNotifierItem"},
    {"UniqueNameAndPath", ":1.5/StatusNotifierItem", true, ":1.5", "/StatusNotifierItem"},
    {"UniqueNameAtPath", ":1.5@/StatusNotifierItem", true, ":1.5", "/StatusNotifierItem"},
    {"OtherConnectionOtherPath", ":1.7/org/ayatana/NotificationItem/x", false, ":1.7",
     "/org/ayatana/NotificationItem/x"},
    {"OtherConnectionSamePrefix", ":1.50/StatusNotifierItem", false, ":1.50",
     "/StatusNotifierItem"},
    {"OtherItemSamePrefix", "org.kde.StatusNotifierItem-7-10", false,
     "org.kde.StatusNotifierItem-7-10", "/StatusNotifierItem"},
    {"OtherProcess", "org.kde.StatusNotifierItem-8-1", false, "org.kde.StatusNotifierItem-8-1",
     "/StatusNotifierItem"},
    {"Empty", "", false, "", "/StatusNotifierItem"},
};

class NamesItemTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(NamesItemTest, TellsTheItemFromOthersInEveryWatchersForm) {
    EXPECT_EQ(NamesItem(GetParam().WatcherItem,
                        {QStringLiteral(":1.5"), QStringLiteral("org.kde.StatusNotifierItem-7-1")}),
              GetParam().Ours);
}

TEST_P(NamesItemTest, FindsTheBusNameAndThePathInEveryWatchersForm) {
    const SniAddress address = ItemAddress(GetParam().WatcherItem);

    EXPECT_EQ(address.BusName, GetParam().BusName);
    EXPECT_EQ(address.Path, GetParam().Path);
}

INSTANTIATE_TEST_SUITE_P(Names, NamesItemTest, ::testing::ValuesIn(kNameCases),
                         [](const auto& info) { return std::string(info.param.Name); });

struct ChangeCase {
    const char* Name;
    std::function<void(StatusNotifierItem&)> Change;
    QStringList Heard;

    friend void PrintTo(const ChangeCase& row, std::ostream* out) { *out << row.Name; }
};

const ChangeCase kChangeCases[] = {
    {"SameFaceAndText",
     [](StatusNotifierItem& item) {
         item.SetIcon(Picture(qRgba(0x11, 0x22, 0x33, 0xff), qRgba(0, 0, 0, 0)));
         item.SetToolTipTitle(QStringLiteral("Zeit für Kaffee"));
     },
     {}},
    {"NewFace",
     [](StatusNotifierItem& item) {
         item.SetIcon(Picture(qRgba(0x11, 0x22, 0x33, 0xff), qRgba(0xff, 0, 0, 0xff)));
         item.SetToolTipTitle(QStringLiteral("Zeit für Kaffee"));
     },
     {"NewIcon"}},
    {"NewText",
     [](StatusNotifierItem& item) {
         item.SetIcon(Picture(qRgba(0x11, 0x22, 0x33, 0xff), qRgba(0, 0, 0, 0)));
         item.SetToolTipTitle(QStringLiteral("Mittag"));
     },
     {"NewToolTip"}},
};

class ItemChangeTest : public StatusNotifierItemTest,
                       public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(ItemChangeTest, TellsHostsOnlyOfWhatChanged) {
    StatusNotifierItem& item = StartItem();
    const QImage face = Picture(qRgba(0x11, 0x22, 0x33, 0xff), qRgba(0, 0, 0, 0));
    SignalRecorder recorder(*FHostBus, ItemName());
    // The host's subscription takes effect some time after it is asked for:
    // new faces until the host hears one, then the first face and text
    // again behind two tooltip changes, after which it has heard all that
    // came before.
    int probe = 0;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            item.SetIcon(Picture(qRgb(++probe, 0, 0), qRgb(0, 0, 0)));
            return !recorder.Names.isEmpty();
        },
        kWaitMs));
    item.SetIcon(face);
    item.SetToolTipTitle(QStringLiteral("sync"));
    item.SetToolTipTitle(QStringLiteral("Zeit für Kaffee"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.Names.count("NewToolTip") == 2; }, kWaitMs));
    recorder.Names.clear();

    GetParam().Change(item);
    // A last change of its own: once the host hears it, it has heard all
    // that came before.
    item.SetToolTipTitle(QStringLiteral("barrier"));
    const qsizetype toolTips = GetParam().Heard.count("NewToolTip") + 1;
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return recorder.Names.count("NewToolTip") == toolTips; }, kWaitMs));

    EXPECT_EQ(recorder.Names, GetParam().Heard + QStringList{"NewToolTip"});
}

INSTANTIATE_TEST_SUITE_P(Changes, ItemChangeTest, ::testing::ValuesIn(kChangeCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(StatusNotifierItemTest, RegistersWithWatchersThatComeLateAndRestart) {
    StatusNotifierItem& item = StartItem();
    QSignalSpy changes(&item, &StatusNotifierItem::WatcherChanged);
    QSignalSpy registered(&item, &StatusNotifierItem::Registered);
    ASSERT_TRUE(QTest::qWaitFor([&] { return changes.size() == 1; }, kWaitMs));
    EXPECT_FALSE(changes[0][0].toBool()); // none at start
    EXPECT_EQ(item.WatcherOwner(), "");

    auto first = std::make_unique<FakeWatcher>(NewWatcherName(), Host::Takes);
    ASSERT_TRUE(QTest::qWaitFor([&] { return registered.size() == 1; }, kWaitMs));
    EXPECT_EQ(first->Registrations, QStringList{item.ServiceName()});
    EXPECT_EQ(item.WatcherOwner(), first->Owner());

    first->Leave();
    ASSERT_TRUE(QTest::qWaitFor([&] { return changes.size() == 3; }, kWaitMs));
    auto second = std::make_unique<FakeWatcher>(NewWatcherName(), Host::Takes);
    ASSERT_TRUE(QTest::qWaitFor([&] { return registered.size() == 2; }, kWaitMs));
    EXPECT_EQ(second->Registrations, QStringList{item.ServiceName()});
    EXPECT_EQ(item.WatcherOwner(), second->Owner());
    EXPECT_TRUE(item.IsRegistered());
}

TEST_F(StatusNotifierItemTest, WatcherThatNeverAnswersBlocksNothing) {
    auto silent = std::make_unique<FakeWatcher>(NewWatcherName(), Host::Silent);
    StatusNotifierItem& item = StartItem(kShortCallTimeoutMs);
    QSignalSpy registered(&item, &StatusNotifierItem::Registered);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !silent->Registrations.isEmpty(); }, kWaitMs));

    // While the watcher keeps the call waiting, the item still answers.
    EXPECT_EQ(Properties().value("Id").toString(), "pendalo");
    EXPECT_FALSE(item.IsRegistered());

    // The next owner of the name gets the item.
    silent->Leave();
    auto answering = std::make_unique<FakeWatcher>(NewWatcherName(), Host::Takes);
    ASSERT_TRUE(QTest::qWaitFor([&] { return registered.size() == 1; }, kWaitMs));
    EXPECT_EQ(answering->Registrations, QStringList{item.ServiceName()});
}

TEST_F(StatusNotifierItemTest, IsOnTheBusUnderItsOwnNameOnlyWhileOffered) {
    auto watcher = std::make_unique<FakeWatcher>(NewWatcherName(), Host::Takes);
    StatusNotifierItem& item = StartItem(StatusNotifierItem::DefaultCallTimeoutMs, false);
    QSignalSpy changes(&item, &StatusNotifierItem::WatcherChanged);
    QSignalSpy registered(&item, &StatusNotifierItem::Registered);
    ASSERT_TRUE(QTest::qWaitFor([&] { return changes.size() == 1; }, kWaitMs));
    const QString name = item.ServiceName();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^org\\.kde\\.StatusNotifierItem-%1-[0-9]+$")
                                       .arg(QCoreApplication::applicationPid()))
                    .match(name)
                    .hasMatch())
        << qPrintable(name);

    // Not offered: nothing to find and nothing registered.
    Barrier(*watcher);
    EXPECT_TRUE(watcher->Registrations.isEmpty());
    EXPECT_EQ(NameOwner(name), "");
    EXPECT_TRUE(Properties().isEmpty());

    item.SetOffered(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return registered.size() == 1; }, kWaitMs));
    EXPECT_EQ(watcher->Registrations, QStringList{name});
    EXPECT_EQ(NameOwner(name), ItemName());
    EXPECT_EQ(Properties().value("Id").toString(), "pendalo");

    // Withdrawn: the name goes, which makes hosts drop the item, and so
    // does the object; a watcher that starts now gets nothing.
    item.SetOffered(false);
    EXPECT_FALSE(item.IsRegistered());
    EXPECT_TRUE(QTest::qWaitFor([&] { return NameOwner(name).isEmpty(); }, kWaitMs));
    EXPECT_TRUE(Properties().isEmpty());
    watcher->Leave();
    auto later = std::make_unique<FakeWatcher>(NewWatcherName(), Host::Takes);
    ASSERT_TRUE(QTest::qWaitFor([&] { return item.WatcherOwner() == later->Owner(); }, kWaitMs));
    Barrier(*later);
    EXPECT_TRUE(later->Registrations.isEmpty());

    // Offered again: to the watcher there now.
    item.SetOffered(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return registered.size() == 2; }, kWaitMs));
    EXPECT_EQ(later->Registrations, QStringList{name});
    EXPECT_EQ(NameOwner(name), ItemName());
}

struct DropCase {
    const char* Name;
    Host Kind;
    // The Menu property each registration carried, as the watcher read it.
    QStringList MenusRead;
    bool Shown;
    // Whether the watcher holds the item under the well-known name, or
    // under the connection's own.
    bool ByWellKnownName;

    friend void PrintTo(const DropCase& row, std::ostream* out) { *out << row.Name; }
};

const QString kMenu = StatusNotifierItem::MenuPath;

const DropCase kDropCases[] = {
    {"PanelKeepsTheItemWithoutMenu", Host::Shows, {""}, true, true},
    {"NeedsMenuAfterAnswering", Host::NeedsMenu, {"", kMenu}, true, false},
    {"NeedsMenuBeforeAnswering", Host::NeedsMenuEarly, {"", kMenu}, true, false},
    {"DropsEvenWithMenu", Host::DropsEverything, {"", kMenu}, false, false},
};

class ItemDropTest : public StatusNotifierItemTest,
                     public ::testing::WithParamInterface<DropCase> {};

TEST_P(ItemDropTest, MenuOnlyForWatchersThatDropTheItemWithoutOne) {
    auto watcher = std::make_unique<FakeWatcher>(NewWatcherName(), GetParam().Kind);
    StatusNotifierItem& item = StartItem();
    QSignalSpy dropped(&item, &StatusNotifierItem::Dropped);
    const qsizetype reads = GetParam().MenusRead.size();
    ASSERT_TRUE(QTest::qWaitFor([&] { return watcher->MenusRead.size() == reads; }, kWaitMs));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return GetParam().Shown ? item.IsRegistered() : !dropped.isEmpty(); }, kWaitMs));
    Barrier(*watcher);

    const QString registeredAs = GetParam().ByWellKnownName ? item.ServiceName() : ItemName();
    EXPECT_EQ(watcher->MenusRead, GetParam().MenusRead);
    ASSERT_EQ(watcher->Registrations.size(), reads);
    EXPECT_EQ(watcher->Registrations.first(), item.ServiceName());
    EXPECT_EQ(watcher->Registrations.last(), registeredAs);
    EXPECT_EQ(NameOwner(item.ServiceName()), GetParam().ByWellKnownName ? ItemName() : "");
    EXPECT_EQ(dropped.size(), GetParam().Shown ? 0 : 1);
    EXPECT_EQ(watcher->Items, GetParam().Shown ? QStringList{registeredAs} : QStringList{});
    EXPECT_EQ(item.IsRegistered(), GetParam().Shown);
}

INSTANTIATE_TEST_SUITE_P(Hosts, ItemDropTest, ::testing::ValuesIn(kDropCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(StatusNotifierItemTest, MenuNeedIsRememberedForTheWatchersConnection) {
    auto gnome = std::make_unique<FakeWatcher>(NewWatcherName(), Host::NeedsMenu);
    StatusNotifierItem& item = StartItem();
    QSignalSpy dropped(&item, &StatusNotifierItem::Dropped);
    ASSERT_TRUE(QTest::qWaitFor([&] { return gnome->MenusRead.size() == 2; }, kWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return item.IsRegistered(); }, kWaitMs));
    EXPECT_TRUE(item.OffersMenu());

    // Switched off and on again on the same connection: the menu comes
    // with the first registration.
    gnome->SwitchOff();
    ASSERT_TRUE(QTest::qWaitFor([&] { return item.WatcherOwner().isEmpty(); }, kWaitMs));
    gnome->SwitchOn();
    ASSERT_TRUE(QTest::qWaitFor([&] { return gnome->MenusRead.size() == 3; }, kWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return item.IsRegistered(); }, kWaitMs));
    Barrier(*gnome);
    EXPECT_EQ(gnome->MenusRead, (QStringList{"", kMenu, kMenu}));
    EXPECT_EQ(gnome->Registrations.last(), ItemName());
    EXPECT_EQ(gnome->Items, QStringList{ItemName()});

    // Withdrawn, the item tells the watcher that holds it by the
    // connection's name that it may hide it; offered again, it shows.
    SignalRecorder recorder(*FHostBus, ItemName());
    NameOwner(item.ServiceName()); // the host's subscription is in place once this is answered
    item.SetOffered(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !recorder.Names.isEmpty(); }, kWaitMs));
    item.SetOffered(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.Names.size() == 2; }, kWaitMs));
    EXPECT_EQ(recorder.Names, (QStringList{"NewStatus Passive", "NewStatus Active"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return gnome->MenusRead.size() == 4; }, kWaitMs));
    EXPECT_EQ(gnome->MenusRead.last(), kMenu);

    // Another watcher has not shown it needs one, and gets the item under
    // its well-known name.
    gnome->Leave();
    auto panel = std::make_unique<FakeWatcher>(NewWatcherName(), Host::Shows);
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->MenusRead.size() == 1; }, kWaitMs));
    EXPECT_EQ(panel->MenusRead, QStringList{""});
    EXPECT_EQ(panel->Registrations, QStringList{item.ServiceName()});
    EXPECT_FALSE(item.OffersMenu());
    EXPECT_TRUE(dropped.isEmpty());
}

TEST_F(StatusNotifierItemTest, WatcherNamingItsItemsAsItEndsTeachesNothing) {
    auto panel = std::make_unique<FakeWatcher>(NewWatcherName(), Host::Shows);
    StatusNotifierItem& item = StartItem();
    QSignalSpy dropped(&item, &StatusNotifierItem::Dropped);
    ASSERT_TRUE(QTest::qWaitFor([&] { return item.IsRegistered(); }, kWaitMs));

    panel->SwitchOff();
    ASSERT_TRUE(QTest::qWaitFor([&] { return item.WatcherOwner().isEmpty(); }, kWaitMs));
    panel->SwitchOn();
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->MenusRead.size() == 2; }, kWaitMs));
    Barrier(*panel);

    EXPECT_EQ(panel->MenusRead, (QStringList{"", ""}));
    EXPECT_EQ(panel->Registrations.size(), 2);
    EXPECT_TRUE(dropped.isEmpty());
}

TEST_F(StatusNotifierItemTest, GivesUpOnADroppingWatcherUntilTheOwnerChanges) {
    auto refusing = std::make_unique<FakeWatcher>(NewWatcherName(), Host::DropsEverything);
    StatusNotifierItem& item = StartItem();
    QSignalSpy dropped(&item, &StatusNotifierItem::Dropped);
    QSignalSpy registered(&item, &StatusNotifierItem::Registered);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dropped.size() == 1; }, kWaitMs));

    // Offered anew, the item still tries no more with that owner.
    item.SetOffered(false);
    item.SetOffered(true);
    Barrier(*refusing);
    EXPECT_EQ(refusing->Registrations.size(), 2);

    refusing->Leave();
    auto panel = std::make_unique<FakeWatcher>(NewWatcherName(), Host::Shows);
    ASSERT_TRUE(QTest::qWaitFor([&] { return item.IsRegistered(); }, kWaitMs));
    EXPECT_EQ(panel->Registrations, QStringList{item.ServiceName()});
    EXPECT_EQ(dropped.size(), 1);
}

struct ReadCase {
    const char* Name;
    // The properties the host reads, in order; "*" reads them all.
    QStringList Reads;
    bool Read;

    friend void PrintTo(const ReadCase& row, std::ostream* out) { *out << row.Name; }
};

const ReadCase kReadCases[] = {
    {"AllProperties", {"*"}, true},
    {"PictureAlone", {"IconPixmap"}, true},
    {"PictureTwiceAndAll", {"IconPixmap", "IconPixmap", "*"}, true},
    {"OthersOnly", {"Id", "ToolTip", "Status"}, false},
};

class ItemReadTest : public StatusNotifierItemTest, public ::testing::WithParamInterface<ReadCase> {
protected:
    void HostReads() {
        for (const QString& name : GetParam().Reads) {
            if (name == "*")
                Properties();
            else
                HostCall(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                         {kItemInterface, name});
        }
    }
};

TEST_P(ItemReadTest, SaysOncePerRegistrationThatItsPictureWasRead) {
    auto watcher = std::make_unique<FakeWatcher>(NewWatcherName(), Host::Takes);
    StatusNotifierItem& item = StartItem();
    QSignalSpy read(&item, &StatusNotifierItem::IconRead);
    ASSERT_TRUE(QTest::qWaitFor([&] { return item.IsRegistered(); }, kWaitMs));

    HostReads();
    EXPECT_EQ(read.size(), GetParam().Read ? 1 : 0);

    // A new watcher: the item registers anew, and a read counts again.
    watcher->Leave();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !item.IsRegistered(); }, kWaitMs));
    auto next = std::make_unique<FakeWatcher>(NewWatcherName(), Host::Takes);
    ASSERT_TRUE(QTest::qWaitFor([&] { return item.IsRegistered(); }, kWaitMs));
    HostReads();
    EXPECT_EQ(read.size(), GetParam().Read ? 2 : 0);
}

INSTANTIATE_TEST_SUITE_P(Reads, ItemReadTest, ::testing::ValuesIn(kReadCases),
                         [](const auto& info) { return std::string(info.param.Name); });

struct ClickCase {
    const char* Method;
    QVariantList Arguments;
    bool Activated;
    bool ContextMenu;

    friend void PrintTo(const ClickCase& row, std::ostream* out) { *out << row.Method; }
};

const ClickCase kClickCases[] = {
    {"Activate", {12, 34}, true, false},
    {"ContextMenu", {12, 34}, false, true},
    {"SecondaryActivate", {12, 34}, false, false},
    {"Scroll", {1, QStringLiteral("vertical")}, false, false},
    {"ProvideXdgActivationToken", {QStringLiteral("token")}, false, false},
};

class ItemClickTest : public StatusNotifierItemTest,
                      public ::testing::WithParamInterface<ClickCase> {};

TEST_P(ItemClickTest, LeftAndRightButtonsReachTheProgramOthersDoNothing) {
    StatusNotifierItem& item = StartItem();
    QSignalSpy activated(&item, &StatusNotifierItem::Activated);
    QSignalSpy contextMenu(&item, &StatusNotifierItem::ContextMenuRequested);

    const QDBusMessage reply =
        HostCall(kItemInterface, QLatin1String(GetParam().Method), GetParam().Arguments);

    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << qPrintable(reply.errorMessage());
    EXPECT_EQ(activated.size(), GetParam().Activated ? 1 : 0);
    EXPECT_EQ(contextMenu.size(), GetParam().ContextMenu ? 1 : 0);
    for (const QSignalSpy* spy : {&activated, &contextMenu}) {
        if (!spy->isEmpty()) {
            EXPECT_EQ(spy->at(0).at(0).toPoint(), QPoint(12, 34));
        }
    }
}

TEST_F(StatusNotifierItemTest, HostsActivationTokenServesTheNextWindowOnce) {
    StatusNotifierItem& item = StartItem();
    const QString method = QStringLiteral("ProvideXdgActivationToken");

    HostCall(kItemInterface, method, {QStringLiteral("kwin-1")});
    HostCall(kItemInterface, QStringLiteral("Activate"), {5, 6});
    EXPECT_EQ(item.TakeActivationToken(), "kwin-1");
    EXPECT_EQ(item.TakeActivationToken(), "");

    // A newer token replaces an older one; a click that opens nothing
    // spends it.
    HostCall(kItemInterface, method, {QStringLiteral("kwin-2")});
    HostCall(kItemInterface, method, {QStringLiteral("kwin-3")});
    EXPECT_EQ(item.TakeActivationToken(), "kwin-3");
    HostCall(kItemInterface, method, {QStringLiteral("kwin-4")});
    HostCall(kItemInterface, QStringLiteral("SecondaryActivate"), {5, 6});
    EXPECT_EQ(item.TakeActivationToken(), "");
}

INSTANTIATE_TEST_SUITE_P(Clicks, ItemClickTest, ::testing::ValuesIn(kClickCases),
                         [](const auto& info) { return std::string(info.param.Method); });

// The menu, as GNOME's extension reads and drives it.
struct MenuLanguageCase {
    const char* Name;
    bool German;
    QString Information;

    friend void PrintTo(const MenuLanguageCase& row, std::ostream* out) { *out << row.Name; }
};

const MenuLanguageCase kMenuLanguageCases[] = {
    {"German", true, "Informationen …"},
    {"English", false, "Information …"},
};

class MenuLanguageTest : public StatusNotifierItemTest,
                         public ::testing::WithParamInterface<MenuLanguageCase> {};

TEST_P(MenuLanguageTest, ShowsTheTextInactiveASeparatorAndTheInformationEntry) {
    GermanUI = GetParam().German;
    StatusNotifierItem& item = StartItem();
    // An underscore in a menu label marks an access key; the text keeps its own.
    item.SetToolTipTitle(QStringLiteral("Zeit für_Kaffee"));
    const QString label = QStringLiteral("Zeit für__Kaffee");

    const QDBusMessage layoutReply = MenuCall(QStringLiteral("GetLayout"), {0, -1, QStringList()});
    ASSERT_EQ(layoutReply.type(), QDBusMessage::ReplyMessage)
        << qPrintable(layoutReply.errorMessage());
    DBusMenuLayout root;
    layoutReply.arguments().value(1).value<QDBusArgument>() >> root;
    EXPECT_EQ(root.Id, 0);
    EXPECT_EQ(root.Properties.value("children-display").toString(), "submenu");
    ASSERT_EQ(root.Children.size(), 3);
    EXPECT_EQ(root.Children[0].Properties, (QVariantMap{{"label", label}, {"enabled", false}}));
    EXPECT_EQ(root.Children[1].Properties, (QVariantMap{{"type", "separator"}}));
    EXPECT_EQ(root.Children[2].Properties, (QVariantMap{{"label", GetParam().Information}}));

    // What the extension asks for the entries it adds, and one at a time.
    const QDBusMessage groupReply =
        MenuCall(QStringLiteral("GetGroupProperties"),
                 {QVariant::fromValue(QList<int>{1, 3}), QStringList{"label"}});
    DBusMenuPropertiesList group;
    groupReply.arguments().value(0).value<QDBusArgument>() >> group;
    ASSERT_EQ(group.size(), 2);
    EXPECT_EQ(group[0].Id, 1);
    EXPECT_EQ(group[0].Properties, (QVariantMap{{"label", label}}));
    EXPECT_EQ(group[1].Properties, (QVariantMap{{"label", GetParam().Information}}));
    EXPECT_EQ(MenuCall(QStringLiteral("GetProperty"), {3, QStringLiteral("label")})
                  .arguments()
                  .value(0)
                  .value<QDBusVariant>()
                  .variant()
                  .toString(),
              GetParam().Information);
    // Nothing changes before it shows.
    EXPECT_EQ(MenuCall(QStringLiteral("AboutToShow"), {0}).arguments().value(0), QVariant(false));

    const QDBusMessage version = CallAndWait(
        *FHostBus, QDBusMessage::createMethodCall(ItemName(), StatusNotifierItem::MenuPath,
                                                  QStringLiteral("org.freedesktop.DBus.Properties"),
                                                  QStringLiteral("Get"))
                       << kMenuInterface << QStringLiteral("Version"));
    EXPECT_EQ(version.arguments().value(0).value<QDBusVariant>().variant().toUInt(), 3u);
}

INSTANTIATE_TEST_SUITE_P(Languages, MenuLanguageTest, ::testing::ValuesIn(kMenuLanguageCases),
                         [](const auto& info) { return std::string(info.param.Name); });

struct MenuEventCase {
    const char* Name;
    QString Method;
    QVariantList Arguments;
    int Activations;
    // EventGroup's answer: the entries that are not there; or for Event,
    // whether the call is refused.
    QList<int> Errors;
    bool Refused;

    friend void PrintTo(const MenuEventCase& row, std::ostream* out) { *out << row.Name; }
};

QVariantList Event(int id, const QString& name) {
    return {id, name, QVariant::fromValue(QDBusVariant(0)), 0u};
}

const MenuEventCase kMenuEventCases[] = {
    {"InformationClicked", "Event", Event(3, "clicked"), 1, {}, false},
    {"TextClicked", "Event", Event(1, "clicked"), 0, {}, false},
    {"InformationHovered", "Event", Event(3, "hovered"), 0, {}, false},
    {"MenuOpened", "Event", Event(0, "opened"), 0, {}, false},
    {"NoSuchEntry", "Event", Event(9, "clicked"), 0, {}, true},
    {"GroupWithNoSuchEntry",
     "EventGroup",
     {QVariant::fromValue(DBusMenuEventList{{3, "clicked", QDBusVariant(0), 0},
                                            {9, "clicked", QDBusVariant(0), 0}})},
     1,
     {9},
     false},
};

class MenuEventTest : public StatusNotifierItemTest,
                      public ::testing::WithParamInterface<MenuEventCase> {};

TEST_P(MenuEventTest, OnlyTheInformationEntryActivatesTheClock) {
    StatusNotifierItem& item = StartItem();
    QSignalSpy activated(&item, &StatusNotifierItem::Activated);

    const QDBusMessage reply = MenuCall(GetParam().Method, GetParam().Arguments);

    EXPECT_EQ(reply.type() == QDBusMessage::ErrorMessage, GetParam().Refused)
        << qPrintable(reply.errorMessage());
    EXPECT_EQ(activated.size(), GetParam().Activations);
    if (GetParam().Method == "EventGroup") {
        EXPECT_EQ(qdbus_cast<QList<int>>(reply.arguments().value(0)), GetParam().Errors);
    }
}

INSTANTIATE_TEST_SUITE_P(Events, MenuEventTest, ::testing::ValuesIn(kMenuEventCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Records the menu's ItemsPropertiesUpdated as a host hears it.
class MenuRecorder : public QObject {
    Q_OBJECT
public:
    MenuRecorder(QDBusConnection host, const QString& item) {
        host.connect(item, StatusNotifierItem::MenuPath, kMenuInterface,
                     QStringLiteral("ItemsPropertiesUpdated"), this, SLOT(Heard(QDBusMessage)));
    }
    QList<DBusMenuPropertiesList> Updates;

public slots:
    void Heard(const QDBusMessage& message) {
        DBusMenuPropertiesList updated;
        message.arguments().value(0).value<QDBusArgument>() >> updated;
        Updates << updated;
    }
};

TEST_F(StatusNotifierItemTest, MenuTextFollowsEveryNewTitle) {
    StatusNotifierItem& item = StartItem();
    MenuRecorder recorder(*FHostBus, ItemName());
    const auto lastHeard = [&] {
        return recorder.Updates.isEmpty() || recorder.Updates.last().isEmpty()
                   ? QString()
                   : recorder.Updates.last().last().Properties.value("label").toString();
    };
    // The host's subscription takes effect some time after it is asked for:
    // new texts until the host hears one, then one more, after which it has
    // heard all that came before.
    int probe = 0;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            item.SetToolTipTitle(QString::number(++probe));
            return !recorder.Updates.isEmpty();
        },
        kWaitMs));
    item.SetToolTipTitle(QStringLiteral("sync"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return lastHeard() == "sync"; }, kWaitMs));
    recorder.Updates.clear();

    item.SetToolTipTitle(QStringLiteral("Mittag_essen"));
    item.SetToolTipTitle(QStringLiteral("Mittag_essen"));
    item.SetToolTipTitle(QStringLiteral("Kaffee"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return lastHeard() == "Kaffee"; }, kWaitMs));

    ASSERT_EQ(recorder.Updates.size(), 2);
    ASSERT_EQ(recorder.Updates[0].size(), 1);
    EXPECT_EQ(recorder.Updates[0][0].Id, 1);
    EXPECT_EQ(recorder.Updates[0][0].Properties, (QVariantMap{{"label", "Mittag__essen"}}));
    EXPECT_EQ(recorder.Updates[1][0].Properties, (QVariantMap{{"label", "Kaffee"}}));
    const QDBusMessage layout = MenuCall(QStringLiteral("GetLayout"), {1, 0, QStringList{"label"}});
    DBusMenuLayout entry;
    layout.arguments().value(1).value<QDBusArgument>() >> entry;
    EXPECT_EQ(entry.Properties.value("label").toString(), "Kaffee");
}

// The tray icon hands the token of the host's click on to the window that
// click opens, whichever of the item's ways the click came.
struct TrayTokenCase {
    const char* Name;
    QString Interface;
    QString Method;
    QVariantList Arguments;
    TTrayIcon::Event Event;

    friend void PrintTo(const TrayTokenCase& row, std::ostream* out) { *out << row.Name; }
};

const TrayTokenCase kTrayTokenCases[] = {
    {"Activate", kItemInterface, "Activate", {5, 6}, TTrayIcon::Event::LeftButtonUp},
    {"ContextMenu", kItemInterface, "ContextMenu", {5, 6}, TTrayIcon::Event::RightButtonUp},
    {"MenuEntry", kMenuInterface, "Event", Event(3, "clicked"), TTrayIcon::Event::LeftButtonUp},
};

class TrayTokenTest : public StatusNotifierItemTest,
                      public ::testing::WithParamInterface<TrayTokenCase> {};

TEST_P(TrayTokenTest, ClickReachesTheClockWithTheHostsToken) {
    FakeWatcher watcher(NewWatcherName(), Host::Takes);
    TTrayIcon tray(nullptr, *FItemBus);
    QSignalSpy messages(&tray, &TTrayIcon::Message);
    tray.Add(Picture(qRgb(1, 2, 3), qRgb(4, 5, 6)), QStringLiteral("Mittag"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !watcher.Registrations.isEmpty(); }, kWaitMs));
    HostCall(kItemInterface, QStringLiteral("ProvideXdgActivationToken"),
             {QStringLiteral("kwin-7")});

    QDBusMessage click = QDBusMessage::createMethodCall(ItemName(),
                                                        GetParam().Interface == kMenuInterface
                                                            ? StatusNotifierItem::MenuPath
                                                            : StatusNotifierItem::ItemPath,
                                                        GetParam().Interface, GetParam().Method);
    click.setArguments(GetParam().Arguments);
    CallAndWait(*FHostBus, click);

    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0][0].value<TTrayIcon::Event>(), GetParam().Event);
    EXPECT_EQ(tray.TakeActivationToken(), "kwin-7");
    EXPECT_EQ(tray.TakeActivationToken(), "");
}

INSTANTIATE_TEST_SUITE_P(Clicks, TrayTokenTest, ::testing::ValuesIn(kTrayTokenCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// The tray icon itself, on a platform without XEmbed (the offscreen one).
class NoTrayNoticeTest : public StatusNotifierItemTest {
protected:
    static constexpr auto kNoticeDelay = 200ms;

    // Waits until the notice time is over, then makes sure that anything
    // the icon sent has reached the server: a call over the same connection
    // is answered only after the ones before it.
    void PassNoticeTime(TTrayIcon& tray) {
        QTimer* timer = tray.findChild<QTimer*>(QStringLiteral("NoTrayNoticeTimer"));
        ASSERT_NE(timer, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !timer->isActive(); }, kWaitMs));
        CallAndWait(*FItemBus, QDBusMessage::createMethodCall(
                                   kNotifications, QStringLiteral("/org/freedesktop/Notifications"),
                                   kNotifications, QStringLiteral("GetServerInformation")));
    }
};

struct NoticeCase {
    const char* Name;
    bool German;
    QString Summary;
    QString BodyStart;

    friend void PrintTo(const NoticeCase& row, std::ostream* out) { *out << row.Name; }
};

const NoticeCase kNoticeCases[] = {
    {"German", true, "Kein Infobereich", "Pendalo lebt im Infobereich"},
    {"English", false, "No notification area", "Pendalo lives in the notification area"},
};

class NoticeLanguageTest : public NoTrayNoticeTest,
                           public ::testing::WithParamInterface<NoticeCase> {};

TEST_P(NoticeLanguageTest, SaysOnceThatNoTrayIsThere) {
    FakeNotificationServer server("notifications" + FSuffix);
    GermanUI = GetParam().German;
    TTrayIcon tray(nullptr, *FItemBus, kNoticeDelay);

    tray.Add(Picture(qRgb(1, 2, 3), qRgb(4, 5, 6)), QStringLiteral("Mittag"));
    PassNoticeTime(tray);

    ASSERT_EQ(server.Notifications.size(), 1);
    const QVariantList notify = server.Notifications[0];
    EXPECT_EQ(notify.value(0).toString(), "Pendalo");
    EXPECT_EQ(notify.value(3).toString(), GetParam().Summary);
    EXPECT_TRUE(notify.value(4).toString().startsWith(GetParam().BodyStart))
        << qPrintable(notify.value(4).toString());
    EXPECT_TRUE(notify.value(4).toString().contains(GetParam().German ? "sobald" : "as soon as"));
    QDBusConnection::disconnectFromBus("notifications" + FSuffix);
}

INSTANTIATE_TEST_SUITE_P(Languages, NoticeLanguageTest, ::testing::ValuesIn(kNoticeCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(NoTrayNoticeTest, StaysQuietWhenATrayCameInTime) {
    FakeNotificationServer server("notifications" + FSuffix);
    // Time enough for the watcher to start and answer.
    TTrayIcon tray(nullptr, *FItemBus, 2s);
    tray.Add(Picture(qRgb(1, 2, 3), qRgb(4, 5, 6)), QStringLiteral("Mittag"));

    FakeWatcher watcher(NewWatcherName(), Host::Takes);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !watcher.Registrations.isEmpty(); }, kWaitMs));
    PassNoticeTime(tray);

    EXPECT_TRUE(tray.UsesItem());
    EXPECT_TRUE(server.Notifications.isEmpty());
    QDBusConnection::disconnectFromBus("notifications" + FSuffix);
}

} // namespace

#include "TestStatusNotifierItem.moc"
