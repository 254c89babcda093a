// Opening the information dialog's addresses: the mail link, the desktop
// opener and which download links from the page may be opened.
#include "web/Links.h"

#include <QUrl>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// Records every opened address.
class LinkTest : public testing::Test {
protected:
    // The opener captures this fixture and answers true, so a test sees success together with the
    // addresses in FOpened, and no desktop program starts.
    void SetUp() override {
        SetLinkOpenerForTesting([this](const QUrl& url) {
            FOpened.push_back(url);
            return true;
        });
    }
    // Setting an empty opener drops the one that captured this fixture; left in place, it would
    // point to a destroyed object in the next test.
    void TearDown() override { SetLinkOpenerForTesting({}); }

    std::vector<QUrl> FOpened;
};

// --- Mail link -----------------------------------------------------------------

TEST_F(LinkTest, MailLink_OpensAddressWithSubjectExactlyAsWritten) {
    OpenMailLink(nullptr, "info@pendalo.example");
    // An empty address is not refused: the link is still built and opened, with nothing between
    // "mailto:" and the blank.
    OpenMailLink(nullptr, "");

    ASSERT_EQ(FOpened.size(), 2u);
    // The blanks around "?" belong to the expected text. toString() gives the readable form, in
    // which an encoded blank shows as a blank again.
    EXPECT_EQ(FOpened[0].toString().toStdString(), "mailto:info@pendalo.example ? subject=Pendalo");
    EXPECT_EQ(FOpened[1].toString().toStdString(), "mailto: ? subject=Pendalo");
}

TEST_F(LinkTest, MailLink_TakesAddressAsWindows1252) {
    // Byte FC is ü in Windows-1252 and would be invalid as UTF-8, so the expected ü proves which
    // decoding is used.
    OpenMailLink(nullptr, "m\xFCller@pendalo.example");

    ASSERT_EQ(FOpened.size(), 1u);
    EXPECT_EQ(FOpened[0].toString(),
              QStringLiteral(u"mailto:müller@pendalo.example ? subject=Pendalo"));
}

// --- ShellOpen -------------------------------------------------------------------

TEST_F(LinkTest, ShellOpen_RefusesParameters_AndOpensNothing) {
    const QUrl url(QStringLiteral("http://www.pendalo.example/"));

    EXPECT_FALSE(ShellOpen(nullptr, url, "--new-window"));
    EXPECT_TRUE(FOpened.empty());
    // The same address opens once the parameters are gone, so the refusal above came from the
    // parameters and not from the address.
    EXPECT_TRUE(ShellOpen(nullptr, url));
    EXPECT_EQ(FOpened.size(), 1u);
}

TEST_F(LinkTest, ShellOpen_PassesOnOpenersAnswer) {
    // Replaces the recording opener from SetUp with one that fails; TearDown removes this one as
    // well.
    SetLinkOpenerForTesting([](const QUrl&) { return false; });

    EXPECT_FALSE(ShellOpen(nullptr, QUrl(QStringLiteral("http://www.pendalo.example/"))));
}

// --- Safety of the download link ----------------------------------------------

struct LinkCase {
    const char* Name;
    std::string Link;
    std::optional<std::string> Opens; // empty: the web address is opened instead
};

// Relative links resolve against the page: "files/pendalo.zip" takes the place of "downl1de.htm",
// while a path with a leading slash starts at the site's root.
const LinkCase kLinkCases[] = {
    {"FullHttpAddress", "http://mirror.example/p.zip", "http://mirror.example/p.zip"},
    {"FullHttpsAddress", "https://mirror.example/p.zip", "https://mirror.example/p.zip"},
    {"RelativeFolderLink", "files/pendalo.zip", "http://www.pendalo.example/files/pendalo.zip"},
    {"RootedPathStaysOnSite", "/usr/bin/xterm", "http://www.pendalo.example/usr/bin/xterm"},
    {"FileAddress", "file:///etc/passwd", std::nullopt},
    // With a host the address is complete, so only the scheme refuses it.
    {"FileAddressWithHost", "file://fileserver/share/setup.exe", std::nullopt},
    {"JavascriptAddress", "javascript:alert(1)", std::nullopt},
    {"DrivePath", "C:\\Windows\\system32\\calc.exe", std::nullopt},
    {"HttpWithoutHost", "http:pendalo.zip", std::nullopt},
    {"OtherScheme", "ftp://mirror.example/p.zip", std::nullopt},
    {"MailAddress", "mailto:x@pendalo.example", std::nullopt},
};

void PrintTo(const LinkCase& c, std::ostream* os) {
    *os << c.Name;
}

class DownloadLinkSafetyTest : public testing::TestWithParam<LinkCase> {};

TEST_P(DownloadLinkSafetyTest, AcceptsOnlyAbsoluteWebAddresses) {
    const QUrl page(QStringLiteral("http://www.pendalo.example/downl1de.htm"));

    const std::optional<QUrl> resolved = ResolveDownloadLink(GetParam().Link, page);

    // Must be an ASSERT: if a link were accepted against expectation, going on would dereference
    // the empty Opens below.
    ASSERT_EQ(resolved.has_value(), GetParam().Opens.has_value());
    if (resolved) {
        EXPECT_EQ(resolved->toString().toStdString(), *GetParam().Opens);
    }
}

// GoogleTest appends Name to the test's name, so each Name must be unique and hold no blanks or
// punctuation.
INSTANTIATE_TEST_SUITE_P(Links, DownloadLinkSafetyTest, testing::ValuesIn(kLinkCases),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
