/*
 * Checks the scrambling of the eight credit texts in both directions: each text is cut into
 * four-byte words, and each word is combined by XOR with a key that turns left by one bit from
 * word to word. ScrambleTexts is held to exact words and to round trips, while UnscrambleWords
 * also gets hand-made pieces, scrambled by a helper here so that an error common to both functions
 * cannot hide. The built-in table must give the same texts as kMakerTexts. The last two tests
 * change the global GermanUI, which decides how German letters come out, so they run in a fixture
 * that puts it back.
 */
#include "support/copyrite.h"
#include "support/zusatz.h"

#include <gtest/gtest.h>

#include <bit>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Texts = std::array<std::string, 8>;

// The eight texts of the built-in table, as Windows-1252 bytes.
const Texts kMakerTexts = {"J\xF6rg Mustermann",
                           "Beispielstra\xDF"
                           "e 7",
                           "10115 Berlin",
                           "+49 30",
                           "23125-470",
                           "23125-471",
                           "joerg.mustermann@pendalo.example",
                           "http://www.pendalo.example/"};

// Four bytes as one word, the first byte lowest.
constexpr std::uint32_t Piece(char a, char b = 0, char c = 0, char d = 0) {
    // The cast to unsigned char comes first because plain char may be signed: a byte above 0x7F
    // would then widen to a negative number and set all the bits above it. Piece('a', 'b') gives
    // 0x00006261.
    return std::uint32_t(static_cast<unsigned char>(a)) |
           std::uint32_t(static_cast<unsigned char>(b)) << 8 |
           std::uint32_t(static_cast<unsigned char>(c)) << 16 |
           std::uint32_t(static_cast<unsigned char>(d)) << 24;
}

// Scrambles plain pieces the way the table is built, independently of the
// code under test.
std::vector<std::uint32_t> Scrambled(const std::vector<std::uint32_t>& pieces, std::uint32_t key) {
    std::vector<std::uint32_t> words;
    for (const std::uint32_t piece : pieces) {
        words.push_back(piece ^ key);
        // The key turns after its use, so the first word takes the key as given. The top bit comes
        // back at the bottom: 0x80000001 becomes 0x00000003. The key is a copy, so the caller's
        // value stays the same for unscrambling.
        key = std::rotl(key, 1);
    }
    return words;
}

class CreditsTest : public ::testing::Test {
protected:
    // GermanUI is global and outlives the test. TearDown also runs after a failed assertion, so
    // the tests that follow find the old value in any case.
    void SetUp() override { FSavedGermanUI = GermanUI; }
    void TearDown() override { GermanUI = FSavedGermanUI; }

private:
    bool FSavedGermanUI = false;
};

// "ABCDE" takes two words, the second with zeros behind the "E". An empty text is a single zero
// piece, and XOR with zero leaves the bare key, so the last seven words show the key doubling from
// 0x6 to 0x180.
TEST(ScrambleTexts, GivesKnownWords_LowByteFirstAndKeyRotatedLeft) {
    const Texts texts = {"ABCDE", "", "", "", "", "", "", ""};

    const auto words = ScrambleTexts(texts, 0x80000001u);

    // clang-format off
    const std::vector<std::uint32_t> expected = {
        0x44434241u ^ 0x80000001u, // "ABCD"
        0x00000045u ^ 0x00000003u, // "E" and the end of the text
        0x00000006u,               // the seven empty texts
        0x0000000Cu, 0x00000018u, 0x00000030u, 0x00000060u, 0x000000C0u, 0x00000180u};
    // clang-format on
    EXPECT_EQ(words, expected);
}

TEST(ScrambleTexts, UnscramblesToTheSameTexts) {
    const struct {
        const char* name;
        Texts texts;
        std::uint32_t key;
    } cases[] = {
        {"lengths 0 to 9",
         {"", "a", "ab", "abc", "abcd", "abcde", "abcdefgh", "abcdefghi"},
         0x12345678u},
        {"high bytes",
         {"\xE4\xF6\xFC\xDF", "\xC4\xD6\xDC", "\xFF\x80", "x", "", "", "", "\x01"},
         0xFFFFFFFFu},
        {"zero key", {"Name", "Street 1", "", "", "", "", "", "http://x.example/"}, 0u},
        {"the maker's texts", kMakerTexts, 0x80000000u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto words = ScrambleTexts(c.texts, c.key);
        std::size_t expectedCount = 0;
        // Every text needs at least one zero byte as its end. "abc" has room for it in its only
        // word (3 / 4 + 1 = 1), but "abcd" fills its word and needs a second one for the end (4 /
        // 4 + 1 = 2).
        for (const auto& text : c.texts)
            expectedCount += text.size() / 4 + 1;
        EXPECT_EQ(words.size(), expectedCount);
        EXPECT_EQ(UnscrambleWords(words, c.key), c.texts);
    }
}

TEST(ScrambleTexts, RejectsTextWithZeroByte) {
    // The length is given because a string built from the bare literal would stop at the zero
    // byte. Such a text has to be refused: the zero would be taken for its end, and "a" would come
    // back in its place.
    const Texts texts = {std::string("a\0b", 3), "", "", "", "", "", "", ""};

    EXPECT_THROW(ScrambleTexts(texts, 1u), std::invalid_argument);
}

// A zero byte anywhere in a piece ends the text, and a piece without one carries it on. So "abcd"
// stays open until the zero piece closes it, and "8888" followed by "8" gives the eighth text
// "88888", behind which nothing more is taken.
TEST(UnscrambleWords, FollowsTheEndRules) {
    const std::uint32_t key = 0xA5C3E1F7u;
    const struct {
        const char* name;
        std::vector<std::uint32_t> pieces;
        Texts expected;
    } cases[] = {
        {"zero-byte piece ends a text of four",
         {Piece('a', 'b', 'c', 'd'), Piece(0), Piece('e', 'f')},
         {"abcd", "ef", "", "", "", "", "", ""}},
        {"zero-byte piece right after an end gives an empty text",
         {Piece('a', 'b'), Piece(0), Piece('c')},
         {"ab", "", "c", "", "", "", "", ""}},
        {"zero in mid-piece drops the bytes behind it",
         {Piece('a', 'b', 'c', 'd'), Piece('e', 0, 'x', 'y'), Piece('f', 'g', 'h')},
         {"abcde", "fgh", "", "", "", "", "", ""}},
        {"early end keeps the text begun and leaves the rest empty",
         {Piece('a', 'b', 'c'), Piece('d', 'e', 'f', 'g'), Piece('h', 'i', 'j', 'k')},
         {"abc", "defghijk", "", "", "", "", "", ""}},
        {"pieces after the eighth text are dropped",
         {Piece('1'), Piece('2'), Piece('3'), Piece('4'), Piece('5'), Piece('6'), Piece('7'),
          Piece('8', '8', '8', '8'), Piece('8'), Piece('9', '9', '9', '9'), Piece('9')},
         {"1", "2", "3", "4", "5", "6", "7", "88888"}},
        {"empty table", {}, {"", "", "", "", "", "", "", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(UnscrambleWords(Scrambled(c.pieces, key), key), c.expected);
    }
}

// This ties the stored table and its key to the plain texts above. Whoever changes a credit must
// change both, or this test fails.
TEST(CreditWords, UnscrambleToTheMakerTexts) {
    EXPECT_EQ(UnscrambleWords(CreditWords, CreditKey), kMakerTexts);
}

TEST_F(CreditsTest, UnscrambleCredits_WritesGermanLettersOut_UnlessGermanUI) {
    const struct {
        const char* name;
        bool german;
        Texts expected;
    } cases[] = {
        {"German", true, kMakerTexts},
        {"English",
         false,
         {"Joerg Mustermann", "Beispielstrasse 7", "10115 Berlin", "+49 30", "23125-470",
          "23125-471", "joerg.mustermann@pendalo.example", "http://www.pendalo.example/"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GermanUI = c.german;

        // The language is read during this call, so GermanUI has to be set before it. The second
        // round starts with the credits of the first still in place, which shows that they are
        // replaced and not extended.
        UnscrambleCredits();

        const Texts credits = {CreditName,  CreditStreet, CreditCity, CreditPhoneRegion,
                               CreditPhone, CreditFax,    CreditMail, CreditWeb};
        EXPECT_EQ(credits, c.expected);
    }
}

// Only the seven German letters are written out; other accented bytes pass unchanged in English as
// well. The literals are split behind some bytes because a hex escape takes in every hex digit
// that follows, so the "e" of "Strasse" would become part of the number.
TEST_F(CreditsTest, Transliterate_WritesOutGermanLettersOnly_WhenNotGermanUI) {
    const struct {
        const char* text;
        const char* english;
    } cases[] = {
        {"Stra\xDF"
         "e",
         "Strasse"},
        {"\xC4\xD6\xDC", "AeOeUe"},
        {"\xE4\xF6\xFC\xDF", "aeoeuess"},
        {"M\xFC\xDF"
         "ig \xC4rger",
         "Muessig Aerger"},
        {"Caf\xE9 \xC5"
         "ngstr\xF8m \xF1",
         "Caf\xE9 \xC5"
         "ngstr\xF8m \xF1"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.english);
        GermanUI = true;
        EXPECT_EQ(Transliterate(c.text), c.text);
        GermanUI = false;
        EXPECT_EQ(Transliterate(c.text), c.english);
    }
}

} // namespace
