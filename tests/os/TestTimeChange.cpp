// The kernel's reports of a clock set and of a replaced zone file: a change
// makes the watch's descriptor readable, reading it says whether the local
// time may have changed, and the watch is then quiet until the next change.
#include "os/TimeChange.h"

#include "os/LocalClock.h"

#include "TimeChangeTesting.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>

namespace fs = std::filesystem;

namespace {

bool Readable(int fd, int waitMs) {
    pollfd waiting{fd, POLLIN, 0};
    return ::poll(&waiting, 1, waitMs) == 1 && (waiting.revents & POLLIN) != 0;
}

TEST(ClockSetWatchTest, ReportsEverySetOnceAndIsQuietBetween) {
    ClockSetWatch watch;
    ASSERT_GE(watch.Fd(), 0) << watch.Error();
    EXPECT_FALSE(Readable(watch.Fd(), 0));

    // The second round shows the watch armed again after a report.
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE("set number " + std::to_string(round));
        if (const std::string refused = SetClockToItsOwnReading(); !refused.empty())
            GTEST_SKIP() << refused;

        ASSERT_TRUE(Readable(watch.Fd(), kReportWaitMs));
        EXPECT_TRUE(watch.ReadReport());
        EXPECT_FALSE(Readable(watch.Fd(), 0)) << "a report read must not stay readable";
        EXPECT_FALSE(watch.ReadReport()) << "one set, one report";
    }
    EXPECT_EQ(watch.Error(), "");
}

// A timer that comes due (what libfaketime's faster clock makes of the far
// future) is no set of the clock, and the watch ends instead of being armed
// for a time already past, which would come due again at once, without end.
TEST(ClockSetWatchTest, ATimerThatComesDueEndsTheWatch) {
    ClockSetWatch watch(1);
    ASSERT_GE(watch.Fd(), 0) << watch.Error();

    ASSERT_TRUE(Readable(watch.Fd(), kReportWaitMs));
    EXPECT_FALSE(watch.ReadReport());
    EXPECT_EQ(watch.Fd(), -1);
    EXPECT_EQ(watch.Error(), "its timer came due at once");
    EXPECT_FALSE(watch.ReadReport());
}

class ZoneWatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(FFolder.Valid());
        std::ofstream(FFolder.Path() / "localtime") << "the zone as it was";
        SetZoneFolderForTesting(FFolder.Path().string());
    }
    void TearDown() override { SetZoneFolderForTesting("/etc"); }

    ZoneVariable FZoneVariable{nullptr};
    TemporaryFolder FFolder;
};

struct ZoneCase {
    const char* Name;
    std::function<void(const fs::path& folder)> Change;
    bool Reported;
    friend void PrintTo(const ZoneCase& row, std::ostream* out) { *out << row.Name; }
};

class ZoneChangeTest : public ZoneWatchTest, public ::testing::WithParamInterface<ZoneCase> {};

const ZoneCase kZoneCases[] = {
    // As timedatectl does it: a new link beside the old one, renamed over it.
    {"NewLinkRenamedOverIt",
     [](const fs::path& f) {
         ReplaceLinkAtomically(f / "localtime", "/usr/share/zoneinfo/Asia/Tokyo");
     },
     true},
    // As ln -sf does it: removed, then made anew.
    {"RemovedAndLinkedAnew",
     [](const fs::path& f) {
         fs::remove(f / "localtime");
         fs::create_symlink("/usr/share/zoneinfo/Asia/Tokyo", f / "localtime");
     },
     true},
    {"WrittenIntoPlace", [](const fs::path& f) { std::ofstream(f / "localtime") << "new zone"; },
     true},
    // The C library then falls back to UTC.
    {"Removed", [](const fs::path& f) { fs::remove(f / "localtime"); }, true},
    {"OtherFileReplaced",
     [](const fs::path& f) {
         std::ofstream(f / "resolv.conf.new") << "nameserver 192.0.2.1\n";
         fs::rename(f / "resolv.conf.new", f / "resolv.conf");
     },
     false},
};

TEST_P(ZoneChangeTest, ReportsWhatConcernsTheZoneFile) {
    ZoneWatch watch;
    ASSERT_GE(watch.Fd(), 0) << watch.Error();
    EXPECT_FALSE(Readable(watch.Fd(), 0));

    GetParam().Change(FFolder.Path());

    ASSERT_TRUE(Readable(watch.Fd(), kReportWaitMs));
    EXPECT_EQ(watch.ReadReport(), GetParam().Reported);
    EXPECT_FALSE(Readable(watch.Fd(), 0)) << "all events of the change are read at once";
    EXPECT_EQ(watch.Error(), "");
}

INSTANTIATE_TEST_SUITE_P(Changes, ZoneChangeTest, ::testing::ValuesIn(kZoneCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(ZoneWatchTest, NotSetUpWhileTzNamesTheZone) {
    // Even empty, TZ wins over the zone file (empty means UTC).
    for (const char* value : {"Europe/Berlin", ""}) {
        SCOPED_TRACE(std::string("TZ=") + value);
        ZoneVariable tz(value);
        ZoneWatch watch;
        EXPECT_EQ(watch.Fd(), -1);
        EXPECT_EQ(watch.Error(), "");
    }
}

TEST_F(ZoneWatchTest, MissingFolderIsSaidAndGivesNoDescriptor) {
    SetZoneFolderForTesting((FFolder.Path() / "missing").string());
    ZoneWatch watch;
    EXPECT_EQ(watch.Fd(), -1);
    EXPECT_NE(watch.Error().find("missing"), std::string::npos) << watch.Error();
}

TEST_F(ZoneWatchTest, FolderRemovedEndsTheWatch) {
    ZoneWatch watch;
    ASSERT_GE(watch.Fd(), 0) << watch.Error();

    fs::remove_all(FFolder.Path());

    ASSERT_TRUE(Readable(watch.Fd(), kReportWaitMs));
    watch.ReadReport();
    EXPECT_EQ(watch.Fd(), -1);
    EXPECT_NE(watch.Error(), "");
}

// Runs `body` in a child process with a mount namespace of its own in
// which `etc` is mounted over /etc, so that it may replace /etc/localtime
// without touching the machine's. Gives what the body gives (empty when it
// passed), or "skip: " and why no such namespace can be made here (root
// can; others where user namespaces are allowed). An alarm ends a child
// that waits.
std::string InOwnEtc(const fs::path& etc, const std::function<std::string()>& body) {
    int said[2];
    if (::pipe2(said, O_CLOEXEC) != 0)
        return std::string("pipe: ") + std::strerror(errno);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(said[0]);
        ::alarm(30);
        const auto write = [&](const std::string& text) {
            (void)!::write(said[1], text.data(), text.size());
            ::_exit(0);
        };
        const auto writeFile = [](const char* name, const std::string& text) {
            const int fd = ::open(name, O_WRONLY | O_CLOEXEC);
            const bool done =
                fd >= 0 && ::write(fd, text.data(), text.size()) == ssize_t(text.size());
            if (fd >= 0)
                ::close(fd);
            return done;
        };
        const uid_t uid = ::geteuid();
        const gid_t gid = ::getegid();
        if (uid == 0 ? ::unshare(CLONE_NEWNS) != 0
                     : ::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0 ||
                           !writeFile("/proc/self/setgroups", "deny") ||
                           !writeFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
                           !writeFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
            write(std::string("skip: no mount namespace of its own: ") + std::strerror(errno));
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount(etc.c_str(), "/etc", nullptr, MS_BIND, nullptr) != 0)
            write(std::string("skip: no /etc of its own: ") + std::strerror(errno));
        write(body());
    }
    ::close(said[1]);
    std::string result;
    char buffer[256];
    for (ssize_t got; (got = ::read(said[0], buffer, sizeof buffer)) != 0;) {
        if (got < 0 && errno != EINTR)
            break;
        if (got > 0)
            result.append(buffer, std::size_t(got));
    }
    ::close(said[0]);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child)
        return "the child process could not be started";
    if (WIFSIGNALED(status))
        return "the child process ended by signal " + std::to_string(WTERMSIG(status));
    return result;
}

// Whether the local time of day reads as UTC moved by `hours`.
bool LocalTimeIsUtcPlus(int hours) {
    const std::time_t before = std::time(nullptr);
    const LocalTime local = LocalTimeNow();
    const std::time_t after = std::time(nullptr);
    for (const std::time_t moment : {before, after}) {
        const std::time_t shifted = moment + hours * 3600;
        std::tm utc{};
        ::gmtime_r(&shifted, &utc);
        if (utc.tm_hour == local.Hour && utc.tm_min == local.Minute)
            return true;
    }
    return false;
}

// With TZ unset the zone comes from /etc/localtime: once the watch has
// reported the file replaced, the local time is that of the new zone at
// once, not only after something else made the C library read it again.
TEST(ZoneWatchLocalTimeTest, LocalTimeFollowsTheReplacedZoneFile) {
    // Three hours east of UTC, then five west (the names' signs are POSIX's).
    const fs::path east = "/usr/share/zoneinfo/Etc/GMT-3";
    const fs::path west = "/usr/share/zoneinfo/Etc/GMT+5";
    ASSERT_TRUE(fs::exists(east) && fs::exists(west)) << "the zone files come with tzdata";
    TemporaryFolder etc;
    ASSERT_TRUE(etc.Valid());

    const std::string result = InOwnEtc(etc.Path(), [&]() -> std::string {
        ::unsetenv("TZ");
        ReplaceLinkAtomically("/etc/localtime", east);
        ::tzset();
        if (!LocalTimeIsUtcPlus(3))
            return "the first zone does not show";
        SetZoneFolderForTesting("/etc");
        ZoneWatch watch;
        if (watch.Fd() < 0)
            return "no watch: " + watch.Error();

        ReplaceLinkAtomically("/etc/localtime", west);

        if (!Readable(watch.Fd(), kReportWaitMs))
            return "no report of the new zone file";
        if (!watch.ReadReport())
            return "the report does not concern the zone";
        if (!LocalTimeIsUtcPlus(-5))
            return "the local time is still that of the old zone";
        return {};
    });
    if (result.starts_with("skip: "))
        GTEST_SKIP() << result.substr(6);
    EXPECT_EQ(result, "");
}

} // namespace
