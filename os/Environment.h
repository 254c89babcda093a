#pragma once
// What the process learns from its surroundings: the user's message locale
// and the path of its own program file.

#include <string>

// The locale name that governs messages, as POSIX orders the variables:
// LC_ALL, else LC_MESSAGES, else LANG (the first one set and not empty).
// Empty when none is set. The locale need not be installed.
std::string MessagesLocaleName();

// Full path of the running program's file as the system reports it for the
// process; empty when the system does not tell.
std::string ProgramFilePath();
