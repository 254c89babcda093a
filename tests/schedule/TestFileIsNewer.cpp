// The packed FAT stamp and the change test of a file against a remembered stamp.
#include "schedule/FileIsNewer.h"

#include "ScheduleTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

using schedule_test::LocalMoment;
using schedule_test::LocalParts;

namespace {

// --- Packing -------------------------------------------------------------------

struct PackCase {
    const char* Name;
    // Calendar values with the full year and months from 1; the test turns them into the offsets
    // that std::tm uses.
    int Year, Month, Day, Hour, Minute, Second;
    std::uint32_t Expected; // the bits of the packed stamp
};

// The upper half holds year minus 1980, month and day, the lower half hour, minute and half the
// seconds. For 2011-03-18 12:34:56 that is 31 << 9 | 3 << 5 | 18 = 0x3E72 and 12 << 11 | 34 << 5 |
// 28 = 0x645C. Second 57 also halves to 28, and the leap second 60 is taken as 59, which gives 29.
const PackCase kPackCases[] = {
    {"FirstMomentOfRange", 1980, 1, 1, 0, 0, 0, 0x00210000},
    {"ReleaseDay", 2011, 3, 18, 12, 34, 56, 0x3E72645C},
    {"OddSecondsShareSlotWithEvenBefore", 2011, 3, 18, 12, 34, 57, 0x3E72645C},
    {"LeapSecondCountsAs59", 2016, 12, 31, 23, 59, 60, 0x499FBF7D},
    {"BeforeRangeClampsToItsStart", 1979, 12, 31, 23, 59, 59, 0x00210000},
    {"UnixEpochClampsToRangeStart", 1970, 1, 1, 0, 0, 0, 0x00210000},
    {"LastPositiveStamp", 2043, 12, 31, 23, 59, 58, 0x7F9FBF7D},
    {"From2044TheSignBitIsSet", 2044, 1, 1, 0, 0, 0, 0x80210000},
    {"LastMomentOfRange", 2107, 12, 31, 23, 59, 59, 0xFF9FBF7D},
    {"AfterRangeClampsToItsEnd", 2200, 6, 1, 12, 0, 0, 0xFF9FBF7D},
};

class PackFileTimeTest : public ::testing::TestWithParam<PackCase> {};

TEST_P(PackFileTimeTest, PacksLocalTimeIntoFatForm) {
    const PackCase& c = GetParam();
    // Filled by hand without mktime, so second 60 and years before 1970 reach PackFileTime
    // unchanged and the time zone has no influence.
    std::tm local{};
    local.tm_year = c.Year - 1900;
    local.tm_mon = c.Month - 1;
    local.tm_mday = c.Day;
    local.tm_hour = c.Hour;
    local.tm_min = c.Minute;
    local.tm_sec = c.Second;

    // The stamp is signed and turns negative from 2044 on; the cast compares its bits with the
    // table.
    EXPECT_EQ(static_cast<std::uint32_t>(PackFileTime(local)), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(Moments, PackFileTimeTest, ::testing::ValuesIn(kPackCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// The range ends with 2043 because the next year sets the sign bit and a signed comparison would
// then turn round. Neighbouring moments lie at least two seconds apart, as closer ones could share
// a stamp.
TEST(PackFileTimeOrderTest, LaterMomentGivesLargerStamp_From1980To2043) {
    const std::tm moments[] = {
        LocalParts(LocalMoment(1980, 1, 1, 0, 0, 2)),
        LocalParts(LocalMoment(1999, 12, 31, 23, 59, 58)),
        LocalParts(LocalMoment(2000, 1, 1, 0, 0, 0)),
        LocalParts(LocalMoment(2024, 2, 29, 8, 0, 0)),
        LocalParts(LocalMoment(2024, 2, 29, 8, 0, 2)),
        LocalParts(LocalMoment(2024, 3, 1, 0, 0, 0)),
        LocalParts(LocalMoment(2043, 12, 31, 23, 59, 58)),
    };
    for (std::size_t i = 1; i < std::size(moments); ++i) {
        SCOPED_TRACE(i);
        EXPECT_LT(PackFileTime(moments[i - 1]), PackFileTime(moments[i]));
    }
}

// --- The change test -----------------------------------------------------------

class FileIsNewerTest : public ::testing::Test {
protected:
    std::string PathOf(const char* name) const { return (FFolder.Path() / name).string(); }
    // Uses PackFileTime for the expected value too, so these tests check the comparison and the
    // remembering, while the table above checks the bits.
    static std::int32_t StampOf(std::time_t moment) { return PackFileTime(LocalParts(moment)); }

    // The even second matters: it starts a two-second slot, on which the steps of one and two
    // seconds in the slot test rely.
    const std::time_t FMoment = LocalMoment(2024, 6, 14, 10, 20, 30);
    schedule_test::TempFolder FFolder;
};

TEST_F(FileIsNewerTest, ReportsExistingFileOnce_ThenUnchanged) {
    const std::string file = PathOf("h00.bmp");
    schedule_test::WriteFileStamped(file, "x", FMoment);
    // Stamps from 1980 to 2043 are positive, so -1 makes the first look at an existing file count
    // as newer.
    std::int32_t remembered = -1;

    EXPECT_TRUE(FileIsNewer(file, remembered));
    EXPECT_EQ(remembered, StampOf(FMoment));
    EXPECT_FALSE(FileIsNewer(file, remembered));
    EXPECT_EQ(remembered, StampOf(FMoment));
}

TEST_F(FileIsNewerTest, RemembersOlderStamp_SoLaterSaveBetweenBothCounts) {
    const std::string file = PathOf("Pendalo.Txt");
    schedule_test::WriteFileStamped(file, "x", FMoment);
    std::int32_t remembered = -1;
    ASSERT_TRUE(FileIsNewer(file, remembered));

    // An older stamp is not reported but still replaces the remembered one, which drops from
    // 10:20:30 to 09:20:30.
    schedule_test::SetLastWrite(file, FMoment - 3600);
    EXPECT_FALSE(FileIsNewer(file, remembered));
    EXPECT_EQ(remembered, StampOf(FMoment - 3600));

    // 09:50:30 lies before the first save but after the remembered 09:20:30, so it counts as a
    // change.
    schedule_test::SetLastWrite(file, FMoment - 1800);
    EXPECT_TRUE(FileIsNewer(file, remembered));
}

TEST_F(FileIsNewerTest, MissesSecondSaveInSameTwoSecondSlot_UntilNextSlot) {
    const std::string file = PathOf("Pendalo.Txt");
    schedule_test::WriteFileStamped(file, "x", FMoment);
    std::int32_t remembered = -1;
    ASSERT_TRUE(FileIsNewer(file, remembered));

    // Second 31 halves to 15 just as 30 does, so the stamp stays equal; second 32 gives 16 and is
    // noticed.
    schedule_test::SetLastWrite(file, FMoment + 1);
    EXPECT_FALSE(FileIsNewer(file, remembered));

    schedule_test::SetLastWrite(file, FMoment + 2);
    EXPECT_TRUE(FileIsNewer(file, remembered));
}

TEST_F(FileIsNewerTest, ReadsAsUnchanged_WhenNoPlainFileBearsTheName) {
    schedule_test::WriteFileStamped(PathOf(".Pendalo.Txt"), "x", FMoment);
    std::filesystem::create_directory(PathOf("Folder.Txt"));
    for (const char* name : {"missing.bmp", ".Pendalo.Txt", "Folder.Txt"}) {
        SCOPED_TRACE(name);
        // Smaller than the stamp of the dot file and of the new folder, so if either were accepted
        // the call would return true and overwrite this value.
        std::int32_t remembered = 12345;

        EXPECT_FALSE(FileIsNewer(PathOf(name), remembered));
        EXPECT_EQ(remembered, 12345);
    }
}

} // namespace
