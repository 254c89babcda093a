// The kernel's reports of a clock set and of a replaced zone file: a change
// makes the watch's descriptor readable, reading it says whether the local
// time may have changed, and the watch is then quiet until the next change.
#include "os/TimeChange.h"

#include "TimeChangeTesting.h"

#include <gtest/gtest.h>

#include <poll.h>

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

} // namespace
