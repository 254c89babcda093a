// The look for a display before the application object exists: which
// displays count for the Qt platform asked for, which can be reached, and
// what the user is told when none can.
#include "session/GraphicalSession.h"
#include "tests/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A folder standing in for XDG_RUNTIME_DIR, with a compositor's socket that
// listens ("wayland-live") and one that nobody listens on any more
// ("wayland-gone").
class RuntimeFolder {
public:
    RuntimeFolder() {
        std::string pattern = (fs::temp_directory_path() / "pendalo-session-XXXXXX").string();
        // mkdtemp writes the name it chose over the six X's in the string's own buffer, so pattern
        // holds the real path afterwards.
        if (::mkdtemp(pattern.data()))
            FPath = pattern;
        // Kept open as long as the folder lives, so a connect succeeds. The other socket is closed
        // at once, which leaves its file behind, and a connect to that is refused.
        FListening = Bind("wayland-live", true);
        ::close(Bind("wayland-gone", false));
    }
    ~RuntimeFolder() {
        if (FListening >= 0)
            ::close(FListening);
        // The overload with an error code does not throw on a failed removal, which in a
        // destructor would end the program.
        std::error_code ignored;
        fs::remove_all(FPath, ignored);
    }
    RuntimeFolder(const RuntimeFolder&) = delete;
    RuntimeFolder& operator=(const RuntimeFolder&) = delete;
    const fs::path& Path() const { return FPath; }

private:
    // Returns the socket's descriptor, which the caller has to close. Nobody accepts on it: for a
    // listening stream socket the kernel completes a connect as long as the backlog has room.
    int Bind(const char* name, bool listen) const {
        const std::string path = (FPath / name).string();
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // sun_path holds 108 bytes on Linux; copying at most one less leaves the last byte of the
        // zeroed struct as terminator.
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            (listen && ::listen(fd, 4) != 0))
            ADD_FAILURE() << "cannot make the socket " << path;
        return fd;
    }

    fs::path FPath;
    int FListening = -1;
};

// An X display number no server uses: none of the usual ones.
std::string UnusedXDisplay() {
    // Ends at the first number without a socket file, so with none of them taken the answer is
    // ":4711".
    for (int number = 4711;; ++number)
        if (!fs::exists("/tmp/.X11-unix/X" + std::to_string(number)))
            return ":" + std::to_string(number);
}

// An empty optional leaves the variable unset, which is not the same input as an empty string. The
// two Counts fields are compared only in rows that are not Reachable.
struct SessionCase {
    const char* Name;
    std::optional<std::string> Display;        // "unused": an X display nobody serves
    std::optional<std::string> WaylandDisplay; // "/": the absolute path of wayland-live
    std::optional<std::string> Platform;       // QT_QPA_PLATFORM
    std::vector<std::string> Arguments;
    bool Reachable;
    bool X11Counts;
    bool WaylandCounts;
    friend void PrintTo(const SessionCase& row, std::ostream* out) { *out << row.Name; }
};

// The argument outranks the variable: "xcb" with "-platform offscreen" is reachable without any
// display. A last "-platform" with no word after it names no platform, so that row expects the
// same as NothingSet.
const SessionCase kSessionCases[] = {
    {"NothingSet", {}, {}, {}, {}, false, true, true},
    {"EmptyVariables", "", "", {}, {}, false, true, true},
    {"XDisplayNobodyServes", "unused", {}, {}, {}, false, true, true},
    {"CompositorListening", {}, "wayland-live", {}, {}, true, true, true},
    {"CompositorByAbsolutePath", {}, "/", {}, {}, true, true, true},
    {"CompositorGone", "unused", "wayland-gone", {}, {}, false, true, true},
    {"NoSuchCompositor", {}, "wayland-99", {}, {}, false, true, true},
    {"OnlyX11AskedFor", {}, "wayland-live", "xcb", {}, false, true, false},
    {"OnlyWaylandAskedFor", "unused", "wayland-live", "wayland", {}, true, false, true},
    {"ListOfPlatforms", {}, "wayland-live", "wayland-egl;xcb", {}, true, true, true},
    {"PlatformWithoutDisplay", {}, {}, "offscreen", {}, true, true, true},
    {"PlatformOnTheCommandLine", {}, {}, "xcb", {"-platform", "offscreen"}, true, true, true},
    {"PlatformOnTheCommandLineWithTwoDashes",
     {},
     {},
     {},
     {"--platform", "minimal:enable_fonts"},
     true,
     true,
     true},
    {"PlatformWordAsTheLastArgument", {}, {}, {}, {"x", "-platform"}, false, true, true},
};

class GraphicalSessionTest : public ::testing::TestWithParam<SessionCase> {};

TEST_P(GraphicalSessionTest, CountsTheDisplaysOfThePlatformAndReachesThem) {
    const SessionCase& row = GetParam();
    // Declared before the variables that point into it, so it is destroyed after them.
    const RuntimeFolder runtime;
    const auto resolve = [&](const std::optional<std::string>& value) {
        if (value == "unused")
            return std::optional<std::string>(UnusedXDisplay());
        if (value == "/")
            return std::optional<std::string>((runtime.Path() / "wayland-live").string());
        return value;
    };
    const ScopedEnvironment display("DISPLAY", resolve(row.Display));
    const ScopedEnvironment wayland("WAYLAND_DISPLAY", resolve(row.WaylandDisplay));
    // libwayland takes an already connected descriptor from this variable before it looks at
    // WAYLAND_DISPLAY, so one inherited from the caller would bypass the row.
    const ScopedEnvironment socket("WAYLAND_SOCKET", std::nullopt);
    const ScopedEnvironment folder("XDG_RUNTIME_DIR", runtime.Path().string());
    const ScopedEnvironment platform("QT_QPA_PLATFORM", row.Platform);
    std::vector<std::string> words = {"pendalo"};
    words.insert(words.end(), row.Arguments.begin(), row.Arguments.end());
    // Pointers into the words' own buffers, taken only once the list is complete, since growing it
    // could move the strings.
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    const GraphicalSession session =
        LookForGraphicalSession(static_cast<int>(words.size()), argv.data());

    EXPECT_EQ(session.Reachable, row.Reachable);
    if (!session.Reachable) {
        EXPECT_EQ(session.X11Counts, row.X11Counts);
        EXPECT_EQ(session.WaylandCounts, row.WaylandCounts);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, GraphicalSessionTest, ::testing::ValuesIn(kSessionCases),
                         [](const auto& info) { return std::string(info.param.Name); });

struct TextCase {
    const char* Name;
    GraphicalSession Session;
    bool German;
    const char* Why;
};

// In the last row wayland-1 is named but Wayland does not count, so the reason speaks of DISPLAY
// alone.
const TextCase kTextCases[] = {
    {"NothingSet",
     {false, true, true, "", ""},
     false,
     "neither DISPLAY nor WAYLAND_DISPLAY is set"},
    {"NothingSetGerman",
     {false, true, true, "", ""},
     true,
     "weder DISPLAY noch WAYLAND_DISPLAY ist gesetzt"},
    {"XDisplayNotOpened",
     {false, true, true, ":9", ""},
     false,
     "the X display :9 cannot be opened, and WAYLAND_DISPLAY is not set"},
    {"WaylandNotReached",
     {false, true, true, "", "wayland-1"},
     true,
     "DISPLAY ist nicht gesetzt, und die Wayland-Anzeige wayland-1 ist nicht erreichbar"},
    {"OnlyX11Counts", {false, true, false, "", "wayland-1"}, false, "DISPLAY is not set"},
};

TEST(GraphicalSessionText, SaysWhyThereIsNoneAndHowToStartTheClock) {
    for (const TextCase& row : kTextCases) {
        SCOPED_TRACE(row.Name);
        const std::string text = NoGraphicalSessionText(row.Session, row.German);
        // The ": " and ".\n" around it make the reason match as a whole: "DISPLAY is not set"
        // alone would also be found in "and WAYLAND_DISPLAY is not set".
        EXPECT_NE(text.find(std::string(": ") + row.Why + ".\n"), std::string::npos) << text;
        EXPECT_NE(text.find(row.German ? "grafische Sitzung" : "graphical session"),
                  std::string::npos);
        EXPECT_NE(text.find("pendalo-launch"), std::string::npos) << "says how to start it";
        // Searching backwards from position 0 can match only there, so this tests the beginning of
        // the text.
        EXPECT_EQ(text.rfind("pendalo: ", 0), 0u);
        EXPECT_EQ(text.back(), '\n');
    }
}

} // namespace
