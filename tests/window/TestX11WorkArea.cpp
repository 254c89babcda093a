// The work area as an X server tells it, on an Xvfb server of the test's
// own: the window manager's _NET_WORKAREA of the current desktop, and where
// there is none, the strips that mapped windows reserve, also those inside a
// frame; unmapped windows reserve nothing.
#include "window/WorkArea.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWaitMs = 10000;
const QRect kMonitor(0, 0, 1280, 1024);

// An Xvfb server of the test's own, on a display number it picks itself.
class PrivateXServer {
public:
    PrivateXServer() {
        FServer.start(QStringLiteral("Xvfb"),
                      {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                       QStringLiteral("0"), QStringLiteral("1280x1024x24"),
                       QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        if (FServer.waitForStarted(kWaitMs) &&
            QTest::qWaitFor([&] { return FServer.canReadLine(); }, kWaitMs))
            Display = ":" + FServer.readLine().trimmed();
    }
    ~PrivateXServer() {
        FServer.terminate();
        FServer.waitForFinished(kWaitMs);
    }

    QByteArray Display;

private:
    QProcess FServer;
};

// A window the case makes: a child of the root or of the window made before
// it, mapped or not, with a strut of 12 values (_NET_WM_STRUT_PARTIAL) or 4
// (_NET_WM_STRUT), or none.
struct Window {
    bool InsideThePrevious;
    bool Mapped;
    std::vector<std::uint32_t> Strut;
};

struct WorkAreaCase {
    const char* Name;
    std::vector<std::uint32_t> WorkAreas; // _NET_WORKAREA, four values a desktop
    int CurrentDesktop;                   // _NET_CURRENT_DESKTOP, or -1 for none
    std::vector<Window> Windows;
    QRect Expected;
};

// A bottom bar 40 high along the whole bottom edge.
const std::vector<std::uint32_t> kBottomBar = {0, 0, 0, 40, 0, 0, 0, 0, 0, 0, 0, 1279};

const WorkAreaCase kCases[] = {
    {"NothingToldIsTheMonitor", {}, -1, {}, kMonitor},
    {"TheWindowManagersWorkArea", {0, 32, 1280, 992}, 0, {}, QRect(0, 32, 1280, 992)},
    {"TheCurrentDesktopsWorkArea",
     {0, 0, 1280, 984, 0, 32, 1280, 992},
     1,
     {},
     QRect(0, 32, 1280, 992)},
    {"NoCurrentDesktopMeansTheFirst",
     {0, 0, 1280, 984, 0, 32, 1280, 992},
     -1,
     {},
     QRect(0, 0, 1280, 984)},
    {"AWorkAreaOffTheMonitorLeavesNothing", {2000, 0, 500, 500}, 0, {}, QRect()},
    // The window manager's word wins over the panels' struts.
    {"TheWorkAreaBeforeTheStruts",
     {0, 32, 1280, 992},
     0,
     {{false, true, kBottomBar}},
     QRect(0, 32, 1280, 992)},
    {"AMappedBarsStrut", {}, -1, {{false, true, kBottomBar}}, QRect(0, 0, 1280, 984)},
    {"APlainStrut", {}, -1, {{false, true, {0, 0, 24, 0}}}, QRect(0, 24, 1280, 1000)},
    {"AnUnmappedBarReservesNothing", {}, -1, {{false, false, kBottomBar}}, kMonitor},
    // A reparenting manager keeps the bar's window inside a frame of its own.
    {"ABarInsideAFrame",
     {},
     -1,
     {{false, true, {}}, {true, true, kBottomBar}},
     QRect(0, 0, 1280, 984)},
    {"ABarInsideAnUnmappedFrame", {}, -1, {{false, false, {}}, {true, true, kBottomBar}}, kMonitor},
};

class X11WorkAreaTest : public ::testing::TestWithParam<WorkAreaCase> {
protected:
    void SetUp() override {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
            GTEST_SKIP() << "Xvfb is not installed";
        FServer = std::make_unique<PrivateXServer>();
        ASSERT_FALSE(FServer->Display.isEmpty()) << "Xvfb did not start";
        C = xcb_connect(FServer->Display.constData(), nullptr);
        ASSERT_EQ(xcb_connection_has_error(C), 0);
        Root = xcb_setup_roots_iterator(xcb_get_setup(C)).data->root;
    }
    void TearDown() override {
        if (C)
            xcb_disconnect(C);
    }

    xcb_atom_t Atom(const char* name) {
        xcb_intern_atom_reply_t* reply =
            xcb_intern_atom_reply(C, xcb_intern_atom(C, 0, std::strlen(name), name), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return atom;
    }

    void SetCardinals(xcb_window_t window, const char* name,
                      const std::vector<std::uint32_t>& values) {
        xcb_change_property(C, XCB_PROP_MODE_REPLACE, window, Atom(name), XCB_ATOM_CARDINAL, 32,
                            values.size(), values.data());
    }

    void Make(const WorkAreaCase& c) {
        if (!c.WorkAreas.empty())
            SetCardinals(Root, "_NET_WORKAREA", c.WorkAreas);
        if (c.CurrentDesktop >= 0)
            SetCardinals(Root, "_NET_CURRENT_DESKTOP", {std::uint32_t(c.CurrentDesktop)});
        xcb_window_t previous = Root;
        for (const Window& w : c.Windows) {
            const xcb_window_t window = xcb_generate_id(C);
            xcb_create_window(C, XCB_COPY_FROM_PARENT, window,
                              w.InsideThePrevious ? previous : Root, 0, 0, 100, 40, 0,
                              XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
            if (w.Strut.size() == 12)
                SetCardinals(window, "_NET_WM_STRUT_PARTIAL", w.Strut);
            else if (w.Strut.size() == 4)
                SetCardinals(window, "_NET_WM_STRUT", w.Strut);
            if (w.Mapped)
                xcb_map_window(C, window);
            previous = window;
        }
        std::free(xcb_get_input_focus_reply(C, xcb_get_input_focus(C), nullptr)); // a round trip
    }

    std::unique_ptr<PrivateXServer> FServer;
    xcb_connection_t* C = nullptr;
    xcb_window_t Root = XCB_WINDOW_NONE;
};

} // namespace

TEST_P(X11WorkAreaTest, IsWhatTheServerTells) {
    const WorkAreaCase& c = GetParam();
    Make(c);
    EXPECT_EQ(X11WorkArea(C, kMonitor), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(Server, X11WorkAreaTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.Name); });
