/*
 * Works out each axis by itself with plain integers: first the side of the pointer, then a clamp
 * to the area.
 */
#include "ui/PointerPlacement.h"

#include <algorithm>

WindowPlace PlaceBesidePointer(int x, int y, int width, int height) {
    const int left = x - 3 - width;
    const int top = y - 3 - height;
    return {left >= 0 ? left : x + 3, top >= 0 ? top : y + 3};
}

WindowPlace KeepOnScreen(WindowPlace place, int width, int height, ScreenArea screen) {
    const auto inside = [](int start, int size, int areaStart, int areaSize) {
        // The outer max decides when the window is too large: size 300 in an area from 0 to 200
        // gives min -100, and max brings it back to 0.
        return std::max(areaStart, std::min(start, areaStart + areaSize - size));
    };
    return {inside(place.Left, width, screen.Left, screen.Width),
            inside(place.Top, height, screen.Top, screen.Height)};
}

WindowPlace PlaceBesidePointer(int x, int y, int width, int height, ScreenArea area) {
    // The rule in the area's own coordinates, whose 0 is the area's edge.
    const WindowPlace inArea = PlaceBesidePointer(x - area.Left, y - area.Top, width, height);
    return KeepOnScreen({inArea.Left + area.Left, inArea.Top + area.Top}, width, height, area);
}
