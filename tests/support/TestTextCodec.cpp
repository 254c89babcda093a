// Turning the user's text bytes and the program's Windows-1252 texts into UTF-8.
#include "support/TextCodec.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct CodecCase {
    const char* Name;
    std::string Bytes;
    std::string Utf8;
};

// clang-format off
const CodecCase kUserTextCases[] = {
    {"EmptyText", "", ""},
    {"Ascii", "Tee um 7", "Tee um 7"},
    {"Utf8Umlauts", "Gr\xC3\xBC\xC3\x9F" "e", "Gr\xC3\xBC\xC3\x9F" "e"},
    {"Utf8FourByteCharacter", "\xF0\x9F\x95\x92 Tee", "\xF0\x9F\x95\x92 Tee"},
    {"Cp1252Umlauts", "Gr\xFC\xDF" "e", "Gr\xC3\xBC\xC3\x9F" "e"},
    {"Cp1252EuroSign", "5 \x80", "5 \xE2\x82\xAC"},
    {"Cp1252QuotationMarks", "\x84" "Hallo\x93", "\xE2\x80\x9EHallo\xE2\x80\x9C"},
    {"Cp1252UndefinedByteAsC1Control", "a\x81", "a\xC2\x81"},
    {"CutTwoByteSequenceDropped", "Gr\xC3\xBC\xC3", "Gr\xC3\xBC"},
    {"CutThreeByteSequenceDropped", "\xE2\x82\xAC \xE2\x82", "\xE2\x82\xAC "},
    {"CutFourByteSequenceDropped", "\xC3\xBC \xF0\x9F\x95", "\xC3\xBC "},
    // Windows-1252 words whose last letter also opens a UTF-8 sequence.
    {"Cp1252EndingInSharpS", "Spa\xDF", "Spa\xC3\x9F"},
    {"Cp1252EndingInEAcute", "Caf\xE9", "Caf\xC3\xA9"},
    {"InvalidSequenceInMiddle", "\xC3\xBC\xC3 x", "\xC3\x83\xC2\xBC\xC3\x83 x"},
    {"OverlongForm", "\xC0\xAF", "\xC3\x80\xC2\xAF"},
    {"Surrogate", "\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},
    {"BeyondUnicode", "\xF4\x90\x80\x80", "\xC3\xB4\xC2\x90\xE2\x82\xAC\xE2\x82\xAC"},
    {"CutOverlongStartIsNoUtf8", "\xC3\xBC\xE0\x80", "\xC3\x83\xC2\xBC\xC3\xA0\xE2\x82\xAC"},
    {"CutLeadBeyondUnicodeIsNoUtf8", "\xC3\xBC\xF5", "\xC3\x83\xC2\xBC\xC3\xB5"},
};
// clang-format on

class UserTextToUtf8Test : public ::testing::TestWithParam<CodecCase> {};

// The choice falls for the text as a whole: one broken sequence in the middle turns even the valid
// ones before it into Windows-1252 characters. A sequence cut off at the end is dropped where a
// complete one came before it, as in "Gr\xC3\xBC\xC3"; "Spa\xDF" has none and is read as
// Windows-1252.
TEST_P(UserTextToUtf8Test, ShowsUtf8AsItIs_AndEverythingElseAsWindows1252) {
    const CodecCase& c = GetParam();
    EXPECT_EQ(UserTextToUtf8(c.Bytes), c.Utf8);
}

INSTANTIATE_TEST_SUITE_P(Texts, UserTextToUtf8Test, ::testing::ValuesIn(kUserTextCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(Cp1252Test, EveryByteSurvivesRoundTripThroughUtf8) {
    // The counter is an int because an unsigned char would wrap to 0 after 255 and the loop would
    // not end.
    for (int b = 0; b < 256; ++b) {
        SCOPED_TRACE(b);
        // Built with a length, the string holds one byte even for the value 0, where a C string
        // would be empty.
        const std::string byte(1, static_cast<char>(b));
        EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(byte)), byte);
    }
}

// From 0x80 to 0x9F the code page has its own assignments, so 0x80 becomes the euro sign U+20AC
// with three bytes. From 0xA0 on the byte equals the code point: 0xE4 is U+00E4, in UTF-8 C3 A4.
TEST(Cp1252Test, MapsHighHalfToUnicode) {
    EXPECT_EQ(Cp1252ToUtf8("\x80\x8A\x9F\xA0\xE4\xFF"),
              "\xE2\x82\xAC\xC5\xA0\xC5\xB8\xC2\xA0\xC3\xA4\xC3\xBF");
}

// Each character gives one question mark, not each byte: the three bytes of the snowman become a
// single one.
TEST(Utf8ToCp1252Test, ReplacesMissingAndBrokenCharactersWithQuestionMark) {
    // A snowman, which Windows-1252 lacks, and a sequence cut off at the end.
    EXPECT_EQ(Utf8ToCp1252("Stra\xC3\x9F \xE2\x98\x83 \xC3"), "Stra\xDF ? ?");
}

} // namespace
