#include "ui/PointerPlacement.h"

#include <gtest/gtest.h>

TEST(Placement, StandsAboveLeftOfThePointerUnlessThatPassesZero) {
    struct Case {
        int x, y, w, h, left, top;
    } cases[] = {
        {1000, 1000, 120, 17, 877, 980},
        {50, 10, 120, 17, 53, 13},
        {123, 20, 120, 17, 0, 0}, // exactly 0 still goes above and left
        {122, 19, 120, 17, 125, 22},
    };
    for (const Case& c : cases) {
        const WindowPlace place = PlaceBesidePointer(c.x, c.y, c.w, c.h);
        EXPECT_EQ(place.Left, c.left) << c.x << "," << c.y;
        EXPECT_EQ(place.Top, c.top) << c.x << "," << c.y;
    }
}
