// The tray icon's D-Bus side on a private session bus: the item as a host
// reads it, the signals it sends, its registration with watchers that come
// late, restart or never answer, the host's clicks, and the notice when no
// tray turns up at all.
#include "desktop/StatusNotifierItem.h"
#include "desktop/TTrayIcon.h"
#include "support/zusatz.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVirtualObject>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <ostream>

namespace {

using namespace std::chrono_literals;

const QString kWatcherName = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kItemInterface = QStringLiteral("org.kde.StatusNotifierItem");
const QString kNotifications = QStringLiteral("org.freedesktop.Notifications");
// This bounds failing runs only: QTest::qWaitFor polls its condition while events are processed
// and returns as soon as it holds, so a passing test does not spend the ten seconds.
constexpr int kWaitMs = 10000;
// The item's calls give up this soon, so the hanging watcher's case is quick.
constexpr int kShortCallTimeoutMs = 300;

// A dbus-daemon of the test's own, without any activatable services.
class PrivateBus {
public:
    // Writes a bus configuration into the temporary directory, starts the daemon with it and takes
    // the bus address from the first line the daemon prints. If the daemon does not start or
    // prints nothing in time, Address stays empty, which SetUpTestSuite checks for.
    PrivateBus() {
        const QString config = FDir.filePath(QStringLiteral("bus.conf"));
        QFile file(config);
        file.open(QIODevice::WriteOnly);
        // The socket goes into the test's own temporary directory, and the policy lets any
        // connection own any name, which the fake watcher and notification server need to take the
        // well-known names.
        file.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration "
                   "1.0//EN\" \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                   "<busconfig><type>session</type><listen>unix:tmpdir=" +
                   FDir.path().toUtf8() +
                   "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                   "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                   "<allow own=\"*\"/></policy></busconfig>\n");
        // The configuration must be flushed to disk before the daemon starts and reads it.
        file.close();
        // With --nofork the daemon stays the very process that QProcess started, so the destructor
        // can end it. --print-address makes it write its address to standard output, where the
        // constructor reads it.
        FDaemon.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--nofork"), QStringLiteral("--print-address"),
                       QStringLiteral("--config-file=") + config});
        if (FDaemon.waitForStarted(kWaitMs) && FDaemon.waitForReadyRead(kWaitMs))
            Address = QString::fromUtf8(FDaemon.readLine()).trimmed();
    }
    ~PrivateBus() {
        // Waits for the daemon's end, so that it no longer runs when its QProcess and the
        // directory with its socket are destroyed.
        FDaemon.terminate();
        FDaemon.waitForFinished(kWaitMs);
    }

    // A new connection of its own to the bus.
    QDBusConnection Connect(const QString& name) {
        // Qt keeps connections under their names and hands back the existing one for a name
        // already in use, so each caller has to pass a name of its own to get a separate client on
        // the bus.
        return QDBusConnection::connectToBus(Address, name);
    }

    QString Address;

private:
    // Declared before the process, so it is destroyed after it: the directory outlives the daemon
    // that has its configuration and socket there.
    QTemporaryDir FDir;
    QProcess FDaemon;
};

// Valid between SetUpTestSuite and TearDownTestSuite. The fakes and the fixture all connect
// through it, so none of them may be built outside that span.
PrivateBus* Bus = nullptr;

// Calls and waits for the answer while the event loop runs, so that an item
// in this process can answer.
QDBusMessage CallAndWait(const QDBusConnection& connection, const QDBusMessage& call) {
    // A blocking call would stop the event loop that the item in this same process needs for its
    // answer. The loop waits one second longer than the call's own timeout, so an unanswered call
    // normally comes back as D-Bus's error reply after 10 s; the empty message is left for a call
    // that has not even finished after 11 s.
    QDBusPendingCall pending = connection.asyncCall(call, kWaitMs);
    if (!QTest::qWaitFor([&] { return pending.isFinished(); }, kWaitMs + 1000))
        return {};
    return pending.reply();
}

// A StatusNotifierWatcher that records registrations and answers them, or
// never answers.
class FakeWatcher : public QDBusVirtualObject {
public:
    FakeWatcher(const QString& connectionName, bool answers)
        : FConnectionName(connectionName), FAnswers(answers) {
        QDBusConnection connection = Bus->Connect(connectionName);
        // The object is registered before the name is taken, because an item watching for the name
        // may call as soon as it appears and has to find the object there.
        connection.registerVirtualObject(QStringLiteral("/StatusNotifierWatcher"), this);
        connection.registerService(kWatcherName);
    }
    ~FakeWatcher() override { Leave(); }

    // The watcher ends: its connection and with it the name go.
    void Leave() {
        // An empty connection name marks a watcher that has already left, so the destructor does
        // nothing after an explicit Leave.
        if (FConnectionName.isEmpty())
            return;
        // The constructor kept no QDBusConnection, so dropping Qt's named one closes the
        // connection. The bus then releases the watcher name and tells its clients that the owner
        // is gone, as when a real watcher ends.
        QDBusConnection::disconnectFromBus(FConnectionName);
        FConnectionName.clear();
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.member() != QLatin1String("RegisterStatusNotifierItem"))
            return false;
        // Recorded before the question of answering comes up, so a test can see that the call
        // reached a silent watcher too.
        Registrations << message.arguments().value(0).toString();
        if (FAnswers)
            connection.send(message.createReply());
        // True tells Qt that the message is dealt with, so Qt sends no error reply of its own. For
        // a silent watcher the caller is therefore left waiting until its own timeout runs out.
        return true;
    }
    QString introspect(const QString&) const override { return {}; }

    QStringList Registrations;

private:
    QString FConnectionName;
    bool FAnswers;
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
        // Every call is answered with the number 1, which serves as the notification id that
        // Notify returns. Other methods get the same answer, which is enough for PassNoticeTime,
        // as it only needs some reply to its GetServerInformation call.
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
        // One slot serves all three signals: a slot that takes the QDBusMessage gets the whole
        // message and can read the signal's name from it. Names thus holds them in the order of
        // arrival, which the change test compares.
        for (const char* name : {"NewIcon", "NewToolTip", "NewTitle"})
            host.connect(item, QStringLiteral("/StatusNotifierItem"), kItemInterface,
                         QLatin1String(name), this, SLOT(Heard(QDBusMessage)));
    }
    QStringList Names;

public slots:
    void Heard(const QDBusMessage& message) { Names << message.member(); }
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
        // Google Test runs this once for each test suite, and the suites of the derived fixtures
        // inherit it, so each of them gets a bus of its own.
        Bus = new PrivateBus;
        ASSERT_FALSE(Bus->Address.isEmpty()) << "dbus-daemon did not start";
    }
    static void TearDownTestSuite() {
        delete Bus;
        Bus = nullptr;
    }

    void SetUp() override {
        // Counts the tests of the whole process, not of one fixture object, so that connection
        // names do not repeat: the first test gets item1 and host1, the second item2 and host2.
        static int count = 0;
        const QString suffix = QString::number(++count);
        FItemBus = std::make_unique<QDBusConnection>(Bus->Connect("item" + suffix));
        FHostBus = std::make_unique<QDBusConnection>(Bus->Connect("host" + suffix));
        FSuffix = suffix;
    }
    void TearDown() override {
        // The item goes first, while its connection is still up. The two disconnect calls then
        // only free the names in Qt; the copies in FItemBus and FHostBus hold the connections
        // until the fixture itself is destroyed.
        FItem.reset();
        QDBusConnection::disconnectFromBus("item" + FSuffix);
        QDBusConnection::disconnectFromBus("host" + FSuffix);
    }

    // Gives the item the face and text that the tests take as the starting state, and sets both
    // before Start, so that a host finds them from the outset. The reference stays valid until
    // TearDown or another StartItem replaces the item.
    StatusNotifierItem& StartItem(int callTimeoutMs = StatusNotifierItem::DefaultCallTimeoutMs) {
        FItem = std::make_unique<StatusNotifierItem>(*FItemBus, nullptr, callTimeoutMs);
        FItem->SetIcon(Picture(qRgba(0x11, 0x22, 0x33, 0xff), qRgba(0, 0, 0, 0)));
        FItem->SetToolTipTitle(QStringLiteral("Zeit für Kaffee"));
        FItem->Start();
        return *FItem;
    }

    // The unique name the bus gave the item's connection. Hosts address the item by it, and it is
    // also what the watchers are expected to receive at registration.
    QString ItemName() const { return FItemBus->baseService(); }

    QDBusMessage HostCall(const QString& interface, const QString& method,
                          const QVariantList& arguments) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            ItemName(), QStringLiteral("/StatusNotifierItem"), interface, method);
        call.setArguments(arguments);
        return CallAndWait(*FHostBus, call);
    }

    // Reads all properties in one call, as a host does. The dictionary arrives still marshalled in
    // a QDBusArgument and has to be streamed out. After an error or a timeout the map is empty, so
    // the callers' checks fail on missing values.
    QVariantMap Properties() {
        const QDBusMessage reply = HostCall(QStringLiteral("org.freedesktop.DBus.Properties"),
                                            QStringLiteral("GetAll"), {kItemInterface});
        QVariantMap properties;
        if (reply.type() == QDBusMessage::ReplyMessage)
            reply.arguments().value(0).value<QDBusArgument>() >> properties;
        return properties;
    }

    // A test may need several watchers one after the other, so the name counts within the test as
    // well: the second watcher of the third test is called watcher3-2.
    QString NewWatcherName() { return "watcher" + FSuffix + "-" + QString::number(++FWatchers); }

    std::unique_ptr<QDBusConnection> FItemBus;
    std::unique_ptr<QDBusConnection> FHostBus;
    std::unique_ptr<StatusNotifierItem> FItem;
    QString FSuffix;
    int FWatchers = 0;
};

TEST_F(StatusNotifierItemTest, HostReadsTheItemAsAClockWithoutMenu) {
    StartItem();

    const QVariantMap properties = Properties();

    EXPECT_EQ(properties.value("Id").toString(), "pendalo");
    EXPECT_EQ(properties.value("Category").toString(), "ApplicationStatus");
    EXPECT_EQ(properties.value("Status").toString(), "Active");
    EXPECT_EQ(properties.value("Title").toString(), "Pendalo");
    EXPECT_EQ(properties.value("IconName").toString(), "");
    // Asked first because a missing property would also read as false below; the item has to say
    // expressly that it is no menu.
    ASSERT_TRUE(properties.contains("ItemIsMenu"));
    EXPECT_FALSE(properties.value("ItemIsMenu").toBool());
    // A menu path, even one that leads nowhere, makes hosts show a menu.
    EXPECT_FALSE(properties.contains("Menu"));

    // Qt leaves structures inside a variant marshalled, so the tooltip and the pixmap list each
    // have to be streamed out of a QDBusArgument into their own types.
    SniToolTip toolTip;
    properties.value("ToolTip").value<QDBusArgument>() >> toolTip;
    EXPECT_EQ(toolTip.IconName, "");
    EXPECT_EQ(toolTip.Title, "Zeit für Kaffee");

    // Two pixels of four bytes make eight bytes in all. On a little-endian machine the first
    // pixel, 0xff112233, lies in memory as 33 22 11 ff, so a plain copy of the image's rows would
    // not match the bytes expected below.
    SniPixmapList pixmaps;
    properties.value("IconPixmap").value<QDBusArgument>() >> pixmaps;
    ASSERT_EQ(pixmaps.size(), 1);
    EXPECT_EQ(pixmaps[0].Width, 2);
    EXPECT_EQ(pixmaps[0].Height, 1);
    // ARGB32 in network byte order: alpha, red, green, blue per pixel.
    EXPECT_EQ(pixmaps[0].Data, QByteArray::fromHex("ff112233"
                                                   "00000000"));
}

struct ChangeCase {
    const char* Name;
    std::function<void(StatusNotifierItem&)> Change;
    // The signals the change itself must cause, in order and without the barrier's NewToolTip that
    // the test adds at the end.
    QStringList Heard;

    friend void PrintTo(const ChangeCase& row, std::ostream* out) { *out << row.Name; }
};

// Each change starts from the face and text of StartItem and sets both again, so a row shows which
// of two calls may send a signal. In NewFace only the second pixel differs, going from transparent
// to opaque red.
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
            // The counter makes each face differ from the one before, since setting an equal face
            // sends no signal and the wait would never end. This holds past 255 too, where the red
            // value wraps to 0.
            item.SetIcon(Picture(qRgb(++probe, 0, 0), qRgb(0, 0, 0)));
            return !recorder.Names.isEmpty();
        },
        kWaitMs));
    item.SetIcon(face);
    item.SetToolTipTitle(QStringLiteral("sync"));
    item.SetToolTipTitle(QStringLiteral("Zeit für Kaffee"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.Names.count("NewToolTip") == 2; }, kWaitMs));
    // Forgets the probes and the two tooltip changes. The item is back at its starting state here,
    // so whatever is recorded from now on comes from the case's change or the barrier.
    recorder.Names.clear();

    GetParam().Change(item);
    // A last change of its own: once the host hears it, it has heard all
    // that came before.
    item.SetToolTipTitle(QStringLiteral("barrier"));
    // The barrier is itself a tooltip change, so it adds one to those of the case: NewText waits
    // for 1 + 1 = 2, the other two cases for 0 + 1 = 1.
    const qsizetype toolTips = GetParam().Heard.count("NewToolTip") + 1;
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return recorder.Names.count("NewToolTip") == toolTips; }, kWaitMs));

    // Compares the whole list, so a superfluous signal or a wrong order fails as well. For NewFace
    // it must be NewIcon, then NewToolTip.
    EXPECT_EQ(recorder.Names, GetParam().Heard + QStringList{"NewToolTip"});
}

// The row's name becomes the last part of the test's name. Google Test accepts only letters,
// digits and underscores there, and each name must be unique within the table.
INSTANTIATE_TEST_SUITE_P(Changes, ItemChangeTest, ::testing::ValuesIn(kChangeCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(StatusNotifierItemTest, RegistersWithWatchersThatComeLateAndRestart) {
    StatusNotifierItem& item = StartItem();
    // The spies are attached after Start, so the first WatcherChanged has to come from the event
    // loop; one emitted inside Start would be missed and the wait below would time out.
    QSignalSpy changes(&item, &StatusNotifierItem::WatcherChanged);
    QSignalSpy registered(&item, &StatusNotifierItem::Registered);
    ASSERT_TRUE(QTest::qWaitFor([&] { return changes.size() == 1; }, kWaitMs));
    EXPECT_FALSE(changes[0][0].toBool()); // none at start

    auto first = std::make_unique<FakeWatcher>(NewWatcherName(), true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return registered.size() == 1; }, kWaitMs));
    EXPECT_EQ(first->Registrations, QStringList{ItemName()});

    first->Leave();
    // Three changes by now: no watcher at the start, the first one's arrival and its departure.
    // Waiting for the third makes sure that the item has noticed the gap before the next watcher
    // takes the name.
    ASSERT_TRUE(QTest::qWaitFor([&] { return changes.size() == 3; }, kWaitMs));
    auto second = std::make_unique<FakeWatcher>(NewWatcherName(), true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return registered.size() == 2; }, kWaitMs));
    EXPECT_EQ(second->Registrations, QStringList{ItemName()});
    EXPECT_TRUE(item.IsRegistered());
}

TEST_F(StatusNotifierItemTest, WatcherThatNeverAnswersBlocksNothing) {
    // The watcher is there before the item, so this also covers an item that finds the name
    // already owned when it starts.
    auto silent = std::make_unique<FakeWatcher>(NewWatcherName(), false);
    StatusNotifierItem& item = StartItem(kShortCallTimeoutMs);
    QSignalSpy registered(&item, &StatusNotifierItem::Registered);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !silent->Registrations.isEmpty(); }, kWaitMs));

    // While the watcher keeps the call waiting, the item still answers.
    EXPECT_EQ(Properties().value("Id").toString(), "pendalo");
    EXPECT_FALSE(item.IsRegistered());

    // The next owner of the name gets the item.
    silent->Leave();
    auto answering = std::make_unique<FakeWatcher>(NewWatcherName(), true);
    // Registered must come from the answering watcher alone. Had the silent one caused it, this
    // wait would end at once and the next check would find no registration yet.
    ASSERT_TRUE(QTest::qWaitFor([&] { return registered.size() == 1; }, kWaitMs));
    EXPECT_EQ(answering->Registrations, QStringList{ItemName()});
}

struct ClickCase {
    const char* Method;
    QVariantList Arguments;
    bool Activated;
    bool ContextMenu;

    friend void PrintTo(const ClickCase& row, std::ostream* out) { *out << row.Method; }
};

// Activate and ContextMenu must each raise just their own signal. The other two are methods of the
// interface that hosts may call, with a delta and an orientation for Scroll, and must raise
// neither.
const ClickCase kClickCases[] = {
    {"Activate", {12, 34}, true, false},
    {"ContextMenu", {12, 34}, false, true},
    {"SecondaryActivate", {12, 34}, false, false},
    {"Scroll", {1, QStringLiteral("vertical")}, false, false},
};

class ItemClickTest : public StatusNotifierItemTest,
                      public ::testing::WithParamInterface<ClickCase> {};

TEST_P(ItemClickTest, LeftAndRightButtonsReachTheProgramOthersDoNothing) {
    StatusNotifierItem& item = StartItem();
    QSignalSpy activated(&item, &StatusNotifierItem::Activated);
    QSignalSpy contextMenu(&item, &StatusNotifierItem::ContextMenuRequested);

    const QDBusMessage reply =
        HostCall(kItemInterface, QLatin1String(GetParam().Method), GetParam().Arguments);

    // Also asked of the clicks that do nothing: they need an ordinary reply, not an error. The
    // spies are read right after it, so the item has to emit its signals no later than it answers.
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << qPrintable(reply.errorMessage());
    EXPECT_EQ(activated.size(), GetParam().Activated ? 1 : 0);
    EXPECT_EQ(contextMenu.size(), GetParam().ContextMenu ? 1 : 0);
    for (const QSignalSpy* spy : {&activated, &contextMenu}) {
        if (!spy->isEmpty()) {
            EXPECT_EQ(spy->at(0).at(0).toPoint(), QPoint(12, 34));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Clicks, ItemClickTest, ::testing::ValuesIn(kClickCases),
                         [](const auto& info) { return std::string(info.param.Method); });

// The tray icon itself, on a platform without XEmbed (the offscreen one).
class NoTrayNoticeTest : public StatusNotifierItemTest {
protected:
    static constexpr auto kNoticeDelay = 200ms;

    // Waits until the notice time is over, then makes sure that anything
    // the icon sent has reached the server: a call over the same connection
    // is answered only after the ones before it.
    void PassNoticeTime(TTrayIcon& tray) {
        // Found by its object name, so the icon's timer must keep this name and stay among its
        // descendants.
        QTimer* timer = tray.findChild<QTimer*>(QStringLiteral("NoTrayNoticeTimer"));
        ASSERT_NE(timer, nullptr);
        // A single-shot timer is inactive once it has fired and also once it has been stopped, so
        // this wait suits both the case with a notice and the one where a tray came in time.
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
    // The server has to be on the bus before the delay ends, because the private bus knows no
    // service that it could start for the name.
    FakeNotificationServer server("notifications" + FSuffix);
    GermanUI = GetParam().German;
    TTrayIcon tray(nullptr, *FItemBus, kNoticeDelay);

    tray.Add(Picture(qRgb(1, 2, 3), qRgb(4, 5, 6)), QStringLiteral("Mittag"));
    PassNoticeTime(tray);

    ASSERT_EQ(server.Notifications.size(), 1);
    const QVariantList notify = server.Notifications[0];
    // The positions follow the arguments of Notify: 0 is the program's name, 3 the summary and 4
    // the body.
    EXPECT_EQ(notify.value(0).toString(), "Pendalo");
    EXPECT_EQ(notify.value(3).toString(), GetParam().Summary);
    EXPECT_TRUE(notify.value(4).toString().startsWith(GetParam().BodyStart))
        << qPrintable(notify.value(4).toString());
    // Beyond its start, the body must also say what happens later; the conjunction in the language
    // of the case stands for that sentence.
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

    // The watcher arrives only after the icon was added, but well within the two seconds. The wait
    // below ends when the registration has reached it, and PassNoticeTime then lets the notice
    // time run out, so an empty list means that no notice was sent.
    FakeWatcher watcher(NewWatcherName(), true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !watcher.Registrations.isEmpty(); }, kWaitMs));
    PassNoticeTime(tray);

    EXPECT_TRUE(tray.UsesItem());
    EXPECT_TRUE(server.Notifications.isEmpty());
    QDBusConnection::disconnectFromBus("notifications" + FSuffix);
}

} // namespace

#include "TestStatusNotifierItem.moc"
