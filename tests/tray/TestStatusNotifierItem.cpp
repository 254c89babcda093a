// The item on a private session bus, as hosts meet it: its properties and
// introspection, the signals it sends when the face or the text changes,
// the bus name it goes by, the clicks and activation tokens it reports, and
// its menu. Whom it registers with is the tray icon's business
// (TestTrayIcon.cpp).
#include "dial/FaceSizes.h"
#include "tray/DBusMenu.h"
#include "tray/StatusNotifierItem.h"

#include "tests/tray/TrayTestSupport.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QMetaProperty>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <ostream>

namespace {

using namespace tray_test;

// Has to stand above kBoundedCases, which copies it while the program starts: objects of one file
// are initialised in the order they are defined.
const QString kMenu = StatusNotifierItem::MenuPath;

class StatusNotifierItemTest : public PrivateBusTest {
protected:
    // The fixture owns the item, so the reference a test got from StartItem is good until this
    // runs or StartItem is called again.
    void Release() override { FItem.reset(); }

    // An item on the bus under the connection's own name, or else as told.
    StatusNotifierItem& StartItem(ItemName name = ItemName::Connection,
                                  const QString& information = QStringLiteral("Information …")) {
        // Face, title and name are set before the item is offered, so a host that finds it on the
        // bus reads it complete. ItemChangeTest also counts on these very values: setting them
        // again must not send a signal.
        FItem = std::make_unique<StatusNotifierItem>(*FItemBus, information, nullptr);
        FItem->SetIcon(Picture(qRgba(0x11, 0x22, 0x33, 0xff), qRgba(0, 0, 0, 0)));
        FItem->SetToolTipTitle(QStringLiteral("Zeit für Kaffee"));
        FItem->SetName(name);
        FItem->SetOffered(true);
        return *FItem;
    }

    // The unique name the bus gave the item's connection, of the form :1.5. Calls sent to it reach
    // the item whether or not it also holds a well-known name, so the helpers below work in either
    // mode.
    QString ItemName() const { return FItemBus->baseService(); }

    // Calls the item from the host's connection. The item lives in this same thread and answers
    // from its event loop, so the wait has to keep that loop running; a plain blocking call would
    // wait for an answer that this thread itself must give.
    QDBusMessage HostCall(const QString& interface, const QString& method,
                          const QVariantList& arguments) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            ItemName(), QStringLiteral("/StatusNotifierItem"), interface, method);
        call.setArguments(arguments);
        return CallAndWait(*FHostBus, call);
    }

    // Comes back empty once the item is withdrawn, which the test of the bus names relies on.
    QVariantMap Properties() { return ItemProperties(*FHostBus, ItemName()); }

    // The menu object answers here even while the item's properties name no menu: the menu tests
    // below call it without a SetMenu(true) first.
    QDBusMessage MenuCall(const QString& method, const QVariantList& arguments) {
        QDBusMessage call = QDBusMessage::createMethodCall(ItemName(), StatusNotifierItem::MenuPath,
                                                           kMenuInterface, method);
        call.setArguments(arguments);
        return CallAndWait(*FHostBus, call);
    }

    std::unique_ptr<StatusNotifierItem> FItem;
};

TEST_F(StatusNotifierItemTest, HostReadsTheItemAsAClockWithoutMenu) {
    StartItem();

    const QVariantMap properties = Properties();

    EXPECT_EQ(properties.value("Id").toString(), "pendalo");
    EXPECT_EQ(properties.value("Category").toString(), "ApplicationStatus");
    EXPECT_EQ(properties.value("Status").toString(), "Active");
    EXPECT_EQ(properties.value("Title").toString(), "Pendalo");
    EXPECT_EQ(properties.value("IconName").toString(), "");
    // Asked for by name first, because a missing key would give an invalid variant, whose toBool()
    // is false as well.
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
    // Qt leaves a struct inside a property map undecoded as a QDBusArgument; the stream operator
    // unpacks it into the type.
    properties.value("ToolTip").value<QDBusArgument>() >> toolTip;
    EXPECT_EQ(toolTip.IconName, "");
    EXPECT_EQ(toolTip.Title, "Zeit für Kaffee");
}

// The face at every size hosts draw, each a square of its size in ARGB32,
// network byte order: the 32-pixel one is the face as composed, pixel for
// pixel, the larger ones whole multiples of it.
TEST_F(StatusNotifierItemTest, PublishesTheFaceAtEverySizeHostsDraw) {
    StatusNotifierItem& item = StartItem();
    QImage face(32, 32, QImage::Format_ARGB32);
    // Two opaque corners of different colours on a transparent ground show a flipped picture,
    // swapped colour channels or a lost alpha alike.
    face.fill(Qt::transparent);
    face.setPixel(0, 0, qRgba(0x11, 0x22, 0x33, 0xff));
    face.setPixel(31, 31, qRgba(0x44, 0x55, 0x66, 0xff));
    item.SetIcon(face);

    SniPixmapList pixmaps;
    Properties().value("IconPixmap").value<QDBusArgument>() >> pixmaps;

    // The loop below takes the expected side from PublishedFaceSides by the same index, so a list
    // of another length must end the test here. The order of the sizes is checked with it.
    ASSERT_EQ(pixmaps.size(), qsizetype(PublishedFaceSides.size()));
    for (qsizetype i = 0; i < pixmaps.size(); ++i) {
        const int side = PublishedFaceSides[i];
        SCOPED_TRACE(side);
        EXPECT_EQ(pixmaps[i].Width, side);
        EXPECT_EQ(pixmaps[i].Height, side);
        // Four bytes a pixel and no padding at the end of a row: 4 * 32 * 32 = 4096 bytes for the
        // 32-pixel picture.
        EXPECT_EQ(pixmaps[i].Data.size(), 4 * side * side);
        // At a whole multiple each pixel of the face becomes a block of side / 32 pixels squared,
        // so the corner colours must come out unchanged. Of the other sizes only the dimensions
        // and the length are checked.
        if (side % 32 == 0) {
            // ARGB32 in network byte order: alpha, red, green, blue per pixel.
            EXPECT_EQ(pixmaps[i].Data.left(4), QByteArray::fromHex("ff112233"));
            EXPECT_EQ(pixmaps[i].Data.right(4), QByteArray::fromHex("ff445566"));
            // The first pixel to the right of the corner's block, which must be transparent again:
            // byte 4 for side 32, where the block is one pixel wide, and byte 8 for side 64, where
            // it is two.
            EXPECT_EQ(pixmaps[i].Data.mid(4 * (side / 32), 4), QByteArray::fromHex("00000000"));
        }
    }
}

// One table for two functions: Ours is what NamesItem must say of the watcher's entry, BusName and
// Path are what ItemAddress must split it into. The split is expected for entries of other
// programs too.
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

// Needs no bus, since both functions under test work on strings alone.
class NamesItemTest : public ::testing::TestWithParam<NameCase> {};

// The names have to be compared whole. By their beginnings alone :1.50 would pass for :1.5, and
// the name ending in 7-10 for the one ending in 7-1.
TEST_P(NamesItemTest, TellsTheItemFromOthersInEveryWatchersForm) {
    EXPECT_EQ(NamesItem(GetParam().WatcherItem,
                        {QStringLiteral(":1.5"), QStringLiteral("org.kde.StatusNotifierItem-7-1")}),
              GetParam().Ours);
}

TEST_P(NamesItemTest, FindsTheBusNameAndThePathInEveryWatchersForm) {
    // An entry without a path gets /StatusNotifierItem, even the empty one. The path begins at the
    // first slash, and an "@" before it belongs to neither part: ":1.5@/StatusNotifierItem" gives
    // ":1.5" and "/StatusNotifierItem".
    const SniAddress address = ItemAddress(GetParam().WatcherItem);

    EXPECT_EQ(address.BusName, GetParam().BusName);
    EXPECT_EQ(address.Path, GetParam().Path);
}

INSTANTIATE_TEST_SUITE_P(Names, NamesItemTest, ::testing::ValuesIn(kNameCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Heard lists the signals of the change itself, without the closing NewToolTip that the test adds
// for its own barrier.
struct ChangeCase {
    const char* Name;
    std::function<void(StatusNotifierItem&)> Change;
    QStringList Heard;

    friend void PrintTo(const ChangeCase& row, std::ostream* out) { *out << row.Name; }
};

// Each row sets both the face and the text, as StartItem did, and changes at most one of them.
// What is set again unchanged must stay silent.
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
            // Each try needs a colour of its own, because setting the same face again sends
            // nothing. The red value wraps after 255, but it still differs from the one before.
            item.SetIcon(Picture(qRgb(++probe, 0, 0), qRgb(0, 0, 0)));
            return !recorder.Names.isEmpty();
        },
        kWaitMs));
    item.SetIcon(face);
    item.SetToolTipTitle(QStringLiteral("sync"));
    item.SetToolTipTitle(QStringLiteral("Zeit für Kaffee"));
    // Signals of one sender arrive in the order they were sent, so with the second tooltip signal
    // the faces tried above have arrived too. "sync" in between is what makes the return to the
    // first title a change.
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.Names.count("NewToolTip") == 2; }, kWaitMs));
    // From here on the item stands as StartItem left it, and the list holds nothing of the
    // preparation.
    recorder.Names.clear();

    GetParam().Change(item);
    // A last change of its own: once the host hears it, it has heard all
    // that came before.
    item.SetToolTipTitle(QStringLiteral("barrier"));
    // The row's own tooltip signals and the barrier's: 1 + 1 = 2 for NewText, 0 + 1 = 1 for the
    // other two rows. Waiting for one signal alone would end too early for NewText.
    const qsizetype toolTips = GetParam().Heard.count("NewToolTip") + 1;
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return recorder.Names.count("NewToolTip") == toolTips; }, kWaitMs));

    // Comparing the whole list also catches a signal too many or in the wrong order. For NewFace
    // it must be exactly NewIcon, then NewToolTip.
    EXPECT_EQ(recorder.Names, GetParam().Heard + QStringList{"NewToolTip"});
}

INSTANTIATE_TEST_SUITE_P(Changes, ItemChangeTest, ::testing::ValuesIn(kChangeCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(StatusNotifierItemTest, IsOnTheBusUnderTheNameItIsToldOnlyWhileOffered) {
    StatusNotifierItem& item = StartItem(ItemName::WellKnown);
    // The item has already asked for its name, but the answer comes in through the event loop,
    // which has not run since. A spy made now therefore still catches it, and NameSettled() is
    // still false below.
    QSignalSpy answered(&item, &StatusNotifierItem::NameAnswered);
    const QString name = item.ServiceName();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^org\\.kde\\.StatusNotifierItem-%1-[0-9]+$")
                                       .arg(QCoreApplication::applicationPid()))
                    .match(name)
                    .hasMatch())
        << qPrintable(name);
    EXPECT_FALSE(item.NameSettled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered.size() == 1; }, kWaitMs));
    EXPECT_TRUE(answered[0][0].toBool());
    EXPECT_TRUE(item.NameSettled());
    EXPECT_EQ(item.BusName(), name);
    // Asks the bus itself who holds the name, so this does not rest on what the item says of
    // itself.
    EXPECT_EQ(NameOwner(*FHostBus, name), ItemName());
    EXPECT_EQ(Properties().value("Id").toString(), "pendalo");

    // By the connection's own name: the well-known one goes.
    item.SetName(ItemName::Connection);
    // Goes back to the connection's name at once, without an answer to wait for; only the bus
    // needs time until the old name has no owner, hence the wait on the next line.
    EXPECT_EQ(item.BusName(), ItemName());
    EXPECT_TRUE(QTest::qWaitFor([&] { return NameOwner(*FHostBus, name).isEmpty(); }, kWaitMs));
    EXPECT_EQ(Properties().value("Id").toString(), "pendalo");

    // Withdrawn: the object goes too, and so does a name taken again.
    item.SetName(ItemName::WellKnown);
    // Without this wait the item might be withdrawn before it holds the name, and the check that
    // the name goes would show nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered.size() == 2; }, kWaitMs));
    item.SetOffered(false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return NameOwner(*FHostBus, name).isEmpty(); }, kWaitMs));
    EXPECT_TRUE(Properties().isEmpty());
}

TEST_F(StatusNotifierItemTest, NameTakenByAnotherProgramLeavesTheConnectionsName) {
    StatusNotifierItem& item = StartItem(ItemName::Connection);
    // A connection of its own, because a name can be refused to the item only if another
    // connection owns it.
    QDBusConnection squatter = Bus->Connect("squatter" + FSuffix);
    // The item knows the name it would take before it asks for it, so the name can be occupied
    // first. StartItem used the connection's name above for that reason.
    ASSERT_TRUE(squatter.registerService(item.ServiceName()));
    QSignalSpy answered(&item, &StatusNotifierItem::NameAnswered);

    item.SetName(ItemName::WellKnown);

    ASSERT_TRUE(QTest::qWaitFor([&] { return answered.size() == 1; }, kWaitMs));
    // The refusal is reported through the same signal, with false, and BusName() falls back to the
    // unique name, so the item can still be reached.
    EXPECT_FALSE(answered[0][0].toBool());
    EXPECT_EQ(item.BusName(), ItemName());
    // Qt keeps a named connection in a list of the whole process until this call, so it would
    // otherwise outlive the test.
    QDBusConnection::disconnectFromBus("squatter" + FSuffix);
}

// A unique name cannot be given up while the connection lasts, so no bus name disappears when such
// an item is withdrawn. The Passive status is the sign that hosts get instead.
TEST_F(StatusNotifierItemTest, WithdrawnByTheConnectionsNameItFirstSaysItMayBeHidden) {
    StatusNotifierItem& item = StartItem(ItemName::Connection);
    SignalRecorder recorder(*FHostBus, ItemName());
    // The host's subscription is in place once this is answered.
    NameOwner(*FHostBus, item.ServiceName());

    item.SetOffered(false);
    // The second change waits until the first has been heard, so the two signals belong to one
    // step each.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !recorder.Names.isEmpty(); }, kWaitMs));
    item.SetOffered(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.Names.size() == 2; }, kWaitMs));

    // The recorder writes the signal's argument behind its name, so this checks the status that
    // was sent as well as the signal.
    EXPECT_EQ(recorder.Names, (QStringList{"NewStatus Passive", "NewStatus Active"}));
}

// Read tells whether PictureRead must come at all after the listed reads.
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
    {"OthersOnly", {"Id", "ToolTip", "Status"}, false},
};

class ItemReadTest : public StatusNotifierItemTest,
                     public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ItemReadTest, SaysWhenAHostReadsItsPicture) {
    StatusNotifierItem& item = StartItem();
    QSignalSpy read(&item, &StatusNotifierItem::PictureRead);

    for (const QString& name : GetParam().Reads) {
        // The star goes through GetAll and the names through Get. The item has to notice its
        // picture being read on both ways.
        if (name == "*")
            Properties();
        else
            HostCall(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                     {kItemInterface, name});
    }

    // Compares only whether the signal came, not how often, so several signals for one read would
    // pass as well.
    EXPECT_EQ(!read.isEmpty(), GetParam().Read);
}

INSTANTIATE_TEST_SUITE_P(Reads, ItemReadTest, ::testing::ValuesIn(kReadCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Method is both the D-Bus method to call and the name of the test case, so it must be unique in
// the table and consist of letters, digits or underscores.
struct ClickCase {
    const char* Method;
    QVariantList Arguments;
    bool Activated;
    bool ContextMenu;

    friend void PrintTo(const ClickCase& row, std::ostream* out) { *out << row.Method; }
};

// Arguments have to match the method's D-Bus signature, two integers for the clicks but an integer
// and a string for Scroll, or the call would not find its method.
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

    // A method that does nothing must still give an ordinary reply; an error would tell the host
    // that the item lacks it.
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << qPrintable(reply.errorMessage());
    EXPECT_EQ(activated.size(), GetParam().Activated ? 1 : 0);
    EXPECT_EQ(contextMenu.size(), GetParam().ContextMenu ? 1 : 0);
    // Both signals carry the position first. The clicks send 12 and 34 as separate integers, and
    // the item joins them into one point.
    for (const QSignalSpy* spy : {&activated, &contextMenu}) {
        if (!spy->isEmpty()) {
            EXPECT_EQ(spy->at(0).at(0).toPoint(), QPoint(12, 34));
        }
    }
}

// A token belongs to one click. The item holds the latest one it was given and hands it to the
// next click as the signal's second argument, empty if there is none.
TEST_F(StatusNotifierItemTest, HostsActivationTokenGoesWithTheNextClickOnce) {
    StatusNotifierItem& item = StartItem();
    QSignalSpy activated(&item, &StatusNotifierItem::Activated);
    QSignalSpy contextMenu(&item, &StatusNotifierItem::ContextMenuRequested);
    const QString method = QStringLiteral("ProvideXdgActivationToken");

    HostCall(kItemInterface, method, {QStringLiteral("kwin-1")});
    HostCall(kItemInterface, QStringLiteral("Activate"), {5, 6});
    // The second click comes without a new token and must not get kwin-1 again.
    HostCall(kItemInterface, QStringLiteral("Activate"), {5, 6});
    // A newer token replaces an older one; a click that opens nothing
    // spends it.
    HostCall(kItemInterface, method, {QStringLiteral("kwin-2")});
    HostCall(kItemInterface, method, {QStringLiteral("kwin-3")});
    HostCall(kItemInterface, QStringLiteral("ContextMenu"), {5, 6});
    HostCall(kItemInterface, method, {QStringLiteral("kwin-4")});
    // Emits no signal, but uses up kwin-4, so the Activate after it has to come with an empty
    // token.
    HostCall(kItemInterface, QStringLiteral("SecondaryActivate"), {5, 6});
    HostCall(kItemInterface, QStringLiteral("Activate"), {5, 6});
    // The menu's entry is a click too.
    HostCall(kItemInterface, method, {QStringLiteral("kwin-5")});
    MenuCall(QStringLiteral("Event"), {DBusMenu::Information, QStringLiteral("clicked"),
                                       QVariant::fromValue(QDBusVariant(0)), 0u});

    // Two clicks after kwin-1, one after the spent kwin-4 and the menu's entry make four. The
    // ContextMenu call is counted by the other spy, and SecondaryActivate by neither.
    ASSERT_EQ(activated.size(), 4);
    EXPECT_EQ(activated[0][1].toString(), "kwin-1");
    EXPECT_EQ(activated[1][1].toString(), "");
    EXPECT_EQ(activated[2][1].toString(), "");
    EXPECT_EQ(activated[3][1].toString(), "kwin-5");
    ASSERT_EQ(contextMenu.size(), 1);
    EXPECT_EQ(contextMenu[0][1].toString(), "kwin-3");
}

INSTANTIATE_TEST_SUITE_P(Clicks, ItemClickTest, ::testing::ValuesIn(kClickCases),
                         [](const auto& info) { return std::string(info.param.Method); });

// The menu, as GNOME's extension reads and drives it.
TEST_F(StatusNotifierItemTest, MenuShowsTheTextInactiveASeparatorAndTheInformationEntry) {
    StatusNotifierItem& item = StartItem(ItemName::Connection, QStringLiteral("Informationen …"));
    const QString information = QStringLiteral("Informationen …");
    // An underscore in a menu label marks an access key; the text keeps its own.
    item.SetToolTipTitle(QStringLiteral("Zeit für_Kaffee"));
    const QString label = QStringLiteral("Zeit für__Kaffee");

    // Entry 0 is the root, depth -1 asks for the whole tree and the empty list for all properties.
    // The reply holds the menu's revision first and the layout second, hence value(1) below.
    const QDBusMessage layoutReply = MenuCall(QStringLiteral("GetLayout"), {0, -1, QStringList()});
    ASSERT_EQ(layoutReply.type(), QDBusMessage::ReplyMessage)
        << qPrintable(layoutReply.errorMessage());
    DBusMenuLayout root;
    layoutReply.arguments().value(1).value<QDBusArgument>() >> root;
    EXPECT_EQ(root.Id, 0);
    EXPECT_EQ(root.Properties.value("children-display").toString(), "submenu");
    ASSERT_EQ(root.Children.size(), 3);
    // Whole maps are compared, so a property at its default must be left out: the text says
    // "enabled" because it is not, while the information entry has nothing but its label.
    EXPECT_EQ(root.Children[0].Properties, (QVariantMap{{"label", label}, {"enabled", false}}));
    EXPECT_EQ(root.Children[1].Properties, (QVariantMap{{"type", "separator"}}));
    EXPECT_EQ(root.Children[2].Properties, (QVariantMap{{"label", information}}));

    // What the extension asks for the entries it adds, and one at a time.
    const QDBusMessage groupReply =
        MenuCall(QStringLiteral("GetGroupProperties"),
                 {QVariant::fromValue(QList<int>{1, 3}), QStringList{"label"}});
    DBusMenuPropertiesList group;
    groupReply.arguments().value(0).value<QDBusArgument>() >> group;
    ASSERT_EQ(group.size(), 2);
    EXPECT_EQ(group[0].Id, 1);
    // Only "label" was asked for, so the "enabled" that the layout shows for this entry must be
    // missing here.
    EXPECT_EQ(group[0].Properties, (QVariantMap{{"label", label}}));
    EXPECT_EQ(group[1].Properties, (QVariantMap{{"label", information}}));
    // The method returns a D-Bus variant, so the value has to be taken out of a QDBusVariant
    // before it can be read as a string.
    EXPECT_EQ(MenuCall(QStringLiteral("GetProperty"), {3, QStringLiteral("label")})
                  .arguments()
                  .value(0)
                  .value<QDBusVariant>()
                  .variant()
                  .toString(),
              information);
    // Nothing changes before it shows.
    EXPECT_EQ(MenuCall(QStringLiteral("AboutToShow"), {0}).arguments().value(0), QVariant(false));

    const QDBusMessage version = CallAndWait(
        *FHostBus, QDBusMessage::createMethodCall(ItemName(), StatusNotifierItem::MenuPath,
                                                  QStringLiteral("org.freedesktop.DBus.Properties"),
                                                  QStringLiteral("Get"))
                       << kMenuInterface << QStringLiteral("Version"));
    EXPECT_EQ(version.arguments().value(0).value<QDBusVariant>().variant().toUInt(), 3u);
}

// Errors is compared only for EventGroup, which reports unknown entries in its reply. A single
// Event answers with a D-Bus error instead, which Refused stands for.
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

// The arguments of Event: entry, kind of event, data and time. The data must be wrapped as a
// variant and the time be unsigned, since Qt derives the D-Bus signature "isvu" from these types.
QVariantList Event(int id, const QString& name) {
    return {id, name, QVariant::fromValue(QDBusVariant(0)), 0u};
}

// An unknown entry does not spoil the group it comes in: entry 3 still activates the clock once,
// and 9 is reported back. Sent alone, the same click on 9 is refused.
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
        // The list of integers arrives undecoded; qdbus_cast unpacks it, where a plain
        // value<QList<int>>() would find a QDBusArgument.
        EXPECT_EQ(qdbus_cast<QList<int>>(reply.arguments().value(0)), GetParam().Errors);
    }
}

INSTANTIATE_TEST_SUITE_P(Events, MenuEventTest, ::testing::ValuesIn(kMenuEventCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Records the menu's ItemsPropertiesUpdated as a host hears it.
class MenuRecorder : public QObject {
    Q_OBJECT
public:
    // Subscribes with the item's unique name as sender. The slot takes the whole QDBusMessage, so
    // Qt hands over the arguments without having to match their types to a signature.
    MenuRecorder(QDBusConnection host, const QString& item) {
        host.connect(item, StatusNotifierItem::MenuPath, kMenuInterface,
                     QStringLiteral("ItemsPropertiesUpdated"), this, SLOT(Heard(QDBusMessage)));
    }
    QList<DBusMenuPropertiesList> Updates;

public slots:
    // The first argument holds the entries with changed properties. Each signal becomes one
    // element of Updates, so a test can count signals and not only entries.
    void Heard(const QDBusMessage& message) {
        DBusMenuPropertiesList updated;
        message.arguments().value(0).value<QDBusArgument>() >> updated;
        Updates << updated;
    }
};

TEST_F(StatusNotifierItemTest, MenuTextFollowsEveryNewTitle) {
    StatusNotifierItem& item = StartItem();
    MenuRecorder recorder(*FHostBus, ItemName());
    // The label in the latest signal, or an empty string while nothing has been heard, so that it
    // can be asked at any time during a wait.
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
            // A counter gives every try a new text, because a title set again unchanged sends no
            // update.
            item.SetToolTipTitle(QString::number(++probe));
            return !recorder.Updates.isEmpty();
        },
        kWaitMs));
    item.SetToolTipTitle(QStringLiteral("sync"));
    // Waits for the text itself and not for a number of signals, since how many of the tries were
    // heard depends on when the subscription took effect.
    ASSERT_TRUE(QTest::qWaitFor([&] { return lastHeard() == "sync"; }, kWaitMs));
    recorder.Updates.clear();

    item.SetToolTipTitle(QStringLiteral("Mittag_essen"));
    // The same title again, which must not be sent: three calls, but two updates below.
    item.SetToolTipTitle(QStringLiteral("Mittag_essen"));
    item.SetToolTipTitle(QStringLiteral("Kaffee"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return lastHeard() == "Kaffee"; }, kWaitMs));

    ASSERT_EQ(recorder.Updates.size(), 2);
    ASSERT_EQ(recorder.Updates[0].size(), 1);
    EXPECT_EQ(recorder.Updates[0][0].Id, 1);
    EXPECT_EQ(recorder.Updates[0][0].Properties, (QVariantMap{{"label", "Mittag__essen"}}));
    EXPECT_EQ(recorder.Updates[1][0].Properties, (QVariantMap{{"label", "Kaffee"}}));
    // Entry 1 alone, with depth 0 and so without children. A host that reads now must get the text
    // that the last signal told.
    const QDBusMessage layout = MenuCall(QStringLiteral("GetLayout"), {1, 0, QStringList{"label"}});
    DBusMenuLayout entry;
    layout.arguments().value(1).value<QDBusArgument>() >> entry;
    EXPECT_EQ(entry.Properties.value("label").toString(), "Kaffee");
}

// What a host that builds its proxy from the introspection (as
// QDBusInterface does) finds and reads. The proxy runs in a thread of its
// own: it asks with blocking calls, which the item in this thread answers.
struct ProxyReading {
    // Listed holds the property names that the introspection gave the proxy, Read their values by
    // name, and Error the reason if the proxy could not be built.
    QStringList Listed;
    QVariantMap Read;
    QString Error;
};

ProxyReading ReadThroughProxy(const QString& service) {
    // The names Qt-based hosts know the pictures and the tooltip by.
    qRegisterMetaType<SniPixmapList>("KDbusImageVector");
    qRegisterMetaType<SniToolTip>("KDbusToolTipStruct");
    ProxyReading reading;
    // The thread writes to reading and uses service by reference. Both stay alive because this
    // function does not return before the thread has ended.
    QThread* thread = QThread::create([&] {
        const QString name = QStringLiteral("proxy-host");
        {
            // This inner block destroys the proxy and the connection object before the connection
            // is closed by name below; an object still using it would keep it open.
            QDBusConnection connection = PrivateBusTest::Bus->Connect(name);
            QDBusInterface proxy(service, StatusNotifierItem::ItemPath, kItemInterface, connection);
            if (!proxy.isValid()) {
                reading.Error = proxy.lastError().message();
            } else {
                const QMetaObject* meta = proxy.metaObject();
                // Starting at propertyOffset() skips what the proxy inherits, such as QObject's
                // objectName, and leaves the properties of the item's interface.
                for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
                    const QString property = QString::fromLatin1(meta->property(i).name());
                    reading.Listed << property;
                    reading.Read.insert(property, proxy.property(meta->property(i).name()));
                }
            }
        }
        QDBusConnection::disconnectFromBus(name);
    });
    thread->start();
    // Runs this thread's event loop meanwhile, so the item can answer the proxy. With wait() alone
    // both threads would stand still, each waiting for the other.
    EXPECT_TRUE(QTest::qWaitFor([&] { return thread->isFinished(); }, kWaitMs));
    // Joins the thread also when the wait above ran out of time, as deleting a QThread that is
    // still running would crash the program.
    thread->wait();
    delete thread;
    return reading;
}

TEST_F(StatusNotifierItemTest, IntrospectionBuiltProxyReadsEveryProperty) {
    const QStringList everyProperty{"Category",
                                    "Id",
                                    "Title",
                                    "Status",
                                    "WindowId",
                                    "IconThemePath",
                                    "IconName",
                                    "IconPixmap",
                                    "OverlayIconName",
                                    "OverlayIconPixmap",
                                    "AttentionIconName",
                                    "AttentionIconPixmap",
                                    "AttentionMovieName",
                                    "ToolTip",
                                    "ItemIsMenu"};
    StatusNotifierItem& item = StartItem();

    for (const bool menu : {false, true}) {
        SCOPED_TRACE(menu ? "with menu" : "without menu");
        // Switches the menu on an item that is already on the bus. The introspection has to
        // follow, so that Menu is listed just when the property exists.
        item.SetMenu(menu);

        const ProxyReading reading = ReadThroughProxy(ItemName());

        ASSERT_TRUE(reading.Error.isEmpty()) << qPrintable(reading.Error);
        const QStringList expected = menu ? everyProperty + QStringList{"Menu"} : everyProperty;
        // Compared as sets, since the order in which the introspection lists the properties does
        // not matter.
        EXPECT_EQ(QSet<QString>(reading.Listed.begin(), reading.Listed.end()),
                  QSet<QString>(expected.begin(), expected.end()));
        // A valid value shows that the type named in the introspection and the one actually sent
        // fit together; otherwise the proxy would return an invalid variant.
        for (const QString& name : reading.Listed)
            EXPECT_TRUE(reading.Read.value(name).isValid()) << qPrintable(name);
        EXPECT_EQ(reading.Read.value("Id").toString(), "pendalo");
        EXPECT_EQ(Properties().contains("Menu"), menu);
        if (menu) {
            EXPECT_EQ(reading.Read.value("Menu").value<QDBusObjectPath>().path(), kMenu);
        }
    }
    // The empty ones are empty.
    const QVariantMap all = Properties();
    // A property that is missing would also read as an empty string here; that they exist was
    // checked through the proxy above.
    for (const char* empty : {"IconThemePath", "IconName", "OverlayIconName", "AttentionIconName",
                              "AttentionMovieName"})
        EXPECT_EQ(all.value(empty).toString(), "") << empty;
}

// Any program of the session may call the item and its menu with lists as
// long as a message holds: no answer grows with what the call repeats or
// names, and none takes long.
struct BoundedCase {
    // Arguments is a function so that the huge lists are built only when their row runs, and not
    // for the whole table at program start and again for each copy of a row.
    const char* Name;
    QString Path;
    QString Interface;
    QString Method;
    std::function<QVariantList()> Arguments;
    // The most an answer may hold: entries in its first list, or characters
    // in its error text.
    qsizetype Most;

    friend void PrintTo(const BoundedCase& row, std::ostream* out) { *out << row.Name; }
};

// 200,000 ids of four bytes are 800,000 bytes, which fits well into the 64 MiB that D-Bus allows
// an array.
constexpr int kMany = 200000;

QList<int> Repeated(int id) {
    return QList<int>(kMany, id);
}

// Distinct(100) gives 100 to 200099, clear of the menu's own ids, 0 for the root and 1 to 3 for
// its entries.
QList<int> Distinct(int from) {
    QList<int> ids(kMany);
    for (int i = 0; i < kMany; ++i)
        ids[i] = from + i;
    return ids;
}

// 1 << 20 is 1,048,576 characters, for names as well as for the token in the last test.
const QString kLongName(1 << 20, QLatin1Char('x'));

// Most is the bound for an error text in any row, and for the list in the GetGroupProperties and
// EventGroup rows. The layout and AboutToShowGroup rows have their own check in the test, so their
// 0 means that an error with a text would fail.
const BoundedCase kBoundedCases[] = {
    {"GroupPropertiesOfOneIdRepeated", kMenu, kMenuInterface, "GetGroupProperties",
     [] {
         return QVariantList{QVariant::fromValue(Repeated(1)), QStringList()};
     },
     1},
    {"GroupPropertiesOfEveryIdRepeated", kMenu, kMenuInterface, "GetGroupProperties",
     [] {
         // Goes round the ids 0, 1, 2, 3, each named 50,000 times; the answer may hold each of
         // them once, which makes four.
         QList<int> ids;
         for (int i = 0; i < kMany; ++i)
             ids << i % 4;
         return QVariantList{QVariant::fromValue(ids), QStringList()};
     },
     4},
    {"GroupPropertiesOfUnknownIds", kMenu, kMenuInterface, "GetGroupProperties",
     [] {
         return QVariantList{QVariant::fromValue(Distinct(100)), QStringList()};
     },
     0},
    {"GroupPropertiesWithManyNames", kMenu, kMenuInterface, "GetGroupProperties",
     [] {
         return QVariantList{QVariant::fromValue(QList<int>{1}),
                             QStringList(kMany, QStringLiteral("label"))};
     },
     1},
    {"AboutToShowUnknownIds", kMenu, kMenuInterface, "AboutToShowGroup",
     [] { return QVariantList{QVariant::fromValue(Distinct(100))}; }, 0},
    {"EventsOnUnknownIds", kMenu, kMenuInterface, "EventGroup",
     [] {
         // All of these ids are unknown, and the reply to EventGroup names unknown ids, so without
         // a limit the answer would grow as long as the call.
         DBusMenuEventList events;
         for (int i = 0; i < kMany; ++i)
             events << DBusMenuEvent{100 + i, "clicked", QDBusVariant(0), 0};
         return QVariantList{QVariant::fromValue(events)};
     },
     DBusMenu::MaxReportedIds},
    {"LayoutOfTheLowestDepth", kMenu, kMenuInterface, "GetLayout",
     [] {
         // A depth below -1 must still give the three entries. Code that counts the depth down by
         // one for each level would overflow at this value.
         return QVariantList{0, std::numeric_limits<int>::min(), QStringList()};
     },
     0},
    {"PropertyOfALongName", kMenu, kMenuInterface, "GetProperty",
     [] {
         // The answer is an error whose text must stay within 200 characters, so it cannot quote
         // the name of over a million in full.
         return QVariantList{1, kLongName};
     },
     200},
    {"ItemPropertyOfALongName", StatusNotifierItem::ItemPath,
     QStringLiteral("org.freedesktop.DBus.Properties"), "Get",
     [] {
         return QVariantList{kItemInterface, kLongName};
     },
     200},
    {"ItemPropertiesOfALongInterface", StatusNotifierItem::ItemPath,
     QStringLiteral("org.freedesktop.DBus.Properties"), "GetAll",
     [] { return QVariantList{kLongName}; }, 200},
};

class BoundedAnswerTest : public StatusNotifierItemTest,
                          public ::testing::WithParamInterface<BoundedCase> {};

TEST_P(BoundedAnswerTest, AnswersWithinWhatTheItemHolds) {
    StartItem();
    QDBusMessage call = QDBusMessage::createMethodCall(ItemName(), GetParam().Path,
                                                       GetParam().Interface, GetParam().Method);
    // The list is built here, for this one row.
    call.setArguments(GetParam().Arguments());

    const QDBusMessage reply = CallAndWait(*FHostBus, call);

    // An error is an acceptable answer for some rows, no answer at all is not, so this is told
    // apart before the reply is looked at.
    ASSERT_NE(reply.type(), QDBusMessage::InvalidMessage) << "no answer";
    if (reply.type() == QDBusMessage::ErrorMessage) {
        EXPECT_LE(reply.errorMessage().size(), GetParam().Most) << qPrintable(reply.errorName());
    } else if (GetParam().Method == "GetLayout") {
        DBusMenuLayout root;
        reply.arguments().value(1).value<QDBusArgument>() >> root;
        EXPECT_EQ(root.Children.size(), 3);
    } else if (GetParam().Method == "AboutToShowGroup") {
        // The second list of the reply, which names the ids that were not found; it is held to the
        // constant and not to the row's Most.
        EXPECT_LE(qdbus_cast<QList<int>>(reply.arguments().value(1)).size(),
                  DBusMenu::MaxReportedIds);
    } else if (GetParam().Method == "EventGroup") {
        EXPECT_LE(qdbus_cast<QList<int>>(reply.arguments().value(0)).size(), GetParam().Most);
    } else {
        DBusMenuPropertiesList entries;
        reply.arguments().value(0).value<QDBusArgument>() >> entries;
        EXPECT_LE(entries.size(), GetParam().Most);
    }
    // The item is still on the bus and answers.
    EXPECT_EQ(Properties().value("Id").toString(), "pendalo");
}

INSTANTIATE_TEST_SUITE_P(Calls, BoundedAnswerTest, ::testing::ValuesIn(kBoundedCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// The 200,000 clicks in one EventGroup must come out as one activation, or a single call could
// open the window that often. Clicks in separate calls still count one by one, as the token test
// shows.
TEST_F(StatusNotifierItemTest, ManyClicksOnTheEntryInOneCallAreOneClick) {
    StatusNotifierItem& item = StartItem();
    QSignalSpy activated(&item, &StatusNotifierItem::Activated);
    DBusMenuEventList events;
    for (int i = 0; i < kMany; ++i)
        events << DBusMenuEvent{DBusMenu::Information, "clicked", QDBusVariant(0), 0};

    MenuCall(QStringLiteral("EventGroup"), {QVariant::fromValue(events)});

    EXPECT_EQ(activated.size(), 1);
}

// The click itself still counts. Only the oversized token is dropped, so Activated comes once and
// with an empty token, as if none had been given.
TEST_F(StatusNotifierItemTest, TokenLongerThanAnyCompositorsIsNone) {
    StatusNotifierItem& item = StartItem();
    QSignalSpy activated(&item, &StatusNotifierItem::Activated);

    HostCall(kItemInterface, QStringLiteral("ProvideXdgActivationToken"), {kLongName});
    HostCall(kItemInterface, QStringLiteral("Activate"), {5, 6});

    ASSERT_EQ(activated.size(), 1);
    EXPECT_EQ(activated[0][1].toString(), "");
}

} // namespace

#include "TestStatusNotifierItem.moc"
