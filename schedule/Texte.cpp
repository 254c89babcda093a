#include "schedule/Texte.h"

#include "os/LocalClock.h"
#include "os/PlainFile.h"
#include "support/NumberRule.h"
#include "support/zusatz.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

ScheduleStore ZeitList;
std::int32_t ZeitFileTime = -1;

ScheduleReadError::ScheduleReadError(int error)
    : std::runtime_error(std::string("Read error in ") + ScheduleFileName +
                         (error != 0 ? ": " + std::generic_category().message(error) : "")) {}

// --- Entries and their links ------------------------------------------------------

ZeitLink::ZeitLink(ZeitLink&& other) noexcept
    : FEntry(std::exchange(other.FEntry, nullptr)), FOwned(std::exchange(other.FOwned, false)) {}

ZeitLink& ZeitLink::operator=(ZeitLink&& other) noexcept {
    if (this != &other) {
        Reset();
        FEntry = std::exchange(other.FEntry, nullptr);
        FOwned = std::exchange(other.FOwned, false);
    }
    return *this;
}

ZeitLink::~ZeitLink() {
    Reset();
}

void ZeitLink::Reset() {
    // Each owned entry is detached from the one behind it before it is
    // deleted, so that its own link has nothing left to free.
    tZeitRec* entry = FOwned ? FEntry : nullptr;
    FEntry = nullptr;
    FOwned = false;
    while (entry) {
        tZeitRec* next = entry->Next.FOwned ? entry->Next.FEntry : nullptr;
        entry->Next.FEntry = nullptr;
        entry->Next.FOwned = false;
        delete entry;
        entry = next;
    }
}

ZeitLink ZeitLink::To(tZeitRec* entry) {
    ZeitLink link;
    link.FEntry = entry;
    return link;
}

ZeitLink ZeitLink::Owning(std::unique_ptr<tZeitRec> entry) {
    ZeitLink link;
    link.FOwned = entry != nullptr;
    link.FEntry = entry.release();
    return link;
}

std::unique_ptr<tZeitRec> tZeitRec::Alone(std::int32_t minute, std::string_view text) {
    void* memory = ::operator new(sizeof(tZeitRec) + text.size() + 1);
    char* bytes = static_cast<char*>(memory) + sizeof(tZeitRec);
    text.copy(bytes, text.size());
    bytes[text.size()] = '\0';
    auto* entry = new (memory) tZeitRec;
    entry->Minute = minute;
    entry->Text = ZeitText(bytes, text.size());
    return std::unique_ptr<tZeitRec>(entry);
}

void tZeitRec::operator delete(void* entry) {
    ::operator delete(entry);
}

// --- The loaded schedule -------------------------------------------------------------

namespace {
// The blocks start small, for the few dozen lines a schedule has, and grow
// to twice the size of the one before, up to these: 16,384 entries of 40
// bytes (640 KiB) and 1 MiB of texts. A text longer than a block gets a
// block of its own size.
constexpr std::size_t kFirstEntryBlock = 64;
constexpr std::size_t kMostEntriesPerBlock = 16 * 1024;
constexpr std::size_t kFirstTextBlock = 4 * 1024;
constexpr std::size_t kMostTextBlockBytes = 1024 * 1024;

std::size_t Grown(std::size_t last, std::size_t first, std::size_t most) {
    return last == 0 ? first : std::min(2 * last, most);
}
} // namespace

ScheduleStore::ScheduleStore() = default;
ScheduleStore::~ScheduleStore() = default;

char* ScheduleStore::TextBytes(std::size_t size) {
    if (FTextBlocks.empty() || FTextBlockSize - FTextUsed < size) {
        FTextBlockSize =
            std::max(size, Grown(FTextBlockSize, kFirstTextBlock, kMostTextBlockBytes));
        FTextBlocks.push_back(std::make_unique_for_overwrite<char[]>(FTextBlockSize));
        FTextUsed = 0;
    }
    char* bytes = FTextBlocks.back().get() + FTextUsed;
    FTextUsed += size;
    return bytes;
}

void ScheduleStore::Add(std::int32_t minute, std::string_view text) {
    if (minute < 0 || static_cast<std::size_t>(minute) >= kMinutesPerDay)
        throw std::out_of_range("a schedule entry's minute lies outside the day");
    if (FEntriesUsed == FEntryBlockSize) {
        FEntryBlockSize = Grown(FEntryBlockSize, kFirstEntryBlock, kMostEntriesPerBlock);
        FEntryBlocks.push_back(std::make_unique<tZeitRec[]>(FEntryBlockSize));
        FEntriesUsed = 0;
    }
    tZeitRec& entry = FEntryBlocks.back()[FEntriesUsed++];
    entry.Minute = minute;
    if (!text.empty()) {
        char* bytes = TextBytes(text.size() + 1);
        text.copy(bytes, text.size());
        bytes[text.size()] = '\0';
        entry.Text = ZeitText(bytes, text.size());
    }
    // Behind the last entry of its minute; the first one of its minute is
    // linked to the minutes before it by Link().
    const auto at = static_cast<std::size_t>(minute);
    if (FLastAt[at])
        FLastAt[at]->Next = ZeitLink::To(&entry);
    else
        FFirstAt[at] = &entry;
    FLastAt[at] = &entry;
    ++FCount;
}

void ScheduleStore::Link() {
    // The last entry of each minute goes on to the first entry of the next
    // minute that has any. Before the first minute with entries the first
    // entry is shown, from each minute with entries on its last one.
    tZeitRec* before = nullptr;
    FFirst = nullptr;
    for (std::size_t minute = 0; minute < kMinutesPerDay; ++minute) {
        if (!FFirstAt[minute])
            continue;
        if (before)
            before->Next = ZeitLink::To(FFirstAt[minute]);
        else
            FFirst = FFirstAt[minute];
        before = FLastAt[minute];
    }
    if (before)
        before->Next = ZeitLink();
    const tZeitRec* shown = FFirst;
    for (std::size_t minute = 0; minute < kMinutesPerDay; ++minute) {
        if (FLastAt[minute])
            shown = FLastAt[minute];
        FShownAt[minute] = shown;
    }
}

const tZeitRec* ScheduleStore::AtOrBefore(std::int32_t minuteOfDay) const {
    if (!FFirst)
        return nullptr;
    if (minuteOfDay < 0)
        return FFirst;
    return FShownAt[std::min(static_cast<std::size_t>(minuteOfDay), kMinutesPerDay - 1)];
}

void ScheduleStore::Clear() {
    FEntryBlocks.clear();
    FEntryBlocks.shrink_to_fit();
    FTextBlocks.clear();
    FTextBlocks.shrink_to_fit();
    FCount = 0;
    FEntriesUsed = 0;
    FEntryBlockSize = 0;
    FTextUsed = 0;
    FTextBlockSize = 0;
    FFirstAt.fill(nullptr);
    FLastAt.fill(nullptr);
    FShownAt.fill(nullptr);
    FFirst = nullptr;
}

namespace {
// The old DOS end-of-file mark; the file ends at it wherever it stands.
constexpr char kEndOfFileByte = 26;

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

} // namespace

void InsertEntry(std::unique_ptr<tZeitRec>& list, std::int32_t minute, std::string text) {
    std::unique_ptr<tZeitRec> entry = tZeitRec::Alone(minute, text);
    if (!list || minute < list->Minute) {
        entry->Next = ZeitLink::Owning(std::move(list));
        list = std::move(entry);
        return;
    }
    tZeitRec* at = list.get();
    while (at->Next && at->Next->Minute <= minute)
        at = at->Next.get();
    entry->Next = std::move(at->Next);
    at->Next = ZeitLink::Owning(std::move(entry));
}

void InsertEntry(ScheduleStore& list, std::int32_t minute, std::string text) {
    list.Add(minute, text);
    list.Link();
}

void ParseSchedule(ScheduleSource& source) {
    // The entries read before a read failure stay in the list.
    struct LinkOnExit {
        ~LinkOnExit() { ZeitList.Link(); }
    } link;
    LineReader reader(source);
    std::string line;
    std::int32_t minute = 0;
    std::string_view text;
    while (reader.Next(line))
        if (ParseLine(line, minute, text))
            ZeitList.Add(minute, text);
}

void ParseScheduleFile(int descriptor) {
    DescriptorSource source(descriptor);
    ParseSchedule(source);
}

void FreeSchedule() {
    ZeitList.Clear();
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
    return ZeitList.AtOrBefore(minuteOfDay)->Text.str();
}
