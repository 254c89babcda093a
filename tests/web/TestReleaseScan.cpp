// The release check's work on a fetched page: piece rule, scan, comparison.
#include "support/Release.h"
#include "web/ReleaseScan.h"
#include "web/SiteAddress.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks how a downloaded page becomes a release verdict, on pages built in memory. Small builders
// assemble table rows into pages, and two case tables pair an input with the outcome expected of
// it. Page cases go through EvaluateDownloadPage and again through PageTextOfBody and
// ScanDownloadPage; date cases go straight to CompareReleaseDate. Single tests then pin down where
// the scan stops, how tags are dropped, how a body is cut at zero bytes and how letters are
// capitalised. The tables rest on the release constants naming the same day as kEqual.
const std::string kName = "pendalo.exe";
const std::string kSite(SiteAddress);
const std::string kMarch = "M\xE4rz"; // as the page writes it, Windows-1252

// One download row: the link cell, the date cell and a size cell.
std::string Row(const std::string& href, const std::string& linkText, const std::string& date) {
    return "<tr><td><a href=\"" + href + "\">" + linkText + "</a></td><td>" + date +
           "</td><td>120 KB</td></tr>\r\n";
}

// A page whose table lists another program before the given rows.
std::string Page(const std::string& rows) {
    // The leading row makes the scan pass over a link with the wrong text first, so a scan that
    // took the first link it met would fail the cases built on this page.
    return "<html><body><table>\r\n" + Row("other.zip", "other.exe", "1. Januar 2009") + rows +
           "</table></body></html>\r\n";
}

// Puts what follows at a chosen offset. A text longer than size would be cut, so callers keep
// theirs shorter: "<html>", a zero byte and kEvilRow come to 99 bytes, well under 255.
std::string Padded(std::string text, std::size_t size) {
    text.resize(size, ' ');
    return text;
}

struct PageCase {
    const char* Name;
    std::string Body;
    // Expected value of Checked in the result.
    bool Result;
    bool Newer;
    // Expected even when Result is false, because the scan keeps the last link it accepted. A bare
    // file name gets the site address in front; an address with a folder stays as it is.
    std::string Link;
    // What the scan alone collects from the date cell; empty when the scan never completes one.
    std::string DateText;
};

std::string OnlyProgramRow(const std::string& date) {
    return Page(Row("pendalo.zip", kName, date));
}

// Must name the day given by ReleaseYear, ReleaseMonth and ReleaseDay, or the cases that expect no
// newer release fail.
const std::string kEqual = "18. " + kMarch + " 2011";
// Both link and date differ from the genuine row, so if the cut missed this row, the link would
// end in evil.zip and Newer would be true.
const std::string kEvilRow = Row("evil.zip", kName, "1. Januar 1999");

// Newer means different, not later: the 17th counts as newer against the 18th. A month that is not
// recognised is left out of the comparison, so "18. May 2011" is not newer, as day and year agree.
// The table is built at start-up from the strings above it, which must therefore stay defined
// before it.
const PageCase kPageCases[] = {
    {"EqualDate", OnlyProgramRow(kEqual), true, false, kSite + "pendalo.zip", kEqual},
    {"EarlierDay", OnlyProgramRow("17. " + kMarch + " 2011"), true, true, kSite + "pendalo.zip",
     "17. " + kMarch + " 2011"},
    {"OtherMonth", OnlyProgramRow("18. April 2011"), true, true, kSite + "pendalo.zip",
     "18. April 2011"},
    {"OtherYear", OnlyProgramRow("18. " + kMarch + " 2012"), true, true, kSite + "pendalo.zip",
     "18. " + kMarch + " 2012"},
    {"EnglishMonthIsNotCompared", OnlyProgramRow("18. May 2011"), true, false,
     kSite + "pendalo.zip", "18. May 2011"},
    {"EntityMonthIsNotCompared", OnlyProgramRow("18. M&auml;rz 2011"), true, false,
     kSite + "pendalo.zip", "18. M&auml;rz 2011"},
    {"Utf8MonthIsNotCompared", OnlyProgramRow("18. M\xC3\xA4rz 2011"), true, false,
     kSite + "pendalo.zip", "18. M\xC3\xA4rz 2011"},
    {"LinkTextInOtherCase", Page(Row("pendalo.zip", "PenDalo.EXE", kEqual)), true, false,
     kSite + "pendalo.zip", kEqual},
    {"LinkTextWithBlank", Page(Row("pendalo.zip", " pendalo.exe", kEqual)), false, false,
     kSite + "pendalo.zip", ""},
    {"LinkTextWithLineBreak", Page(Row("pendalo.zip", "pendalo.exe\r\n", kEqual)), false, false,
     kSite + "pendalo.zip", ""},
    {"RelativeLinkWithFolderStaysAsIs", Page(Row("files/pendalo.zip", kName, kEqual)), true, false,
     "files/pendalo.zip", kEqual},
    {"FullLinkStaysAsIs", Page(Row("http://mirror.example/p.zip", kName, kEqual)), true, false,
     "http://mirror.example/p.zip", kEqual},
    {"FurtherAttributeRunsIntoLink",
     Page("<tr><td><a href=\"pendalo.zip\" target=\"_blank\">" + kName + "</a></td><td>" + kEqual +
          "</td><td>1</td></tr>"),
     true, false, kSite + "pendalo.zip\" target=\"_blank", kEqual},
    {"TagInsideLinkTextIsNotRecognised", Page(Row("pendalo.zip", "<b>" + kName + "</b>", kEqual)),
     false, false, kSite + "pendalo.zip", ""},
    {"LinkTagInLinkTextIsNotTaken",
     Page("<tr><td><a href=\"old.zip\"><a href=\"pendalo.zip\">" + kName + "</a></td><td>" +
          kEqual + "</td><td>1</td></tr>"),
     false, false, kSite + "old.zip", ""},
    {"CapitalLinkTagIsNotRecognised",
     "<TABLE><TR><TD><A HREF=\"pendalo.zip\">" + kName + "</A></TD><TD>" + kEqual +
         "</TD><TD>1</TD></TR></TABLE>",
     false, false, "", ""},
    {"CapitalCellTagsAreNotRecognised",
     "<TABLE><TR><TD><a href=\"pendalo.zip\">" + kName + "</a></TD><TD>" + kEqual +
         "</TD><TD>1</TD></TR></TABLE>",
     false, false, kSite + "pendalo.zip", ""},
    {"CellTagWithAttributesIsNotRecognised",
     "<table><tr><td><a href=\"pendalo.zip\">" + kName + "</a></td><td class=\"d\">" + kEqual +
         "</td><td class=\"s\">1</td></tr></table>",
     false, false, kSite + "pendalo.zip", ""},
    {"NoSecondCellTag",
     "<table><tr><td><a href=\"pendalo.zip\">" + kName + "</a></td><td>" + kEqual +
         "</td></tr></table>",
     false, false, kSite + "pendalo.zip", ""},
    {"TagsAndLineBreaksInDateCellDropOut",
     Page(Row("pendalo.zip", kName, "\r\n\t<b>18.</b> <i>" + kMarch + "</i> 2011\r\n")), true,
     false, kSite + "pendalo.zip", "18. " + kMarch + " 2011"},
    {"TabAfterDateStartEndsIt", OnlyProgramRow("17.\t" + kMarch + " 2011"), false, false,
     kSite + "pendalo.zip", "17."},
    {"NoYear_DaySaysNothing", OnlyProgramRow("17. " + kMarch), false, false, kSite + "pendalo.zip",
     "17. " + kMarch},
    {"DateWithoutPoint", OnlyProgramRow("18 " + kMarch + " 2011"), false, false,
     kSite + "pendalo.zip", "18 " + kMarch + " 2011"},
    {"WordBeforeDayReadsAsZero", OnlyProgramRow("Stand: " + kEqual), true, true,
     kSite + "pendalo.zip", "Stand: " + kEqual},
    {"NoProgramLink_LastAcceptedLinkComesBack", Page(Row("b.zip", "b.exe", kEqual)), false, false,
     kSite + "b.zip", ""},
    {"EmptyBody", "", false, false, "", ""},
    // The piece rule: a zero byte cuts off the rest of its 255-byte piece,
    // here removing a row that would otherwise be found first.
    {"ZeroByteMidPiece_CutsRestOfPiece",
     Padded("<html>" + std::string(1, '\0') + kEvilRow, 255) + OnlyProgramRow(kEqual), true, false,
     kSite + "pendalo.zip", kEqual},
    {"ZeroByteOpeningPiece_CutsWholePiece",
     Padded("<html>", 255) + Padded(std::string(1, '\0') + kEvilRow, 255) + OnlyProgramRow(kEqual),
     true, false, kSite + "pendalo.zip", kEqual},
    {"ZeroByteEndingPiece_LeavesNextPiece",
     Padded("<html>", 254) + std::string(1, '\0') + OnlyProgramRow(kEqual), true, false,
     kSite + "pendalo.zip", kEqual},
};

// GoogleTest finds this by argument type, so it must stay in the namespace of PageCase. Failures
// then show the name instead of a dump of the struct.
void PrintTo(const PageCase& c, std::ostream* os) {
    *os << c.Name;
}

class DownloadPageTest : public testing::TestWithParam<PageCase> {};

TEST_P(DownloadPageTest, GivesResultNewerAndLink) {
    const PageCase& page = GetParam();
    const ReleaseCheckResult result =
        EvaluateDownloadPage(page.Body, kName, ReleaseYear, ReleaseMonth, ReleaseDay, SiteAddress);

    EXPECT_EQ(result.Checked, page.Result);
    EXPECT_EQ(result.Newer, page.Newer);
    EXPECT_EQ(result.Link, page.Link);
    // EvaluateDownloadPage is given the raw body, but the scan called directly needs the zero-byte
    // cut applied first.
    EXPECT_EQ(ScanDownloadPage(PageTextOfBody(page.Body), kName, SiteAddress).DateText,
              page.DateText);
}

// Each name becomes part of a test name, so it must be unique within the table and hold just
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Pages, DownloadPageTest, testing::ValuesIn(kPageCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(ReleaseScanTest, ScanStopsAtSecondCellTag_WhenDateCellClosed) {
    const std::string page = OnlyProgramRow(kEqual) + Row("later.zip", kName, "1. Mai 2020");

    const PageScan scan = ScanDownloadPage(page, kName, SiteAddress);

    // The stopping tag leaves the state in the date cell. Had the scan gone on, later.zip, which
    // carries the same program name, could have replaced the link.
    EXPECT_EQ(scan.State, ScanState::InDateCell);
    EXPECT_EQ(scan.Link, kSite + "pendalo.zip");
    EXPECT_EQ(scan.DateText, kEqual);
}

TEST(ReleaseScanTest, TextWithoutOpeningBeforeCloseIsDropped) {
    // "x>" has no "<" before its ">", so only the tags after it count; a "<"
    // that follows an earlier "<" belongs to the same tag.
    const std::string page = "x><a href=\"a.zip\">" + kName + "</a> <td>a<x<y>" + kEqual + "<td>";

    const PageScan scan = ScanDownloadPage(page, kName, SiteAddress);

    // "<x<y>" goes as one tag and the text on either side joins up without a gap, giving "a18."
    // and the rest of the date.
    EXPECT_EQ(scan.DateText, "a" + kEqual);
}

TEST(ReleaseScanTest, EmptyLinkAddressBecomesSiteAddress) {
    // The tag closes right after the opening quote, so the address is empty and the site address
    // stands alone.
    const PageScan scan = ScanDownloadPage("<a href=\">" + kName + "</a>", kName, SiteAddress);

    EXPECT_EQ(scan.Link, kSite);
    EXPECT_EQ(scan.State, ScanState::SeekDateCell);
}

TEST(ReleaseScanTest, PageTextOfBody_CutsEachPieceAtItsFirstZeroByte) {
    // 600 bytes make pieces starting at 0, 255 and 510, the last one 90 bytes long.
    std::string body(600, 'a');
    body[3] = '\0';   // piece 0 keeps 3 bytes
    body[255] = '\0'; // piece 1 keeps nothing
    body[599] = '\0'; // piece 2 (90 bytes) keeps 89

    EXPECT_EQ(PageTextOfBody(body), std::string(3 + 89, 'a'));
}

TEST(Cp1252UpperCaseTest, FollowsWindows1252Capitals) {
    // a-z, umlauts, the 0x80-row letters and y with diaeresis have capitals;
    // sharp s, the division sign, digits and signs stay.
    EXPECT_EQ(Cp1252UpperCase("pendalo.exe 09"), "PENDALO.EXE 09");
    EXPECT_EQ(Cp1252UpperCase("\xE4\xF6\xFC\xE0\xFE"), "\xC4\xD6\xDC\xC0\xDE");
    // These capitals don't lie 0x20 lower as in the row above: 0x9A goes down by 0x10 to 0x8A, and
    // 0xFF by 0x60 to 0x9F.
    EXPECT_EQ(Cp1252UpperCase("\x9A\x9C\x9E\xFF"), "\x8A\x8C\x8E\x9F");
    // 0xF7 sits among letters that do shift by 0x20; shifting it too would turn the division sign
    // into the multiplication sign, 0xD7.
    EXPECT_EQ(Cp1252UpperCase("\xDF\xF7\xB5\xAA"), "\xDF\xF7\xB5\xAA");
}

struct DateCase {
    const char* Name;
    std::string DateText;
    bool Split;
    bool Newer;
};

// Numbers are read up to the first character that doesn't fit, and hexadecimal counts: 0x12 is 18.
// The last row shows that Newer can be true though the split failed; EvaluateDownloadPage reports
// neither for such a text, as the TabAfterDateStartEndsIt page expects.
const DateCase kDateCases[] = {
    {"Equal", kEqual, true, false},
    {"NoBlankAfterPoint", "18." + kMarch + " 2011", true, false},
    {"DayReadUpToItsStop", "18abc. " + kMarch + " 2011", true, false},
    {"DayInHexadecimal", "0x12. " + kMarch + " 2011", true, false},
    {"TwoBlanksBeforeYear", "18. " + kMarch + "  2011", true, false},
    {"YearReadUpToItsStop", "18. " + kMarch + " 2011 (neu)", true, false},
    {"MonthInSmallLettersIsNotCompared", "18. m\xE4rz 2011", true, false},
    {"LaterMonth", "18. Mai 2011", true, true},
    {"Empty", "", false, false},
    {"PointOnlyWithOtherDay", "17.", false, true},
};

void PrintTo(const DateCase& c, std::ostream* os) {
    *os << c.Name;
}

class ReleaseDateTest : public testing::TestWithParam<DateCase> {};

TEST_P(ReleaseDateTest, SplitsAndCompares) {
    const DateComparison comparison =
        CompareReleaseDate(GetParam().DateText, ReleaseYear, ReleaseMonth, ReleaseDay);

    // Split and Newer are checked separately because neither follows from the other.
    EXPECT_EQ(comparison.Split, GetParam().Split);
    EXPECT_EQ(comparison.Newer, GetParam().Newer);
}

INSTANTIATE_TEST_SUITE_P(Dates, ReleaseDateTest, testing::ValuesIn(kDateCases),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
