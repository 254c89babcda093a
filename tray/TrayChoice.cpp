#include "tray/TrayChoice.h"

namespace {
struct Where {
    TrayPath Path;
    bool OfferItem;
};

Where ChoosePath(const TrayFacts& facts) {
    const bool xembed = facts.X11 && facts.TrayManager;
    if (!facts.Watcher || facts.Dropped)
        return {xembed ? TrayPath::XEmbed : TrayPath::None, false};
    if (!xembed)
        return {TrayPath::Item, true};

    // Both kinds of tray are there.
    if (facts.XEmbedProxied) {
        // The XEmbed icon reaches the item host only as a picture of it; our
        // own item brings that host the face as it is, the text and the
        // clicks.
        return {TrayPath::Item, true};
    }
    if (!facts.SameProcess) {
        // Until the processes are known, nothing changes, and an item not
        // yet offered is not offered: a panel that embeds for real would
        // show it for a moment beside the XEmbed icon.
        return {facts.Current, facts.Current == TrayPath::Item};
    }
    if (*facts.SameProcess) {
        // One process serving both: a panel that embeds for real, unless it
        // is also the window manager (GNOME Shell on X11), which draws tray
        // windows inside its compositor and passes no hover on.
        return facts.ManagerIsWindowManager ? Where{TrayPath::Item, true}
                                            : Where{TrayPath::XEmbed, false};
    }
    // Two processes: the item stays registered and shows once a host has
    // read it; without a reader in time the watcher is one nobody draws. A
    // reader may come later (a panel started after its watcher).
    if (facts.IconRead)
        return {TrayPath::Item, true};
    if (facts.ProbeOver)
        return {TrayPath::XEmbed, true};
    return {facts.Current, true};
}
} // namespace

TrayChoice ChooseTray(const TrayFacts& facts) {
    const Where where = ChoosePath(facts);
    TrayChoice choice;
    choice.Path = where.Path;
    choice.OfferItem = where.OfferItem;
    // Only a watcher that showed it needs a menu gets one: a menu path, even
    // one that leads nowhere, makes other hosts show a menu instead of
    // reporting the clicks.
    choice.OfferMenu = where.OfferItem && facts.NeedsMenu;
    choice.Name = facts.NeedsMenu || facts.NameRefused ? ItemName::Connection : ItemName::WellKnown;
    choice.NothingToWaitFor = where.Path == TrayPath::None && !where.OfferItem &&
                              !(facts.Watcher && facts.X11 && facts.TrayManager);
    choice.NoticeDue = facts.NoticeTimeOver && !facts.TrayCame;
    return choice;
}
