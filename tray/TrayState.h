#pragma once
// Everything the tray icon has learnt of the desktop, in one place, with the
// two timers that turn waiting into facts: the XEmbed tray manager and the
// window manager with their processes, the StatusNotifierWatcher with its
// process, what happened to the item with the current watcher (accepted,
// read, dropped), which watchers need a menu, the name the bus refused, the
// XEmbed icon passed on as another's item, and whether a tray ever showed
// the icon. The facts change only through the reports below; each change
// says Changed once, and TrayChoice decides from Facts().
//
// The read probe: an item offered beside an XEmbed tray gets ItemReadTime
// from its offer, and again from its registration, for a host to read its
// picture. The notice: a tray has NoTrayNoticeDelay from the start to show
// the icon.

#include "tray/TrayChoice.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <chrono>
#include <cstdint>
#include <optional>

class QTimer;

// The owners of the X11 selections, as the X server tells them.
struct XTrays {
    // The X server could be reached; XEmbed trays exist only there.
    bool Connected = false;
    // The window that owns _NET_SYSTEM_TRAY_S<screen>, 0 for none.
    std::uint32_t Manager = 0;
    std::optional<std::int64_t> ManagerPid;
    // The process that owns the window manager's selection WM_S<screen>.
    std::optional<std::int64_t> WindowManagerPid;

    friend bool operator==(const XTrays&, const XTrays&) = default;
};

class TrayState : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds NoTrayNoticeDelay = std::chrono::seconds(20);
    // Hosts read an item within milliseconds of its registration.
    static constexpr std::chrono::milliseconds ItemReadTime = std::chrono::seconds(2);

    TrayState(QObject* parent, std::chrono::milliseconds noticeDelay = NoTrayNoticeDelay,
              std::chrono::milliseconds readTime = ItemReadTime);

    TrayFacts Facts() const;
    // The watcher's owner (its unique bus name), empty for none.
    const QString& WatcherOwner() const { return FWatcherOwner; }
    // Whether anything is known of the watcher yet.
    bool WatcherKnown() const { return FWatcherKnown; }

    // The icon was added: the notice time starts.
    void IconAdded();

    // Reports of the X server.
    void TraysAre(const XTrays& trays);
    void IconEmbedded(bool embedded);
    // The tray manager `manager` registered an item of its own for our
    // XEmbed icon.
    void XEmbedIconProxiedBy(std::uint32_t manager);

    // Reports of the session bus.
    void NoSessionBus();
    // The connection to the session bus closed: no watcher until a new one
    // tells of its own; the name the bus refused may be free on the next.
    void SessionBusLost();
    void WatcherOwnerIs(const QString& owner);
    void WatcherPidIs(const QString& owner, std::optional<std::int64_t> pid);
    void ItemRegistrationSent(const QString& owner);
    void ItemAccepted(const QString& owner);
    void ItemPictureRead();
    void ItemDroppedBy(const QString& owner);
    void ItemNameRefused();

    // What the clock did with the facts: whether the item is offered (a new
    // offer: only what hosts do from now on counts), and which icon shows.
    void ItemOffered(bool offered);
    void PathTaken(TrayPath path);

signals:
    // One or more facts changed.
    void Changed();

private:
    void Probe(bool run);
    void Update();

    QTimer* FNoticeTimer;
    QTimer* FProbeTimer;
    // Counts changes: Update says Changed only when something did.
    quint64 FVersion = 0;
    quint64 FSaidVersion = 0;

    XTrays FTrays;
    bool FEmbedded = false;
    std::uint32_t FProxiedBy = 0;

    bool FWatcherKnown = false;
    QString FWatcherOwner;
    bool FAskingPid = false;
    std::optional<std::int64_t> FWatcherPid;
    // Watcher owners that showed they need a menu, for the rest of the run
    // (an owner switched off and on again keeps its connection's name).
    QSet<QString> FMenuOwners;
    // The owner that dropped the item even with a menu.
    QString FGaveUpOn;
    bool FNameRefused = false;

    bool FOffered = false;
    // A registration went to the current watcher, so reads count.
    bool FReadsCount = false;
    bool FRegistered = false;
    bool FIconRead = false;
    bool FProbeOver = false;

    bool FNoticeTimeOver = false;
    bool FTrayCame = false;
    TrayPath FPath = TrayPath::None;
};
