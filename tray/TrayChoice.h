#pragma once
// Which of the two kinds of tray icon the clock shows, decided from what is
// known of the desktop: an XEmbed icon (a window of ours that an X11 panel
// embeds and that gets the pointer itself) or our StatusNotifierItem (the
// panel draws it and reports clicks over D-Bus). The decision is made again
// whenever one of the facts changes; it reads nothing itself.
//
// A watcher name on the bus does not always mean a panel that draws items:
// a KDE service left running on another desktop owns it while nobody shows
// the items registered there, and some panels own both the watcher name and
// the XEmbed selection and embed for real. So where both kinds of tray are
// there, the item has to prove that it is seen (a host read its picture)
// before it takes the XEmbed icon's place. And an XEmbed tray manager need
// not embed at all: some pass every XEmbed icon on to the watcher as an item
// of their own, made from the window's pixels, which shows neither our
// hover nor our text.

#include <optional>

enum class TrayPath {
    None,   // no icon anywhere: waiting for a tray
    XEmbed, // the icon window embedded by the XEmbed tray manager
    Item,   // the StatusNotifierItem, drawn by a host
};

struct TrayFacts {
    // XEmbed trays exist only on X11; on Wayland the item is the only way.
    bool X11 = true;
    // Someone owns org.kde.StatusNotifierWatcher.
    bool Watcher = false;
    // An XEmbed tray manager owns _NET_SYSTEM_TRAY_S<screen>.
    bool TrayManager = false;
    // The watcher's owner is the tray manager's process; false also when
    // either process is unknown, empty while the answer is still awaited.
    std::optional<bool> SameProcess;
    // The tray manager's process is the window manager's.
    bool ManagerIsWindowManager = false;
    // The tray manager registered an item of its own for our XEmbed icon
    // with the watcher, instead of embedding the icon in a panel.
    bool XEmbedProxied = false;
    // A bus peer read the item's picture since it was offered to the
    // current watcher.
    bool IconRead = false;
    // The current watcher dropped the item, even with a menu.
    bool Dropped = false;
    // The item has been offered to the current watcher long enough for a
    // host to read it.
    bool ProbeOver = false;
    // The icon shown now, kept while the facts leave the choice open.
    TrayPath Current = TrayPath::None;
};

struct TrayChoice {
    TrayPath Path = TrayPath::None;
    // Whether the item is to be registered with the watcher (and so stay
    // registered while the choice holds).
    bool OfferItem = false;

    friend bool operator==(const TrayChoice&, const TrayChoice&) = default;
};

TrayChoice ChooseTray(const TrayFacts& facts);
