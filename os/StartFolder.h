#pragma once
// The folder the program was started in. The clock reads its pictures and
// its schedule by bare names from the current directory, so that directory is
// its face folder. When the folder is deleted and made anew at the same path
// (by a sync tool, or a backup being restored), the process would otherwise
// stay inside the deleted folder for good; the minute tick therefore returns
// to the folder that now stands at the start path.

#include <string>

// Remembers the current directory's canonical path and which directory it
// is. Call once at start, before anything reads a file.
void RememberStartFolder();

// The canonical path of the start folder; empty when the system could not
// name the current directory at start.
const std::string& StartFolder();

// When the directory at the start path is no longer the one the process is
// in, changes into it and returns true; otherwise changes nothing and returns
// false (also while nothing, or no directory, stands at the path). One stat
// call when nothing has changed.
bool ReturnToStartFolder();
