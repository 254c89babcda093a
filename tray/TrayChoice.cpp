#include "tray/TrayChoice.h"

TrayChoice ChooseTray(const TrayFacts& facts) {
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
        // is also the window manager, which draws tray windows inside its
        // compositor and passes no hover on.
        return facts.ManagerIsWindowManager ? TrayChoice{TrayPath::Item, true}
                                            : TrayChoice{TrayPath::XEmbed, false};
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
