#pragma once
// Directory look-up of one file name for the change test of user files.

#include <sys/types.h>

#include <ctime>
#include <optional>
#include <string>

// What tells one state of a file from another whatever the local time says:
// the file (device and inode), its size and its modification time to the
// nanosecond, as the system keeps it, in universal time. A clock set or a new
// time zone changes none of it.
struct FileVersion {
    dev_t Device = 0;
    ino_t Inode = 0;
    off_t Size = 0;
    std::time_t ModifiedSeconds = 0;
    long ModifiedNanoseconds = 0;
    bool operator==(const FileVersion&) const = default;
};

// A plain file's last-write time in local time, and its version.
struct PlainFileWrite {
    std::tm LocalTime{};
    FileVersion Version;
};

// The last write of `name` when it names a plain file: a regular file
// (PlainFileStatus) whose own name does not begin with "." (the hidden files
// of this platform). Empty otherwise. One stat call; the file is not opened.
std::optional<PlainFileWrite> PlainFileLastWrite(const std::string& name);
