// The release check's page work on any response body. The input is one
// byte giving the length of the file name (0 to 15), the name, and then the
// body. The one-pass scan is compared with a literal reading of the scan
// rules (consume the page up to each ">", apply the state's row), and a link
// taken from the page must never resolve to anything but an http or https
// address with a host.
#include "web/Links.h"
#include "web/ReleaseScan.h"

#include <QString>
#include <QUrl>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// Goes into the reference and into both calls of the tested code; they must share it, or the links
// differ.
constexpr std::string_view kSite = "http://www.pendalo.example/";

// The texts print through %s, so one holding a zero byte is shown only up to it.
void Fail(const char* what, const std::string& got, const std::string& want) {
    std::fprintf(stderr, "release scan: %s\n  got:  [%s]\n  want: [%s]\n", what, got.c_str(),
                 want.c_str());
    std::abort();
}

// Without the cast, a byte from 128 up would be negative where char is signed and would count as a
// control character.
bool IsControl(char c) {
    return static_cast<unsigned char>(c) < 32;
}

// The scan as the rules read, step by step, on a copy of the page text
// that is cut from the front.
PageScan ReferenceScan(std::string page, std::string_view fileName) {
    const std::string upperName = Cp1252UpperCase(fileName);
    const std::string linkOpening = "<a href=\"";
    PageScan scan;
    std::string sought = linkOpening;
    // Text gathered across tags until a link or date cell opens, so "18.<b>03" in a cell reads as
    // "18.03".
    std::string between;
    for (;;) {
        const std::size_t close = page.find('>');
        if (close == std::string::npos)
            break;
        // A ">" with no "<" before it is no tag: the page is cut behind it and the text before it
        // is dropped, not gathered.
        const std::size_t open = page.find('<');
        bool stop = false;
        if (open != std::string::npos && open < close) {
            between += page.substr(0, open);
            const std::string tag = page.substr(open, close - open + 1);
            switch (scan.State) {
            case ScanState::SeekLink:
                if (tag.substr(0, 9) == sought) {
                    // Nine bytes of opening and the last two, normally the quote and ">", are cut
                    // off: a 16-byte tag <a href="x.exe"> gives "x.exe". The size test also keeps
                    // the unsigned subtraction from wrapping for the 10-byte tag <a href=">.
                    scan.Link = tag.size() > 11 ? tag.substr(9, tag.size() - 11) : std::string();
                    if (scan.Link.find('/') == std::string::npos)
                        scan.Link = std::string(kSite) + scan.Link;
                    between.clear();
                    sought = "</a>";
                    scan.State = ScanState::InLinkText;
                }
                break;
            case ScanState::InLinkText:
                // Any other tag, even a new link opening, ends the attempt and is not looked at
                // again as a link. The link already stored stays until a later one replaces it.
                if (tag == sought && Cp1252UpperCase(between) == upperName) {
                    sought = "<td>";
                    scan.State = ScanState::SeekDateCell;
                } else {
                    sought = linkOpening;
                    scan.State = ScanState::SeekLink;
                }
                break;
            case ScanState::SeekDateCell:
                if (tag == sought) {
                    between.clear();
                    scan.State = ScanState::InDateCell;
                }
                break;
            case ScanState::InDateCell:
                // What is sought is still "<td>", so the cell's text runs on past "</td>" to the
                // next opening cell. If none follows, the date text is never set.
                if (tag == sought) {
                    // Takes the first run free of control characters: CR LF "18.03.2011" CR LF
                    // gives "18.03.2011". Spaces are kept.
                    std::size_t from = 0;
                    while (from < between.size() && IsControl(between[from]))
                        ++from;
                    std::size_t to = from;
                    while (to < between.size() && !IsControl(between[to]))
                        ++to;
                    scan.DateText = between.substr(from, to - from);
                    stop = true;
                }
                break;
            }
        }
        // Removes at least the ">" itself, so the loop ends on any page.
        page.erase(0, close + 1);
        if (stop)
            break;
    }
    return scan;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    const std::size_t nameLength = data[0] % 16;
    // Keeps the body length below from wrapping; an empty body is allowed.
    if (size < 1 + nameLength)
        return 0;
    const std::string name(reinterpret_cast<const char*>(data + 1), nameLength);
    const std::string_view body(reinterpret_cast<const char*>(data + 1 + nameLength),
                                size - 1 - nameLength);

    const std::string page = PageTextOfBody(body);
    if (page.size() > body.size())
        Fail("the piece rule made the page longer", page, std::string(body));

    const PageScan got = ScanDownloadPage(page, name, kSite);
    const PageScan want = ReferenceScan(page, name);
    if (got.State != want.State)
        Fail("scan state", std::to_string(int(got.State)), std::to_string(int(want.State)));
    if (got.Link != want.Link)
        Fail("link", got.Link, want.Link);
    if (got.DateText != want.DateText)
        Fail("date text", got.DateText, want.DateText);

    // Takes the raw body, not the page text, so the whole path is checked against the reference;
    // the date must equal the one compared below.
    const ReleaseCheckResult result = EvaluateDownloadPage(body, name, 2011, 3, 18, kSite);
    const std::string& link = result.Link;
    const DateComparison comparison = CompareReleaseDate(want.DateText, 2011, 3, 18);
    const std::string expectedLink = page.empty() ? std::string() : want.Link;
    if (result.Checked != comparison.Split ||
        result.Newer != (comparison.Split && comparison.Newer) || link != expectedLink)
        Fail("evaluation", link, expectedLink);
    if (result.Checked && want.DateText.find('.') == std::string::npos)
        Fail("a date without a point was split", want.DateText, "");

    // A refused link is fine here; only an accepted one is checked.
    if (const auto resolved = ResolveDownloadLink(
            link, QUrl(QStringLiteral("http://www.pendalo.example/downl1de.htm")))) {
        const QString scheme = resolved->scheme();
        if ((scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
            resolved->host().isEmpty() || !resolved->isValid())
            Fail("an unsafe link was accepted", resolved->toString().toStdString(), link);
    }
    return 0;
}
