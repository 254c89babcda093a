#pragma once
// The frame that the window manager draws around a top-level window: title
// bar and borders, which a window placed by its outer size must count in.

#include <QMargins>
#include <QPoint>
#include <QRect>

#include <optional>

class QWidget;

// The frame of `window` (left, top, right and bottom widths in pixels), also
// before its first showing: on X11 the window manager publishes it on the
// window once it manages it, and is asked for it beforehand
// (_NET_REQUEST_FRAME_EXTENTS), with a short bounded wait for the answer.
// Creates the native window if need be. Zero for a frameless window and with
// no window manager. Nothing where a window manager runs that tells of its
// frames neither way (i3): there the frame shows only once the window is
// mapped (MappedFrame). On other platforms, the frame Qt knows of.
std::optional<QMargins> WindowFrame(QWidget* window);

// Where a mapped top-level window stands on the screen with its frame.
struct FramedPlace {
    QRect Outer;    // the frame's outer rectangle, the window inside it
    QMargins Frame; // the frame's widths around the window
    QPoint Client;  // the window's own top-left corner on the screen
};

// Call right after showing `window` (X11): waits, bounded, until the window
// manager has mapped it and laid its frame out around it, and then reads the
// frame from the window tree (the window's outermost ancestor below the root
// is the frame). Nothing when that does not happen in time, or on other
// platforms.
std::optional<FramedPlace> MappedFrame(QWidget* window);

// Asks the window manager to move a mapped window that stands at `now` so
// that its frame's outer top-left corner comes to `outer`. The request names
// the window's own position, as a client's requests do.
void MoveFrame(QWidget* window, const FramedPlace& now, QPoint outer);
