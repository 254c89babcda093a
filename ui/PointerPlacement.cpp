#include "ui/PointerPlacement.h"

WindowPlace PlaceBesidePointer(int x, int y, int width, int height) {
    const int left = x - 3 - width;
    const int top = y - 3 - height;
    return {left >= 0 ? left : x + 3, top >= 0 ? top : y + 3};
}
