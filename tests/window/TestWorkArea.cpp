#include "window/WorkArea.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {
// A strip along one edge over the stretch [from, to] of that edge.
Strut Bottom(std::uint32_t height, std::uint32_t from, std::uint32_t to) {
    return {0, 0, 0, height, 0, 0, 0, 0, 0, 0, from, to};
}
Strut Top(std::uint32_t height, std::uint32_t from, std::uint32_t to) {
    return {0, 0, height, 0, 0, 0, 0, 0, from, to, 0, 0};
}
Strut Left(std::uint32_t width, std::uint32_t from, std::uint32_t to) {
    return {width, 0, 0, 0, from, to, 0, 0, 0, 0, 0, 0};
}
Strut Right(std::uint32_t width, std::uint32_t from, std::uint32_t to) {
    return {0, width, 0, 0, 0, 0, from, to, 0, 0, 0, 0};
}

struct StrutCase {
    const char* Name;
    QRect Monitor;
    QSize Screen;
    std::vector<Strut> Struts;
    QRect Left;
};

const QSize kOneMonitor(1280, 1024);
const QSize kTwoMonitors(2560, 1024);
const QRect kMonitor(0, 0, 1280, 1024);
const QRect kLeftMonitor(0, 0, 1280, 1024);
const QRect kRightMonitor(1280, 0, 1280, 1024);

const StrutCase kStrutCases[] = {
    {"NoStrutsLeaveTheMonitor", kMonitor, kOneMonitor, {}, kMonitor},
    {"ABottomBarAlongTheWholeEdge",
     kMonitor,
     kOneMonitor,
     {Bottom(40, 0, 1279)},
     QRect(0, 0, 1280, 984)},
    {"ATopPanel", kMonitor, kOneMonitor, {Top(32, 0, 1279)}, QRect(0, 32, 1280, 992)},
    {"ALeftPanel", kMonitor, kOneMonitor, {Left(48, 0, 1023)}, QRect(48, 0, 1232, 1024)},
    {"ATopAndABottomPanel",
     kMonitor,
     kOneMonitor,
     {Top(32, 0, 1279), Bottom(40, 0, 1279)},
     QRect(0, 32, 1280, 952)},
    // _NET_WM_STRUT names no stretch: the whole edge.
    {"APlainStrutCoversTheWholeEdge",
     kMonitor,
     kOneMonitor,
     {{0, 0, 0, 40, 0, UINT32_MAX, 0, UINT32_MAX, 0, UINT32_MAX, 0, UINT32_MAX}},
     QRect(0, 0, 1280, 984)},
    {"AStretchPastTheScreenIsCutToIt",
     kMonitor,
     kOneMonitor,
     {Bottom(40, 0, UINT32_MAX)},
     QRect(0, 0, 1280, 984)},
    {"AStripAsHighAsTheScreenLeavesTheMonitor",
     kMonitor,
     kOneMonitor,
     {Bottom(100000, 0, 1279)},
     kMonitor},
    {"AStretchThatEndsBeforeItStartsReservesNothing",
     kMonitor,
     kOneMonitor,
     {Bottom(40, 900, 100)},
     kMonitor},
    // Two monitors side by side: a panel reserves a strip on its own monitor.
    {"ABottomBarOfTheRightMonitorOnTheRightMonitor",
     kRightMonitor,
     kTwoMonitors,
     {Bottom(40, 1280, 2559)},
     QRect(1280, 0, 1280, 984)},
    {"ABottomBarOfTheRightMonitorOnTheLeftMonitor",
     kLeftMonitor,
     kTwoMonitors,
     {Bottom(40, 1280, 2559)},
     kLeftMonitor},
    // A panel at the right edge of the left monitor reserves up to the
    // screen's right edge, over the whole right monitor, which keeps it all.
    {"ARightPanelOfTheLeftMonitorOnTheLeftMonitor",
     kLeftMonitor,
     kTwoMonitors,
     {Right(1320, 0, 1023)},
     QRect(0, 0, 1240, 1024)},
    {"ARightPanelOfTheLeftMonitorOnTheRightMonitor",
     kRightMonitor,
     kTwoMonitors,
     {Right(1320, 0, 1023)},
     kRightMonitor},
    // A lower right monitor: its bottom panel reserves from the taller
    // screen's bottom edge up to its own top.
    {"ABottomBarOfALowerMonitor",
     QRect(1280, 0, 1280, 800),
     kTwoMonitors,
     {Bottom(264, 1280, 2559)},
     QRect(1280, 0, 1280, 760)},
};

class MonitorLessStrutsTest : public ::testing::TestWithParam<StrutCase> {};
} // namespace

TEST_P(MonitorLessStrutsTest, LeavesTheMonitorLessThePanelsOnIt) {
    const StrutCase& c = GetParam();
    EXPECT_EQ(MonitorLessStruts(c.Monitor, c.Screen, c.Struts), c.Left);
}

INSTANTIATE_TEST_SUITE_P(Struts, MonitorLessStrutsTest, ::testing::ValuesIn(kStrutCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(MonitorLessStruts, IsEmptyWhenPanelsTakeTheWholeMonitor) {
    const std::vector<Strut> struts = {Left(700, 0, 1023), Right(700, 0, 1023)};
    EXPECT_TRUE(MonitorLessStruts(kMonitor, kOneMonitor, struts).isEmpty());
}
