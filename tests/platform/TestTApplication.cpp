// The application title as the program reads it back: the tooltip and the
// error box take it from there; and the error box itself.
#include "platform/MessageBox.h"
#include "platform/MessageBoxTesting.h"
#include "platform/TApplication.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Sets titles on the one application object and checks what it hands back, first directly through
// Title() and then as the caption of the box that ShowException brings up. The title rows run as
// parameterised tests, while the box test puts a recording function in place of the real box and
// runs the event loop until a box arrives. Both reach the object through the global Application,
// so the instance in main has to live for the whole run.
struct TitleCase {
    const char* Name;
    std::string Set;
    std::string ReadBack;

    // GoogleTest finds this through argument-dependent lookup and prints the row's name instead of
    // the raw bytes of the struct.
    friend void PrintTo(const TitleCase& row, std::ostream* out) { *out << row.Name; }
};

// The lengths given with the literals keep the zero bytes, as a string built from the literal
// alone would end at the first one. In the last row the zero byte sits at offset 260, behind the
// cut, so the cut alone decides the result.
const TitleCase kTitleCases[] = {
    {"PlainText", "Kaffee & Kuchen", "Kaffee & Kuchen"},
    {"CutAt255Bytes", std::string(300, 'a'), std::string(255, 'a')},
    {"EndsAtZeroByte", std::string("Tee\0mit Zitrone", 15), "Tee"},
    {"ZeroByteFirst", std::string("\0Tee", 4), ""},
    {"ZeroByteBehindTheCut", std::string(260, 'b') + std::string(1, '\0'), std::string(255, 'b')},
};

class TitleTest : public ::testing::TestWithParam<TitleCase> {};

TEST_P(TitleTest, ReadsBackAsAWindowTitleHoldsIt) {
    Application->SetTitle(GetParam().Set);

    EXPECT_EQ(Application->Title(), GetParam().ReadBack);
}

INSTANTIATE_TEST_SUITE_P(Titles, TitleTest, ::testing::ValuesIn(kTitleCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// The error box shows the error's message as the system wrote it, in the
// user's language, under the title as the schedule file holds it (UTF-8 or
// Windows-1252), whatever their script.
TEST(ErrorBox, ShowsTheMessageUnderTheTitleInAnyScript) {
    const struct {
        const char* name;
        // The Windows-1252 literal is split behind its second \xFC, because the c that follows
        // would otherwise be read as one more hex digit.
        std::string title;
        const char* message;
        std::string caption;
    } cases[] = {
        {"Cyrillic", "Доброе утро", "Read error in Pendalo.Txt: Ошибка ввода/вывода",
         "Доброе утро"},
        {"Japanese", "おはよう", "Read error in Pendalo.Txt: 入出力エラーです", "おはよう"},
        {"Windows-1252 title",
         "Fr\xFChst\xFC"
         "ck",
         "Read error in Pendalo.Txt: Eingabe-/Ausgabefehler", "Frühstück"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<std::string, std::string>> boxes;
        // The function holds boxes by reference and so must be taken out before boxes goes out of
        // scope at the end of the round.
        SetMessageBoxAnswererForTesting(
            [&](const std::string& text, const std::string& caption, std::uint32_t) {
                boxes.emplace_back(text, caption);
                return IDOK;
            });
        Application->SetTitle(c.title);

        Application->ShowException(std::runtime_error(c.message));
        QElapsedTimer clock;
        clock.start();
        // Ends with the first recorded box, or after five seconds so that a box that never comes
        // fails the test instead of hanging it.
        while (boxes.empty() && !clock.hasExpired(5000))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // Comes before the ASSERT below, which leaves the test on failure and would otherwise
        // leave a function behind that refers to a dead vector.
        SetMessageBoxAnswererForTesting({});

        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].first, c.message);
        EXPECT_EQ(boxes[0].second, c.caption);
    }
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Must happen before the application object is built, since Qt picks its platform plugin then.
    // A platform set from outside is kept.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int appArgc = 1;
    char name[] = "test_tapplication";
    char* appArgv[] = {name, nullptr};
    TApplication app(appArgc, appArgv);
    return RUN_ALL_TESTS();
}
