// The schedule reader on the bytes of any file. The fast reader (block-wise
// line splitting, counting sort, one merge walk) must give exactly the list
// that the plain rules give: split the whole file into lines, read each line
// on its own and put its entry in place with InsertEntry. Each input is read
// as it is and, one in four, behind a skipped line that ends just short of the
// reader's 64 KiB block, so its first bytes straddle a block boundary.
#include "schedule/Texte.h"
#include "support/NumberRule.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::size_t kBlock = 64 * 1024;

// The file's lines: a UTF-8 byte-order mark at the start is skipped, byte
// 26 ends the file, and a line ends at CR, CR LF or a lone LF.
std::vector<std::string_view> Lines(std::string_view file) {
    if (file.starts_with("\xEF\xBB\xBF"))
        file.remove_prefix(3);
    file = file.substr(0, file.find('\x1A'));
    std::vector<std::string_view> lines;
    while (!file.empty()) {
        const std::size_t end = file.find_first_of("\r\n");
        lines.push_back(file.substr(0, end));
        if (end == std::string_view::npos)
            break;
        const std::size_t next = file.substr(end).starts_with("\r\n") ? end + 2 : end + 1;
        file.remove_prefix(next);
    }
    return lines;
}

bool Field(std::string_view text, int high, int& value) {
    const NumberReading reading = ReadWholeNumber(text);
    if (reading.StopPos != 0 || reading.Value < 0 || reading.Value > high)
        return false;
    value = reading.Value;
    return true;
}

std::unique_ptr<tZeitRec> ReferenceList(std::string_view file) {
    std::unique_ptr<tZeitRec> list;
    for (const std::string_view line : Lines(file)) {
        const std::size_t colon = line.find(':');
        int hour = 0;
        int minute = 0;
        if (colon == std::string_view::npos || !Field(line.substr(0, colon), 23, hour))
            continue;
        const std::string_view rest = line.substr(colon + 1, 255);
        const std::size_t blank = rest.find(' ');
        if (blank == std::string_view::npos || !Field(rest.substr(0, blank), 59, minute))
            continue;
        InsertEntry(list, hour * 60 + minute, std::string(rest.substr(blank + 1)));
    }
    return list;
}

void Check(const std::string& file) {
    FreeSchedule();
    std::istringstream in(file);
    ParseSchedule(in);
    const std::unique_ptr<tZeitRec> want = ReferenceList(file);
    const tZeitRec* a = ZeitList.get();
    const tZeitRec* b = want.get();
    for (std::size_t i = 0; a || b; ++i, a = a->Next.get(), b = b->Next.get()) {
        if (!a || !b || a->Minute != b->Minute || a->Text != b->Text) {
            std::fprintf(stderr, "schedule: entry %zu differs: got %d [%s], want %d [%s]\n", i,
                         a ? a->Minute : -1, a ? a->Text.c_str() : "(none)", b ? b->Minute : -1,
                         b ? b->Text.c_str() : "(none)");
            std::abort();
        }
        if (a->Minute < 0 || a->Minute > 1439 || a->Text.size() > 254)
            std::abort();
    }
    FreeSchedule();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string file(reinterpret_cast<const char*>(data), size);
    Check(file);
    // One input in four again behind a skipped line of 'x' ending in LF, so
    // that it starts one to four bytes before the end of the first block.
    // (Every byte of the padding is compared under the fuzzer's hooks, so
    // doing it for every input would slow the search tenfold.)
    if (size % 4 != 0)
        return 0;
    const std::size_t lead = 1 + (size / 4) % 4;
    std::string padded(kBlock - lead - 1, 'x');
    padded += '\n';
    Check(padded + file);
    return 0;
}
