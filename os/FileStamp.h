#pragma once
// Directory look-up of one file name for the change test of user files.

#include <ctime>
#include <optional>
#include <string>

// The last-write time of `name`, in local time, when it names a plain file:
// a regular file (PlainFileStatus) whose own name does not begin with "."
// (the hidden files of this platform). Empty otherwise.
// One stat call; the file is not opened.
std::optional<std::tm> PlainFileLastWriteLocal(const std::string& name);
