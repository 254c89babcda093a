/*
 * Checks small text helpers against tables of inputs and expected results: English ordinals, the
 * program name in a path, trimming, replacing, the test for a German locale, and month names. The
 * choice of language is the one part that depends on outside state, since InitLanguage reads
 * environment variables and sets the global GermanUI. Its fixture therefore saves both, clears the
 * variables before the test and restores everything afterwards. In the tables each row is named by
 * a trace, so a failure tells which row it was.
 */
#include "support/zusatz.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

// The last two digits decide before the last one does: 111 ends in 11 and takes "th", while 101
// ends in 01 and takes "st". The largest 32-bit value is there to show that the number is treated
// as unsigned.
TEST(OrdinalText, AppendsEnglishSuffix_WithTeensAlwaysTh) {
    const struct {
        std::uint32_t n;
        const char* expected;
    } cases[] = {
        // clang-format off
        {0, "0th"},       {1, "1st"},     {2, "2nd"},     {3, "3rd"},
        {4, "4th"},       {11, "11th"},   {12, "12th"},   {13, "13th"},
        {18, "18th"},     {21, "21st"},   {22, "22nd"},   {23, "23rd"},
        {31, "31st"},     {101, "101st"}, {111, "111th"}, {112, "112th"},
        {113, "113th"},   {1002, "1002nd"},
        {4294967295u, "4294967295th"},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(OrdinalText(c.n), c.expected);
    }
}

// Slash, backslash and the colon of a drive all count as separators. The folder has to go before
// the extension is looked for, otherwise "build.d/pendalo" would be cut at the dot of the folder.
// Only the last extension goes, so "my.clock.exe" keeps "my.clock".
TEST(ExeBaseName, TakesNameBehindLastSeparator_WithoutLastExtension) {
    const struct {
        const char* path;
        const char* expected;
    } cases[] = {
        {"/usr/bin/pendalo", "pendalo"},
        {"/opt/tools/my.clock.exe", "my.clock"},
        {"/home/user/build.d/pendalo", "pendalo"}, // a dot in a folder is no extension
        {"C:\\Programme\\Pendalo\\Pendalo.exe", "Pendalo"},
        {"C:Pendalo.exe", "Pendalo"},
        {"pendalo.exe", "pendalo"},
        {"pendalo", "pendalo"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ExeBaseNameOf(c.path), c.expected);
    }
}

TEST(ExeBaseName, NamesTheRunningProgram) {
    // The expected name is that of the test program itself, so renaming its build target means
    // changing it here.
    EXPECT_EQ(ExeBaseName(), "test_zusatz");
}

// Only the space counts as a blank. A tab is ordinary text and also shields what lies behind it: "
// a\t" loses its space in front but keeps the tab.
TEST(TrimBlanks, RemovesOnlyOuterBlanks) {
    const struct {
        std::string text;
        std::string expected;
    } cases[] = {
        {"  ab  ", "ab"},  {"", ""},        {"    ", ""},       {"a b", "a b"},
        {"\tab ", "\tab"}, {" a\t", "a\t"}, {" x  y ", "x  y"},
    };
    for (const auto& c : cases) {
        // The brackets make outer blanks visible in the message of a failure.
        SCOPED_TRACE("[" + c.text + "]");
        EXPECT_EQ(TrimBlanks(c.text), c.expected);
    }
}

// The search goes on behind each replacement. In "aab" the "ab" becomes "b" and the result "ab"
// stays, although it matches again; with "x" replaced by "xx" a search that started over would
// never end. An empty search text would match at every position, so it has to change nothing.
TEST(ReplaceAll, ReplacesLeftToRight_WithoutSearchingReplacementsAgain) {
    const struct {
        const char* name;
        std::string text, search, replacement, expected;
    } cases[] = {
        {"non-overlapping from the left", "aaa", "aa", "b", "ba"},
        {"replacement holds the search text", "x", "x", "xx", "xx"},
        {"replacement builds a new match", "aab", "ab", "b", "ab"},
        {"every occurrence",
         "Stra\xDF"
         "e \xDF\xDF",
         "\xDF", "ss", "Strasse ssss"},
        {"case-sensitive", "Aa aA", "a", "e", "Ae eA"},
        {"empty replacement deletes", "abcabc", "bc", "", "aa"},
        {"no occurrence", "abc", "x", "y", "abc"},
        {"empty text", "", "a", "b", ""},
        {"empty search text changes nothing", "abc", "", "x", "abc"},
        {"zero bytes are ordinary", std::string("a\0b\0", 4), std::string("\0", 1), "-", "a-b-"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // ReplaceAll works in place and the table is const, so each row needs a copy.
        std::string text = c.text;
        ReplaceAll(text, c.search, c.replacement);
        EXPECT_EQ(text, c.expected);
    }
}

// The language must be exactly "de", in lower case, and end there or before the country or
// character set. "den" and "dsb_DE" only look similar, and a country DE alone does not make a
// locale German.
TEST(IsGermanLocaleName, IsTrueExactlyForLanguageDe) {
    const struct {
        const char* name;
        bool german;
    } cases[] = {
        {"de_DE", true},       {"de_AT", true},      {"de_CH", true},
        {"de_LU", true},       {"de_LI", true},      {"de", true},
        {"de_DE.UTF-8", true}, {"de_AT@euro", true}, {"de_CH.ISO-8859-1@euro", true},
        {"de.UTF-8", true},    {"en_US", false},     {"en_GB.UTF-8", false},
        {"fr_FR", false},      {"nl_NL", false},     {"C", false},
        {"C.UTF-8", false},    {"POSIX", false},     {"", false},
        {"dsb_DE", false},     {"DE_de", false},     {"den", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsGermanLocaleName(c.name), c.german);
    }
}

// Sets the locale variables for one test and puts the old values back.
class LocaleEnvironment : public ::testing::Test {
protected:
    // The order is that of precedence, and the position links each name to its entry in FSaved and
    // to the values in GermanWith, so all three must change together.
    static constexpr const char* kVariables[] = {"LC_ALL", "LC_MESSAGES", "LANG"};

    void SetUp() override {
        for (const char* name : kVariables) {
            const char* value = std::getenv(name);
            // The value is copied because the pointer from getenv may become invalid once the
            // environment changes, as it does on the next line. An unset variable is kept apart
            // from an empty one, so that TearDown can restore exactly what was there.
            FSaved.push_back(value ? std::optional<std::string>(value) : std::nullopt);
            unsetenv(name);
        }
        FSavedGermanUI = GermanUI;
    }
    void TearDown() override {
        for (std::size_t i = 0; i < FSaved.size(); ++i) {
            if (FSaved[i])
                setenv(kVariables[i], FSaved[i]->c_str(), 1);
            else
                unsetenv(kVariables[i]);
        }
        GermanUI = FSavedGermanUI;
    }

    // A null pointer removes the variable, while an empty string sets it to an empty value. The
    // two are different states of the environment, and the table below uses both.
    bool GermanWith(const char* lcAll, const char* lcMessages, const char* lang) {
        const char* values[] = {lcAll, lcMessages, lang};
        for (std::size_t i = 0; i < 3; ++i) {
            if (values[i])
                setenv(kVariables[i], values[i], 1);
            else
                unsetenv(kVariables[i]);
        }
        GermanUI = !GermanUI; // InitLanguage must set the flag either way
        InitLanguage();
        return GermanUI;
    }

private:
    std::vector<std::optional<std::string>> FSaved;
    bool FSavedGermanUI = false;
};

// The first variable that is set and not empty decides alone, even if it is not German:
// LC_MESSAGES "C" wins over LANG "de_DE", whereas an empty LC_ALL lets "de_LU" decide. With
// nothing to go by, the language is not German.
TEST_F(LocaleEnvironment, InitLanguage_FollowsLcAllThenLcMessagesThenLang) {
    const struct {
        const char* name;
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        bool german;
    } cases[] = {
        {"nothing set", nullptr, nullptr, nullptr, false},
        {"LANG alone", nullptr, nullptr, "de_DE.UTF-8", true},
        {"LC_MESSAGES over LANG", nullptr, "de_CH", "en_US.UTF-8", true},
        {"LC_MESSAGES C over LANG", nullptr, "C", "de_DE", false},
        {"LC_ALL over both", "en_US.UTF-8", "de_DE", "de_DE", false},
        {"LC_ALL German", "de_AT@euro", "fr_FR", "en_GB", true},
        {"empty LC_ALL is skipped", "", "de_LU", "en_US", true},
        {"all empty", "", "", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GermanWith(c.lcAll, c.lcMessages, c.lang), c.german);
    }
}

TEST(MonthNames, CountFromJanuary_AsWindows1252Bytes) {
    const struct {
        int month;
        std::string_view german;
        std::string_view english;
    } cases[] = {
        {1, "Januar", "January"},
        // One byte for the umlaut, as the maker's download page writes it.
        {3, std::string_view("\x4D\xE4\x72\x7A", 4), "March"},
        {5, "Mai", "May"},
        {12, "Dezember", "December"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.month);
        EXPECT_EQ(MonthNamesDE(c.month), c.german);
        EXPECT_EQ(MonthNamesEN(c.month), c.english);
    }
}

// 0 and 13 lie just beyond the two ends, and -1 is a negative number that must not be used as an
// index. All three give an empty name rather than an error.
TEST(MonthNames, AreEmptyOutsideOneToTwelve) {
    for (int month : {0, 13, -1}) {
        SCOPED_TRACE(month);
        EXPECT_EQ(MonthNamesDE(month), "");
        EXPECT_EQ(MonthNamesEN(month), "");
    }
}

} // namespace
