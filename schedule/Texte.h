#pragma once
// Texte: the time-text schedule. The user keeps lines "hh:mm text" in the
// file Pendalo.Txt in the current directory; once a minute the clock asks for
// the text of the current minute. The file is read again only when its time
// stamp has grown (FileIsNewer) or while no entry could be read.
// Glossary: Zeit: time, Texte: texts; tZeitRec ("time record", the
// historical type name with its lower-case t) is one entry of the schedule.

#include "schedule/FileIsNewer.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// The schedule file, opened by this name relative to the current directory.
inline constexpr char ScheduleFileName[] = "Pendalo.Txt";
// What TextForNow gives while no entry could be read. Like the report of a
// missing hand picture it stays German in every language: the reports about
// the user's own files are not part of the interface that switches language
// (the dialog and its messages), and the manual page and the users who look
// for them know them by these words.
inline constexpr char ScheduleFailureText[] = "Kann Pendalo.Txt nicht lesen";

struct tZeitRec;

// The link from a schedule entry to the one behind it in list order; empty at
// the last entry. In the loaded schedule (ZeitList) the entries lie side by
// side in the schedule's own blocks and a link only points. A list of its own
// made with InsertEntry holds each entry in an allocation of its own, which
// the link before it owns; such a chain of any length is freed entry by
// entry, not by recursion.
class ZeitLink {
public:
    ZeitLink() = default;
    ZeitLink(ZeitLink&& other) noexcept;
    ZeitLink& operator=(ZeitLink&& other) noexcept;
    ~ZeitLink();

    tZeitRec* get() const { return FEntry; }
    tZeitRec* operator->() const { return FEntry; }
    explicit operator bool() const { return FEntry != nullptr; }

    // A link that points at `entry` and owns nothing.
    static ZeitLink To(tZeitRec* entry);
    // A link that owns `entry` and, through its links, the chain behind it.
    static ZeitLink Owning(std::unique_ptr<tZeitRec> entry);

private:
    void Reset();

    tZeitRec* FEntry = nullptr;
    bool FOwned = false;
};

// The bytes of an entry's text, with a zero byte behind them. They belong to
// the list that holds the entry and live as long as the entry does.
class ZeitText {
public:
    ZeitText() = default;
    // `bytes` must hold `size` bytes followed by a zero byte.
    ZeitText(const char* bytes, std::size_t size) : FBytes(bytes), FSize(size) {}

    const char* data() const { return FBytes; }
    const char* c_str() const { return FBytes; }
    std::size_t size() const { return FSize; }
    bool empty() const { return FSize == 0; }
    std::string_view view() const { return {FBytes, FSize}; }
    operator std::string_view() const { return view(); }
    std::string str() const { return std::string(view()); }

    friend bool operator==(const ZeitText& text, std::string_view other) {
        return text.view() == other;
    }

private:
    const char* FBytes = "";
    std::size_t FSize = 0;
};

// One schedule entry.
struct tZeitRec {
    ZeitLink Next;           // the following entry; empty at the last one
    std::int32_t Minute = 0; // minute of the day, hour * 60 + minute, 0..1439
    ZeitText Text;           // the bytes of the line behind the separating blank

    // An entry for a list of its own (InsertEntry), its text's bytes in the
    // same allocation as the entry.
    static std::unique_ptr<tZeitRec> Alone(std::int32_t minute, std::string_view text);
    // Frees what Alone allocated; entries in a schedule's blocks are freed
    // with their block.
    static void operator delete(void* entry);
};

// The loaded schedule. Its entries stand in large blocks in the order of
// their lines, their texts in blocks of their own, so that a schedule of any
// length costs a few allocations of fixed sizes, which a reload of a similar
// file takes again instead of leaving the heap in pieces. The entries are
// linked by Next in list order: ascending by minute, equal minutes in the
// order in which they were added. For every minute of the day the store
// keeps the entry TextForNow gives then, so the look-up takes the same time
// for any number of entries.
class ScheduleStore {
public:
    ScheduleStore();
    ~ScheduleStore();
    ScheduleStore(const ScheduleStore&) = delete;
    ScheduleStore& operator=(const ScheduleStore&) = delete;

    // The first entry in list order; nullptr while the store is empty.
    const tZeitRec* get() const { return FFirst; }
    explicit operator bool() const { return FFirst != nullptr; }
    friend bool operator==(const ScheduleStore& list, std::nullptr_t) { return !list; }
    std::size_t size() const { return FCount; }

    // Adds an entry behind every entry whose minute (0..1439) is equal or
    // smaller. The list order and the look-up take it in at Link().
    void Add(std::int32_t minute, std::string_view text);
    // Links the entries added since the last call into the list and brings
    // the look-up up to date. Linear in the minutes of the day, not in the
    // entries.
    void Link();
    // The entry of the last line, in list order, whose minute is not after
    // `minuteOfDay`, or the first entry when every entry's minute is after
    // it. nullptr while the store is empty.
    const tZeitRec* AtOrBefore(std::int32_t minuteOfDay) const;
    // Frees every entry and text.
    void Clear();

private:
    static constexpr std::size_t kMinutesPerDay = 24 * 60;

    char* TextBytes(std::size_t size);

    std::vector<std::unique_ptr<tZeitRec[]>> FEntryBlocks;
    std::vector<std::unique_ptr<char[]>> FTextBlocks;
    std::size_t FCount = 0;
    std::size_t FEntriesUsed = 0;
    std::size_t FEntryBlockSize = 0;
    std::size_t FTextUsed = 0;
    std::size_t FTextBlockSize = 0;
    // Per minute of the day, the first and the last entry of that minute in
    // list order; nullptr for a minute without entries.
    std::array<tZeitRec*, kMinutesPerDay> FFirstAt{};
    std::array<tZeitRec*, kMinutesPerDay> FLastAt{};
    // Per minute of the day, the entry TextForNow gives then.
    std::array<const tZeitRec*, kMinutesPerDay> FShownAt{};
    const tZeitRec* FFirst = nullptr;
};

// The schedule: ascending by Minute, equal minutes in the order of their
// lines in the file. Empty at start.
extern ScheduleStore ZeitList;
// The schedule file's stamp as FileIsNewer last saw it; -1 at start.
extern std::int32_t ZeitFileTime;

// Raised when the system fails while the schedule file is being read (not
// for lines that do not follow the format, which are skipped).
class ScheduleReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    // "Read error in Pendalo.Txt", followed by the system's text for `error`
    // when it is not 0.
    explicit ScheduleReadError(int error);
};

// Where the schedule reader gets the bytes of the file from, block by block.
class ScheduleSource {
public:
    virtual ~ScheduleSource() = default;
    // Fills `buffer` with the next bytes of the file, up to `size`, and
    // returns how many it wrote: fewer than `size` only at the end of the
    // file or just before a failure, 0 once the end has been reached. Throws
    // ScheduleReadError when the system fails; the bytes received before the
    // failure are handed out first.
    virtual std::size_t Read(char* buffer, std::size_t size) = 0;
};

// The text for the current minute of the local clock (LocalTimeNow): that of
// the last entry whose minute is not after it, or the first entry's before the
// first minute of the day. Reloads the file first (LoadSchedule). Returns
// ScheduleFailureText while the list is empty. Throws ScheduleReadError.
std::string TextForNow();

// Frees all entries and leaves ZeitList empty.
void FreeSchedule();

// Brings ZeitList up to date with the file: tests its stamp, and when it has
// grown or the list is empty, frees the list and reads the file again. A file
// that cannot be opened leaves the list empty without a message. A read
// failure closes the file and throws ScheduleReadError; the entries read
// before it stay in the list.
void LoadSchedule();

// Reads the remaining lines of the schedule file from `source` into
// ZeitList, each accepted line placed as InsertEntry would place it, in
// linear time. A line ends at CR, CR LF or a lone LF; a UTF-8 byte-order
// mark at the very start is skipped; byte 26 ends the file. A line is accepted
// when it reads "<hour>:<minute> <text>": the hour field before the first
// colon is a whole number 0..23, the minute field up to the first blank of
// the rest behind the colon (cut to ShortTextBytes, support/zusatz.h) is a
// whole number 0..59, and the text is everything behind that blank. Other
// lines are skipped.
// Throws ScheduleReadError when the source fails; the lines read in full
// before that are kept.
void ParseSchedule(ScheduleSource& source);

// ParseSchedule on the rest of an open file descriptor, read with plain
// system calls (an interrupted call is repeated). The descriptor stays open.
void ParseScheduleFile(int descriptor);

// ParseSchedule on the rest of a stream, for readers that hold the bytes in
// memory. A failing stream raises ScheduleReadError.
void ParseSchedule(std::istream& file);

// Puts a new entry into `list` behind every entry whose minute is equal or
// smaller: a list of its own, walked from its head as the rule reads, or the
// loaded schedule (minute 0..1439).
void InsertEntry(std::unique_ptr<tZeitRec>& list, std::int32_t minute, std::string text);
void InsertEntry(ScheduleStore& list, std::int32_t minute, std::string text);
