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

namespace {
struct AreaCase {
    const char* Name;
    int X, Y, Width, Height;
    ScreenArea Area;
    WindowPlace Placed;
};

// Two monitors of 1280 x 1024 side by side, or one above the other.
constexpr ScreenArea kLeftMonitor{0, 0, 1280, 1024};
constexpr ScreenArea kRightMonitor{1280, 0, 1280, 1024};
constexpr ScreenArea kLowerMonitor{0, 1024, 1280, 1024};

constexpr AreaCase kAreaCases[] = {
    // On one monitor at the origin the rule stands as it is.
    {"OnTheMonitorAtTheOriginAboveLeft", 1000, 1000, 120, 17, kLeftMonitor, {877, 980}},
    {"OnTheMonitorAtTheOriginRightAndBelow", 50, 10, 120, 17, kLeftMonitor, {53, 13}},
    {"AtTheRightEdgeOfTheLeftMonitorStaysLeftOfThePointer",
     1275,
     1000,
     120,
     17,
     kLeftMonitor,
     {1152, 980}},
    // Above and left would lie on the left monitor: the window turns right.
    {"AtTheLeftEdgeOfTheRightMonitorTurnsRight", 1290, 1000, 120, 17, kRightMonitor, {1293, 980}},
    {"AtTheRightEdgeOfTheRightMonitorStaysLeft", 2550, 1000, 120, 17, kRightMonitor, {2427, 980}},
    {"AtTheTopEdgeOfTheLowerMonitorTurnsDown", 600, 1030, 120, 17, kLowerMonitor, {477, 1033}},
    // A panel's strip along the bottom edge is left out: the dialog goes up
    // just as far as it must and stays left of the pointer.
    {"OverABottomPanelGoesUpOutOfIt", 1250, 1004, 289, 206, {0, 0, 1280, 984}, {958, 778}},
    // Over a top panel the dialog goes below the pointer, to the panel's edge.
    {"OverATopPanelComesDownToItsEdge", 1260, 16, 289, 206, {0, 32, 1280, 992}, {968, 32}},
    {"OverALeftPanelComesRightToItsEdge", 20, 500, 120, 17, {48, 0, 1232, 1024}, {48, 480}},
    // Turned right, the window would pass the monitor's right edge; it comes
    // back left, but no further than the monitor's left edge.
    {"TurnedRightOnANarrowMonitorKeepsItsLeftEdgeOnIt",
     1290,
     500,
     120,
     17,
     {1280, 0, 100, 1024},
     {1280, 480}},
};

class PlaceOnAreaTest : public ::testing::TestWithParam<AreaCase> {};
} // namespace

TEST_P(PlaceOnAreaTest, StandsBesideThePointerWhollyOnTheArea) {
    const AreaCase& c = GetParam();
    const WindowPlace placed = PlaceBesidePointer(c.X, c.Y, c.Width, c.Height, c.Area);
    EXPECT_EQ(placed.Left, c.Placed.Left);
    EXPECT_EQ(placed.Top, c.Placed.Top);
    EXPECT_GE(placed.Left, c.Area.Left);
    EXPECT_GE(placed.Top, c.Area.Top);
}

INSTANTIATE_TEST_SUITE_P(Area, PlaceOnAreaTest, ::testing::ValuesIn(kAreaCases),
                         [](const auto& info) { return std::string(info.param.Name); });
