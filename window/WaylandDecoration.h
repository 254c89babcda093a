#pragma once
// Window frames on Wayland.
//
// Qt decides whether it could draw window frames itself by starting its
// OpenGL buffer integration (EGL and the system's graphics driver, with a
// software renderer some 50 MB) when the first window is shown, even where the
// compositor draws the frames and Qt's own are never used. Where the
// compositor offers server-side frames (the xdg-decoration protocol), Qt asks
// for them and draws none, so its check is skipped there: the windows look the
// same, and the graphics stack stays out of a program that draws with the
// processor only.

// On a Wayland session whose compositor draws window frames, tells Qt not to
// prepare frames of its own. Call after the application object exists and
// before the first window is shown; the user's own setting of
// QT_WAYLAND_DISABLE_WINDOWDECORATION is left alone.
void SkipClientFramesWhereCompositorDrawsThem();

class QWidget;

// Where Qt would draw the window frames itself (on Wayland, unless the
// compositor draws them or the user switched frames off with
// QT_WAYLAND_DISABLE_WINDOWDECORATION), gives `window`, a top-level window
// of fixed size that has not been shown yet, a frame of the program's own
// instead (platform/TWindowFrame.h): Qt's frame has a maximise button on
// every window, and the compositor maximises a window of fixed size when it
// is pressed. Elsewhere, and for a window framed already, does nothing.
void FrameWhereQtWould(QWidget* window);
