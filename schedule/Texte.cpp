#include "schedule/Texte.h"

#include "os/LocalClock.h"
#include "support/NumberRule.h"
#include "support/zusatz.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>
#include <vector>

std::unique_ptr<tZeitRec> ZeitList;
std::int32_t ZeitFileTime = -1;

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
// Minutes of the day run from 0 to 1439.
constexpr std::size_t kMinutesPerDay = 24 * 60;

// Reads the stream in large blocks and hands out its lines.
class LineReader {
public:
    explicit LineReader(std::istream& in) : FIn(in), FBuffer(kBlockSize) {}

    // The next line without its line end. False at the end of the file.
    // Throws ScheduleReadError when the stream fails before the line is whole.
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
    bool HaveByte() {
        if (FPos < FEnd)
            return true;
        if (FEnded)
            return false;
        if (FFailed)
            throw ScheduleReadError(FFailure);
        errno = 0;
        FIn.read(FBuffer.data(), static_cast<std::streamsize>(FBuffer.size()));
        const int error = errno;
        FPos = 0;
        FEnd = static_cast<std::size_t>(FIn.gcount());
        if (FIn.bad()) {
            // Lines that are whole in the bytes received still count; the
            // failure is raised when reading has to go past them.
            FFailed = true;
            FFailure = std::string("Read error in ") + ScheduleFileName;
            if (error != 0)
                FFailure += ": " + std::generic_category().message(error);
        } else if (!FIn) {
            FEnded = true;
        }
        if (FFirstBlock) {
            FFirstBlock = false;
            if (std::string_view(FBuffer.data(), FEnd).starts_with("\xEF\xBB\xBF"))
                FPos = 3;
        }
        if (FPos < FEnd)
            return true;
        if (FFailed)
            throw ScheduleReadError(FFailure);
        FEnded = true;
        return false;
    }

    std::istream& FIn;
    std::vector<char> FBuffer;
    std::size_t FPos = 0;
    std::size_t FEnd = 0;
    bool FFirstBlock = true;
    bool FSkipLineFeed = false;
    bool FEnded = false;
    bool FFailed = false;
    std::string FFailure;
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

// Opens the schedule file. Only a regular file counts as opened: a directory
// or a device of that name could not be read as lines (a pipe would even
// block the clock), so it is treated like a file that cannot be opened.
bool OpenScheduleFile(std::ifstream& file) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(ScheduleFileName, error))
        return false;
    file.open(ScheduleFileName, std::ios::in | std::ios::binary);
    return file.is_open();
}
} // namespace

void InsertEntry(std::unique_ptr<tZeitRec>& list, std::int32_t minute, std::string text) {
    InsertFrom(&list, std::make_unique<tZeitRec>(minute, std::move(text)));
}

void ParseSchedule(std::istream& file) {
    std::vector<std::unique_ptr<tZeitRec>> entries;
    LineReader reader(file);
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
    std::ifstream file;
    if (!OpenScheduleFile(file))
        return;
    // On a read failure the stream is closed while the error unwinds.
    ParseSchedule(file);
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
