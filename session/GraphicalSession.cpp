/*
 * Decides from the command line and the environment whether a display can be opened, and words the
 * message for when none can. The platform list asked for narrows which kinds of display count;
 * without one, both do. The kinds that count are then probed with a real connection, X11 first,
 * until one answers. The resulting struct carries the display names and the counting flags on to
 * the message, which builds its reason from them without probing again.
 */
#include "session/GraphicalSession.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

// An unset variable and one set to nothing both come back empty, so callers need only one test.
std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The platform asked for: the last -platform or --platform argument, which
// Qt takes, else QT_QPA_PLATFORM; empty when none.
std::string AskedPlatform(int argc, char** argv) {
    std::string asked;
    // The bound leaves out an option with no value behind it, so argv[++i] stays inside the
    // arguments; the extra step keeps a value from being read as an option itself.
    for (int i = 1; i + 1 < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "-platform" || arg == "--platform")
            asked = argv[++i];
    }
    return asked.empty() ? Variable("QT_QPA_PLATFORM") : asked;
}

bool X11Reachable(const std::string& display) {
    if (display.empty())
        return false;
    // xcb_connect returns a connection object even on failure, so the error has to be asked for,
    // and the object is released either way.
    xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
    const bool reachable = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return reachable;
}

// As the Wayland client library finds the compositor: an absolute
// WAYLAND_DISPLAY is the socket's path, any other name lies in
// XDG_RUNTIME_DIR.
bool WaylandReachable(const std::string& display) {
    if (display.empty())
        return false;
    std::string path = display;
    if (path.front() != '/') {
        const std::string runtime = Variable("XDG_RUNTIME_DIR");
        if (runtime.empty())
            return false;
        path = runtime + "/" + display;
    }
    sockaddr_un address{};
    // The path must leave room for its closing zero, which the copy below takes along; a longer
    // one is refused rather than cut to another name.
    if (path.size() >= sizeof address.sun_path)
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0)
        return false;
    const bool reachable =
        ::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(socket);
    return reachable;
}

} // namespace

GraphicalSession LookForGraphicalSession(int argc, char** argv) {
    GraphicalSession session;
    session.X11Display = Variable("DISPLAY");
    session.WaylandDisplay = Variable("WAYLAND_DISPLAY");
    const std::string asked = AskedPlatform(argc, argv);
    if (!asked.empty()) {
        // A list of platforms separated by ";", each perhaps with options
        // behind ":"; Qt tries them in turn.
        session.X11Counts = session.WaylandCounts = false;
        std::string_view rest = asked;
        while (!rest.empty()) {
            const std::string_view entry = rest.substr(0, rest.find(';'));
            // The step takes the separator along, but the last entry has none: for "xcb" it would
            // be 4 of 3 characters, and removing more than is left is undefined.
            rest.remove_prefix(std::min(rest.size(), entry.size() + 1));
            const std::string_view name = entry.substr(0, entry.find(':'));
            if (name == "xcb") {
                session.X11Counts = true;
            } else if (name.starts_with("wayland")) {
                // The prefix test also takes in variants such as "wayland-egl".
                session.WaylandCounts = true;
            } else if (!name.empty()) {
                // Any other name settles the answer without a probe, even behind a display kind:
                // "xcb;offscreen" is reachable with no X server running.
                session.Reachable = true;
                return session;
            }
        }
    }
    session.Reachable = (session.X11Counts && X11Reachable(session.X11Display)) ||
                        (session.WaylandCounts && WaylandReachable(session.WaylandDisplay));
    return session;
}

std::string NoGraphicalSessionText(const GraphicalSession& session, bool german) {
    const std::string& x = session.X11Display;
    const std::string& wayland = session.WaylandDisplay;
    std::string why;
    if (session.X11Counts) {
        if (x.empty())
            why = german ? "DISPLAY ist nicht gesetzt" : "DISPLAY is not set";
        else
            why = german ? "die X-Anzeige " + x + " lässt sich nicht öffnen"
                         : "the X display " + x + " cannot be opened";
    }
    if (session.WaylandCounts) {
        if (!why.empty())
            why += german ? ", und " : ", and ";
        if (wayland.empty())
            why += german ? "WAYLAND_DISPLAY ist nicht gesetzt" : "WAYLAND_DISPLAY is not set";
        else
            why += german ? "die Wayland-Anzeige " + wayland + " ist nicht erreichbar"
                          : "the Wayland display " + wayland + " cannot be reached";
    }
    // With both variables unset, one sentence replaces the two joined above.
    if (session.X11Counts && session.WaylandCounts && x.empty() && wayland.empty())
        why = german ? "weder DISPLAY noch WAYLAND_DISPLAY ist gesetzt"
                     : "neither DISPLAY nor WAYLAND_DISPLAY is set";
    if (german)
        return "pendalo: Pendalo braucht eine grafische Sitzung (X11 oder Wayland), aber hier "
               "gibt es keine: " +
               why +
               ".\n"
               "Starten Sie Pendalo in Ihrer Desktop-Sitzung: aus dem Menü (Zubehör), in einem "
               "Terminal mit pendalo-launch oder mit pendalo in einem Ordner mit Zeigerbildern.\n";
    return "pendalo: Pendalo needs a graphical session (X11 or Wayland), but there is none here: " +
           why +
           ".\n"
           "Start Pendalo in your desktop session: from the menu (Utilities), in a terminal with "
           "pendalo-launch, or with pendalo in a folder of hand pictures.\n";
}
