#pragma once
// Whether the program has a graphical session to show itself in, looked at
// before the application object exists: without a display Qt ends the
// process with its own message and an abort. The program tells the user in
// their language instead, and how to start it, and ends with exit code 1.

#include <string>

struct GraphicalSession {
    // True when a display the program would be shown on can be opened, or
    // when a Qt platform without a display (offscreen, vnc, ...) was asked
    // for, which is Qt's business.
    bool Reachable = false;
    // Which kinds of display count: those of the Qt platform asked for
    // (QT_QPA_PLATFORM, -platform), or both without one.
    bool X11Counts = true;
    bool WaylandCounts = true;
    // The displays named in the environment, as looked at: DISPLAY and
    // WAYLAND_DISPLAY (empty when not set).
    std::string X11Display;
    std::string WaylandDisplay;
};

// Looks for a display that Qt would take, from the environment and the
// command line: an X display it can connect to (DISPLAY), or a Wayland
// compositor's socket that accepts a connection (WAYLAND_DISPLAY in
// XDG_RUNTIME_DIR, or an absolute path). The connections are closed again
// at once.
GraphicalSession LookForGraphicalSession(int argc, char** argv);

// What the user is told when there is none, in German or English: that the
// program needs a graphical session, why there is none here, and how to
// start it. Lines of UTF-8, each ending in a line feed.
std::string NoGraphicalSessionText(const GraphicalSession& session, bool german);
