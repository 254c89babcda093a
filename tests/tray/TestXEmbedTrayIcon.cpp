// The XEmbed tray icon against a tray manager of the test's own, on an Xvfb
// server of the test's own: the dock request and the window's properties,
// the face drawn pixel for pixel (over the tray's background, or with an
// alpha channel where the tray offers a visual with one), the face at other
// sizes the tray gives, the pointer, trays that end and come, and the
// processes behind the selections.
#include "tray/XEmbedTrayIcon.h"

#include "tests/tray/TrayTestSupport.h"

#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace tray_test;

// A face with a red band down its left quarter and a blue one along its
// bottom quarter, transparent elsewhere, so that its edges show where it is
// drawn and at what size; one transparent pixel in the red and one green
// pixel in the transparent part show that the mask is followed pixel for
// pixel.
QImage Face() {
    QImage face(32, 32, QImage::Format_ARGB32);
    face.fill(Qt::transparent);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            if (x < 8)
                face.setPixel(x, y, qRgb(0xFF, 0, 0));
            else if (y >= 24)
                face.setPixel(x, y, qRgb(0, 0, 0xFF));
        }
    face.setPixel(3, 3, qRgba(0, 0, 0, 0));
    face.setPixel(20, 5, qRgb(0, 0xFF, 0));
    return face;
}

QImage Over(const QImage& face, QRgb background) {
    QImage expected(face.size(), QImage::Format_ARGB32);
    for (int y = 0; y < face.height(); ++y)
        for (int x = 0; x < face.width(); ++x)
            expected.setPixel(x, y, qAlpha(face.pixel(x, y)) ? face.pixel(x, y) : background);
    return expected;
}

std::string Differences(const QImage& shown, const QImage& expected) {
    if (shown.size() != expected.size())
        return "nothing to read";
    std::string found;
    int count = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            if (shown.pixel(x, y) != expected.pixel(x, y) && ++count <= 5)
                found += QStringLiteral("(%1,%2) %3 not %4; ")
                             .arg(x)
                             .arg(y)
                             .arg(shown.pixel(x, y), 8, 16, QLatin1Char('0'))
                             .arg(expected.pixel(x, y), 8, 16, QLatin1Char('0'))
                             .toStdString();
    return count ? std::to_string(count) + " pixels differ: " + found : std::string();
}

class XEmbedTrayIconTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HaveXvfb())
            GTEST_SKIP() << "Xvfb is not installed";
        FServer = std::make_unique<PrivateXServer>();
        ASSERT_FALSE(FServer->Display.isEmpty()) << "Xvfb did not start";
        FClient = std::make_unique<XClient>(FServer->Display);
    }

    std::unique_ptr<XEmbedTrayIcon> ShownIcon() {
        auto icon = std::make_unique<XEmbedTrayIcon>(nullptr, FServer->Display);
        icon->SetIcon(Face());
        icon->SetShown(true);
        return icon;
    }

    // The icon docked and embedded at its own size in a tray.
    xcb_window_t Embedded(FakeXEmbedTray& tray, XEmbedTrayIcon& icon) {
        const xcb_window_t window = tray.WaitForDockRequest();
        EXPECT_EQ(window, icon.WindowId());
        EXPECT_TRUE(tray.Embed(window, QSize(32, 32)));
        EXPECT_TRUE(QTest::qWaitFor([&] { return icon.IsEmbedded(); }, kWaitMs));
        return window;
    }

    QRect IconOnScreen(QSize size) const { return QRect(kPanel + kIconInPanel, size); }

    std::unique_ptr<PrivateXServer> FServer;
    std::unique_ptr<XClient> FClient;
};

struct VisualCase {
    const char* Name;
    bool AlphaVisual;

    friend void PrintTo(const VisualCase& row, std::ostream* out) { *out << row.Name; }
};

const VisualCase kVisualCases[] = {
    {"TrayBackground", false},
    {"AlphaChannel", true},
};

class XEmbedVisualTest : public XEmbedTrayIconTest,
                         public ::testing::WithParamInterface<VisualCase> {};

TEST_P(XEmbedVisualTest, DocksAsTheProtocolsAskAndDrawsTheFacePixelForPixel) {
    FakeXEmbedTray tray(FServer->Display, GetParam().AlphaVisual);
    const auto icon = ShownIcon();
    QSignalSpy embeddedSignal(icon.get(), &XEmbedTrayIcon::Embedded);

    const xcb_window_t window = tray.WaitForDockRequest();
    ASSERT_NE(window, XCB_NONE) << "no dock request";

    // Not on the screen until embedded, and never a window manager's.
    const auto attributes = FClient->Attributes(window);
    ASSERT_TRUE(attributes);
    EXPECT_EQ(attributes->map_state, XCB_MAP_STATE_UNMAPPED);
    EXPECT_TRUE(attributes->override_redirect);
    EXPECT_EQ(FClient->Cardinals(window, "_XEMBED_INFO"), (std::vector<std::uint32_t>{0, 1}));
    EXPECT_EQ(FClient->Cardinals(window, "_NET_WM_PID"),
              (std::vector<std::uint32_t>{std::uint32_t(getpid())}));
    EXPECT_EQ(FClient->Property(window, "WM_CLASS"), std::string("pendalo\0Pendalo\0", 16));
    EXPECT_EQ(FClient->Depth(window), GetParam().AlphaVisual ? 32 : 24);
    // The minimum size: GTK's tray hides a window that asks for none.
    const std::vector<std::uint32_t> hints = FClient->Cardinals(window, "WM_NORMAL_HINTS");
    ASSERT_GE(hints.size(), 7u);
    EXPECT_TRUE(hints[0] & 16) << "no minimum size";
    EXPECT_EQ(std::vector<std::uint32_t>(hints.begin() + 5, hints.begin() + 7),
              (std::vector<std::uint32_t>{32, 32}));

    ASSERT_TRUE(tray.Embed(window, QSize(32, 32)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return embeddedSignal.size() == 1; }, kWaitMs));
    EXPECT_TRUE(icon->IsEmbedded());

    // With an alpha channel the window holds the face as it is; otherwise
    // the screen shows it over the tray's background.
    std::string differences;
    const bool drawn = QTest::qWaitFor(
        [&] {
            differences =
                GetParam().AlphaVisual
                    ? Differences(FClient->Pixels(window, QRect(0, 0, 32, 32)),
                                  Face()
                                      .convertToFormat(QImage::Format_ARGB32_Premultiplied)
                                      .convertToFormat(QImage::Format_ARGB32))
                    : Differences(FClient->OnScreen(IconOnScreen(QSize(32, 32))),
                                  Over(Face(), kTrayBackground));
            return differences.empty();
        },
        kWaitMs);
    EXPECT_TRUE(drawn) << differences;
}

INSTANTIATE_TEST_SUITE_P(Visuals, XEmbedVisualTest, ::testing::ValuesIn(kVisualCases),
                         [](const auto& info) { return std::string(info.param.Name); });

struct SizeCase {
    const char* Name;
    QSize Given;
    // The side the 32-pixel face is drawn at: a whole multiple of it where
    // the slot holds one, reduced where it does not.
    int Side;

    friend void PrintTo(const SizeCase& row, std::ostream* out) { *out << row.Name; }
};

const SizeCase kSizeCases[] = {
    {"Doubled", QSize(64, 64), 64},
    {"OnceInAWideSlot", QSize(80, 40), 32},
    {"OnceWhereOneAndAHalfWouldFit", QSize(48, 48), 32},
    {"ReducedInATallSlot", QSize(24, 48), 24},
    {"Reduced", QSize(16, 16), 16},
};

class XEmbedSizeTest : public XEmbedTrayIconTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(XEmbedSizeTest, FaceIsAWholeMultipleOrReducedInTheMiddleOfTheSlot) {
    FakeXEmbedTray tray(FServer->Display, false);
    const auto icon = ShownIcon();
    const xcb_window_t window = Embedded(tray, *icon);

    const QSize given = GetParam().Given;
    tray.Resize(window, given);

    // The bands reach the face's left and bottom edges, the transparent
    // part shows the tray's background, and so does the room beside the
    // face.
    const int side = GetParam().Side;
    const QPoint corner((given.width() - side) / 2, (given.height() - side) / 2);
    struct Spot {
        QPoint At;
        QRgb Colour;
    };
    std::vector<Spot> spots = {
        {corner + QPoint(0, side / 2), qRgb(0xFF, 0, 0)},
        {corner + QPoint(5 * side / 8, side - 1), qRgb(0, 0, 0xFF)},
        {corner + QPoint(5 * side / 8, 3 * side / 8), kTrayBackground},
    };
    if (given.width() > side)
        spots.push_back({QPoint(corner.x() / 2, given.height() / 2), kTrayBackground});
    if (given.height() > side)
        spots.push_back({QPoint(given.width() / 2, corner.y() / 2), kTrayBackground});
    // At a whole multiple every pixel of the face is a block of that size.
    if (side % 32 == 0) {
        const int k = side / 32;
        spots.push_back({corner + QPoint(7 * k + k - 1, 10 * k), qRgb(0xFF, 0, 0)});
        spots.push_back({corner + QPoint(8 * k, 10 * k), kTrayBackground});
        spots.push_back({corner + QPoint(20 * k + k - 1, 5 * k + k - 1), qRgb(0, 0xFF, 0)});
    }
    std::string wrong;
    const bool drawn = QTest::qWaitFor(
        [&] {
            const QImage shown = FClient->OnScreen(IconOnScreen(given));
            wrong.clear();
            for (const Spot& spot : spots)
                if (shown.isNull() || shown.pixel(spot.At) != spot.Colour)
                    wrong +=
                        QStringLiteral("(%1,%2) ").arg(spot.At.x()).arg(spot.At.y()).toStdString();
            return wrong.empty();
        },
        kWaitMs);
    EXPECT_TRUE(drawn) << "wrong colour at " << wrong;
}

INSTANTIATE_TEST_SUITE_P(Sizes, XEmbedSizeTest, ::testing::ValuesIn(kSizeCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(XEmbedTrayIconTest, PointerMovesAndButtonReleasesCarryTheScreenPosition) {
    FakeXEmbedTray tray(FServer->Display, false);
    const auto icon = ShownIcon();
    Embedded(tray, *icon);
    QSignalSpy moved(icon.get(), &XEmbedTrayIcon::PointerMoved);
    QSignalSpy released(icon.get(), &XEmbedTrayIcon::ButtonReleased);
    const QPoint onIcon = IconOnScreen(QSize(32, 32)).topLeft();

    // Onto the icon (an enter), then across it (a move).
    FClient->MovePointer(onIcon + QPoint(5, 6));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !moved.isEmpty(); }, kWaitMs));
    EXPECT_EQ(moved.last().at(0).toPoint(), onIcon + QPoint(5, 6));
    FClient->MovePointer(onIcon + QPoint(20, 21));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return moved.last().at(0).toPoint() == onIcon + QPoint(20, 21); }, kWaitMs));

    for (int button : {1, 2, 3})
        FClient->Click(button);

    ASSERT_TRUE(QTest::qWaitFor([&] { return released.size() == 3; }, kWaitMs));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(released.at(i).at(0).toInt(), i + 1);
        EXPECT_EQ(released.at(i).at(1).toPoint(), onIcon + QPoint(20, 21));
    }
}

TEST_F(XEmbedTrayIconTest, DocksInEveryTrayThatComesAndLeavesNothingBehindOneThatEnds) {
    const auto icon = ShownIcon();
    QSignalSpy owners(icon.get(), &XEmbedTrayIcon::OwnersChanged);
    EXPECT_FALSE(icon->ManagerPresent());

    for (const char* round : {"first tray", "second tray"}) {
        SCOPED_TRACE(round);
        xcb_window_t window;
        {
            FakeXEmbedTray tray(FServer->Display, false);
            ASSERT_TRUE(QTest::qWaitFor([&] { return icon->ManagerPresent(); }, kWaitMs));
            window = Embedded(tray, *icon);
        }
        // The tray ended; the server handed the icon window back to the root.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !icon->ManagerPresent(); }, kWaitMs));
        EXPECT_FALSE(icon->IsEmbedded());
        EXPECT_TRUE(QTest::qWaitFor([&] { return !FClient->Attributes(window); }, kWaitMs))
            << "the old icon window is still there";
    }
    EXPECT_EQ(owners.size(), 4);
}

TEST_F(XEmbedTrayIconTest, TakenOutOfTheTrayOnRequest) {
    FakeXEmbedTray tray(FServer->Display, false);
    const auto icon = ShownIcon();
    const xcb_window_t window = Embedded(tray, *icon);

    icon->SetShown(false);

    EXPECT_TRUE(QTest::qWaitFor([&] { return !FClient->Attributes(window); }, kWaitMs));
    EXPECT_FALSE(icon->IsEmbedded());
    EXPECT_EQ(icon->WindowId(), 0u);
}

// Any client may send the icon window events: a size that the server did
// not tell is not taken, and another client that takes the window out of
// the tray does not keep it out.
struct SentSizeCase {
    const char* Name;
    int Width;
    int Height;

    friend void PrintTo(const SentSizeCase& row, std::ostream* out) { *out << row.Name; }
};

const SentSizeCase kSentSizeCases[] = {
    {"Huge", 65535, 65535},
    {"Large", 10000, 10000},
    {"Zero", 0, 0},
};

class XEmbedSentSizeTest : public XEmbedTrayIconTest,
                           public ::testing::WithParamInterface<SentSizeCase> {};

TEST_P(XEmbedSentSizeTest, SizeOnlyAnotherClientToldLeavesTheFaceAsItIs) {
    FakeXEmbedTray tray(FServer->Display, false);
    const auto icon = ShownIcon();
    const xcb_window_t window = Embedded(tray, *icon);
    const QImage expected = Over(Face(), kTrayBackground);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return Differences(FClient->OnScreen(IconOnScreen(QSize(32, 32))), expected).empty();
        },
        kWaitMs));

    xcb_configure_notify_event_t told{};
    told.response_type = XCB_CONFIGURE_NOTIFY;
    told.event = window;
    told.window = window;
    told.width = std::uint16_t(GetParam().Width);
    told.height = std::uint16_t(GetParam().Height);
    for (int i = 0; i < 50; ++i)
        xcb_send_event(FClient->C, 0, window, XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&told));
    // Then the server clears the window and exposes it, so the icon draws
    // itself again.
    xcb_clear_area(FClient->C, 1, window, 0, 0, 0, 0);
    xcb_flush(FClient->C);
    // The icon has read all that once it answers the next move over it.
    QSignalSpy moved(icon.get(), &XEmbedTrayIcon::PointerMoved);
    FClient->MovePointer(IconOnScreen(QSize(32, 32)).topLeft() + QPoint(3, 3));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !moved.isEmpty(); }, kWaitMs));

    EXPECT_EQ(Differences(FClient->OnScreen(IconOnScreen(QSize(32, 32))), expected), "");
    EXPECT_TRUE(icon->IsEmbedded());
}

INSTANTIATE_TEST_SUITE_P(Sizes, XEmbedSentSizeTest, ::testing::ValuesIn(kSentSizeCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(XEmbedTrayIconTest, TrayThatMakesTheSlotHugeGetsTheFaceAtABoundedSize) {
    FakeXEmbedTray tray(FServer->Display, false);
    const auto icon = ShownIcon();
    const xcb_window_t window = Embedded(tray, *icon);

    tray.Resize(window, QSize(30000, 30000));

    // The face is drawn no larger than a tray slot is, from the top left.
    std::string wrong;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const QImage shown = FClient->OnScreen(QRect(kPanel + kIconInPanel, QSize(8, 8)));
            return !shown.isNull() && shown.pixel(4, 4) == qRgb(0xFF, 0, 0);
        },
        kWaitMs));
    EXPECT_TRUE(icon->IsEmbedded());
}

TEST_F(XEmbedTrayIconTest, TakenOutOfTheTrayByAnotherClientItDocksAgain) {
    FakeXEmbedTray tray(FServer->Display, false);
    const auto icon = ShownIcon();
    const xcb_window_t window = Embedded(tray, *icon);

    // Another client hands the icon window to the root, three times over.
    for (int round = 0; round < 3; ++round) {
        xcb_reparent_window(FClient->C, window, FClient->Screen->root, 0, 0);
        xcb_flush(FClient->C);
        if (round == 0) {
            // Asked again at once, with a window of its own.
            const xcb_window_t again = tray.WaitForDockRequest();
            ASSERT_NE(again, XCB_NONE) << "no dock request after the icon was taken out";
            ASSERT_TRUE(tray.Embed(again, QSize(32, 32)));
            ASSERT_TRUE(QTest::qWaitFor([&] { return icon->IsEmbedded(); }, kWaitMs));
        }
    }
    // The old window is gone; no flood of requests follows.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !FClient->Attributes(window); }, kWaitMs));
    EXPECT_EQ(tray.WaitForDockRequest(500), xcb_window_t(XCB_NONE));
}

// A process of its own that owns the tray selection and the window
// manager's selection until the test lets it go.
class SelectionOwnerProcess {
public:
    explicit SelectionOwnerProcess(const QByteArray& display) {
        int ready[2], hold[2];
        if (pipe(ready) != 0 || pipe(hold) != 0)
            return;
        Pid = fork();
        if (Pid == 0) {
            close(ready[0]);
            close(hold[1]);
            xcb_connection_t* c = xcb_connect(display.constData(), nullptr);
            const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
            const xcb_window_t window = xcb_generate_id(c);
            xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                              XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
            for (const char* name : {"_NET_SYSTEM_TRAY_S0", "WM_S0"})
                xcb_set_selection_owner(c, window, Atom(c, name), XCB_CURRENT_TIME);
            free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
            char byte = 1;
            (void)!write(ready[1], &byte, 1);
            (void)!read(hold[0], &byte, 1);
            _exit(0);
        }
        close(ready[1]);
        close(hold[0]);
        FHold = hold[1];
        pollfd wait{ready[0], POLLIN, 0};
        Ready = poll(&wait, 1, kWaitMs) == 1;
        close(ready[0]);
    }
    ~SelectionOwnerProcess() {
        if (Pid <= 0)
            return;
        close(FHold);
        waitpid(Pid, nullptr, 0);
    }

    pid_t Pid = -1;
    bool Ready = false;

private:
    int FHold = -1;
};

TEST_F(XEmbedTrayIconTest, TellsTheProcessesThatOwnTheTrayAndTheWindowManagerSelections) {
    XEmbedTrayIcon icon(nullptr, FServer->Display);
    EXPECT_EQ(icon.ManagerPid(), std::nullopt);
    EXPECT_EQ(icon.WindowManagerPid(), std::nullopt);

    {
        SelectionOwnerProcess owner(FServer->Display);
        ASSERT_TRUE(owner.Ready);

        ASSERT_TRUE(
            QTest::qWaitFor([&] { return icon.ManagerPid() && icon.WindowManagerPid(); }, kWaitMs));
        EXPECT_EQ(*icon.ManagerPid(), owner.Pid);
        EXPECT_EQ(*icon.WindowManagerPid(), owner.Pid);
    }

    EXPECT_TRUE(QTest::qWaitFor([&] { return !icon.ManagerPresent(); }, kWaitMs));
    EXPECT_EQ(icon.ManagerPid(), std::nullopt);
    EXPECT_EQ(icon.WindowManagerPid(), std::nullopt);
}

} // namespace
