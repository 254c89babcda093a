// The tray's own texts follow the interface language: the no-tray notice and
// the menu's entry that opens the dialog.
#include "support/zusatz.h"
#include "ui/TrayTexts.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

// One language and the texts expected in it; BodyPart is only a phrase out of the longer notice.
struct LanguageCase {
    const char* Name;
    bool German;
    QString Summary;
    QString BodyPart;
    QString Information;

    // GoogleTest finds this by the argument's type and prints the name instead of the raw bytes.
    friend void PrintTo(const LanguageCase& row, std::ostream* out) { *out << row.Name; }
};

const LanguageCase kCases[] = {
    {"German", true, "Kein Infobereich", "sobald einer startet", "Informationen …"},
    {"English", false, "No notification area", "as soon as one starts", "Information …"},
};

class TrayTextsTest : public ::testing::TestWithParam<LanguageCase> {
protected:
    void TearDown() override { GermanUI = FBefore; }
    // Set when the fixture is built, before the test body changes GermanUI. GoogleTest builds a
    // new fixture for each row, so each one saves and restores the value itself.
    bool FBefore = GermanUI;
};

TEST_P(TrayTextsTest, SpeakTheInterfaceLanguage) {
    GermanUI = GetParam().German;

    // Fetched only after GermanUI is set.
    const TrayTexts texts = TrayTextsOfTheLanguage();

    EXPECT_EQ(texts.NoTraySummary, GetParam().Summary);
    EXPECT_TRUE(texts.NoTrayBody.startsWith(QStringLiteral("Pendalo ")));
    EXPECT_TRUE(texts.NoTrayBody.contains(GetParam().BodyPart)) << qPrintable(texts.NoTrayBody);
    EXPECT_EQ(texts.MenuInformation, GetParam().Information);
}

INSTANTIATE_TEST_SUITE_P(Languages, TrayTextsTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
