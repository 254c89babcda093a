// Reading schedule lines and files into the sorted list, without the file
// system: ParseSchedule reads from an in-memory stream.
#include "schedule/Texte.h"

#include "ScheduleTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <streambuf>

using schedule_test::Entries;
using schedule_test::ListEntries;
using ::testing::HasSubstr;

namespace {

// ParseSchedule adds to the global ZeitList, which outlives a test. Resetting before and after
// keeps entries from passing from one test to the next.
class ParseScheduleTest : public ::testing::Test {
protected:
    void SetUp() override { schedule_test::ResetSchedule(); }
    void TearDown() override { schedule_test::ResetSchedule(); }

    // Does not clear the list first: entries already there are returned along with the parsed
    // ones, which the comparison with inserting line by line relies on.
    static Entries Parse(const std::string& bytes) {
        std::istringstream in(bytes);
        ParseSchedule(in);
        return ListEntries(ZeitList.get());
    }
};

// --- One line ------------------------------------------------------------------

struct LineCase {
    const char* Name;
    // A std::string and not a character pointer, so that a row can hold a zero byte inside its
    // text.
    std::string Line;
    Entries Expected; // empty when the line is skipped
};

std::string Repeat(char c, std::size_t n) {
    return std::string(n, c);
}

// 300 distinct bytes, so that a cut at the wrong place shows.
std::string LongText() {
    // The cut is counted from behind the colon and leaves 255 bytes. In "07:30 " the minute and
    // its blank take 3 of them and leave 252 for the text; in "7:5 " they take 2 and leave 253.
    std::string text;
    for (int i = 0; i < 300; ++i)
        text += static_cast<char>('a' + i % 26);
    return text;
}

// clang-format off
const LineCase kLineCases[] = {
    {"PlainLine", "07:30 Tee", {{450, "Tee"}}},
    {"BlankBeforeHour", " 7:30 x", {{450, "x"}}},
    {"BlankBeforeColon", "7 :30 x", {}},
    {"BlankAfterColon", "07: 30 x", {}},
    {"NothingBehindMinute", "07:30", {}},
    {"EmptyText", "07:30 ", {{450, ""}}},
    {"FurtherBlanksBelongToText", "07:30   x  ", {{450, "  x  "}}},
    {"TabInsteadOfBlank", "07:30\tx", {}},
    {"TabInsideText", "07:30 a\tb", {{450, "a\tb"}}},
    {"FirstMinuteOfDay", "00:00 x", {{0, "x"}}},
    {"LastMinuteOfDay", "23:59 x", {{1439, "x"}}},
    {"Hour24", "24:00 x", {}},
    {"Minute60", "23:60 x", {}},
    {"NegativeHour", "-1:30 x", {}},
    {"SignedDecimalFields", "+7:-0 x", {{420, "x"}}},
    {"DollarHexFields", "$A:$1E x", {{630, "x"}}},
    {"PrefixedHexFields", "0xa:X1e x", {{630, "x"}}},
    {"HexDigitsWithoutPrefix", "10:1E x", {}},
    {"HourTooLongForInt32", "4294967303:30 x", {}},
    {"ColonsInText", "07:30 Zeit: x", {{450, "Zeit: x"}}},
    {"NoColon", "Einkaufen gehen", {}},
    {"EmptyHourField", ":30 x", {}},
    {"EmptyLine", "", {}},
    {"TextCutAt255BytesBehindColon", "07:30 " + LongText(), {{450, LongText().substr(0, 252)}}},
    {"ShortMinuteFieldLeavesLongerText", "7:5 " + LongText(), {{425, LongText().substr(0, 253)}}},
    {"SeparatorBehindTheCut", "07:" + Repeat('0', 254) + "30 x", {}},
    {"TextBytesKeptAsTheyAre", std::string("07:30 Gr\xFC\xDF" "e\0!", 13), {{450, std::string("Gr\xFC\xDF" "e\0!", 7)}}},
};
// clang-format on

class ParseScheduleLineTest : public ParseScheduleTest,
                              public ::testing::WithParamInterface<LineCase> {};

// A skipped line leaves the list empty and raises nothing; an accepted one gets hour * 60 +
// minute, so "$A:$1E" gives 10 * 60 + 30 = 630. The hour 4294967303 is 2^32 + 7, which a
// conversion wrapping at 32 bits would take for 7. Behind 254 zeros the 255 kept bytes end with
// the 3 of "30 x", so the blank is lost and the line skipped.
TEST_P(ParseScheduleLineTest, AcceptsOnlyWellFormedLines) {
    const LineCase& c = GetParam();
    EXPECT_EQ(Parse(c.Line), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(Lines, ParseScheduleLineTest, ::testing::ValuesIn(kLineCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// --- Whole files ---------------------------------------------------------------

struct FileCase {
    const char* Name;
    // The literals are split behind some hex escapes because an escape swallows every hex digit
    // that follows: "\xBF07" would be read as a single one.
    std::string Bytes;
    Entries Expected;
};

// clang-format off
const FileCase kFileCases[] = {
    {"EmptyFile", "", {}},
    {"OnlyInvalidLines", "Notizen\r\n\r\n7 :30 x\r\n24:00 x\r\n07:30\r\n", {}},
    {"CrLfLineEnds", "07:30 a\r\n08:00 b\r\n", {{450, "a"}, {480, "b"}}},
    {"CrLineEnds", "07:30 a\r08:00 b\r", {{450, "a"}, {480, "b"}}},
    {"LfLineEnds", "07:30 a\n08:00 b\n", {{450, "a"}, {480, "b"}}},
    {"MixedLineEnds", "07:30 a\r\n08:00 b\n09:00 c\r10:00 d",
     {{450, "a"}, {480, "b"}, {540, "c"}, {600, "d"}}},
    {"LfCrIsTwoLineEnds", "07:30 a\n\r08:00 b", {{450, "a"}, {480, "b"}}},
    {"BlankAndNoteLinesBetween", "\r\nMorgens:\r\n07:30 a\r\n\r\nAbends\r\n20:00 b\r\n",
     {{450, "a"}, {1200, "b"}}},
    {"ByteOrderMarkSkipped", "\xEF\xBB\xBF" "07:30 a\r\n08:00 b", {{450, "a"}, {480, "b"}}},
    {"ByteOrderMarkOnlyAtStart", "07:30 a\r\n\xEF\xBB\xBF" "08:00 b", {{450, "a"}}},
    {"Byte26EndsFileInsideLine", "07:30 a\r\n08:00 b\x1A" "c\r\n09:00 d\r\n",
     {{450, "a"}, {480, "b"}}},
    {"Byte26EndsFileAtLineStart", "07:30 a\r\n\x1A" "08:00 b\r\n", {{450, "a"}}},
    {"LinesSortedByMinute", "22:00 c\r\n06:00 a\r\n12:00 b",
     {{360, "a"}, {720, "b"}, {1320, "c"}}},
    {"EqualMinutesInFileOrder", "08:00 first\r\n07:00 early\r\n08:00 second\r\n08:00 third",
     {{420, "early"}, {480, "first"}, {480, "second"}, {480, "third"}}},
};
// clang-format on

class ParseScheduleFileTest : public ParseScheduleTest,
                              public ::testing::WithParamInterface<FileCase> {};

// Rejected lines are passed over without ending the read, whereas byte 26 ends it: the line before
// it still counts, and everything behind it is dropped. A byte order mark further inside the file
// becomes part of the hour field and spoils that line.
TEST_P(ParseScheduleFileTest, ReadsEveryAcceptedLineInSortedPlace) {
    const FileCase& c = GetParam();
    EXPECT_EQ(Parse(c.Bytes), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(Files, ParseScheduleFileTest, ::testing::ValuesIn(kFileCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// A CR LF pair split by the reader's block boundary is still one line end.
TEST_F(ParseScheduleTest, TreatsCrLfAsOneLineEnd_WhenSplitAcrossBlocks) {
    // With blocks of 65536 bytes, a first line of 65535 puts the CR into the last byte of one
    // block and the LF into the first of the next. The two longer lines move the pair just behind
    // the boundary.
    for (std::size_t lineLength : {65535u, 65536u, 65537u}) {
        SCOPED_TRACE(lineLength);
        // SetUp runs once for the test, not for each round, and Parse adds to what is there.
        schedule_test::ResetSchedule();
        // The prefix "07:30 " takes 6 bytes, so the whole line has exactly lineLength bytes.
        const std::string first = "07:30 " + std::string(lineLength - 6, 'x');
        // An extra line in between would show up as an empty-text entry at 08:00.
        const Entries entries = Parse(first + "\r\n08:00 \r\n09:00 b");
        // Must stop the test on failure, since the next lines index into the entries.
        ASSERT_EQ(entries.size(), 3u);
        EXPECT_EQ(entries[1], (std::pair<int, std::string>{480, ""}));
        EXPECT_EQ(entries[2], (std::pair<int, std::string>{540, "b"}));
    }
}

// --- Order as InsertEntry gives it -------------------------------------------

TEST(InsertEntryTest, PutsNewEntryBehindEqualAndSmallerMinutes) {
    std::unique_ptr<tZeitRec> list;
    InsertEntry(list, 600, "a");
    InsertEntry(list, 300, "b");
    InsertEntry(list, 600, "c");
    InsertEntry(list, 0, "d");
    // Goes behind the equal "b" but before the first 600, so it ends up between "b" and "a".
    InsertEntry(list, 300, "e");
    InsertEntry(list, 1439, "f");
    EXPECT_EQ(ListEntries(list.get()),
              (Entries{{0, "d"}, {300, "b"}, {300, "e"}, {600, "a"}, {600, "c"}, {1439, "f"}}));
}

// Each entry owns the next one, so plain member destruction would nest one call per entry and
// exhaust the stack at this length.
TEST(InsertEntryTest, FreesAListOfItsOwnOfAMillionEntriesWithoutDeepRecursion) {
    std::unique_ptr<tZeitRec> list;
    for (int i = 0; i < 1'000'000; ++i)
        InsertEntry(list, -i, "x"); // each at the head, so the build stays linear
    // The last minute inserted is the smallest and must head the list.
    EXPECT_EQ(list->Minute, -999'999);
    // Releases the head directly, without FreeSchedule, so the entries themselves have to cope
    // with the long chain.
    list.reset();
}

// ParseSchedule sorts in bulk; its list must be the one that inserting line
// after line gives, also when the list already holds entries.
TEST_F(ParseScheduleTest, GivesSameListAsInsertingLineByLine) {
    // The fixed seed gives the same lines on each run, so a failure can be repeated.
    std::mt19937 random(20110318);
    std::uniform_int_distribution<int> hour(0, 23);
    std::uniform_int_distribution<int> minute(0, 3); // few values, many ties
    std::string file;
    std::unique_ptr<tZeitRec> expected;
    // Minutes 0, 60 and 120 can also be drawn below, so parsed lines must land behind old entries
    // of the same minute. Both lists get the same start.
    for (int i = 0; i < 3; ++i) {
        InsertEntry(ZeitList, 60 * i, "old" + std::to_string(i));
        InsertEntry(expected, 60 * i, "old" + std::to_string(i));
    }
    for (int i = 0; i < 2000; ++i) {
        const int h = hour(random);
        const int m = minute(random);
        const std::string text = "line" + std::to_string(i);
        // Numbers go out without leading zeros: hour 7 and minute 3 become "7:3", which is minute
        // 423. The file and the expected list grow in the same order, so that ties can be
        // compared.
        file += std::to_string(h) + ":" + std::to_string(m) + " " + text + "\r\n";
        InsertEntry(expected, h * 60 + m, text);
    }

    const Entries parsed = Parse(file);

    EXPECT_EQ(parsed, ListEntries(expected.get()));
}

TEST_F(ParseScheduleTest, FreesMillionEntriesWithoutDeepRecursion) {
    std::string file;
    file.reserve(8'000'000);
    // Each line has 8 bytes, which gives the reserved 8,000,000. All share one minute, so
    // inserting them singly would mean walking past all earlier ones each time.
    for (int i = 0; i < 1'000'000; ++i)
        file += "12:00 x\n";
    ASSERT_EQ(Parse(file).size(), 1'000'000u);

    FreeSchedule();

    EXPECT_EQ(ZeitList, nullptr);
}

// --- Read failures -------------------------------------------------------------

// Hands out `data`, then fails as a broken disk would.
class FailingBuffer : public std::streambuf {
public:
    explicit FailingBuffer(std::string data) : FData(std::move(data)) {}

protected:
    // The stream calls this when its readable bytes are used up: the first call offers the whole
    // data, the second one fails.
    int_type underflow() override {
        if (!FDelivered) {
            FDelivered = true;
            // The stream reads straight from FData, so the buffer must outlive the reading.
            setg(FData.data(), FData.data(), FData.data() + FData.size());
            // The conversion keeps a byte 0xFF from looking like the end of the file. FData must
            // not be empty here, as front() needs a first byte.
            return traits_type::to_int_type(FData.front());
        }
        // The input functions of std::istream catch this and set badbit, by default without
        // passing it on, so a reader must ask the stream's state to tell a failure from the end.
        throw std::ios_base::failure("device failure");
    }

private:
    std::string FData;
    bool FDelivered = false;
};

TEST_F(ParseScheduleTest, RaisesReadError_AndKeepsLinesReadBeforeIt) {
    // Far more than one read block, and the last line is cut by the failure.
    std::string data;
    Entries lines;
    // These lines come to 368,890 bytes.
    for (int i = 0; i < 20'000; ++i) {
        lines.emplace_back(600, "entry " + std::to_string(i));
        data += "10:00 " + lines.back().second + "\r\n";
    }
    // Well formed but without a line end; it must not turn up as an entry.
    data += "11:00 cut";
    FailingBuffer buffer(data);
    std::istream in(&buffer);

    try {
        ParseSchedule(in);
        FAIL() << "no ScheduleReadError";
    } catch (const ScheduleReadError& e) {
        EXPECT_THAT(e.what(), HasSubstr("Pendalo.Txt"));
    }

    const Entries kept = ListEntries(ZeitList.get());
    ASSERT_FALSE(kept.empty());
    // Lines from the block in which the failure struck may be lost, so the count is left open. The
    // check also keeps the range taken from `lines` below within bounds.
    ASSERT_LT(kept.size(), lines.size());
    // All lines share minute 600 and so stay in file order, which makes the kept entries a plain
    // prefix of `lines`.
    EXPECT_EQ(kept, Entries(lines.begin(), lines.begin() + kept.size()));
}

} // namespace
