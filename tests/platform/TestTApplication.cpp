// The application title as the program reads it back: the tooltip and the
// error box take it from there.
#include "platform/TApplication.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>

namespace {

struct TitleCase {
    const char* Name;
    std::string Set;
    std::string ReadBack;

    friend void PrintTo(const TitleCase& row, std::ostream* out) { *out << row.Name; }
};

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

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int appArgc = 1;
    char name[] = "test_tapplication";
    char* appArgv[] = {name, nullptr};
    TApplication app(appArgc, appArgv);
    return RUN_ALL_TESTS();
}
