#pragma once
// Which of the two kinds of tray icon the clock shows, and how, decided from
// what is known of the desktop: an XEmbed icon (a window of ours that an X11
// panel embeds and that gets the pointer itself) or our StatusNotifierItem
// (the panel draws it and reports clicks over D-Bus), whether the item
// carries a menu and which bus name it goes by, and whether the user is to
// hear that no tray is there. The decision is made again whenever one of the
// facts changes; it reads nothing itself. Each desktop's behaviour is a row
// of its table test.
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
//
// GNOME Shell's AppIndicator extension is the one host that needs a menu: it
// never passes single clicks on and never shows a tooltip, and it drops an
// item without a Menu about a second after taking it. So an item that a
// watcher dropped is offered to it again with the menu; and since the
// extension mishandles items registered under a well-known name whose owner
// it learns late, the item then goes by the connection's own name.

#include <optional>

enum class TrayPath {
    None,   // no icon anywhere: waiting for a tray
    XEmbed, // the icon window embedded by the XEmbed tray manager
    Item,   // the StatusNotifierItem, drawn by a host
};

// The bus name an offered item registers under.
enum class ItemName {
    WellKnown,  // org.kde.StatusNotifierItem-<pid>-<n>
    Connection, // the connection's unique name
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
    // The current watcher dropped the item offered without a menu: it
    // needs one.
    bool NeedsMenu = false;
    // The current watcher dropped the item even with a menu; it gets no
    // more tries.
    bool Dropped = false;
    // The bus gave the well-known name to another program.
    bool NameRefused = false;
    // The item has been offered to the current watcher long enough for a
    // host to read it.
    bool ProbeOver = false;
    // Some tray has shown the icon since it was added.
    bool TrayCame = false;
    // The time for a tray to come, after which the user is told, is over.
    bool NoticeTimeOver = false;
    // The icon shown now, kept while the facts leave the choice open.
    TrayPath Current = TrayPath::None;
};

struct TrayChoice {
    TrayPath Path = TrayPath::None;
    // Whether the item is to be registered with the watcher (and so stay
    // registered while the choice holds).
    bool OfferItem = false;
    // Whether the offered item carries its menu.
    bool OfferMenu = false;
    ItemName Name = ItemName::WellKnown;
    // No tray of either kind is there, and none is awaited: the clock says
    // that it waits for one.
    bool NothingToWaitFor = false;
    // The notice time is over and no tray has shown the icon: the user gets
    // the desktop notification.
    bool NoticeDue = false;

    friend bool operator==(const TrayChoice&, const TrayChoice&) = default;
};

TrayChoice ChooseTray(const TrayFacts& facts);
