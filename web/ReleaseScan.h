#pragma once
// The release check's work on the download page once it has been fetched:
// finding the row of the program's own file, taking its release date, and
// comparing that date with the built-in one. Everything here works on bytes
// (Windows-1252, as the page is taken) and needs neither network nor Qt.
//
// The page lists each download as a table row: a cell with a link whose
// visible text is the program's file name, then a cell with the date as day,
// point, German month name and year, then at least one further cell.

#include <cstddef>
#include <string>
#include <string_view>

// Upper case by the Windows-1252 rules: a-z, the accented small letters
// 0xE0-0xFE (except the division sign 0xF7), and the four small letters of
// 0x9A, 0x9C, 0x9E and 0xFF that have capitals in the 0x80 row. The German
// sharp s (0xDF) has no single-byte capital and stays.
std::string Cp1252UpperCase(std::string_view text);

// The page text of a response body: the body is taken in pieces of
// ShortTextBytes (support/zusatz.h), and a zero byte in a piece cuts off the
// rest of that piece (the page text ends there, the next piece goes on).
std::string PageTextOfBody(std::string_view body);

// The states of the page scan, in the order in which the scan passes them.
enum class ScanState {
    SeekLink = 0,     // waiting for a link tag
    InLinkText = 1,   // gathering the link's visible text up to "</a>"
    SeekDateCell = 2, // the program's link was found; waiting for "<td>"
    InDateCell = 3,   // gathering the date cell's text up to the next "<td>"
};

struct PageScan {
    ScanState State = ScanState::SeekLink; // where the scan ended
    // The program's link when the scan got past InLinkText; otherwise the
    // last link tag accepted, or empty when there was none.
    std::string Link;
    // The date cell's text from its first byte of code 32 or above up to its
    // next control byte; empty unless the cell was closed by a "<td>".
    std::string DateText;
};

// Scans the page text for the link whose visible text is `fileName`
// (compared in upper case) and the date cell that follows it. Tags are the
// characters from a "<" through the next ">" and are compared exactly, so a
// tag in capitals or a cell tag with attributes is not recognised. A link
// whose address holds no "/" gets `siteAddress` put in front of it. Runs in
// one pass over the text.
PageScan ScanDownloadPage(std::string_view pageText, std::string_view fileName,
                          std::string_view siteAddress);

struct DateComparison {
    bool Split = false; // the date text split into day, month and year
    bool Newer = false; // some part that was read differs from the built-in date
};

// Splits "18. März 2011" into day, month and year and compares each part
// that can be read with the built-in date. Day and year are read by the
// whole-number rule, taking the value read so far; a month that is no
// German month name is not compared. The day is compared before the split
// can fail, so Newer may be raised while Split is false.
DateComparison CompareReleaseDate(std::string_view dateText, int Year, int Month, int Day);

// What the release check learned from the download page.
struct ReleaseCheckResult {
    // The page gave a release date that could be split into day, month and
    // year. Every failure, a failed fetch included, leaves it false.
    bool Checked = false;
    // The page's date differs from the built-in date, an earlier date as
    // well as a later one. Only a checked date can differ: a date that could
    // not be split says nothing, even where its day was compared.
    bool Newer = false;
    // The link found on the page (see PageScan::Link); empty when none.
    std::string Link;
};

// The release check on a body that has already been fetched: the piece
// rule, the scan for `fileName` and the comparison with Year, Month, Day.
ReleaseCheckResult EvaluateDownloadPage(std::string_view body, std::string_view fileName, int Year,
                                        int Month, int Day, std::string_view siteAddress);
