#pragma once
// Which display server the program's windows live on, and the few X11
// helpers that every part of ours that speaks to the X server shares: atoms,
// replies and properties, each asked for with its error taken as "no answer"
// (the window asked about may have gone meanwhile), so that no error lands
// in anybody's event queue.

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

// Qt runs on an X server (the xcb platform).
bool OnX11();
// Qt runs on a Wayland compositor (the wayland platforms).
bool OnWayland();

// Qt's own connection to the X server and the name of its display; null on
// other platforms.
xcb_connection_t* QtX11Connection();
const char* QtX11DisplayName();

namespace x11 {

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeReply>;

// The answer to a request, or none when the server answered with an error
// (which is freed): Ask(c, xcb_get_geometry(c, w), xcb_get_geometry_reply).
template <typename Cookie, typename T>
Reply<T> Ask(xcb_connection_t* c, Cookie cookie,
             T* (*reply)(xcb_connection_t*, Cookie, xcb_generic_error_t**)) {
    xcb_generic_error_t* error = nullptr;
    T* answer = reply(c, cookie, &error);
    std::free(error);
    return Reply<T>(answer);
}

// The atom of `name`, made if need be; XCB_ATOM_NONE when the server fails.
xcb_atom_t Atom(xcb_connection_t* c, std::string_view name);

// The window that owns `selection`, or XCB_NONE.
xcb_window_t SelectionOwner(xcb_connection_t* c, xcb_atom_t selection);

// The 32-bit values of a property of type `type`, at most `most` of them;
// nothing when it is not set or has another type or format.
std::optional<std::vector<std::uint32_t>> Property32(xcb_connection_t* c, xcb_window_t window,
                                                     xcb_atom_t property, xcb_atom_t type,
                                                     std::uint32_t most = 4096);

} // namespace x11
