/*
 * Pins down two placement functions with tables of numbers: one picks a window's corner from the
 * pointer position and the window's size, the other pulls a window back onto a given screen. No
 * real window is involved.
 */
#include "ui/PointerPlacement.h"

#include <gtest/gtest.h>

#include <string>

TEST(Placement, StandsAboveLeftOfThePointerUnlessThatPassesZero) {
    struct Case {
        // The gap is 3: 1000 - 120 - 3 = 877 and 1000 - 17 - 3 = 980. When that falls below 0 the
        // window goes 3 past the pointer, so 122 gives 125.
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

namespace {
struct ScreenCase {
    const char* Name;
    WindowPlace Place;
    int Width, Height;
    WindowPlace Kept;
};

// A 1280 x 1024 screen right of a first one 1920 pixels wide.
constexpr ScreenArea kScreen{1920, 0, 1280, 1024};

// The furthest corner that still fits is 1920 + 1280 - 291 = 2909 and 1024 - 206 = 818. For the
// 1300 wide window it would be 1900, left of the screen, so 1920 wins.
constexpr ScreenCase kScreenCases[] = {
    {"WhollyOnTheScreenStays", {2000, 500}, 291, 206, {2000, 500}},
    {"TouchingTheRightAndBottomEdgesStays", {2909, 818}, 291, 206, {2909, 818}},
    {"PastTheBottomEdgeGoesUp", {2000, 825}, 291, 206, {2000, 818}},
    {"PastTheRightEdgeGoesLeft", {3000, 100}, 291, 206, {2909, 100}},
    {"LeftOfTheScreenGoesRight", {1800, 100}, 291, 206, {1920, 100}},
    {"AboveTheScreenGoesDown", {2000, -30}, 291, 206, {2000, 0}},
    {"LargerThanTheScreenKeepsItsTopLeftOnIt", {1900, -5}, 1300, 1100, {1920, 0}},
};

class KeepOnScreenTest : public ::testing::TestWithParam<ScreenCase> {};
} // namespace

TEST_P(KeepOnScreenTest, MovesTheLeastThatPutsTheWindowWhollyOnTheScreen) {
    const ScreenCase& c = GetParam();
    const WindowPlace kept = KeepOnScreen(c.Place, c.Width, c.Height, kScreen);
    EXPECT_EQ(kept.Left, c.Kept.Left);
    EXPECT_EQ(kept.Top, c.Kept.Top);
}

INSTANTIATE_TEST_SUITE_P(Screen, KeepOnScreenTest, ::testing::ValuesIn(kScreenCases),
                         [](const auto& info) { return std::string(info.param.Name); });
