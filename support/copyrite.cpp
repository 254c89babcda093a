#include "support/copyrite.h"

#include "support/zusatz.h"

#include <bit>
#include <stdexcept>

// The texts and the key go together: after changing the key, build the
// table again with tools/credits (the command is at the head of the table).
const std::uint32_t CreditKey = 0x5A17C3E9;

namespace {
constexpr std::uint32_t kCreditWords[] = {
#include "support/CreditWords.inc"
};
} // namespace

constinit const std::span<const std::uint32_t> CreditWords{kCreditWords};

std::string CreditName;
std::string CreditStreet;
std::string CreditCity;
std::string CreditPhoneRegion;
std::string CreditPhone;
std::string CreditFax;
std::string CreditMail;
std::string CreditWeb;

std::array<std::string, 8> UnscrambleWords(std::span<const std::uint32_t> words,
                                           std::uint32_t key) {
    std::array<std::string, 8> texts;
    std::size_t k = 0; // slot being filled, counted from 0
    for (const std::uint32_t word : words) {
        const std::uint32_t plain = word ^ key;
        key = std::rotl(key, 1);
        // The word's bytes, lowest first, up to the first zero byte.
        std::string piece;
        for (int shift = 0; shift < 32; shift += 8) {
            const char byte = static_cast<char>((plain >> shift) & 0xFF);
            if (byte == '\0')
                break;
            piece += byte;
        }
        if (k < texts.size())
            texts[k] += piece;
        // A short piece ends the text; the next piece starts the next one.
        if (piece.size() < 4)
            ++k;
    }
    return texts;
}

std::vector<std::uint32_t> ScrambleTexts(const std::array<std::string, 8>& texts,
                                         std::uint32_t key) {
    std::vector<std::uint32_t> words;
    for (const std::string& text : texts) {
        if (text.find('\0') != std::string::npos)
            throw std::invalid_argument("a credit text cannot hold a zero byte");
        // Full pieces of four bytes, then one short piece (possibly empty)
        // whose zero byte ends the text.
        for (std::size_t at = 0; at <= text.size(); at += 4) {
            std::uint32_t plain = 0;
            for (std::size_t i = 0; i < 4 && at + i < text.size(); ++i)
                plain |= std::uint32_t(static_cast<unsigned char>(text[at + i])) << (8 * i);
            words.push_back(plain ^ key);
            key = std::rotl(key, 1);
        }
    }
    return words;
}

std::string Transliterate(std::string text) {
    if (GermanUI)
        return text;
    static constexpr std::string_view kLetters[][2] = {
        {"\xE4", "ae"}, {"\xF6", "oe"}, {"\xFC", "ue"}, {"\xDF", "ss"},
        {"\xC4", "Ae"}, {"\xD6", "Oe"}, {"\xDC", "Ue"}};
    for (const auto& [letter, written] : kLetters)
        ReplaceAll(text, letter, written);
    return text;
}

void UnscrambleCredits() {
    auto texts = UnscrambleWords(CreditWords, CreditKey);
    CreditName = Transliterate(std::move(texts[0]));
    CreditStreet = Transliterate(std::move(texts[1]));
    CreditCity = Transliterate(std::move(texts[2]));
    CreditPhoneRegion = Transliterate(std::move(texts[3]));
    CreditPhone = Transliterate(std::move(texts[4]));
    CreditFax = Transliterate(std::move(texts[5]));
    CreditMail = Transliterate(std::move(texts[6]));
    CreditWeb = Transliterate(std::move(texts[7]));
}
