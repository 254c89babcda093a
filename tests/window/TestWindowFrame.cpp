// The frame that the window manager draws, as WindowFrame, MappedFrame and
// MoveFrame see it, on an Xvfb server of the test's own under a tiny window
// manager of the test's own: one that answers frame requests with four
// unequal widths, one that frames its windows but tells of the frame neither
// way (as i3 does), one that only owns the screen, and none at all.
#include "window/WindowFrame.h"

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

// Readable margins in the failure messages.
void PrintTo(const QMargins& m, std::ostream* out) {
    *out << "left " << m.left() << ", top " << m.top() << ", right " << m.right() << ", bottom "
         << m.bottom();
}

namespace {

constexpr int kWaitMs = 10000;
constexpr QSize kClientSize(160, 90);

// The display of the test's own Xvfb server, empty when there is none, and
// why not.
std::string gDisplay;
std::string gNoServer;
bool gServerMissing = false;

template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;
template <typename T> Reply<T> Take(T* reply) {
    return Reply<T>(reply, &std::free);
}

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
    const auto reply =
        Take(xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

void RoundTrip(xcb_connection_t* c) {
    Take(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

struct FrameCase {
    const char* Name;
    bool ManagerRuns;
    bool OwnsScreen;              // holds the screen's WM_S0 selection
    bool NamesSupport;            // sets _NET_SUPPORTED on the root
    bool TellsOfFrames;           // lists, answers and publishes _NET_FRAME_EXTENTS
    QMargins Drawn;               // the frame it draws around its windows
    std::optional<QMargins> Told; // what WindowFrame gives, before and after the map

    friend void PrintTo(const FrameCase& row, std::ostream* out) { *out << row.Name; }
};

const FrameCase kFrameCases[] = {
    {"NoWindowManager", false, false, false, false, QMargins(), QMargins()},
    // Left 1, right 2, top 20, bottom 3: each width differs from the others.
    {"TellsOfItsFrames", true, true, true, true, QMargins(1, 20, 2, 3), QMargins(1, 20, 2, 3)},
    // As i3: names what it supports, frame requests not among it.
    {"FramesWithoutTelling", true, false, true, false, QMargins(4, 17, 5, 6), std::nullopt},
    {"OnlyOwnsTheScreen", true, true, false, false, QMargins(4, 17, 5, 6), std::nullopt},
};

// A window manager in a few lines: it frames every window that is mapped,
// with the widths of the row, places and sizes windows as they ask (a
// position by the window's gravity, as ICCCM has it), and tells of its
// frames if the row says so. It runs on a thread of its own, so that it
// answers while the code under test waits.
class TinyWindowManager {
public:
    TinyWindowManager(const std::string& display, const FrameCase& row)
        : FRow(row), FC(xcb_connect(display.c_str(), nullptr)) {
        FScreen = xcb_setup_roots_iterator(xcb_get_setup(FC)).data;
        FRoot = FScreen->root;
        FRequest = Atom(FC, "_NET_REQUEST_FRAME_EXTENTS");
        FExtents = Atom(FC, "_NET_FRAME_EXTENTS");
        FSupported = Atom(FC, "_NET_SUPPORTED");
        FNormalHints = Atom(FC, "WM_NORMAL_HINTS");
        const std::uint32_t redirect =
            XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        Ok = !Take(xcb_request_check(
            FC, xcb_change_window_attributes_checked(FC, FRoot, XCB_CW_EVENT_MASK, &redirect)));
        if (FRow.OwnsScreen) {
            const xcb_window_t owner = xcb_generate_id(FC);
            xcb_create_window(FC, XCB_COPY_FROM_PARENT, owner, FRoot, -1, -1, 1, 1, 0,
                              XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
            xcb_set_selection_owner(FC, owner, Atom(FC, "WM_S0"), XCB_CURRENT_TIME);
        }
        if (FRow.NamesSupport) {
            const std::vector<xcb_atom_t> supported =
                FRow.TellsOfFrames ? std::vector<xcb_atom_t>{FRequest, FExtents}
                                   : std::vector<xcb_atom_t>{Atom(FC, "_NET_WM_NAME"),
                                                             Atom(FC, "_NET_ACTIVE_WINDOW")};
            xcb_change_property(FC, XCB_PROP_MODE_REPLACE, FRoot, FSupported, XCB_ATOM_ATOM, 32,
                                std::uint32_t(supported.size()), supported.data());
        }
        RoundTrip(FC);
        Ok = Ok && ::pipe2(FStop, O_CLOEXEC) == 0;
        if (Ok)
            FThread = std::thread([this] { Run(); });
    }

    ~TinyWindowManager() {
        if (FThread.joinable()) {
            (void)!::write(FStop[1], "", 1);
            FThread.join();
            ::close(FStop[0]);
            ::close(FStop[1]);
        }
        // The root's property would outlast the connection; the selection,
        // the redirection and the frames go with it.
        if (FRow.NamesSupport)
            xcb_delete_property(FC, FRoot, FSupported);
        RoundTrip(FC);
        xcb_disconnect(FC);
    }

    bool Ok = false;

private:
    struct Framed {
        xcb_window_t Frame;
        QRect Client; // on the screen
    };

    void Run() {
        pollfd waiting[] = {{xcb_get_file_descriptor(FC), POLLIN, 0}, {FStop[0], POLLIN, 0}};
        for (;;) {
            while (const auto event = Take(xcb_poll_for_event(FC)))
                Handle(event.get());
            xcb_flush(FC);
            if (xcb_connection_has_error(FC) || ::poll(waiting, 2, -1) < 0 ||
                (waiting[1].revents & POLLIN))
                return;
        }
    }

    void Handle(const xcb_generic_event_t* event) {
        switch (event->response_type & 0x7F) {
        case XCB_MAP_REQUEST:
            Manage(reinterpret_cast<const xcb_map_request_event_t*>(event)->window);
            break;
        case XCB_CONFIGURE_REQUEST:
            Configure(*reinterpret_cast<const xcb_configure_request_event_t*>(event));
            break;
        case XCB_CLIENT_MESSAGE: {
            const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
            if (FRow.TellsOfFrames && message->type == FRequest)
                PublishExtents(message->window);
            break;
        }
        case XCB_DESTROY_NOTIFY: {
            const auto* gone = reinterpret_cast<const xcb_destroy_notify_event_t*>(event);
            if (const auto framed = FFramed.find(gone->window); framed != FFramed.end()) {
                xcb_destroy_window(FC, framed->second.Frame);
                FFramed.erase(framed);
            }
            break;
        }
        default:
            break;
        }
    }

    // _NET_FRAME_EXTENTS: left, right, top, bottom.
    void PublishExtents(xcb_window_t window) {
        const QMargins& m = FRow.Drawn;
        const std::uint32_t widths[] = {std::uint32_t(m.left()), std::uint32_t(m.right()),
                                        std::uint32_t(m.top()), std::uint32_t(m.bottom())};
        xcb_change_property(FC, XCB_PROP_MODE_REPLACE, window, FExtents, XCB_ATOM_CARDINAL, 32, 4,
                            widths);
    }

    void Manage(xcb_window_t window) {
        const auto geometry =
            Take(xcb_get_geometry_reply(FC, xcb_get_geometry(FC, window), nullptr));
        if (!geometry)
            return;
        const QMargins& m = FRow.Drawn;
        const QRect client(geometry->x + m.left(), geometry->y + m.top(), geometry->width,
                           geometry->height);
        const QRect outer = client.marginsAdded(m);
        const xcb_window_t frame = xcb_generate_id(FC);
        // The frame takes its window's requests, and sees it go.
        const std::uint32_t values[] = {FScreen->white_pixel,
                                        XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT |
                                            XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY};
        xcb_create_window(FC, XCB_COPY_FROM_PARENT, frame, FRoot, std::int16_t(outer.x()),
                          std::int16_t(outer.y()), std::uint16_t(outer.width()),
                          std::uint16_t(outer.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
        xcb_change_save_set(FC, XCB_SET_MODE_INSERT, window);
        xcb_reparent_window(FC, window, frame, std::int16_t(m.left()), std::int16_t(m.top()));
        if (FRow.TellsOfFrames)
            PublishExtents(window);
        xcb_map_window(FC, window);
        xcb_map_window(FC, frame);
        FFramed[window] = Framed{frame, client};
    }

    // The window's gravity from its size hints; NorthWest when it names none.
    std::uint32_t Gravity(xcb_window_t window) {
        constexpr std::uint32_t kGravityGiven = 1u << 9;
        const auto reply = Take(xcb_get_property_reply(
            FC, xcb_get_property(FC, 0, window, FNormalHints, XCB_GET_PROPERTY_TYPE_ANY, 0, 18),
            nullptr));
        if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 18 * 4)
            return XCB_GRAVITY_NORTH_WEST;
        const auto* hints = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
        return (hints[0] & kGravityGiven) ? hints[17] : std::uint32_t(XCB_GRAVITY_NORTH_WEST);
    }

    void Configure(const xcb_configure_request_event_t& request) {
        const auto framed = FFramed.find(request.window);
        if (framed == FFramed.end()) {
            // Not framed (yet): as asked.
            std::vector<std::uint32_t> values;
            const std::uint16_t mask = request.value_mask;
            if (mask & XCB_CONFIG_WINDOW_X)
                values.push_back(std::uint32_t(request.x));
            if (mask & XCB_CONFIG_WINDOW_Y)
                values.push_back(std::uint32_t(request.y));
            if (mask & XCB_CONFIG_WINDOW_WIDTH)
                values.push_back(request.width);
            if (mask & XCB_CONFIG_WINDOW_HEIGHT)
                values.push_back(request.height);
            if (mask & XCB_CONFIG_WINDOW_BORDER_WIDTH)
                values.push_back(request.border_width);
            if (mask & XCB_CONFIG_WINDOW_SIBLING)
                values.push_back(request.sibling);
            if (mask & XCB_CONFIG_WINDOW_STACK_MODE)
                values.push_back(request.stack_mode);
            xcb_configure_window(FC, request.window, mask, values.data());
            return;
        }
        const QMargins& m = FRow.Drawn;
        QRect& client = framed->second.Client;
        if (request.value_mask & XCB_CONFIG_WINDOW_WIDTH)
            client.setWidth(request.width);
        if (request.value_mask & XCB_CONFIG_WINDOW_HEIGHT)
            client.setHeight(request.height);
        if (request.value_mask & (XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y)) {
            // The position asked for is the window's own with static
            // gravity, else the frame's corner.
            QPoint asked = Gravity(request.window) == XCB_GRAVITY_STATIC
                               ? client.topLeft()
                               : client.topLeft() - QPoint(m.left(), m.top());
            if (request.value_mask & XCB_CONFIG_WINDOW_X)
                asked.setX(request.x);
            if (request.value_mask & XCB_CONFIG_WINDOW_Y)
                asked.setY(request.y);
            client.moveTopLeft(Gravity(request.window) == XCB_GRAVITY_STATIC
                                   ? asked
                                   : asked + QPoint(m.left(), m.top()));
        }
        const QRect outer = client.marginsAdded(m);
        const std::uint32_t frameValues[] = {std::uint32_t(outer.x()), std::uint32_t(outer.y()),
                                             std::uint32_t(outer.width()),
                                             std::uint32_t(outer.height())};
        xcb_configure_window(FC, framed->second.Frame,
                             XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                                 XCB_CONFIG_WINDOW_HEIGHT,
                             frameValues);
        const std::uint32_t clientSize[] = {std::uint32_t(client.width()),
                                            std::uint32_t(client.height())};
        xcb_configure_window(FC, request.window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                             clientSize);
        // The window learns where it stands on the screen, as ICCCM asks.
        xcb_configure_notify_event_t notify{};
        notify.response_type = XCB_CONFIGURE_NOTIFY;
        notify.event = request.window;
        notify.window = request.window;
        notify.x = std::int16_t(client.x());
        notify.y = std::int16_t(client.y());
        notify.width = std::uint16_t(client.width());
        notify.height = std::uint16_t(client.height());
        xcb_send_event(FC, 0, request.window, XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&notify));
    }

    const FrameCase& FRow;
    xcb_connection_t* FC;
    xcb_screen_t* FScreen;
    xcb_window_t FRoot;
    xcb_atom_t FRequest;
    xcb_atom_t FExtents;
    xcb_atom_t FSupported;
    xcb_atom_t FNormalHints;
    std::map<xcb_window_t, Framed> FFramed;
    int FStop[2] = {-1, -1};
    std::thread FThread;
};

class WindowFrameTest : public ::testing::TestWithParam<FrameCase> {
protected:
    void SetUp() override {
        if (gServerMissing)
            GTEST_SKIP() << gNoServer;
        ASSERT_FALSE(gDisplay.empty()) << gNoServer;
    }
};

TEST_P(WindowFrameTest, FrameIsToldBeforeTheMapAndReadAfterIt_MoveGoesByTheFrame) {
    const FrameCase& row = GetParam();
    std::optional<TinyWindowManager> manager;
    if (row.ManagerRuns) {
        manager.emplace(gDisplay, row);
        ASSERT_TRUE(manager->Ok) << "another window manager runs on the test's server";
    }
    QWidget window;
    window.resize(kClientSize);

    EXPECT_EQ(WindowFrame(&window), row.Told) << "before the window is shown";

    window.show();
    const std::optional<FramedPlace> mapped = MappedFrame(&window);
    ASSERT_TRUE(mapped) << "not mapped in time";
    EXPECT_EQ(mapped->Frame, row.Drawn);
    EXPECT_EQ(mapped->Outer.size(), kClientSize.grownBy(row.Drawn));
    EXPECT_EQ(mapped->Client, mapped->Outer.topLeft() + QPoint(row.Drawn.left(), row.Drawn.top()));
    EXPECT_EQ(WindowFrame(&window), row.Told) << "once the window is mapped";

    const QPoint target(150, 60);
    MoveFrame(&window, *mapped, target);
    std::optional<FramedPlace> moved;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            moved = MappedFrame(&window);
            return moved && moved->Outer.topLeft() == target;
        },
        kWaitMs))
        << "the frame's corner stands at "
        << (moved ? std::to_string(moved->Outer.x()) + "," + std::to_string(moved->Outer.y())
                  : std::string("(unknown)"));
}

INSTANTIATE_TEST_SUITE_P(Managers, WindowFrameTest, ::testing::ValuesIn(kFrameCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Starts Xvfb on a display it picks itself (-displayfd) and returns its
// process, or -1 with gNoServer saying why. The server ends with the test.
pid_t StartServer() {
    int numbers[2];
    if (::pipe2(numbers, O_CLOEXEC) != 0) {
        gNoServer = std::string("pipe: ") + std::strerror(errno);
        return -1;
    }
    const pid_t server = ::fork();
    if (server == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        const int out = ::dup(numbers[1]); // without close-on-exec
        const int quiet = ::open("/dev/null", O_WRONLY);
        ::dup2(quiet, STDERR_FILENO);
        const std::string fd = std::to_string(out);
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "640x480x24",
                 "-nolisten", "tcp", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(numbers[1]);
    std::string number;
    pollfd waiting{numbers[0], POLLIN, 0};
    char c = 0;
    while (::poll(&waiting, 1, kWaitMs) == 1 && ::read(numbers[0], &c, 1) == 1 && c != '\n')
        number += c;
    ::close(numbers[0]);
    if (c == '\n' && !number.empty()) {
        gDisplay = ":" + number;
        return server;
    }
    // It ended at once when it could not be started (127) or failed.
    int status = 0;
    if (server > 0) {
        ::kill(server, SIGTERM);
        ::waitpid(server, &status, 0);
    }
    gServerMissing = server > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 127;
    gNoServer = gServerMissing ? "Xvfb is not installed" : "Xvfb did not start";
    return -1;
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the cases needs no server.
    const pid_t server = GTEST_FLAG_GET(list_tests) ? -1 : StartServer();
    if (server > 0) {
        setenv("DISPLAY", gDisplay.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
    } else {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    int result = 0;
    {
        int appArgc = 1;
        char* appArgv[] = {argv[0], nullptr};
        QApplication app(appArgc, appArgv);
        result = RUN_ALL_TESTS();
    }
    if (server > 0) {
        ::kill(server, SIGTERM);
        ::waitpid(server, nullptr, 0);
    }
    return result;
}
