#pragma once
// Texte: the time-text schedule. The user keeps lines "hh:mm text" in the
// file Pendalo.Txt in the current directory; once a minute the clock asks for
// the text of the current minute. The file is read again only when its time
// stamp has grown (FileIsNewer) or while no entry could be read.
// Glossary: Zeit: time, Texte: texts; tZeitRec ("time record", the
// historical type name with its lower-case t) is one entry of the schedule.

#include "schedule/FileIsNewer.h"

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <stdexcept>
#include <string>

// The schedule file, opened by this name relative to the current directory.
inline constexpr char ScheduleFileName[] = "Pendalo.Txt";
// What TextForNow gives while no entry could be read. Like the report of a
// missing hand picture it stays German in every language: the reports about
// the user's own files are not part of the interface that switches language
// (the dialog and its messages), and the manual page and the users who look
// for them know them by these words.
inline constexpr char ScheduleFailureText[] = "Kann Pendalo.Txt nicht lesen";

// One schedule entry. The list owns the rest of the chain through Next; a
// long list is freed entry by entry, not by recursion.
struct tZeitRec {
    std::unique_ptr<tZeitRec> Next; // the following entry; empty at the last one
    std::int32_t Minute = 0;        // minute of the day, hour * 60 + minute, 0..1439
    std::string Text;               // the bytes of the line behind the separating blank

    tZeitRec() = default;
    tZeitRec(std::int32_t minute, std::string text) : Minute(minute), Text(std::move(text)) {}
    tZeitRec(const tZeitRec&) = delete;
    tZeitRec& operator=(const tZeitRec&) = delete;
    ~tZeitRec();
};

// The schedule: ascending by Minute, equal minutes in the order of their
// lines in the file. Empty at start.
extern std::unique_ptr<tZeitRec> ZeitList;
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
// near-linear time. A line ends at CR, CR LF or a lone LF; a UTF-8 byte-order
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
// smaller.
void InsertEntry(std::unique_ptr<tZeitRec>& list, std::int32_t minute, std::string text);
