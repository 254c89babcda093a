// The tray icon as a whole on a private session bus, and with both kinds of
// tray on a private X server: registration with watchers that come late,
// restart, never answer, need a menu or drop the item; the token of a host's
// click; the notice when no tray comes; and, where an XEmbed tray and a
// watcher are there at once, which icon shows: the XEmbed one where one
// program serves both, the item once a host of another program reads it
// (the read probe), and the item where the tray manager passes the XEmbed
// icon on as an item of its own.
#include "tray/StatusNotifierItem.h"
#include "tray/TTrayIcon.h"

#include "tests/tray/TrayTestSupport.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <ostream>

namespace {

using namespace std::chrono_literals;
using namespace tray_test;

const TrayTexts kTexts{QStringLiteral("Kein Infobereich"),
                       QStringLiteral("Pendalo lebt im Infobereich."),
                       QStringLiteral("Informationen …")};
const QString kMenu = StatusNotifierItem::MenuPath;
// How long hosts get to read the item, short so that the probe's cases are
// quick.
constexpr auto kReadTime = 300ms;

// An item of another program that shows an X window, as a tray manager
// registers one for an XEmbed icon it passes on.
class ProxyItem : public QDBusVirtualObject {
public:
    ProxyItem(const QString& connectionName, std::uint32_t window)
        : FConnectionName(connectionName), FWindow(window) {
        PrivateBusTest::Bus->Connect(connectionName)
            .registerVirtualObject(QStringLiteral("/StatusNotifierItem"), this);
    }
    ~ProxyItem() override { QDBusConnection::disconnectFromBus(FConnectionName); }

    QString Name() const { return QDBusConnection(FConnectionName).baseService(); }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.member() != QLatin1String("Get") ||
            message.arguments().value(1).toString() != QLatin1String("WindowId"))
            return false;
        connection.send(
            message.createReply(QVariant::fromValue(QDBusVariant(int(std::int32_t(FWindow))))));
        return true;
    }
    QString introspect(const QString&) const override { return {}; }

private:
    QString FConnectionName;
    std::uint32_t FWindow;
};

class TrayIconTest : public PrivateBusTest {
protected:
    void Release() override { FTray.reset(); }

    // The tray icon on the test's bus, and on the X display if one is given.
    TTrayIcon& StartTray(std::optional<QByteArray> display = std::nullopt,
                         std::chrono::milliseconds noticeDelay = 20s, int callTimeoutMs = 5000) {
        TrayDesktop desktop;
        desktop.Bus = *FItemBus;
        desktop.XDisplay = display;
        desktop.NoTrayNoticeDelay = noticeDelay;
        desktop.ItemReadTime = kReadTime;
        desktop.CallTimeoutMs = callTimeoutMs;
        FTray = std::make_unique<TTrayIcon>(nullptr, kTexts, desktop);
        FTray->Show({Picture(qRgb(1, 2, 3), qRgb(4, 5, 6)), QStringLiteral("Mittag")});
        return *FTray;
    }

    std::unique_ptr<FakeWatcher> NewWatcher(Host host) {
        return std::make_unique<FakeWatcher>(
            *Bus, "watcher" + FSuffix + "-" + QString::number(++FWatchers), host);
    }

    QString ItemName() const { return FItemBus->baseService(); }
    // The item's well-known name, as the bus has it now ("" when none).
    QString WellKnownName() {
        const QString name = QStringLiteral("org.kde.StatusNotifierItem-%1-")
                                 .arg(QCoreApplication::applicationPid());
        const QDBusMessage reply = CallAndWait(
            *FHostBus, QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                      QStringLiteral("/org/freedesktop/DBus"),
                                                      QStringLiteral("org.freedesktop.DBus"),
                                                      QStringLiteral("ListNames")));
        for (const QString& owned : reply.arguments().value(0).toStringList())
            if (owned.startsWith(name) && NameOwner(*FHostBus, owned) == ItemName())
                return owned;
        return {};
    }
    bool IsWellKnown(const QString& name) const {
        return QRegularExpression(QStringLiteral("^org\\.kde\\.StatusNotifierItem-%1-[0-9]+$")
                                      .arg(QCoreApplication::applicationPid()))
            .match(name)
            .hasMatch();
    }

    std::unique_ptr<TTrayIcon> FTray;
    int FWatchers = 0;
};

TEST_F(TrayIconTest, RegistersWithWatchersThatComeLateAndRestart) {
    TTrayIcon& tray = StartTray();
    QTest::qWait(100);
    EXPECT_FALSE(tray.UsesItem());

    auto first = NewWatcher(Host::Takes);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return tray.UsesItem() && !first->Items.isEmpty(); }, kWaitMs));
    first->Barrier(*FItemBus);
    ASSERT_EQ(first->Registrations.size(), 1);
    EXPECT_TRUE(IsWellKnown(first->Registrations[0])) << qPrintable(first->Registrations[0]);

    first->Leave();
    auto second = NewWatcher(Host::Takes);
    ASSERT_TRUE(QTest::qWaitFor([&] { return second->Registrations.size() == 1; }, kWaitMs));
    EXPECT_EQ(second->Registrations, first->Registrations);

    // What the tray shows next reaches the host.
    tray.Show({Picture(qRgb(1, 2, 3), qRgb(4, 5, 6)), QStringLiteral("Kaffee")});
    SniToolTip toolTip;
    ItemProperties(*FHostBus, ItemName()).value("ToolTip").value<QDBusArgument>() >> toolTip;
    EXPECT_EQ(toolTip.Title, "Kaffee");
}

TEST_F(TrayIconTest, WatcherThatNeverAnswersBlocksNothing) {
    auto silent = NewWatcher(Host::Silent);
    StartTray(std::nullopt, 20s, 300);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !silent->Registrations.isEmpty(); }, kWaitMs));

    // While the watcher keeps the call waiting, the item still answers.
    EXPECT_EQ(ItemProperties(*FHostBus, ItemName()).value("Id").toString(), "pendalo");

    // The next owner of the name gets the item.
    silent->Leave();
    auto answering = NewWatcher(Host::Takes);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !answering->Items.isEmpty(); }, kWaitMs));
    EXPECT_EQ(answering->Registrations.size(), 1);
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

const DropCase kDropCases[] = {
    {"PanelKeepsTheItemWithoutMenu", Host::Shows, {""}, true, true},
    {"NeedsMenuAfterAnswering", Host::NeedsMenu, {"", kMenu}, true, false},
    {"NeedsMenuBeforeAnswering", Host::NeedsMenuEarly, {"", kMenu}, true, false},
    {"DropsEvenWithMenu", Host::DropsEverything, {"", kMenu}, false, false},
};

class TrayDropTest : public TrayIconTest, public ::testing::WithParamInterface<DropCase> {};

TEST_P(TrayDropTest, MenuOnlyForWatchersThatDropTheItemWithoutOne) {
    auto watcher = NewWatcher(GetParam().Kind);
    TTrayIcon& tray = StartTray();
    const qsizetype reads = GetParam().MenusRead.size();
    ASSERT_TRUE(QTest::qWaitFor([&] { return watcher->MenusRead.size() == reads; }, kWaitMs));
    if (GetParam().Shown) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return tray.UsesItem(); }, kWaitMs));
    }
    // Once the watcher has answered and the item has asked it what it
    // holds, everything has settled.
    watcher->Barrier(*FItemBus);
    QTest::qWait(100);
    watcher->Barrier(*FItemBus);

    EXPECT_EQ(watcher->MenusRead, GetParam().MenusRead);
    ASSERT_EQ(watcher->Registrations.size(), reads);
    EXPECT_TRUE(IsWellKnown(watcher->Registrations.first()));
    EXPECT_EQ(IsWellKnown(watcher->Registrations.last()), GetParam().ByWellKnownName);
    if (!GetParam().ByWellKnownName) {
        EXPECT_EQ(watcher->Registrations.last(), ItemName());
    }
    EXPECT_EQ(WellKnownName().isEmpty(), !GetParam().ByWellKnownName);
    EXPECT_EQ(watcher->Items,
              GetParam().Shown ? QStringList{watcher->Registrations.last()} : QStringList{});
    EXPECT_EQ(tray.UsesItem(), GetParam().Shown);
}

INSTANTIATE_TEST_SUITE_P(Hosts, TrayDropTest, ::testing::ValuesIn(kDropCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(TrayIconTest, MenuNeedIsRememberedForTheWatchersConnection) {
    auto gnome = NewWatcher(Host::NeedsMenu);
    TTrayIcon& tray = StartTray();
    ASSERT_TRUE(QTest::qWaitFor([&] { return gnome->MenusRead.size() == 2; }, kWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return tray.UsesItem(); }, kWaitMs));

    // Switched off and on again on the same connection: the item is
    // withdrawn, first told that it may be hidden, and comes back with the
    // menu at the first registration.
    SignalRecorder recorder(*FHostBus, ItemName());
    NameOwner(*FHostBus, ItemName()); // the host's subscription is in place once this is answered
    gnome->SwitchOff();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tray.UsesItem(); }, kWaitMs));
    gnome->SwitchOn();
    ASSERT_TRUE(QTest::qWaitFor([&] { return gnome->MenusRead.size() == 3; }, kWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return tray.UsesItem(); }, kWaitMs));
    gnome->Barrier(*FItemBus);
    EXPECT_EQ(gnome->MenusRead, (QStringList{"", kMenu, kMenu}));
    EXPECT_EQ(gnome->Registrations.last(), ItemName());
    EXPECT_EQ(gnome->Items, QStringList{ItemName()});
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.Names.size() >= 2; }, kWaitMs));
    EXPECT_EQ(recorder.Names.mid(0, 2), (QStringList{"NewStatus Passive", "NewStatus Active"}));

    // Another watcher has not shown it needs one, and gets the item under
    // its well-known name.
    gnome->Leave();
    auto panel = NewWatcher(Host::Shows);
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->MenusRead.size() == 1; }, kWaitMs));
    EXPECT_EQ(panel->MenusRead, QStringList{""});
    ASSERT_EQ(panel->Registrations.size(), 1);
    EXPECT_TRUE(IsWellKnown(panel->Registrations[0]));
}

TEST_F(TrayIconTest, WatcherNamingItsItemsAsItEndsTeachesNothing) {
    auto panel = NewWatcher(Host::Shows);
    TTrayIcon& tray = StartTray();
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->MenusRead.size() == 1; }, kWaitMs));

    panel->SwitchOff();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tray.UsesItem(); }, kWaitMs));
    panel->SwitchOn();
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->MenusRead.size() == 2; }, kWaitMs));
    panel->Barrier(*FItemBus);

    EXPECT_EQ(panel->MenusRead, (QStringList{"", ""}));
    EXPECT_EQ(panel->Registrations.size(), 2);
    EXPECT_TRUE(tray.UsesItem());
}

TEST_F(TrayIconTest, GivesUpOnADroppingWatcherUntilTheOwnerChanges) {
    auto refusing = NewWatcher(Host::DropsEverything);
    TTrayIcon& tray = StartTray();
    ASSERT_TRUE(QTest::qWaitFor([&] { return refusing->MenusRead.size() == 2; }, kWaitMs));
    // The item is withdrawn: its name goes, and no more registrations come.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return ItemProperties(*FHostBus, ItemName()).isEmpty(); }, kWaitMs));
    refusing->Barrier(*FItemBus);
    EXPECT_EQ(refusing->Registrations.size(), 2);
    EXPECT_FALSE(tray.UsesItem());

    refusing->Leave();
    auto panel = NewWatcher(Host::Shows);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return tray.UsesItem() && !panel->Items.isEmpty(); }, kWaitMs));
    ASSERT_EQ(panel->Registrations.size(), 1);
    EXPECT_TRUE(IsWellKnown(panel->Registrations[0]));
}

// The tray icon hands the token of the host's click on with the click,
// whichever of the item's ways the click came.
struct TokenCase {
    const char* Name;
    QString Interface;
    QString Method;
    QVariantList Arguments;
    TrayMessage::Event Event;

    friend void PrintTo(const TokenCase& row, std::ostream* out) { *out << row.Name; }
};

const TokenCase kTokenCases[] = {
    {"Activate", kItemInterface, "Activate", {5, 6}, TrayMessage::Event::LeftButtonUp},
    {"ContextMenu", kItemInterface, "ContextMenu", {5, 6}, TrayMessage::Event::RightButtonUp},
    {"MenuEntry",
     kMenuInterface,
     "Event",
     {3, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u},
     TrayMessage::Event::LeftButtonUp},
};

class TrayTokenTest : public TrayIconTest, public ::testing::WithParamInterface<TokenCase> {};

TEST_P(TrayTokenTest, ClickReachesTheClockWithTheHostsToken) {
    auto watcher = NewWatcher(Host::Takes);
    TTrayIcon& tray = StartTray();
    std::vector<TrayMessage> messages;
    QObject::connect(&tray, &Tray::Message,
                     [&](const TrayMessage& message) { messages.push_back(message); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !watcher->Items.isEmpty(); }, kWaitMs));
    const QString item = watcher->Items[0];
    const auto call = [&](const QString& interface, const QString& method,
                          const QVariantList& arguments) {
        QDBusMessage message = QDBusMessage::createMethodCall(
            item, interface == kMenuInterface ? kMenu : StatusNotifierItem::ItemPath, interface,
            method);
        message.setArguments(arguments);
        CallAndWait(*FHostBus, message);
    };

    call(kItemInterface, QStringLiteral("ProvideXdgActivationToken"), {QStringLiteral("kwin-7")});
    call(GetParam().Interface, GetParam().Method, GetParam().Arguments);
    call(GetParam().Interface, GetParam().Method, GetParam().Arguments);

    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].Kind, GetParam().Event);
    EXPECT_EQ(messages[0].ActivationToken, "kwin-7");
    EXPECT_EQ(messages[1].ActivationToken, "");
}

INSTANTIATE_TEST_SUITE_P(Clicks, TrayTokenTest, ::testing::ValuesIn(kTokenCases),
                         [](const auto& info) { return std::string(info.param.Name); });

class NoTrayNoticeTest : public TrayIconTest {
protected:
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

TEST_F(NoTrayNoticeTest, SaysOnceThatNoTrayIsThere) {
    FakeNotificationServer server(*Bus, "notifications" + FSuffix);
    TTrayIcon& tray = StartTray(std::nullopt, 200ms);

    PassNoticeTime(tray);
    tray.Show({Picture(qRgb(1, 2, 3), qRgb(4, 5, 6)), QStringLiteral("Kaffee")});
    PassNoticeTime(tray);

    ASSERT_EQ(server.Notifications.size(), 1);
    const QVariantList notify = server.Notifications[0];
    EXPECT_EQ(notify.value(0).toString(), "Pendalo");
    EXPECT_EQ(notify.value(3).toString(), kTexts.NoTraySummary);
    EXPECT_EQ(notify.value(4).toString(), kTexts.NoTrayBody);
}

TEST_F(NoTrayNoticeTest, StaysQuietWhenATrayCameInTime) {
    FakeNotificationServer server(*Bus, "notifications" + FSuffix);
    // Time enough for the watcher to start and answer.
    TTrayIcon& tray = StartTray(std::nullopt, 2s);

    auto watcher = NewWatcher(Host::Takes);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !watcher->Items.isEmpty(); }, kWaitMs));
    PassNoticeTime(tray);

    EXPECT_TRUE(tray.UsesItem());
    EXPECT_TRUE(server.Notifications.isEmpty());
}

// The bus daemon ends under the clock and a new one starts: the icon
// notices at its next showing (the minute tick), goes to the XEmbed tray
// meanwhile, and registers with the new bus's watcher once it is there.
TEST_F(TrayIconTest, SurvivesLosingItsSessionBus) {
    if (!HaveXvfb())
        GTEST_SKIP() << "Xvfb is not installed";
    PrivateXServer server;
    ASSERT_FALSE(server.Display.isEmpty());
    XEmbedTrayProcess panel(server.Display);
    ASSERT_TRUE(panel.Ready());
    auto first = std::make_unique<PrivateBus>();
    std::unique_ptr<PrivateBus> second;
    int connections = 0;
    TrayDesktop desktop;
    desktop.Bus = first->Connect("lost-item" + FSuffix);
    desktop.XDisplay = server.Display;
    desktop.ItemReadTime = kReadTime;
    desktop.ConnectBus = [&] {
        const QString name = "again" + FSuffix + "-" + QString::number(++connections);
        return second ? second->Connect(name) : QDBusConnection::connectToBus(QString(), name);
    };
    auto watcher = std::make_unique<FakeWatcher>(*first, "first-watcher" + FSuffix, Host::Shows);
    FTray = std::make_unique<TTrayIcon>(nullptr, kTexts, desktop);
    TTrayIcon& tray = *FTray;
    const TrayView view{Picture(qRgb(1, 2, 3), qRgb(4, 5, 6)), QStringLiteral("Mittag")};
    tray.Show(view);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tray.UsesItem(); }, kWaitMs));

    watcher.reset();
    first.reset();
    const QDBusConnection lost(desktop.Bus);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !lost.isConnected(); }, kWaitMs));
    tray.Show(view);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tray.IsEmbedded(); }, kWaitMs));
    EXPECT_FALSE(tray.UsesItem());
    // While no bus is there, each showing tries once, and nothing else runs.
    tray.Show(view);
    EXPECT_EQ(connections, 2);

    second = std::make_unique<PrivateBus>();
    auto again = std::make_unique<FakeWatcher>(*second, "second-watcher" + FSuffix, Host::Shows);
    tray.Show(view);

    ASSERT_TRUE(QTest::qWaitFor([&] { return !again->Items.isEmpty(); }, kWaitMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return tray.UsesItem() && !tray.IsEmbedded(); }, kWaitMs));
    EXPECT_TRUE(IsWellKnown(again->Registrations[0]));
    FTray.reset();
    again.reset();
    QDBusConnection::disconnectFromBus("lost-item" + FSuffix);
}

// A bus daemon that started anew where the old one was has a guid of its
// own; the address in the environment still names the old one's.
TEST(AddressWithoutGuid, LeavesOutEveryTransportsGuid) {
    const struct {
        QString Given;
        QString Expected;
    } rows[] = {
        {"unix:path=/run/user/1000/bus", "unix:path=/run/user/1000/bus"},
        {"unix:path=/tmp/dbus-x,guid=0123abcd", "unix:path=/tmp/dbus-x"},
        {"unix:guid=0123abcd,abstract=/tmp/dbus-y", "unix:abstract=/tmp/dbus-y"},
        {"unix:path=/a,guid=01;tcp:host=localhost,port=1,guid=02",
         "unix:path=/a;tcp:host=localhost,port=1"},
        {"", ""},
    };
    for (const auto& row : rows)
        EXPECT_EQ(AddressWithoutGuid(row.Given), row.Expected) << qPrintable(row.Given);
}

// Both kinds of tray at once, on a private X server.
class BothTraysTest : public TrayIconTest {
protected:
    void SetUp() override {
        TrayIconTest::SetUp();
        if (!HaveXvfb())
            GTEST_SKIP() << "Xvfb is not installed";
        FServer = std::make_unique<PrivateXServer>();
        ASSERT_FALSE(FServer->Display.isEmpty()) << "Xvfb did not start";
    }
    void TearDown() override {
        TrayIconTest::TearDown();
        FServer.reset();
    }

    std::unique_ptr<PrivateXServer> FServer;
};

TEST_F(BothTraysTest, OneProgramServingBothEmbedsForRealAndGetsNoItem) {
    FakeXEmbedTray panel(FServer->Display, false);
    auto watcher = NewWatcher(Host::Shows);
    TTrayIcon& tray = StartTray(FServer->Display);

    const xcb_window_t icon = panel.WaitForDockRequest();
    ASSERT_NE(icon, XCB_NONE);
    ASSERT_TRUE(panel.Embed(icon, QSize(32, 32)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return tray.IsEmbedded(); }, kWaitMs));
    QTest::qWait(int((3 * kReadTime).count()));
    watcher->Barrier(*FItemBus);

    EXPECT_TRUE(watcher->Registrations.isEmpty());
    EXPECT_TRUE(tray.IsEmbedded());
    EXPECT_FALSE(tray.UsesItem());
}

TEST_F(BothTraysTest, ItemThatNobodyReadsInTimeLeavesTheXEmbedIconAndALaterReadTakesOver) {
    XEmbedTrayProcess panel(FServer->Display);
    ASSERT_TRUE(panel.Ready());
    auto watcher = NewWatcher(Host::Takes);
    TTrayIcon& tray = StartTray(FServer->Display);

    // Offered to the watcher, which reads nothing; after the read time the
    // XEmbed icon shows.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !watcher->Items.isEmpty(); }, kWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return tray.IsEmbedded(); }, kWaitMs));
    EXPECT_FALSE(tray.UsesItem());
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel.Embedded().size() == 1; }, kWaitMs));

    // A host that reads the item later (a panel started after its watcher).
    ItemProperties(*FHostBus, watcher->Items[0]);

    ASSERT_TRUE(QTest::qWaitFor([&] { return tray.UsesItem(); }, kWaitMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !tray.IsEmbedded(); }, kWaitMs));
}

TEST_F(BothTraysTest, ItemThatAHostReadsAtOnceShowsWithoutTheXEmbedIcon) {
    XEmbedTrayProcess panel(FServer->Display);
    ASSERT_TRUE(panel.Ready());
    auto watcher = NewWatcher(Host::Shows);
    TTrayIcon& tray = StartTray(FServer->Display);

    ASSERT_TRUE(QTest::qWaitFor([&] { return tray.UsesItem(); }, kWaitMs));
    QTest::qWait(int((3 * kReadTime).count()));

    EXPECT_TRUE(tray.UsesItem());
    EXPECT_TRUE(panel.Embedded().empty());
}

TEST_F(BothTraysTest, XEmbedIconPassedOnAsAnotherProgramsItemGivesWayToOurItem) {
    FakeXEmbedTray panel(FServer->Display, false);
    auto watcher = NewWatcher(Host::Takes);
    TTrayIcon& tray = StartTray(FServer->Display);
    const xcb_window_t icon = panel.WaitForDockRequest();
    ASSERT_NE(icon, XCB_NONE);
    ASSERT_TRUE(panel.Embed(icon, QSize(32, 32)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return tray.IsEmbedded(); }, kWaitMs));
    watcher->Barrier(*FItemBus);
    ASSERT_TRUE(watcher->Registrations.isEmpty());

    // The tray manager registers an item of its own that shows our window.
    ProxyItem proxy("proxy" + FSuffix, icon);
    watcher->Announce(proxy.Name());

    ASSERT_TRUE(QTest::qWaitFor([&] { return tray.UsesItem(); }, kWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return watcher->Registrations.size() == 1; }, kWaitMs));
    EXPECT_TRUE(IsWellKnown(watcher->Registrations[0]));
}

} // namespace
