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
