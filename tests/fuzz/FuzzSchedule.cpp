// The schedule reader on the bytes of any file. The fast reader (block-wise
// line splitting, counting sort, one merge walk) must give exactly the list
// that the plain rules give: split the whole file into lines, read each line
// on its own, and keep the accepted entries ascending by minute, equal
// minutes in the order of their lines. Each input is read as it is and, one
// in sixteen, behind a skipped line that ends just short of the reader's
// 64 KiB block, so that its first bytes straddle a block boundary.
#include "schedule/Texte.h"
#include "support/NumberRule.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

// The reference is no target of the search: the fuzzer steers by the
// reader's branches, and without coverage hooks the reference's byte loop
// costs what a plain loop costs. The sanitizers still check it.
#define PENDALO_REFERENCE __attribute__((no_sanitize("coverage")))

namespace {

constexpr std::size_t kBlock = 64 * 1024;

struct Entry {
    std::int32_t Minute;
    std::string_view Text;
};

PENDALO_REFERENCE bool Field(std::string_view text, int high, int& value) {
    const NumberReading reading = ReadWholeNumber(text);
    if (reading.StopPos != 0 || reading.Value < 0 || reading.Value > high)
        return false;
    value = reading.Value;
    return true;
}

PENDALO_REFERENCE void TakeLine(std::string_view line, std::vector<Entry>& entries) {
    const std::size_t colon = line.find(':');
    int hour = 0;
    int minute = 0;
    if (colon == std::string_view::npos || !Field(line.substr(0, colon), 23, hour))
        return;
    const std::string_view rest = line.substr(colon + 1, 255);
    const std::size_t blank = rest.find(' ');
    if (blank == std::string_view::npos || !Field(rest.substr(0, blank), 59, minute))
        return;
    entries.push_back({hour * 60 + minute, rest.substr(blank + 1)});
}

// The entries of the file by the plain rules: a UTF-8 byte-order mark at the
// start is skipped (when `atStart`: the file begins with these bytes), byte
// 26 ends the file, and a line ends at CR, CR LF or a lone LF.
PENDALO_REFERENCE std::vector<Entry> ReferenceEntries(std::string_view file, bool atStart) {
    if (atStart && file.starts_with("\xEF\xBB\xBF"))
        file.remove_prefix(3);
    std::vector<Entry> entries;
    std::size_t begin = 0;
    for (std::size_t at = 0; at <= file.size(); ++at) {
        const char c = at < file.size() ? file[at] : '\x1A';
        if (c != '\r' && c != '\n' && c != '\x1A')
            continue;
        TakeLine(file.substr(begin, at - begin), entries);
        if (c == '\x1A')
            break;
        if (c == '\r' && at + 1 < file.size() && file[at + 1] == '\n')
            ++at;
        begin = at + 1;
        if (begin == file.size())
            break; // a line end at the very end starts no further line
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.Minute < b.Minute; });
    return entries;
}

// The file as the reader gets it from a file on disk: in blocks that it
// fills, behind `padding` bytes of a line of 'x' ending in LF when `padding`
// is not 0. The padding is written into the reader's buffer, not built first.
class MemorySource final : public ScheduleSource {
public:
    MemorySource(std::string_view file, std::size_t padding) : FFile(file), FPadding(padding) {}

    std::size_t Read(char* buffer, std::size_t size) override {
        std::size_t count = 0;
        if (FAt < FPadding) {
            count = std::min(size, FPadding - FAt);
            std::memset(buffer, 'x', count);
            FAt += count;
            if (FAt == FPadding)
                buffer[count - 1] = '\n';
        }
        const std::size_t fileAt = FAt - FPadding;
        const std::size_t more = std::min(size - count, FFile.size() - fileAt);
        std::memcpy(buffer + count, FFile.data() + fileAt, more);
        FAt += more;
        return count + more;
    }

private:
    const std::string_view FFile;
    const std::size_t FPadding;
    std::size_t FAt = 0;
};

void Check(std::string_view file, std::size_t padding, const std::vector<Entry>& want) {
    FreeSchedule();
    MemorySource source(file, padding);
    ParseSchedule(source);
    const tZeitRec* a = ZeitList.get();
    for (std::size_t i = 0; a || i < want.size(); ++i, a = a ? a->Next.get() : nullptr) {
        const Entry* b = i < want.size() ? &want[i] : nullptr;
        if (!a || !b || a->Minute != b->Minute || a->Text != b->Text) {
            std::fprintf(stderr,
                         "schedule (%zu bytes ahead): entry %zu differs: got %d [%s], "
                         "want %d [%s]\n",
                         padding, i, a ? a->Minute : -1, a ? a->Text.c_str() : "(none)",
                         b ? b->Minute : -1, b ? std::string(b->Text).c_str() : "(none)");
            std::abort();
        }
        if (a->Minute < 0 || a->Minute > 1439 || a->Text.size() > 254)
            std::abort();
    }
    FreeSchedule();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view file(reinterpret_cast<const char*>(data), size);
    const std::vector<Entry> want = ReferenceEntries(file, true);
    Check(file, 0, want);
    // One input in sixteen again behind the padding line, so that it starts
    // one to eight bytes before the end of the first block. The reader
    // compares every byte of the padding under the fuzzer's hooks, which
    // costs about thirteen plain inputs; one in sixteen pads about as many
    // inputs per second as one in four did with a slow reference. Behind
    // the padding a byte-order mark is no longer at the start of the file,
    // and only then is the reference read again.
    if (size % 16 != 0)
        return 0;
    const std::size_t padding = kBlock - 1 - (size / 16) % 8;
    if (file.starts_with("\xEF\xBB\xBF"))
        Check(file, padding, ReferenceEntries(file, false));
    else
        Check(file, padding, want);
    return 0;
}
