#include "web/ReleaseScan.h"

#include "support/NumberRule.h"
#include "support/zusatz.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace {

constexpr std::array<unsigned char, 256> MakeUpperTable() {
    std::array<unsigned char, 256> table{};
    for (int b = 0; b < 256; ++b)
        table[b] = static_cast<unsigned char>(b);
    for (int b = 'a'; b <= 'z'; ++b)
        table[b] = static_cast<unsigned char>(b - 0x20);
    for (int b = 0xE0; b <= 0xFE; ++b)
        if (b != 0xF7)
            table[b] = static_cast<unsigned char>(b - 0x20);
    table[0x9A] = 0x8A; // s with caron
    table[0x9C] = 0x8C; // oe ligature
    table[0x9E] = 0x8E; // z with caron
    table[0xFF] = 0x9F; // y with diaeresis
    return table;
}

constexpr std::array<unsigned char, 256> kUpper = MakeUpperTable();

constexpr std::string_view kLinkOpening = "<a href=\"";
constexpr std::string_view kLinkClose = "</a>";
constexpr std::string_view kCellOpening = "<td>";

bool IsControl(char c) {
    return static_cast<unsigned char>(c) < 32;
}

// The date cell's text from its first non-control byte up to, not
// including, the next control byte.
std::string DateTextOf(std::string_view cell) {
    std::size_t from = 0;
    while (from < cell.size() && IsControl(cell[from]))
        ++from;
    std::size_t to = from;
    while (to < cell.size() && !IsControl(cell[to]))
        ++to;
    return std::string(cell.substr(from, to - from));
}

bool EqualsUpperCased(std::string_view text, std::string_view upper) {
    if (text.size() != upper.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (kUpper[static_cast<unsigned char>(text[i])] != static_cast<unsigned char>(upper[i]))
            return false;
    return true;
}

} // namespace

std::string Cp1252UpperCase(std::string_view text) {
    std::string upper(text);
    for (char& c : upper)
        c = static_cast<char>(kUpper[static_cast<unsigned char>(c)]);
    return upper;
}

std::string PageTextOfBody(std::string_view body) {
    std::string page;
    page.reserve(body.size());
    for (std::size_t at = 0; at < body.size(); at += ShortTextBytes) {
        const std::string_view piece = body.substr(at, ShortTextBytes);
        page.append(piece.substr(0, piece.find('\0')));
    }
    return page;
}

PageScan ScanDownloadPage(std::string_view pageText, std::string_view fileName,
                          std::string_view siteAddress) {
    const std::string upperName = Cp1252UpperCase(fileName);
    PageScan scan;
    // The text outside tags is read only in InLinkText and InDateCell, and
    // both start with it empty, so it is gathered only in those two states.
    // In InLinkText it need not grow past one byte more than the name: from
    // there on it can no longer equal the name.
    std::string between;

    const char* const data = pageText.data();
    const std::size_t size = pageText.size();
    std::size_t pos = 0; // everything before pos has been consumed
    while (pos < size) {
        const auto* close = static_cast<const char*>(std::memchr(data + pos, '>', size - pos));
        if (close == nullptr)
            break; // text after the last ">" is never looked at
        const std::size_t tagEnd = static_cast<std::size_t>(close - data);
        const auto* open = static_cast<const char*>(std::memchr(data + pos, '<', tagEnd - pos));
        if (open != nullptr) {
            const std::size_t tagStart = static_cast<std::size_t>(open - data);
            const std::string_view text = pageText.substr(pos, tagStart - pos);
            const std::string_view tag = pageText.substr(tagStart, tagEnd - tagStart + 1);
            bool stop = false;
            switch (scan.State) {
            case ScanState::SeekLink:
                if (tag.substr(0, kLinkOpening.size()) == kLinkOpening) {
                    // The address between the quotes when the tag ends in '">'.
                    const std::size_t trimmed = kLinkOpening.size() + 2;
                    scan.Link =
                        tag.size() > trimmed
                            ? std::string(tag.substr(kLinkOpening.size(), tag.size() - trimmed))
                            : std::string();
                    if (scan.Link.find('/') == std::string::npos)
                        scan.Link.insert(0, siteAddress);
                    between.clear();
                    scan.State = ScanState::InLinkText;
                }
                break;
            case ScanState::InLinkText:
                if (between.size() <= upperName.size())
                    between.append(text.substr(0, upperName.size() + 1 - between.size()));
                // Any other tag, a link tag included, ends the link text
                // without a match; that tag is not looked at again.
                scan.State = tag == kLinkClose && EqualsUpperCased(between, upperName)
                                 ? ScanState::SeekDateCell
                                 : ScanState::SeekLink;
                break;
            case ScanState::SeekDateCell:
                if (tag == kCellOpening) {
                    between.clear();
                    scan.State = ScanState::InDateCell;
                }
                break;
            case ScanState::InDateCell:
                between.append(text);
                if (tag == kCellOpening) {
                    scan.DateText = DateTextOf(between);
                    stop = true;
                }
                break;
            }
            if (stop)
                break;
        }
        // Text that ends at a ">" with no "<" before it is dropped.
        pos = tagEnd + 1;
    }
    return scan;
}

DateComparison CompareReleaseDate(std::string_view dateText, int Year, int Month, int Day) {
    DateComparison comparison;
    const auto point = dateText.find('.');
    if (point == std::string_view::npos)
        return comparison;
    const std::string_view dayText = dateText.substr(0, point);
    const std::string rest = TrimBlanks(std::string(dateText.substr(point + 1)));
    if (ReadWholeNumber(dayText).Value != Day)
        comparison.Newer = true;

    const auto blank = rest.find(' ');
    if (blank == std::string::npos)
        return comparison;
    const std::string_view monthText = std::string_view(rest).substr(0, blank);
    const std::string_view yearText = std::string_view(rest).substr(blank + 1);
    for (int i = 1; i <= 12; ++i)
        if (monthText == MonthNamesDE(i) && i != Month)
            comparison.Newer = true;
    if (ReadWholeNumber(yearText).Value != Year)
        comparison.Newer = true;
    comparison.Split = true;
    return comparison;
}

ReleaseCheckResult EvaluateDownloadPage(std::string_view body, std::string_view fileName, int Year,
                                        int Month, int Day, std::string_view siteAddress) {
    // The piece rule changes the text only where a zero byte occurs.
    std::string cut;
    std::string_view page = body;
    if (body.find('\0') != std::string_view::npos) {
        cut = PageTextOfBody(body);
        page = cut;
    }

    PageScan scan;
    if (!page.empty())
        scan = ScanDownloadPage(page, fileName, siteAddress);
    const DateComparison comparison = CompareReleaseDate(scan.DateText, Year, Month, Day);
    return {comparison.Split, comparison.Split && comparison.Newer, std::move(scan.Link)};
}
