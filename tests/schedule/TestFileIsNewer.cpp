// The packed FAT stamp and the change test of a file against a remembered stamp.
#include "schedule/FileIsNewer.h"

#include "ScheduleTestSupport.h"
#include "tests/os/TimeChangeTesting.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>

using schedule_test::LocalMoment;
using schedule_test::LocalParts;

namespace {

// --- Packing -------------------------------------------------------------------

struct PackCase {
    const char* Name;
    // Calendar values as people write them, with the month from 1 and the full year; the test
    // turns them into the offsets that std::tm wants.
    int Year, Month, Day, Hour, Minute, Second;
    std::uint32_t Expected; // the bits of the packed stamp
};

// A stamp holds the date in its upper half and the time in its lower half. For 2011-03-18 12:34:56
// the date is (2011 - 1980) << 9 | 3 << 5 | 18 = 0x3E72 and the time is 12 << 11 | 34 << 5 | 56 /
// 2 = 0x645C. Five bits are left for the seconds, hence the slots of two seconds; the seven bits
// of the year end at 1980 + 127 = 2107.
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

// The parts are filled in directly and do not pass through mktime, which would turn 23:59:60 into
// midnight of the next day before PackFileTime saw it.
TEST_P(PackFileTimeTest, PacksLocalTimeIntoFatForm) {
    const PackCase& c = GetParam();
    std::tm local{};
    local.tm_year = c.Year - 1900;
    local.tm_mon = c.Month - 1;
    local.tm_mday = c.Day;
    local.tm_hour = c.Hour;
    local.tm_min = c.Minute;
    local.tm_sec = c.Second;

    // Stamps from 2044 on have the sign bit set and are negative as signed numbers; the cast lets
    // them be compared with the unsigned bits of the table.
    EXPECT_EQ(static_cast<std::uint32_t>(PackFileTime(local)), c.Expected);
}

// The row's name becomes part of the test's name, so it must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Moments, PackFileTimeTest, ::testing::ValuesIn(kPackCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// The moments stop at 2043 because the signed comparison turns over after that: the first stamp of
// 2044, 0x80210000, is negative and so smaller than all of these. Neighbours lie at least one slot
// of two seconds apart, or the strict comparison would fail.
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
    // Converts with the time zone in force at the call, so the same moment gives another stamp
    // once a test has switched zones.
    static std::int32_t StampOf(std::time_t moment) { return PackFileTime(LocalParts(moment)); }

    // In its own local time this moment packs to 0x58CE528F, a positive number and so above the -1
    // that stands for a file not yet looked at.
    const std::time_t FMoment = LocalMoment(2024, 6, 14, 10, 20, 30);
    schedule_test::TempFolder FFolder;
};

// The first look must store the file's stamp through the reference, since the second one can
// answer "unchanged" only by comparing with it.
TEST_F(FileIsNewerTest, ReportsExistingFileOnce_ThenUnchanged) {
    const std::string file = PathOf("h00.bmp");
    schedule_test::WriteFileStamped(file, "x", FMoment);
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

    // The remembered stamp follows the file down although the answer is false. Had it stayed at
    // FMoment, the save at FMoment - 1800 would lie below it and go unnoticed; against FMoment -
    // 3600 it counts as newer.
    schedule_test::SetLastWrite(file, FMoment - 3600);
    EXPECT_FALSE(FileIsNewer(file, remembered));
    EXPECT_EQ(remembered, StampOf(FMoment - 3600));

    schedule_test::SetLastWrite(file, FMoment - 1800);
    EXPECT_TRUE(FileIsNewer(file, remembered));
}

TEST_F(FileIsNewerTest, MissesSecondSaveInSameTwoSecondSlot_UntilNextSlot) {
    const std::string file = PathOf("Pendalo.Txt");
    schedule_test::WriteFileStamped(file, "x", FMoment);
    std::int32_t remembered = -1;
    ASSERT_TRUE(FileIsNewer(file, remembered));

    // Seconds 30 and 31 both pack to 15, so the stamps are equal and this save goes unseen; second
    // 32 packs to 16.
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
        // Far below the stamp of FMoment, so the hidden file would count as newer if its stamp
        // were compared at all.
        std::int32_t remembered = 12345;

        EXPECT_FALSE(FileIsNewer(PathOf(name), remembered));
        EXPECT_EQ(remembered, 12345);
    }
}

// --- The stamp brought to a new local time --------------------------------------

// A file looked at in one zone, something done to it (or not), the zone
// changed (or not), and then the mend.
struct MendCase {
    const char* Name;
    // What happens to the file between the look and the time change.
    std::function<void(const std::string& file, std::time_t moment)> Meanwhile;
    // Takes effect after Meanwhile has run. The look is made in UTC, so "UTC" here means that the
    // zone stays as it was.
    const char* ZoneAfter;
    bool Mended;           // nothing to read again
    bool StampOfZoneAfter; // the remembered stamp is the file's own in the new zone
    friend void PrintTo(const MendCase& row, std::ostream* out) { *out << row.Name; }
};

// Uses WithParamInterface and not TestWithParam, which is itself a Test and would bring in a
// second Test base beside the one of FileIsNewerTest.
class MendFileStampTest : public FileIsNewerTest, public ::testing::WithParamInterface<MendCase> {};

void Untouched(const std::string&, std::time_t) {}

// The deleted file is the one row that is mended without a stamp of the new zone: there is nothing
// to read again, but also no file to take a stamp from.
const MendCase kMendCases[] = {
    {"UnchangedFile_ClockSet", Untouched, "UTC", true, true},
    {"UnchangedFile_ZoneEast", Untouched, "Asia/Tokyo", true, true},
    {"UnchangedFile_ZoneWest", Untouched, "America/New_York", true, true},
    // Written anew with the same stamp and size: the modification time to
    // the nanosecond tells.
    {"WrittenAgainInTheSameSecond",
     [](const std::string& file, std::time_t moment) {
         // Writing moves the modification time to now, so the old time is put back afterwards, one
         // nanosecond later: too little to change the packed stamp.
         schedule_test::WriteBytes(file, "y");
         using namespace std::chrono;
         std::filesystem::last_write_time(file,
                                          std::filesystem::file_time_type::clock::from_sys(
                                              system_clock::from_time_t(moment) + nanoseconds(1)));
     },
     "Asia/Tokyo", false, false},
    {"SavedAnewWithAnOlderStamp",
     [](const std::string& file, std::time_t moment) {
         // The size stays at one byte and the stamp drops by an hour. A mend that simply took over
         // the file's present stamp would hide this save.
         schedule_test::WriteFileStamped(file, "y", moment - 3600);
     },
     "UTC", false, false},
    {"ReplacedByACopyWithTheSameStamp",
     [](const std::string& file, std::time_t moment) {
         // Content, size and modification time equal those of the old file; after the rename
         // another file stands behind the same name.
         schedule_test::WriteFileStamped(file + ".copy", "x", moment);
         std::filesystem::rename(file + ".copy", file);
     },
     "UTC", false, false},
    {"GrownWithTheSameStamp",
     [](const std::string& file, std::time_t moment) {
         // The file is rewritten in place and its modification time restored; its size is now two
         // bytes instead of one.
         schedule_test::WriteFileStamped(file, "xx", moment);
     },
     "UTC", false, false},
    {"Deleted", [](const std::string& file, std::time_t) { std::filesystem::remove(file); },
     "Asia/Tokyo", true, false},
};

TEST_P(MendFileStampTest, BringsTheStampOfAnUnchangedFileToTheNewLocalTime) {
    const MendCase& row = GetParam();
    // Set before the look, so that the remembered stamp is one of UTC whatever zone the machine is
    // in.
    const ZoneVariable utc("UTC");
    const std::string file = PathOf("Pendalo.Txt");
    schedule_test::WriteFileStamped(file, "x", FMoment);
    std::int32_t remembered = -1;
    ASSERT_TRUE(FileIsNewer(file, remembered));
    const std::int32_t before = remembered;
    // The change falls between the look and the switch of zones, and the remembered stamp is not
    // told of it, so the mend has to find it out.
    row.Meanwhile(file, FMoment);

    const ZoneVariable after(row.ZoneAfter);
    const bool mended = MendFileStamp(file, remembered);

    EXPECT_EQ(mended, row.Mended);
    if (row.StampOfZoneAfter) {
        EXPECT_EQ(remembered, StampOf(FMoment));
        // Tokyo is nine hours ahead of UTC: with the old stamp the untouched file would seem nine
        // hours newer and be reported here.
        EXPECT_FALSE(FileIsNewer(file, remembered)) << "an unchanged file is read again";
    } else if (mended) {
        // Reached by the deleted file alone. For the refused rows the test demands nothing of the
        // stamp's value.
        EXPECT_EQ(remembered, before);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, MendFileStampTest, ::testing::ValuesIn(kMendCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// The reason for the mend: after a move west a file saved a minute later
// bears a stamp older than the one remembered from the old zone.
TEST_F(FileIsNewerTest, SaveAfterAMoveWestCounts_OnceTheStampIsMended) {
    const ZoneVariable utc("UTC");
    const std::string file = PathOf("Pendalo.Txt");
    schedule_test::WriteFileStamped(file, "x", FMoment);
    std::int32_t mended = -1;
    ASSERT_TRUE(FileIsNewer(file, mended));
    // Both stamps come from the same look, so the mend is the only difference between them.
    std::int32_t notMended = mended;

    const ZoneVariable west("America/New_York");
    ASSERT_TRUE(MendFileStamp(file, mended));
    // New York is four hours behind UTC in June, so this save is stamped 3 hours 59 minutes before
    // the remembered UTC stamp, though it came a minute later.
    schedule_test::WriteFileStamped(file, "y", FMoment + 60);

    EXPECT_FALSE(FileIsNewer(file, notMended));
    EXPECT_TRUE(FileIsNewer(file, mended));
}

// A stamp that another file gave (one remembered stamp serves all pictures
// of a hand), or one no look at this name handed out, is not vouched for.
TEST_F(FileIsNewerTest, MendRefusesAStampThatTheLastLookAtTheNameDidNotGive) {
    const ZoneVariable utc("UTC");
    const std::string h03 = PathOf("h03.bmp");
    const std::string h04 = PathOf("h04.bmp");
    const std::string h05 = PathOf("h05.bmp");
    // One minute older than h04, so that both looks through the one shared stamp report a newer
    // file and `hand` ends with the stamp of h04.
    schedule_test::WriteFileStamped(h03, "3", FMoment - 60);
    schedule_test::WriteFileStamped(h04, "4", FMoment);
    // Bears the same stamp as h04, so comparing stamps alone would not be enough to refuse it.
    schedule_test::WriteFileStamped(h05, "5", FMoment);
    std::int32_t hand = 0;
    ASSERT_TRUE(FileIsNewer(h03, hand));
    ASSERT_TRUE(FileIsNewer(h04, hand));

    std::int32_t fromH04 = hand;
    EXPECT_FALSE(MendFileStamp(h03, fromH04));
    EXPECT_FALSE(MendFileStamp(h05, fromH04)); // never looked at
    EXPECT_TRUE(MendFileStamp(h04, fromH04));
}

} // namespace
