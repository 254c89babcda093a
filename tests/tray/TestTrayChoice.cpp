// The choice between the XEmbed icon and the StatusNotifierItem, with or
// without a menu, under which name, and whether the user hears that no tray
// is there: one row per situation a desktop can be in.
#include "tray/TrayChoice.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

const char* Name(TrayPath path) {
    switch (path) {
    case TrayPath::None:
        return "None";
    case TrayPath::XEmbed:
        return "XEmbed";
    case TrayPath::Item:
        return "Item";
    }
    return "?";
}

struct ChoiceCase {
    const char* Name;
    TrayFacts Facts;
    TrayChoice Expected;

    friend void PrintTo(const ChoiceCase& row, std::ostream* out) { *out << row.Name; }
};

// Shorthands for the rows.
TrayFacts Wayland(bool watcher, bool dropped = false) {
    TrayFacts facts;
    facts.X11 = false;
    facts.Watcher = watcher;
    facts.Dropped = dropped;
    return facts;
}

TrayFacts X11(bool watcher, bool trayManager) {
    TrayFacts facts;
    facts.Watcher = watcher;
    facts.TrayManager = trayManager;
    return facts;
}

// Both kinds of tray, served by one process or by two (empty: still asking).
TrayFacts Both(std::optional<bool> sameProcess, TrayPath current = TrayPath::None) {
    TrayFacts facts = X11(true, true);
    facts.SameProcess = sameProcess;
    facts.Current = current;
    return facts;
}

TrayFacts With(TrayFacts facts, void (*change)(TrayFacts&)) {
    change(facts);
    return facts;
}

// GNOME Shell with its AppIndicator extension, on Wayland: the watcher is
// there; once it dropped the item offered without a menu it needs one; it
// may drop even that.
TrayFacts Gnome(bool needsMenu, bool dropped = false) {
    TrayFacts facts = Wayland(true, dropped);
    facts.NeedsMenu = needsMenu;
    return facts;
}

// The same with the clock on Xwayland: GNOME Shell owns the watcher and the
// XEmbed selection and is the window manager.
TrayFacts GnomeOnX11(bool needsMenu) {
    TrayFacts facts = X11(true, true);
    facts.SameProcess = true;
    facts.ManagerIsWindowManager = true;
    facts.NeedsMenu = needsMenu;
    return facts;
}

constexpr TrayChoice kNone{TrayPath::None, false};
constexpr TrayChoice kXEmbed{TrayPath::XEmbed, false};
constexpr TrayChoice kItem{TrayPath::Item, true};
// The item stays registered with a watcher nobody was seen to draw.
constexpr TrayChoice kXEmbedItemOffered{TrayPath::XEmbed, true};
constexpr TrayChoice kNoneItemOffered{TrayPath::None, true};

const ChoiceCase kCases[] = {
    {"WaylandWatcher", Wayland(true), kItem},
    {"WaylandWatcherDropped", Wayland(true, true), kNone},
    {"WaylandNothing", Wayland(false), kNone},
    {"X11Nothing", X11(false, false), kNone},
    {"X11TrayManagerOnly", X11(false, true), kXEmbed},
    {"X11WatcherOnly", X11(true, false), kItem},
    {"X11WatcherOnlyDropped", With(X11(true, false), [](TrayFacts& f) { f.Dropped = true; }),
     kNone},
    {"BothDroppedByWatcher",
     With(Both(false, TrayPath::Item), [](TrayFacts& f) { f.Dropped = true; }), kXEmbed},
    {"BothOneProcessEmbedsForReal", Both(true), kXEmbed},
    {"BothOneProcessWithdrawsAnItemShown", Both(true, TrayPath::Item), kXEmbed},
    {"BothOneProcessThatIsTheWindowManager",
     With(Both(true, TrayPath::XEmbed), [](TrayFacts& f) { f.ManagerIsWindowManager = true; }),
     kItem},
    {"BothTwoProcessesItemRead", With(Both(false), [](TrayFacts& f) { f.IconRead = true; }), kItem},
    {"BothTwoProcessesNobodyReadInTime",
     With(Both(false), [](TrayFacts& f) { f.ProbeOver = true; }), kXEmbedItemOffered},
    {"BothTwoProcessesReadAfterTheProbe",
     With(Both(false, TrayPath::XEmbed),
          [](TrayFacts& f) {
              f.ProbeOver = true;
              f.IconRead = true;
          }),
     kItem},
    {"BothTwoProcessesProbingKeepsTheXEmbedIcon", Both(false, TrayPath::XEmbed),
     kXEmbedItemOffered},
    {"BothTwoProcessesProbingKeepsTheItem", Both(false, TrayPath::Item), kItem},
    {"BothTwoProcessesProbingShowsNothingYet", Both(false), kNoneItemOffered},
    {"BothStillAskingOffersNoItem", Both(std::nullopt), kNone},
    {"BothStillAskingKeepsTheXEmbedIcon", Both(std::nullopt, TrayPath::XEmbed), kXEmbed},
    {"BothStillAskingKeepsTheItem", Both(std::nullopt, TrayPath::Item), kItem},
    // A tray manager that passes the XEmbed icon on to the watcher as an
    // item of its own (LXQt's System Tray plugin beside its Status Notifier,
    // in one process): the icon goes to the item host as our own item.
    {"BothOneProcessProxiesTheXEmbedIcon",
     With(Both(true, TrayPath::XEmbed), [](TrayFacts& f) { f.XEmbedProxied = true; }), kItem},
    {"BothTwoProcessesProxyTheXEmbedIcon",
     With(Both(false, TrayPath::XEmbed),
          [](TrayFacts& f) {
              f.ProbeOver = true;
              f.XEmbedProxied = true;
          }),
     kItem},
    {"BothProxiedButDroppedByWatcher",
     With(Both(true, TrayPath::Item),
          [](TrayFacts& f) {
              f.XEmbedProxied = true;
              f.Dropped = true;
          }),
     kXEmbed},
};

// What the item carries and what the user is told, where it matters.
struct OfferCase {
    const char* Name;
    TrayFacts Facts;
    TrayChoice Expected;

    friend void PrintTo(const OfferCase& row, std::ostream* out) { *out << row.Name; }
};

TrayChoice Choice(TrayPath path, bool offer, bool menu = false, ItemName name = ItemName::WellKnown,
                  bool nothing = false, bool notice = false) {
    TrayChoice choice;
    choice.Path = path;
    choice.OfferItem = offer;
    choice.OfferMenu = menu;
    choice.Name = name;
    choice.NothingToWaitFor = nothing;
    choice.NoticeDue = notice;
    return choice;
}

const OfferCase kOfferCases[] = {
    // GNOME: a first offer without a menu, under the well-known name; the
    // drop teaches that it needs a menu, and then it gets one under the
    // connection's name; a drop even with the menu leaves no tray.
    {"GnomeFirstOffer", Gnome(false), Choice(TrayPath::Item, true)},
    {"GnomeNeedsMenu", Gnome(true), Choice(TrayPath::Item, true, true, ItemName::Connection)},
    {"GnomeDropsEvenWithMenu", Gnome(true, true),
     Choice(TrayPath::None, false, false, ItemName::Connection, true)},
    {"GnomeOnXwaylandFirstOffer", GnomeOnX11(false), Choice(TrayPath::Item, true)},
    {"GnomeOnXwaylandNeedsMenu", GnomeOnX11(true),
     Choice(TrayPath::Item, true, true, ItemName::Connection)},
    // Panels that draw items get no menu: they would show it instead of
    // reporting the clicks.
    {"PlasmaPanel", With(Both(false), [](TrayFacts& f) { f.IconRead = true; }),
     Choice(TrayPath::Item, true)},
    {"WellKnownNameTakenByAnother", With(Wayland(true), [](TrayFacts& f) { f.NameRefused = true; }),
     Choice(TrayPath::Item, true, false, ItemName::Connection)},
    // No tray: said at once where nothing is awaited, and the notice once
    // its time is over and no tray ever showed the icon.
    {"NoTrayAtAll", X11(false, false),
     Choice(TrayPath::None, false, false, ItemName::WellKnown, true)},
    {"NoTrayWhenTheNoticeTimeIsOver",
     With(Wayland(false), [](TrayFacts& f) { f.NoticeTimeOver = true; }),
     Choice(TrayPath::None, false, false, ItemName::WellKnown, true, true)},
    {"TrayCameAndWentBeforeTheNoticeTime",
     With(Wayland(false),
          [](TrayFacts& f) {
              f.NoticeTimeOver = true;
              f.TrayCame = true;
          }),
     Choice(TrayPath::None, false, false, ItemName::WellKnown, true)},
    {"WaitingForTheProcessesIsNoLackOfTray", Both(std::nullopt), Choice(TrayPath::None, false)},
    {"ItemOfferedAndNotYetReadIsNoLackOfTray", Both(false), Choice(TrayPath::None, true)},
};

class TrayOfferTest : public ::testing::TestWithParam<OfferCase> {};

TEST_P(TrayOfferTest, ChoosesTheMenuTheNameAndWhatTheUserIsTold) {
    const TrayChoice choice = ChooseTray(GetParam().Facts);
    const TrayChoice& expected = GetParam().Expected;

    EXPECT_EQ(Name(choice.Path), std::string(Name(expected.Path)));
    EXPECT_EQ(choice.OfferItem, expected.OfferItem);
    EXPECT_EQ(choice.OfferMenu, expected.OfferMenu);
    EXPECT_EQ(choice.Name == ItemName::Connection, expected.Name == ItemName::Connection);
    EXPECT_EQ(choice.NothingToWaitFor, expected.NothingToWaitFor);
    EXPECT_EQ(choice.NoticeDue, expected.NoticeDue);
}

INSTANTIATE_TEST_SUITE_P(Desktops, TrayOfferTest, ::testing::ValuesIn(kOfferCases),
                         [](const auto& info) { return std::string(info.param.Name); });

class TrayChoiceTest : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(TrayChoiceTest, ChoosesThePathAndWhetherTheItemIsOffered) {
    const TrayChoice choice = ChooseTray(GetParam().Facts);

    EXPECT_EQ(Name(choice.Path), std::string(Name(GetParam().Expected.Path)));
    EXPECT_EQ(choice.OfferItem, GetParam().Expected.OfferItem);
}

INSTANTIATE_TEST_SUITE_P(Desktops, TrayChoiceTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
