#pragma once
// Ends the program the orderly way when the system asks it to (SIGTERM at
// logout, SIGINT from Ctrl-C): the request is turned into a quit of the
// message loop, so windows close and the tray icon is removed.

// Installs the handlers; call once after the application object exists.
void InstallQuitSignals();
