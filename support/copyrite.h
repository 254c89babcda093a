#pragma once
// copyrite (a play on "copyright"): the maker's credits, that is, the contact
// data the information dialog shows, kept scrambled in the program's data and
// unscrambled once at start.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

extern const std::uint32_t CreditKey;
extern const std::span<const std::uint32_t> CreditWords;

extern std::string CreditName;
extern std::string CreditStreet;
extern std::string CreditCity;
extern std::string CreditPhoneRegion;
extern std::string CreditPhone;
extern std::string CreditFax;
extern std::string CreditMail;
extern std::string CreditWeb;

// Start-up step after InitLanguage: fills the eight credit texts.
void UnscrambleCredits();

// The unscrambling of any word table with any key into eight texts
// (not transliterated); UnscrambleCredits runs it on the built-in table.
std::array<std::string, 8> UnscrambleWords(std::span<const std::uint32_t> words, std::uint32_t key);

// The table that UnscrambleWords turns back into `texts` (the reverse).
// Throws std::invalid_argument for a text holding a zero byte, which the
// table cannot carry.
std::vector<std::uint32_t> ScrambleTexts(const std::array<std::string, 8>& texts,
                                         std::uint32_t key);

// German letters written out (Straße -> Strasse) unless GermanUI.
std::string Transliterate(std::string text);
