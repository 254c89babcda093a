#pragma once
// Where a pop-up window goes beside the mouse pointer.

// Where a window of outer size width x height goes beside the pointer at
// (x, y): above and to the left with a 3-pixel gap, or right of / below the
// pointer where it would reach past coordinate 0. The right and bottom
// screen edges are not looked at.
struct WindowPlace {
    int Left;
    int Top;
};
WindowPlace PlaceBesidePointer(int x, int y, int width, int height);

// A screen's rectangle in screen pixels.
struct ScreenArea {
    int Left;
    int Top;
    int Width;
    int Height;
};

// The place nearest to `place` at which a window of outer size width x
// height lies wholly on `screen`. A window larger than the screen keeps its
// left or top edge on the screen's.
WindowPlace KeepOnScreen(WindowPlace place, int width, int height, ScreenArea screen);

// Where a window of outer size width x height goes beside the pointer at
// (x, y) on `area`, the pointer's monitor or the part of it that windows may
// take: the rule above with the area's left and top edges in the place of
// coordinate 0, so that the window turns to the pointer's right or below it
// rather than leave the area there, and then moved as little as keeps it
// wholly on the area (KeepOnScreen). On a monitor at the origin that has
// room for the window, this is PlaceBesidePointer(x, y, width, height).
WindowPlace PlaceBesidePointer(int x, int y, int width, int height, ScreenArea area);
