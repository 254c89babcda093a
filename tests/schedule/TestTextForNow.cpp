// The text for the current minute from Pendalo.Txt in the current directory:
// lookup by the pinned clock, reload by the file's stamp, and the failures.
#include "schedule/Texte.h"

#include "ScheduleTestSupport.h"
#include "os/LocalClock.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <sstream>

using schedule_test::LocalMoment;
using ::testing::HasSubstr;

namespace {

// The members are built in the order of their declaration, so FFolder must stay before FInFolder,
// which takes its path. They go away in reverse order: the directory scope ends before the folder
// it stands in.
class TextForNowTest : public ::testing::Test {
protected:
    void SetUp() override {
        schedule_test::ResetSchedule();
        // The lambda reads FNow at each call, so a later At() takes effect without setting the
        // clock again. It holds a pointer to this fixture, which is why TearDown must take it away
        // before the fixture is destroyed.
        SetLocalClockForTesting([this] { return FNow; });
    }
    void TearDown() override {
        SetLocalClockForTesting({});
        schedule_test::ResetSchedule();
    }

    void At(int hour, int minute, int second = 0, int millisecond = 0) {
        FNow = LocalTime{hour, minute, second, millisecond};
    }
    static void WriteSchedule(const std::string& bytes, std::time_t stamp) {
        schedule_test::WriteFileStamped(ScheduleFileName, bytes, stamp);
    }

    // Stamps on even seconds, so that two seconds apart is the next FAT slot.
    const std::time_t FStamp = LocalMoment(2024, 6, 14, 10, 20, 30);

    schedule_test::TempFolder FFolder;
    schedule_test::CurrentDirectoryScope FInFolder{FFolder.Path()};
    LocalTime FNow{12, 0, 0, 0};
};

// --- Lookup --------------------------------------------------------------------

struct LookupCase {
    int Hour, Minute, Second;
    const char* Expected;
};

// The file lists the later time first, so the right answers need a list ordered by time, not by
// line. At 05:59:59 no entry has come yet, and the first entry of the day, "day", is shown rather
// than "night" from the evening before.
TEST_F(TextForNowTest, ReturnsLastEntryNotAfterNow_OrFirstEntryEarlyInDay) {
    WriteSchedule("22:00 night\r\n06:00 day\r\n", FStamp);
    const LookupCase cases[] = {
        {0, 0, 0, "day"},    {3, 0, 0, "day"},    {5, 59, 59, "day"},    {6, 0, 0, "day"},
        {21, 59, 59, "day"}, {22, 0, 0, "night"}, {23, 59, 59, "night"},
    };
    for (const LookupCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Hour << ":" << c.Minute << ":" << c.Second);
        // The 999 milliseconds put each time at the last instant of its second. At 21:59:59.999
        // the answer must still be "day", so a lookup that rounded up to the next minute would
        // fail here.
        At(c.Hour, c.Minute, c.Second, 999);
        EXPECT_EQ(TextForNow(), c.Expected);
    }
}

// Equal times keep the order of their lines: the list is 08:00 first, 08:00 second, 12:00 noon. At
// 07:00 nothing has come yet and the head of the list, "first", is shown; from 08:00 on the last
// entry not after now is "second".
TEST_F(TextForNowTest, ShowsFirstOfEqualLinesBeforeThem_AndLastFromTheirMinuteOn) {
    WriteSchedule("08:00 first\r\n12:00 noon\r\n08:00 second\r\n", FStamp);
    const LookupCase cases[] = {
        {7, 0, 0, "first"}, {8, 0, 0, "second"}, {11, 59, 0, "second"}, {12, 0, 0, "noon"}};
    for (const LookupCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Hour << ":" << c.Minute);
        At(c.Hour, c.Minute, c.Second);
        EXPECT_EQ(TextForNow(), c.Expected);
    }
}

// The look-up as a walk of the list, the way it always read: from the first
// entry on, while the next entry's minute is not after now.
const tZeitRec* WalkedEntry(const tZeitRec* entry, int minuteOfDay) {
    while (entry->Next && entry->Next->Minute <= minuteOfDay)
        entry = entry->Next.get();
    return entry;
}

// The store's look-up against the walk of a list built line by line with
// InsertEntry, at every minute of the day, for random files with many equal
// times (each line's text is its own, so a wrong one of equal entries shows).
TEST_F(TextForNowTest, GivesTheEntryTheWalkOfTheListGives_ForRandomFilesWithEqualTimes) {
    struct Shape {
        int Lines;
        int Minutes; // distinct minutes the lines draw from
    };
    const Shape shapes[] = {{1, 1},     {2, 1},    {3, 2},     {10, 3},
                            {40, 1440}, {200, 24}, {3000, 60}, {3000, 1440}};
    std::mt19937 random(20270102);
    for (const Shape& shape : shapes) {
        for (int round = 0; round < 4; ++round) {
            SCOPED_TRACE(testing::Message() << shape.Lines << " lines on " << shape.Minutes
                                            << " minutes, round " << round);
            // The minutes drawn from spread over the day, a different set each round.
            std::vector<int> pool(1440);
            for (int m = 0; m < 1440; ++m)
                pool[static_cast<std::size_t>(m)] = m;
            std::shuffle(pool.begin(), pool.end(), random);
            pool.resize(static_cast<std::size_t>(shape.Minutes));
            std::uniform_int_distribution<std::size_t> pick(0, pool.size() - 1);

            std::string file;
            std::unique_ptr<tZeitRec> walked;
            for (int i = 0; i < shape.Lines; ++i) {
                const int minute = pool[pick(random)];
                const std::string text = "line " + std::to_string(i);
                char time[16];
                std::snprintf(time, sizeof time, "%02d:%02d ", minute / 60, minute % 60);
                file += time + text + "\r\n";
                InsertEntry(walked, minute, text);
            }
            schedule_test::ResetSchedule();
            WriteSchedule(file, FStamp + 2 * round);

            for (int minute = 0; minute < 1440; ++minute) {
                At(minute / 60, minute % 60, 59, 999);
                const std::string expected(WalkedEntry(walked.get(), minute)->Text);
                ASSERT_EQ(TextForNow(), expected) << "at minute " << minute;
                ASSERT_EQ(ZeitList.AtOrBefore(minute)->Text, expected) << "at minute " << minute;
            }
        }
    }
}

// --- The failure text ------------------------------------------------------------

TEST_F(TextForNowTest, ReturnsFailureText_WhenNoEntryCanBeRead) {
    struct Case {
        const char* Name;
        const char* Bytes; // nullptr: no file at all
    };
    // Each file here yields no entry for a different reason: no time at the start of the line, an
    // hour beyond 23, a time without text, or a byte 26 that ends the reading before the valid
    // line is reached.
    const Case cases[] = {
        {"missing file", nullptr},
        {"empty file", ""},
        {"only invalid lines", "Notiz\r\n24:00 x\n07:30\r\n"},
        {"byte 26 before the first valid line", "\x1A\r\n07:30 x\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        schedule_test::ResetSchedule();
        // Removing a name that does not exist is no error, so the first round, which has no file
        // yet, passes this line too.
        std::filesystem::remove(ScheduleFileName);
        if (c.Bytes)
            WriteSchedule(c.Bytes, FStamp);
        EXPECT_EQ(TextForNow(), "Kann Pendalo.Txt nicht lesen");
    }
}

// A pipe of that name must not block the clock: opening it for reading
// would wait for a writer.
TEST_F(TextForNowTest, ReturnsFailureText_WhenNameIsADirectoryOrAPipe) {
    struct Case {
        const char* Name;
        int (*Make)(const char* path);
    };
    const Case cases[] = {
        {"directory", [](const char* path) { return ::mkdir(path, 0700); }},
        {"pipe", [](const char* path) { return ::mkfifo(path, 0600); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        schedule_test::ResetSchedule();
        // This also removes the directory that the round before has made, because it is still
        // empty. Without it mkfifo would fail on the existing name.
        std::filesystem::remove(ScheduleFileName);
        ASSERT_EQ(c.Make(ScheduleFileName), 0);

        EXPECT_EQ(TextForNow(), "Kann Pendalo.Txt nicht lesen");
        EXPECT_EQ(ZeitFileTime, -1); // only a regular file bears a file stamp
    }
}

// --- Reload by stamp ---------------------------------------------------------------

TEST_F(TextForNowTest, RereadsFile_OnlyWhenStampGrows) {
    // The stamp must reach the next two-second slot to count as newer. From 10:20:30, one second
    // later lies in the same slot and "old" stays, while 10:20:32 opens the next slot and "new" is
    // read.
    const struct {
        const char* name;
        int secondsLater;
        const char* expected;
    } cases[] = {
        {"same two-second slot", 1, "old"},
        {"next slot", 2, "new"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        schedule_test::ResetSchedule();
        WriteSchedule("07:00 old\r\n", FStamp);
        // This first call loads the list and remembers the stamp. Without it the second file would
        // be the first one read, and the case would say nothing about reloading.
        ASSERT_EQ(TextForNow(), "old");

        WriteSchedule("07:00 new\r\n", FStamp + c.secondsLater);

        EXPECT_EQ(TextForNow(), c.expected);
    }
}

// The comparison is with the stamp seen last, not with that of the text on show. After the copy at
// FStamp - 600 has been seen and passed over, a file at FStamp - 300 counts as newer, though it is
// older than the first one.
TEST_F(TextForNowTest, IgnoresOlderCopy_ButReadsLaterSaveBetweenBothStamps) {
    WriteSchedule("07:00 first\r\n", FStamp);
    ASSERT_EQ(TextForNow(), "first");

    WriteSchedule("07:00 older copy\r\n", FStamp - 600);
    // This call is needed for more than its check: it is the one that sees the older stamp,
    // against which the next file is then compared.
    EXPECT_EQ(TextForNow(), "first");

    WriteSchedule("07:00 between\r\n", FStamp - 300);
    EXPECT_EQ(TextForNow(), "between");
}

// A missing file leaves both the texts and the remembered stamp as they were. If the deletion
// reset the stamp, the copy at FStamp - 60 would count as newer and "restored" would appear.
TEST_F(TextForNowTest, KeepsTexts_WhenFileIsDeleted_AndIgnoresOlderRestoredCopy) {
    WriteSchedule("07:00 kept\r\n", FStamp);
    ASSERT_EQ(TextForNow(), "kept");

    std::filesystem::remove(ScheduleFileName);
    EXPECT_EQ(TextForNow(), "kept");

    WriteSchedule("07:00 restored\r\n", FStamp - 60);
    EXPECT_EQ(TextForNow(), "kept");
}

// A time without text gives no entry, so the list stays empty after the first call. An empty list
// is reason enough to read again, otherwise a file corrected within the same time slot would stay
// unread.
TEST_F(TextForNowTest, RereadsAtEveryCall_WhileListIsEmpty) {
    WriteSchedule("07:00\r\n", FStamp);
    ASSERT_EQ(TextForNow(), "Kann Pendalo.Txt nicht lesen");

    WriteSchedule("07:00 fixed\r\n", FStamp); // the stamp does not change

    EXPECT_EQ(TextForNow(), "fixed");
}

// Lowers the descriptor limit to the lowest free descriptor, so that no file
// can be opened until destroyed (root may open any file, whatever its mode).
class NoFreeDescriptors {
public:
    NoFreeDescriptors() {
        ::getrlimit(RLIMIT_NOFILE, &FSaved);
        // The system gives out the lowest free number, and the limit is one above the highest
        // number allowed. If 0, 1 and 2 are in use, this open gives 3; with a limit of 3 the next
        // open would need number 3 and fails, while the open ones go on working.
        const int lowestFree = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        ::close(lowestFree);
        rlimit lowered = FSaved;
        // Only the soft limit is lowered. The hard limit stays, so the destructor may raise the
        // soft one again without special rights.
        lowered.rlim_cur = static_cast<rlim_t>(lowestFree);
        ::setrlimit(RLIMIT_NOFILE, &lowered);
    }
    ~NoFreeDescriptors() { ::setrlimit(RLIMIT_NOFILE, &FSaved); }
    // A copy would put the old limit back when it is destroyed, while the first object is still
    // meant to hold it down.
    NoFreeDescriptors(const NoFreeDescriptors&) = delete;
    NoFreeDescriptors& operator=(const NoFreeDescriptors&) = delete;

private:
    rlimit FSaved{};
};

TEST_F(TextForNowTest, ReturnsFailureText_WhenNewerFileCannotBeOpened_AndRetriesNextCall) {
    WriteSchedule("07:00 old\r\n", FStamp);
    ASSERT_EQ(TextForNow(), "old");
    WriteSchedule("07:00 new\r\n", FStamp + 2);

    {
        NoFreeDescriptors noDescriptors;
        // The probe proves that the lowered limit works. Were the file still open to reading, the
        // failure text below would have some other cause.
        const int probe = ::open(ScheduleFileName, O_RDONLY | O_CLOEXEC);
        ASSERT_EQ(probe, -1) << "the open was expected to fail";
        EXPECT_EQ(TextForNow(), "Kann Pendalo.Txt nicht lesen");
    }

    EXPECT_EQ(TextForNow(), "new"); // same stamp, but the list was empty
}

// Listing the folder takes a descriptor of its own, which is counted too. Both calls include it,
// so it cancels out when two counts are compared.
int OpenDescriptorCount() {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

// /proc/self/mem is a regular file whose read at offset 0 fails with an
// input/output error: a real read failure of the system, not a format error.
TEST_F(TextForNowTest, RaisesReadError_NamingFile_AndClosesIt) {
    if (!std::filesystem::is_regular_file("/proc/self/mem"))
        GTEST_SKIP() << "no /proc/self/mem on this system";
    std::filesystem::create_symlink("/proc/self/mem", ScheduleFileName);
    const int descriptorsBefore = OpenDescriptorCount();

    try {
        TextForNow();
        FAIL() << "no ScheduleReadError";
    } catch (const ScheduleReadError& e) {
        EXPECT_THAT(e.what(), HasSubstr("Pendalo.Txt"));
    }

    // The exception leaves TextForNow in the middle of its work, so an equal count shows that the
    // file is closed on that path as well.
    EXPECT_EQ(OpenDescriptorCount(), descriptorsBefore);
    // The stamp is remembered even though the read failed, but the list stays empty, and an empty
    // list makes the next call read again.
    EXPECT_NE(ZeitFileTime, -1);
    EXPECT_EQ(ZeitList, nullptr);
}

} // namespace
