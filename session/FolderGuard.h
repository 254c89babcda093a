#pragma once
// One clock in the tray per face folder and user session. The menu entry and
// the autostart entry both start the clock in the user's face folder; the
// second of them must not add a second icon. A clock in another folder runs
// beside it, since two faces at once may well be wanted.

#include <string>

// Claims `folder` (a canonical path) for this process until it ends,
// however it ends: the claim is a lock on a file in the user's runtime
// folder, named by a hash of the path, which the system releases with the
// process. Returns false when another process of this user holds the claim;
// then a line on standard error says so. When no claim can be made (no usable
// runtime folder, no file locks), says so on standard error and returns
// true: a second icon is the lesser harm than a clock that does not start.
bool ClaimFaceFolder(const std::string& folder);
