#pragma once
// The change test of the user's files (the schedule and the hand pictures):
// a file is read again only when its time stamp has grown since the last look.

#include <cstdint>
#include <ctime>
#include <string>

// A local date and time packed into the FAT (MS-DOS) date-time form, read as
// a signed 32-bit integer: bits 25-31 year minus 1980, 21-24 month, 16-20 day,
// 11-15 hour, 5-10 minute, 0-4 seconds divided by 2. Times before 1980-01-01
// 00:00:00 pack as that moment, times after 2107-12-31 23:59:58 as that one,
// so the packed order never contradicts the real order. A leap second 60
// counts as 59. Dates from 2044 on set bit 31 and so read as negative values.
std::int32_t PackFileTime(const std::tm& local);

// True when the plain file `name` (see PlainFileLastWrite: a regular
// file whose name does not begin with ".") bears a packed stamp greater than
// `remembered`; then, and also when the stamp is older or equal, the file's
// stamp becomes the remembered one. A missing or hidden file gives false and
// leaves `remembered` unchanged. One directory look-up; the file is not opened.
//
// The comparison is signed, as the stamps and their start values are: the
// schedule's start value -1 stands for "never seen" and lies below every real
// stamp. The price is the turn of 2044, when stamps become negative: a file
// saved then reads once as older than one saved in 2043 (its stamp is still
// remembered, so later saves compare correctly again). Comparing unsigned
// would move -1 above every stamp instead.
bool FileIsNewer(const std::string& name, std::int32_t& remembered);

// After the local time has jumped (the clock set, a new time zone), brings a
// stamp remembered from FileIsNewer up to the present local time, so that
// the change test compares the next stamps of the file in the same local time
// and an unchanged file is not read again. Stamps are local times: in a new
// zone an unchanged file bears another stamp, and after a move west a file
// saved now could bear one older than the remembered stamp.
//
// True when nothing needs to be read again: the file is still the one the
// last FileIsNewer of this name found (the same FileVersion), and
// `remembered` is the stamp that call handed out; `remembered` becomes the
// file's stamp in the present local time. True as well, with `remembered`
// left alone, for a missing or hidden file, which reads as unchanged. False
// when the file has changed since, or `remembered` does not come from the
// last look at this name (it may have been taken from another file); the
// caller then reads the file as at start.
bool MendFileStamp(const std::string& name, std::int32_t& remembered);
