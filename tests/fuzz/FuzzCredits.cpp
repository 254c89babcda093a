// The credits unscrambling on any word table and key: the first four bytes
// are the key, the rest the words (lowest byte first). Every table must
// unscramble into eight texts without zero bytes and no longer than the
// table, scramble back into a table that gives the same texts, and the
// texts must transliterate fully for a non-German interface.
#include "support/copyrite.h"
#include "support/zusatz.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

void Fail(const char* what) {
    std::fprintf(stderr, "credits: %s\n", what);
    std::abort();
}

std::uint32_t WordAt(const std::uint8_t* bytes) {
    return std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16 |
           std::uint32_t(bytes[3]) << 24;
}

constexpr std::string_view kGermanLetters = "\xE4\xF6\xFC\xDF\xC4\xD6\xDC";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4)
        return 0;
    const std::uint32_t key = WordAt(data);
    std::vector<std::uint32_t> words;
    for (std::size_t at = 4; at + 4 <= size; at += 4)
        words.push_back(WordAt(data + at));

    const auto texts = UnscrambleWords(words, key);
    std::size_t total = 0;
    for (const std::string& text : texts) {
        if (text.find('\0') != std::string::npos)
            Fail("a text holds a zero byte");
        total += text.size();
    }
    if (total > 4 * words.size())
        Fail("the texts hold more bytes than the table");

    const auto again = UnscrambleWords(ScrambleTexts(texts, key), key);
    if (again != texts)
        Fail("scrambling the texts back does not give the same texts");

    for (const std::string& text : texts) {
        GermanUI = true;
        if (Transliterate(text) != text)
            Fail("a German interface changed a text");
        GermanUI = false;
        const std::string plain = Transliterate(text);
        std::size_t letters = 0;
        for (char c : text)
            letters += kGermanLetters.find(c) != std::string_view::npos;
        if (plain.find_first_of(kGermanLetters) != std::string::npos)
            Fail("a German letter is left after transliteration");
        if (plain.size() != text.size() + letters)
            Fail("transliteration changed more than the German letters");
    }
    return 0;
}
