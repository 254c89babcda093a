#pragma once
// The frame that the window manager draws around a top-level window: title
// bar and borders, which a window placed by its outer size must count in.

#include <QMargins>

class QWidget;

// The frame of `window` (left, top, right and bottom widths in pixels), also
// before its first showing: on X11 the window manager publishes it on the
// window once it manages it, and is asked for it beforehand
// (_NET_REQUEST_FRAME_EXTENTS), with a short bounded wait for the answer.
// Creates the native window if need be. Zero for a frameless window, and
// with no window manager or one that does not tell. On other platforms, the
// frame Qt knows of.
QMargins WindowFrame(QWidget* window);
