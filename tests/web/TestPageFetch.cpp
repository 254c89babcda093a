// Fetching the download page from a real HTTP server on 127.0.0.1.
#include "support/Release.h"
#include "support/copyrite.h"
#include "tests/ScopedEnvironment.h"
#include "tests/web/LocalHttpServer.h"
#include "web/FetchModuleLoader.h"
#include "web/PageFetch.h"
#include "web/ReleaseCheck.h"

#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace std::chrono_literals;

class PageFetchTest : public testing::Test {
protected:
    void SetUp() override {
        SetFetchModulePathForTesting(QStringLiteral(PENDALO_TEST_FETCH_MODULE));
    }
    void TearDown() override {
        SetFetchTimeoutForTesting(0ms);
        SetDownloadPageForTesting(QUrl());
        SetFetchModulePathForTesting({});
    }

    // A proxy configured for this machine must not catch the loopback.
    ScopedEnvironment FNoProxy{"no_proxy", "127.0.0.1"};
    LocalHttpServer FServer;
};

QByteArray PageOfSize(int size) {
    QByteArray page;
    for (int row = 0; page.size() < size; ++row)
        page += "<tr><td>row " + QByteArray::number(row) + "</td></tr>\r\n";
    page.truncate(size);
    return page;
}

TEST_F(PageFetchTest, ReturnsWholeBody_WhenItArrivesInSeveralReads) {
    const QByteArray page = PageOfSize(3000);
    FServer.Respond("200 OK", page, 5);

    const std::string body = FetchPage(FServer.Url());

    EXPECT_EQ(body, page.toStdString());
}

TEST_F(PageFetchTest, SendsGetWithUserAgentGetHtml) {
    FServer.Respond("200 OK", "x");

    FetchPage(FServer.Url());

    const QByteArray head = FServer.LastRequestHead();
    EXPECT_TRUE(head.startsWith("GET /downl1de.htm HTTP/1.1\r\n")) << head.toStdString();
    EXPECT_TRUE(head.contains("\r\nUser-Agent: GetHtml\r\n")) << head.toStdString();
}

TEST_F(PageFetchTest, ReturnsBody_WhenStatusIsNotFound) {
    FServer.Respond("404 Not Found", "<html>gone</html>");

    EXPECT_EQ(FetchPage(FServer.Url()), "<html>gone</html>");
}

TEST_F(PageFetchTest, ReturnsNothing_WhenServerStallsPastTimeout) {
    SetFetchTimeoutForTesting(300ms);
    FServer.Stall("<html><table>"); // part of the body, then silence

    EXPECT_EQ(FetchPage(FServer.Url()), "");
}

TEST_F(PageFetchTest, KeepsTimersRunning_WhileWaiting) {
    SetFetchTimeoutForTesting(300ms);
    FServer.Stall("");
    bool timerRan = false;
    QTimer::singleShot(0, [&] { timerRan = true; });

    FetchPage(FServer.Url());

    EXPECT_TRUE(timerRan);
}

TEST_F(PageFetchTest, StopsAtCap_WhenBodyNeverEnds) {
    FServer.SendEndless();

    const std::string body = FetchPage(FServer.Url());

    ASSERT_EQ(body.size(), MaxPageBytes);
    for (std::size_t i = 0; i < body.size(); i += 4099)
        ASSERT_EQ(body[i], LocalHttpServer::EndlessByte(i)) << "at " << i;
    EXPECT_EQ(body.back(), LocalHttpServer::EndlessByte(body.size() - 1));
}

TEST_F(PageFetchTest, CheckReleaseReadsServedPage) {
    FServer.Respond("200 OK", "<table><tr><td><a href=\"pendalo.zip\">PENDALO.EXE</a></td>"
                              "<td>18. M\xE4rz 2012</td><td>1</td></tr></table>");
    SetDownloadPageForTesting(FServer.Url());
    const ReleaseCheckResult result =
        CheckRelease("pendalo.exe", ReleaseYear, ReleaseMonth, ReleaseDay);

    EXPECT_TRUE(result.Checked);
    EXPECT_TRUE(result.Newer);
    EXPECT_EQ(result.Link.substr(result.Link.size() - 11), "pendalo.zip");
}

// The dialog shows and opens the web address of the credits, while the
// release check asks the page under the site address the program is built
// with. Both must name the same site: after changing one, change the other
// (PENDALO_SITE_ADDRESS, or the credit table with tools/credits).
TEST(DownloadPageAddressTest, LiesUnderTheWebAddressTheDialogShows) {
    const std::string webAddress = UnscrambleWords(CreditWords, CreditKey)[7];

    EXPECT_EQ(DownloadPageAddress().toString().toStdString(), webAddress + "downl1de.htm");
}

} // namespace
