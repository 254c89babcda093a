// The fetch module as the program uses it: loaded from its file at the first
// release check and kept, and refused with a line on stderr (and a failed
// check, never a crash) when it is missing or not the module this program
// was built with.
#include "tests/ScopedEnvironment.h"
#include "tests/web/LocalHttpServer.h"
#include "web/FetchModuleLoader.h"
#include "web/ReleaseCheck.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

#include <string>

namespace {

const QString kModule = QStringLiteral(PENDALO_TEST_FETCH_MODULE);

bool Mapped(const QString& path) {
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    return maps.readAll().contains(QFile::encodeName(path));
}

class FetchModuleTest : public testing::Test {
protected:
    void SetUp() override { SetDownloadPageForTesting(FServer.Url()); }
    void TearDown() override {
        SetFetchModulePathForTesting({});
        SetDownloadPageForTesting(QUrl());
    }

    // Serves a page listing pendalo.exe released on `date`.
    void ServeRelease(const QByteArray& date) {
        FServer.Respond("200 OK", "<table><tr><td><a href=\"pendalo.zip\">PENDALO.EXE</a></td>"
                                  "<td>" +
                                      date + "</td><td>1</td></tr></table>");
    }

    // A proxy configured for this machine must not catch the loopback.
    ScopedEnvironment FNoProxy{"no_proxy", "127.0.0.1"};
    LocalHttpServer FServer;
};

TEST_F(FetchModuleTest, ReleaseCheckWorksThroughTheModule_AndKeepsItLoaded) {
    SetFetchModulePathForTesting(kModule);

    ServeRelease("18. M\xE4rz 2011");
    const ReleaseCheckResult same = CheckRelease("pendalo.exe", 2011, 3, 18);
    EXPECT_TRUE(Mapped(kModule));
    ServeRelease("2. April 2011");
    const ReleaseCheckResult other = CheckRelease("pendalo.exe", 2011, 3, 18);

    EXPECT_TRUE(same.Checked);
    EXPECT_FALSE(same.Newer);
    EXPECT_TRUE(other.Checked);
    EXPECT_TRUE(other.Newer);
    EXPECT_EQ(FServer.RequestCount(), 2);
    EXPECT_TRUE(FServer.LastRequestHead().contains("\r\nUser-Agent: GetHtml\r\n"));
    EXPECT_TRUE(Mapped(kModule)) << "the module must stay loaded after a fetch";
}

TEST_F(FetchModuleTest, ProgramLooksBesideItsOwnFolder) {
    const QString path = FetchModulePath();

    EXPECT_TRUE(path.startsWith(QCoreApplication::applicationDirPath() + QLatin1Char('/')))
        << path.toStdString();
    EXPECT_TRUE(path.endsWith(QStringLiteral("/pendalo/pendalo-fetch.so"))) << path.toStdString();
}

struct BrokenModule {
    const char* Name;
    QString Path;       // empty: a file of text in a temporary folder
    const char* Reason; // part of the line on stderr
};

class BrokenModuleTest : public FetchModuleTest,
                         public testing::WithParamInterface<BrokenModule> {};

TEST_P(BrokenModuleTest, FailsTheCheckWithALineOnStderr) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QString path = GetParam().Path;
    if (path.isEmpty()) {
        path = folder.filePath(QStringLiteral("pendalo-fetch.so"));
        QFile text(path);
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        text.write("not a shared object\n");
    }
    SetFetchModulePathForTesting(path);
    ServeRelease("18. M\xE4rz 2011");

    testing::internal::CaptureStderr();
    const ReleaseCheckResult first = CheckRelease("pendalo.exe", 2011, 3, 18);
    const ReleaseCheckResult again = CheckRelease("pendalo.exe", 2011, 3, 18);
    const std::string errors = testing::internal::GetCapturedStderr();

    EXPECT_FALSE(first.Checked);
    EXPECT_FALSE(again.Checked);
    EXPECT_EQ(FServer.RequestCount(), 0);
    const std::string line = errors.substr(0, errors.find('\n'));
    EXPECT_NE(line.find(path.toStdString()), std::string::npos) << errors;
    EXPECT_NE(line.find(GetParam().Reason), std::string::npos) << errors;

    // The real module still works after a refused one.
    SetFetchModulePathForTesting(kModule);
    EXPECT_TRUE(CheckRelease("pendalo.exe", 2011, 3, 18).Checked);
}

INSTANTIATE_TEST_SUITE_P(
    Modules, BrokenModuleTest,
    testing::Values(BrokenModule{"Missing", QStringLiteral("/nonexistent/pendalo/pendalo-fetch.so"),
                                 "no such file"},
                    BrokenModule{"NotASharedObject", QString(), "Cannot load library"},
                    BrokenModule{"WithoutEntry", QStringLiteral(PENDALO_TEST_FETCH_MODULE_NO_ENTRY),
                                 "no entry pendalo_fetch_module"},
                    BrokenModule{"OtherVersion",
                                 QStringLiteral(PENDALO_TEST_FETCH_MODULE_OTHER_VERSION),
                                 "this program needs version"}),
    [](const testing::TestParamInfo<BrokenModule>& info) { return std::string(info.param.Name); });

} // namespace
