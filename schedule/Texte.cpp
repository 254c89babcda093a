#include "schedule/Texte.h"

#include "os/LocalClock.h"
#include "os/PlainFile.h"
#include "support/NumberRule.h"
#include "support/zusatz.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <system_error>
#include <vector>

std::unique_ptr<tZeitRec> ZeitList;
std::int32_t ZeitFileTime = -1;

ScheduleReadError::ScheduleReadError(int error)
    : std::runtime_error(std::string("Read error in ") + ScheduleFileName +
                         (error != 0 ? ": " + std::generic_category().message(error) : "")) {}

tZeitRec::~tZeitRec() {
    // Detach the chain one entry at a time: each entry is deleted with an
    // empty Next, so a list of any length is freed without deep recursion.
    std::unique_ptr<tZeitRec> next = std::move(Next);
    while (next)
        next = std::move(next->Next);
}

namespace {
// The old DOS end-of-file mark; the file ends at it wherever it stands.
constexpr char kEndOfFileByte = 26;
constexpr std::size_t kMinutesPerDay = 24 * 60;

// Reads the source in large blocks and hands out its lines.
class LineReader {
public:
    explicit LineReader(ScheduleSource& source) : FSource(source), FBuffer(kBlockSize) {}

    // The next line without its line end. False at the end of the file.
    // Throws ScheduleReadError when the source fails before the line is whole.
    bool Next(std::string& line) {
        line.clear();
        if (!HaveByte())
            return false;
        if (FSkipLineFeed && FBuffer[FPos] == '\n') {
            // The LF of a CR LF pair that was split by the block boundary.
            ++FPos;
            if (!HaveByte())
                return false;
        }
        FSkipLineFeed = false;
        if (FBuffer[FPos] == kEndOfFileByte) {
            FEnded = true;
            return false;
        }
        for (;;) {
            const char* begin = FBuffer.data() + FPos;
            const char* end = FBuffer.data() + FEnd;
            const char* stop = std::find_if(
                begin, end, [](char c) { return c == '\r' || c == '\n' || c == kEndOfFileByte; });
            line.append(begin, stop);
            FPos += static_cast<std::size_t>(stop - begin);
            if (stop == end) {
                if (!HaveByte())
                    return true; // the last line needs no line end
                continue;
            }
            const char c = *stop;
            if (c == kEndOfFileByte) {
                FEnded = true;
                return true;
            }
            ++FPos;
            if (c == '\r') {
                if (FPos < FEnd) {
                    if (FBuffer[FPos] == '\n')
                        ++FPos;
                } else {
                    FSkipLineFeed = true;
                }
            }
            return true;
        }
    }

private:
    static constexpr std::size_t kBlockSize = 64 * 1024;

    // True when a byte is ready at FPos, reading the next block if needed.
    // A failure of the source is raised only here, so lines that are whole
    // in the bytes received before it still count.
    bool HaveByte() {
        while (FPos >= FEnd) {
            if (FEnded)
                return false;
            FPos = 0;
            FEnd = 0;
            FEnd = FSource.Read(FBuffer.data(), FBuffer.size());
            if (FEnd == 0)
                FEnded = true;
            if (FFirstBlock) {
                // A source fills its blocks, so a mark at the start of the
                // file lies whole in the first one.
                FFirstBlock = false;
                if (std::string_view(FBuffer.data(), FEnd).starts_with("\xEF\xBB\xBF"))
                    FPos = 3;
            }
        }
        return true;
    }

    ScheduleSource& FSource;
    std::vector<char> FBuffer;
    std::size_t FPos = 0;
    std::size_t FEnd = 0;
    bool FFirstBlock = true;
    bool FSkipLineFeed = false;
    bool FEnded = false;
};

// The bytes of an open file descriptor, read with plain system calls.
class DescriptorSource final : public ScheduleSource {
public:
    explicit DescriptorSource(int descriptor) : FDescriptor(descriptor) {}

    std::size_t Read(char* buffer, std::size_t size) override {
        if (FError != 0)
            throw ScheduleReadError(FError);
        std::size_t count = 0;
        while (count < size && !FEnded) {
            const ssize_t got = ::read(FDescriptor, buffer + count, size - count);
            if (got > 0) {
                count += static_cast<std::size_t>(got);
            } else if (got == 0) {
                FEnded = true;
            } else if (errno != EINTR) {
                // Raised on the next call, after the bytes received so far.
                FError = errno;
                break;
            }
        }
        if (count == 0 && FError != 0)
            throw ScheduleReadError(FError);
        return count;
    }

private:
    const int FDescriptor;
    bool FEnded = false;
    int FError = 0;
};

// Closes a file descriptor when it goes, also while an error unwinds.
class DescriptorCloser {
public:
    explicit DescriptorCloser(int descriptor) : FDescriptor(descriptor) {}
    ~DescriptorCloser() { ::close(FDescriptor); }
    DescriptorCloser(const DescriptorCloser&) = delete;
    DescriptorCloser& operator=(const DescriptorCloser&) = delete;

private:
    const int FDescriptor;
};

// A field counts only when the number rule reads it to its very end.
bool ReadField(std::string_view field, std::int32_t low, std::int32_t high, std::int32_t& value) {
    const NumberReading reading = ReadWholeNumber(field);
    if (reading.StopPos != 0 || reading.Value < low || reading.Value > high)
        return false;
    value = reading.Value;
    return true;
}

// Splits an accepted line "<hour>:<minute> <text>" into its minute of the day
// and its text (a view into the line); false for any other line.
bool ParseLine(std::string_view line, std::int32_t& minuteOfDay, std::string_view& text) {
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos)
        return false;
    std::int32_t hour = 0;
    if (!ReadField(line.substr(0, colon), 0, 23, hour))
        return false;
    const std::string_view rest = line.substr(colon + 1, ShortTextBytes);
    const std::size_t blank = rest.find(' ');
    if (blank == std::string_view::npos)
        return false;
    std::int32_t minute = 0;
    if (!ReadField(rest.substr(0, blank), 0, 59, minute))
        return false;
    minuteOfDay = hour * 60 + minute;
    text = rest.substr(blank + 1);
    return true;
}

// Inserts like InsertEntry but starts the walk at `link`, which must not lie
// behind the new entry's place. Returns the new entry's Next link, from where
// the walk for a following entry with an equal or greater minute can go on.
std::unique_ptr<tZeitRec>* InsertFrom(std::unique_ptr<tZeitRec>* link,
                                      std::unique_ptr<tZeitRec> entry) {
    while (*link && (*link)->Minute <= entry->Minute)
        link = &(*link)->Next;
    entry->Next = std::move(*link);
    *link = std::move(entry);
    return &(*link)->Next;
}

// Puts the entries, in the order of their lines, into ZeitList where one
// InsertEntry after the other would have put them: sorted stably by minute
// (a counting sort over the minutes of the day, linear in the number of
// entries), then merged in a single walk of the list.
void LinkEntries(std::vector<std::unique_ptr<tZeitRec>>& entries) {
    std::vector<std::size_t> firstSlot(kMinutesPerDay + 1, 0);
    for (const auto& entry : entries)
        ++firstSlot[static_cast<std::size_t>(entry->Minute) + 1];
    for (std::size_t minute = 1; minute <= kMinutesPerDay; ++minute)
        firstSlot[minute] += firstSlot[minute - 1];
    std::vector<std::unique_ptr<tZeitRec>> sorted(entries.size());
    for (auto& entry : entries) {
        const std::size_t minute = static_cast<std::size_t>(entry->Minute);
        sorted[firstSlot[minute]++] = std::move(entry);
    }
    entries.clear();
    std::unique_ptr<tZeitRec>* link = &ZeitList;
    for (auto& entry : sorted)
        link = InsertFrom(link, std::move(entry));
}

} // namespace

void InsertEntry(std::unique_ptr<tZeitRec>& list, std::int32_t minute, std::string text) {
    InsertFrom(&list, std::make_unique<tZeitRec>(minute, std::move(text)));
}

void ParseSchedule(ScheduleSource& source) {
    std::vector<std::unique_ptr<tZeitRec>> entries;
    LineReader reader(source);
    std::string line;
    std::int32_t minute = 0;
    std::string_view text;
    try {
        while (reader.Next(line))
            if (ParseLine(line, minute, text))
                entries.push_back(std::make_unique<tZeitRec>(minute, std::string(text)));
    } catch (const ScheduleReadError&) {
        LinkEntries(entries);
        throw;
    }
    LinkEntries(entries);
}

void ParseScheduleFile(int descriptor) {
    DescriptorSource source(descriptor);
    ParseSchedule(source);
}

void FreeSchedule() {
    ZeitList.reset();
}

void LoadSchedule() {
    // The stamp is taken first in every case, so ZeitFileTime follows the
    // file for as long as it exists.
    const bool newer = FileIsNewer(ScheduleFileName, ZeitFileTime);
    if (!newer && ZeitList)
        return;
    FreeSchedule();
    // A folder or a device of the name reads like a file that cannot be
    // opened, and a pipe put there cannot block the clock.
    const int descriptor = OpenPlainFile(ScheduleFileName);
    if (descriptor < 0)
        return;
    // On a read failure the file is closed while the error unwinds.
    const DescriptorCloser closer(descriptor);
    ParseScheduleFile(descriptor);
}

std::string TextForNow() {
    LoadSchedule();
    if (!ZeitList)
        return ScheduleFailureText;
    const LocalTime now = LocalTimeNow();
    const std::int32_t minuteOfDay = now.Hour * 60 + now.Minute;
    const tZeitRec* entry = ZeitList.get();
    while (entry->Next && entry->Next->Minute <= minuteOfDay)
        entry = entry->Next.get();
    return entry->Text;
}
