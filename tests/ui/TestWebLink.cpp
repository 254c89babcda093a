// The information dialog's web link as the user meets it: which message the
// release check's outcome gives, which address opens, and the busy cursor,
// with message boxes answered and the opener recorded.
#include "platform/MessageBox.h"
#include "platform/MessageBoxTesting.h"
#include "support/zusatz.h"
#include "tests/ScopedEnvironment.h"
#include "tests/web/LocalHttpServer.h"
#include "ui/WebLink.h"
#include "web/FetchModuleLoader.h"
#include "web/Links.h"
#include "web/ReleaseCheck.h"

#include <QCursor>
#include <QGuiApplication>
#include <QUrl>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

const std::string kCaption = "Pendalo";
const std::string kWebAddress = "http://www.pendalo.example/";
// The page is Windows-1252.
const std::string kMarch = "M\xE4rz";

// A message box as it was asked for, with the override cursor in force at that moment, or none.
struct ShownBox {
    std::string Text;
    std::string Caption;
    std::uint32_t Flags;
    std::optional<Qt::CursorShape> Cursor;
};

// Qt gives a null pointer when no override cursor is set. That becomes an empty optional, which
// compares unequal to every shape.
std::optional<Qt::CursorShape> CurrentOverrideCursor() {
    if (const QCursor* cursor = QGuiApplication::overrideCursor())
        return cursor->shape();
    return std::nullopt;
}

// Records every box and every opened address; answers boxes with FAnswer.
class LinkTest : public testing::Test {
protected:
    void SetUp() override {
        FGermanBefore = GermanUI;
        SetMessageBoxAnswererForTesting(
            [this](const std::string& text, const std::string& caption, std::uint32_t flags) {
                FBoxes.push_back({text, caption, flags, CurrentOverrideCursor()});
                // Only a box whose flags are exactly MB_YESNO gets FAnswer; others get IDOK. That
                // is why the failed-check rows can carry IDYES: it never reaches their MB_OK box.
                return flags == MB_YESNO ? FAnswer : IDOK;
            });
        // Notes the cursor at the moment of handing over, since it may be gone once OpenWebLink
        // returns.
        SetLinkOpenerForTesting([this](const QUrl& url) {
            FOpened.push_back(url);
            FCursorAtOpen = CurrentOverrideCursor();
            return FOpenerAccepts;
        });
        SetDownloadPageForTesting(FServer.Url());
        SetFetchModulePathForTesting(QStringLiteral(PENDALO_TEST_FETCH_MODULE));
    }
    void TearDown() override {
        GermanUI = FGermanBefore;
        // The answerer and the opener hold a pointer to this fixture, so they must be taken out
        // before it is destroyed.
        SetMessageBoxAnswererForTesting({});
        SetLinkOpenerForTesting({});
        SetDownloadPageForTesting(QUrl());
        SetFetchModulePathForTesting({});
        // Override cursors form a stack and each restore takes off one, so this repeats until none
        // is left for the next test.
        while (QGuiApplication::overrideCursor() != nullptr)
            QGuiApplication::restoreOverrideCursor();
    }

    // Serves a download page that lists this program with `href` and `date`.
    void ServeProgramRow(const std::string& href, const std::string& date) {
        const std::string page = "<table><tr><td><a href=\"" + href + "\">" + ExeBaseName() +
                                 ".exe</a></td><td>" + date + "</td><td>1 MB</td></tr></table>";
        // fromStdString keeps the bytes as they are, so the one-byte umlaut of kMarch reaches the
        // client as Windows-1252 and not as UTF-8.
        FServer.Respond("200 OK", QByteArray::fromStdString(page));
    }

    // A proxy configured for this machine must not catch the loopback.
    ScopedEnvironment FNoProxy{"no_proxy", "127.0.0.1"};
    LocalHttpServer FServer;
    bool FGermanBefore = false;
    // A test that sets no answer declines the download.
    int FAnswer = IDNO;
    bool FOpenerAccepts = true; // false: no program to open addresses, or it cannot start
    std::vector<ShownBox> FBoxes;
    std::vector<QUrl> FOpened;
    // Stays empty until the opener is called, and then holds the cursor of the latest call.
    std::optional<Qt::CursorShape> FCursorAtOpen;
};

// --- Web link: outcome, message and opened address ---------------------------

enum class Page { Latest, Newer, NotListed, DayDiffersButNoYear, SiteRefuses };
// Which address has to reach the opener: the one given to OpenWebLink, or the link from the served
// row.
enum class Opens { WebAddress, DownloadLink };

// A row of the table: what the site serves and the user answers, then the one box and the one
// address that must follow.
struct OutcomeCase {
    const char* Name;
    bool German;
    Page Served;
    int Answer;
    std::string Text;
    std::uint32_t Flags;
    Opens Expected;
    // Comes last and has a default, so only rows that need another link name one.
    std::string Href = "files/pendalo-2.zip";
};

// These texts must stand above kOutcomeCases: its rows copy them while the program starts, and
// objects in one source file are initialised in the order they are defined.
const std::string kFailedDE = "Konnte die Version dieses Programmes nicht prüfen!";
const std::string kFailedEN = "Could not check the release of this program!";
const std::string kNewDE =
    "Es gibt eine neue Version dieses Programmes! Möchten Sie diese jetzt laden?";
const std::string kNewEN =
    "There is a new release of this program! Would you like to download it now?";
const std::string kLatestDE = "Dieses Programm ist auf dem neuesten Stand.";
const std::string kLatestEN = "This program is the latest release.";

const OutcomeCase kOutcomeCases[] = {
    {"Latest_German", true, Page::Latest, IDNO, kLatestDE, MB_OK, Opens::WebAddress},
    {"Latest_English", false, Page::Latest, IDNO, kLatestEN, MB_OK, Opens::WebAddress},
    {"NewerAnsweredYes_German", true, Page::Newer, IDYES, kNewDE, MB_YESNO, Opens::DownloadLink},
    {"NewerAnsweredYes_English", false, Page::Newer, IDYES, kNewEN, MB_YESNO, Opens::DownloadLink},
    {"NewerAnsweredNo_German", true, Page::Newer, IDNO, kNewDE, MB_YESNO, Opens::WebAddress},
    {"NewerAnsweredNo_English", false, Page::Newer, IDNO, kNewEN, MB_YESNO, Opens::WebAddress},
    {"CheckFailed_German", true, Page::NotListed, IDYES, kFailedDE, MB_OK, Opens::WebAddress},
    {"CheckFailed_English", false, Page::NotListed, IDYES, kFailedEN, MB_OK, Opens::WebAddress},
    {"SiteRefusesConnections", false, Page::SiteRefuses, IDYES, kFailedEN, MB_OK,
     Opens::WebAddress},
    // The check fails after the day was found to differ: the failure box is
    // still followed by the web address, never by an unasked download.
    {"CheckFailedWithDayDiffering_OpensWebAddress", false, Page::DayDiffersButNoYear, IDYES,
     kFailedEN, MB_OK, Opens::WebAddress},
    // A download link that is no web address is not opened.
    {"FileLinkAnsweredYes_OpensWebAddress", false, Page::Newer, IDYES, kNewEN, MB_YESNO,
     Opens::WebAddress, "file:///etc/passwd"},
    {"DrivePathAnsweredYes_OpensWebAddress", false, Page::Newer, IDYES, kNewEN, MB_YESNO,
     Opens::WebAddress, "C:/Windows/system32/calc.exe"},
};

// Stands in the same namespace as OutcomeCase, as GoogleTest looks it up there by the argument's
// type.
void PrintTo(const OutcomeCase& c, std::ostream* os) {
    *os << c.Name;
}

// LinkTest already is a testing::Test, so the parameter comes in through WithParamInterface;
// TestWithParam would add a second Test base.
class WebLinkOutcomeTest : public LinkTest, public testing::WithParamInterface<OutcomeCase> {};

TEST_P(WebLinkOutcomeTest, ShowsOneBoxAndOpensOneAddress) {
    const OutcomeCase& c = GetParam();
    GermanUI = c.German;
    FAnswer = c.Answer;
    switch (c.Served) {
    case Page::Latest:
        // The date that counts as the latest release, the same day the information dialog shows.
        ServeProgramRow(c.Href, "18. " + kMarch + " 2011");
        break;
    case Page::Newer:
        ServeProgramRow(c.Href, "2. Mai 2012");
        break;
    case Page::NotListed:
        FServer.Respond("404 Not Found", "<html>Not here</html>");
        break;
    case Page::DayDiffersButNoYear:
        // No space between month and year: the day 17 can be read and differs from 18, but the
        // check still has to end as failed.
        ServeProgramRow(c.Href, "17. " + kMarch + "2011");
        break;
    case Page::SiteRefuses:
        // Replaces the page from SetUp with a port on which nobody listens, so the connection
        // itself fails and no answer comes.
        SetDownloadPageForTesting(
            QUrl(QStringLiteral("http://127.0.0.1:%1/downl1de.htm").arg(UnusedLocalPort())));
        break;
    }

    // Check, box and opening are all done when this returns, so the records can be read right
    // away.
    OpenWebLink(nullptr, kCaption, kWebAddress);

    // An ASSERT, since the lines below read the first entry. The exact count also rules out a
    // second box.
    ASSERT_EQ(FBoxes.size(), 1u);
    EXPECT_EQ(FBoxes[0].Text, c.Text);
    EXPECT_EQ(FBoxes[0].Caption, kCaption);
    EXPECT_EQ(FBoxes[0].Flags, c.Flags);
    ASSERT_EQ(FOpened.size(), 1u);
    // The row's link is relative, "files/pendalo-2.zip", so the opened address must be that link
    // resolved against the server's page.
    const QUrl expected = c.Expected == Opens::DownloadLink
                              ? FServer.Url("/files/pendalo-2.zip")
                              : QUrl(QString::fromStdString(kWebAddress));
    EXPECT_EQ(FOpened[0].toString().toStdString(), expected.toString().toStdString());
}

INSTANTIATE_TEST_SUITE_P(Outcomes, WebLinkOutcomeTest, testing::ValuesIn(kOutcomeCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(LinkTest, WebLink_ShowsBusyCursorUntilHandOver_ThenDefaultCursor) {
    ServeProgramRow("files/pendalo-2.zip", "2. Mai 2012");
    FAnswer = IDYES;
    // Puts a cursor on the stack that OpenWebLink did not set, to see what becomes of it.
    QGuiApplication::setOverrideCursor(Qt::CrossCursor); // set before the click

    OpenWebLink(nullptr, kCaption, kWebAddress);

    ASSERT_EQ(FBoxes.size(), 1u);
    EXPECT_EQ(FBoxes[0].Cursor, Qt::WaitCursor);
    EXPECT_EQ(FCursorAtOpen, Qt::WaitCursor);
    // Not only the wait cursor is gone but also the cross set before the call.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// --- An address that cannot be opened -----------------------------------------------

TEST_F(LinkTest, WebLink_SaysTheAddressCouldNotBeOpened_AfterTheCheckAsBefore) {
    const struct {
        const char* Name;
        bool German;
        int Answer;
        // A part of the address is enough: for the download link only the path is given, because
        // the part before it comes from FServer.
        const char* Expected; // the address told
        // Phrases the second box must contain. The download row lists no "xdg-utils", which leaves
        // open whether its box names it.
        std::vector<std::string> Words;
    } cases[] = {
        {"web address, German",
         true,
         IDNO,
         "http://www.pendalo.example/",
         {"Diese Adresse ließ sich nicht öffnen", "xdg-utils"}},
        {"web address, English",
         false,
         IDNO,
         "http://www.pendalo.example/",
         {"This address could not be opened", "xdg-utils"}},
        {"download link, English",
         false,
         IDYES,
         "/files/pendalo-2.zip",
         {"This address could not be opened"}},
    };
    // Holds for all rows, and the one page served below answers the check of each pass.
    FOpenerAccepts = false;
    ServeProgramRow("files/pendalo-2.zip", "2. Mai 2012");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        GermanUI = c.German;
        FAnswer = c.Answer;
        // The fixture lives through all passes, so its records are emptied for the counts below to
        // mean one pass.
        FBoxes.clear();
        FOpened.clear();

        OpenWebLink(nullptr, kCaption, kWebAddress);

        // The check's question as always, the address tried once, then the
        // box that says it did not open, with the address in it.
        ASSERT_EQ(FBoxes.size(), 2u);
        // The same question in every row; only the answer decides whether the web address or the
        // download link is tried.
        EXPECT_EQ(FBoxes[0].Text, c.German ? kNewDE : kNewEN);
        ASSERT_EQ(FOpened.size(), 1u);
        // Taken from what the opener received, so the box has to name the address really tried.
        const std::string tried = FOpened[0].toString().toStdString();
        EXPECT_NE(tried.find(c.Expected), std::string::npos) << tried;
        EXPECT_NE(FBoxes[1].Text.find("\n\n" + tried + "\n\n"), std::string::npos)
            << FBoxes[1].Text;
        for (const std::string& word : c.Words)
            EXPECT_NE(FBoxes[1].Text.find(word), std::string::npos) << FBoxes[1].Text;
        EXPECT_EQ(FBoxes[1].Caption, kCaption);
        EXPECT_EQ(FBoxes[1].Flags, MB_OK | MB_ICONSTOP);
        // The wait cursor must be gone on this path too, although the opening failed.
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }
}

TEST_F(LinkTest, WebLink_SaysNothingMore_WhenTheAddressOpens) {
    // The latest release's date, so the only box is the plain message and FAnswer plays no part.
    // With the opener accepting by default, no second box may follow.
    ServeProgramRow("files/pendalo-2.zip", "18. " + kMarch + " 2011");
    OpenWebLink(nullptr, kCaption, kWebAddress);
    EXPECT_EQ(FBoxes.size(), 1u);
    EXPECT_EQ(FOpened.size(), 1u);
}

} // namespace
