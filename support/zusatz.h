#pragma once
// zusatz ("additions"): the support module's historical name. Small text
// helpers and the interface language with its month tables. Texts are bytes
// in Windows-1252, as the program's tables and the maker's page hold them.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// --- Text helpers -----------------------------------------------------------

// The most bytes a short text holds. The program's texts come from a string
// type that kept its length in one byte and from 256-byte buffers that leave
// room for a closing zero byte. Three cuts keep this length, because schedule
// files and the maker's page were written for them: the schedule text behind
// the colon, the title read back for the tooltip, and each piece in which the
// download page is taken.
constexpr std::size_t ShortTextBytes = 255;

// Decimal digits of n followed by its English ordinal suffix: 1st, 2nd, 11th.
std::string OrdinalText(std::uint32_t n);

// The running program's file name without folder and without its last
// extension (for /usr/bin/pendalo: "pendalo").
std::string ExeBaseName();
// The same rule applied to a given path (split out so it can be tested).
std::string ExeBaseNameOf(std::string_view path);

// The text without leading and trailing blanks (byte 32 only).
std::string TrimBlanks(std::string text);

// Replaces every occurrence of `search` in `text`, left to right, never
// searching a replacement again. An empty search text changes nothing.
void ReplaceAll(std::string& text, std::string_view search, std::string_view replacement);

// --- Language ---------------------------------------------------------------

// True when the interface speaks German; fixed once by InitLanguage.
extern bool GermanUI;

// Decides GermanUI from the user's message locale (see Environment.h).
void InitLanguage();
// The decision itself: German exactly when the locale's language is "de".
bool IsGermanLocaleName(std::string_view localeName);

// Month names, month 1 (January) to 12, as Windows-1252 bytes; empty for
// any other number.
std::string_view MonthNamesDE(int month);
std::string_view MonthNamesEN(int month);
