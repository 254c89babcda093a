#pragma once
// The user's files as the program reads them: only a regular file counts.
// A folder, a pipe or a device of the name could not be read as a picture or
// as lines of text, and opening a pipe would wait for a writer, which would
// stop the clock for good.

#include <sys/stat.h>

#include <optional>
#include <string>

// The status of `name` when it names a regular file (symbolic links
// followed); empty otherwise. One stat call; the file is not opened.
std::optional<struct stat> PlainFileStatus(const std::string& name);

// Opens `name` for reading when it names a regular file and returns the
// descriptor (closed on exec, never the controlling terminal), or -1. The
// open never waits: anything but a regular file at the look-up is left
// unopened (opening a device may act on it), and whatever stands at the name
// by the time of the open (a pipe put there in between, a file another
// program holds a lease on) is opened without waiting and refused unless the
// open file is a regular one.
int OpenPlainFile(const std::string& name);
