/*
 * Supplies byte-wise text helpers and the choice between German and English. InitLanguage sets the
 * shared flag GermanUI, which is false until then, so code that reads the flag has to run after
 * it. The month look-ups do not consult the flag; their caller picks the language.
 */
#include "support/zusatz.h"

#include "os/Environment.h"

#include <array>

// --- Text helpers -----------------------------------------------------------

std::string OrdinalText(std::uint32_t n) {
    const char* suffix = "th";
    const std::uint32_t lastTwo = n % 100;
    // 11 to 13 keep "th" despite their last digit: 112 leaves 12 and gives "112th", while 122
    // leaves 22 and gives "122nd".
    if (lastTwo < 11 || lastTwo > 13) {
        switch (n % 10) {
        case 1:
            suffix = "st";
            break;
        case 2:
            suffix = "nd";
            break;
        case 3:
            suffix = "rd";
            break;
        default:
            break;
        }
    }
    return std::to_string(n) + suffix;
}

std::string ExeBaseNameOf(std::string_view path) {
    // A backslash or colon separates folders as well as the slash does, so a
    // path written the Windows way gives the same name.
    const auto folderEnd = path.find_last_of("/\\:");
    std::string_view name = folderEnd == std::string_view::npos ? path : path.substr(folderEnd + 1);
    // Searched after the folder is cut off, so a dot in a folder name does no harm:
    // "/opt/v1.2/tool" gives "tool". A name whose only dot comes first, such as ".profile", ends
    // up empty.
    const auto dot = name.rfind('.');
    if (dot != std::string_view::npos)
        name = name.substr(0, dot);
    return std::string(name);
}

std::string ExeBaseName() {
    return ExeBaseNameOf(ProgramFilePath());
}

std::string TrimBlanks(std::string text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

void ReplaceAll(std::string& text, std::string_view search, std::string_view replacement) {
    if (search.empty())
        return;
    std::string result;
    std::size_t from = 0;
    // Matches are sought in the unchanged source while the result grows apart, so a replacement
    // containing the search text cannot loop: "a" to "aa" turns "aba" into "aabaa".
    for (auto at = text.find(search, from); at != std::string::npos; at = text.find(search, from)) {
        result.append(text, from, at - from);
        result.append(replacement);
        from = at + search.size();
    }
    result.append(text, from, std::string::npos);
    text = std::move(result);
}

// --- Language ---------------------------------------------------------------

bool GermanUI = false;

bool IsGermanLocaleName(std::string_view localeName) {
    // language[_territory][.codeset][@modifier]: only the language counts.
    const auto end = localeName.find_first_of("_.@");
    // Without a separator, end is npos and the whole name is compared. "de_AT.UTF-8" matches,
    // "deu" does not.
    return localeName.substr(0, end) == "de";
}

void InitLanguage() {
    GermanUI = IsGermanLocaleName(MessagesLocaleName());
}

namespace {
// Windows-1252 bytes; the German names match the maker's download page.
constexpr std::array<std::string_view, 12> kMonthsDE = {
    "Januar", "Februar", "M\xE4rz",   "April",   "Mai",      "Juni",
    "Juli",   "August",  "September", "Oktober", "November", "Dezember"};
constexpr std::array<std::string_view, 12> kMonthsEN = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};

std::string_view MonthName(const std::array<std::string_view, 12>& table, int month) {
    // The range test must come first, as month - 1 is an unchecked index.
    return month >= 1 && month <= 12 ? table[month - 1] : std::string_view();
}
} // namespace

std::string_view MonthNamesDE(int month) {
    return MonthName(kMonthsDE, month);
}
std::string_view MonthNamesEN(int month) {
    return MonthName(kMonthsEN, month);
}
