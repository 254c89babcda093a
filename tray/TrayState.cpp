#include "tray/TrayState.h"

#include <QTimer>

namespace {
// Sets `field` to `value` and counts the change.
template <typename T> void Set(T& field, const T& value, quint64& version) {
    if (field == value)
        return;
    field = value;
    ++version;
}
} // namespace

TrayState::TrayState(QObject* parent, std::chrono::milliseconds noticeDelay,
                     std::chrono::milliseconds readTime)
    : QObject(parent), FNoticeTimer(new QTimer(this)), FProbeTimer(new QTimer(this)) {
    FNoticeTimer->setObjectName(QStringLiteral("NoTrayNoticeTimer"));
    FNoticeTimer->setSingleShot(true);
    FNoticeTimer->setInterval(noticeDelay);
    connect(FNoticeTimer, &QTimer::timeout, this, [this] {
        Set(FNoticeTimeOver, true, FVersion);
        Update();
    });
    FProbeTimer->setObjectName(QStringLiteral("ItemReadTimer"));
    FProbeTimer->setSingleShot(true);
    FProbeTimer->setInterval(readTime);
    connect(FProbeTimer, &QTimer::timeout, this, [this] {
        Set(FProbeOver, true, FVersion);
        Update();
    });
}

TrayFacts TrayState::Facts() const {
    TrayFacts facts;
    facts.X11 = FTrays.Connected;
    facts.Watcher = !FWatcherOwner.isEmpty();
    facts.TrayManager = FTrays.Connected && FTrays.Manager != 0;
    if (facts.TrayManager) {
        // A process that is not known counts as another one.
        if (!FAskingPid)
            facts.SameProcess =
                FWatcherPid && FTrays.ManagerPid && *FWatcherPid == *FTrays.ManagerPid;
        facts.ManagerIsWindowManager = FTrays.ManagerPid && FTrays.WindowManagerPid &&
                                       *FTrays.ManagerPid == *FTrays.WindowManagerPid;
        facts.XEmbedProxied = FProxiedBy != 0 && FProxiedBy == FTrays.Manager;
    }
    facts.IconRead = FIconRead;
    facts.NeedsMenu = facts.Watcher && FMenuOwners.contains(FWatcherOwner);
    facts.Dropped = facts.Watcher && FGaveUpOn == FWatcherOwner;
    facts.NameRefused = FNameRefused;
    facts.ProbeOver = FProbeOver;
    facts.TrayCame = FTrayCame;
    facts.NoticeTimeOver = FNoticeTimeOver;
    facts.Current = FPath;
    return facts;
}

void TrayState::IconAdded() {
    FNoticeTimer->start();
}

void TrayState::TraysAre(const XTrays& trays) {
    Set(FTrays, trays, FVersion);
    Update();
}

void TrayState::IconEmbedded(bool embedded) {
    Set(FEmbedded, embedded, FVersion);
    Update();
}

void TrayState::XEmbedIconProxiedBy(std::uint32_t manager) {
    Set(FProxiedBy, manager, FVersion);
    Update();
}

void TrayState::NoSessionBus() {
    Set(FWatcherKnown, true, FVersion);
    Update();
}

void TrayState::SessionBusLost() {
    Set(FNameRefused, false, FVersion);
    WatcherOwnerIs(QString());
}

void TrayState::WatcherOwnerIs(const QString& owner) {
    if (FWatcherKnown && owner == FWatcherOwner)
        return;
    ++FVersion;
    FWatcherKnown = true;
    FWatcherOwner = owner;
    // All that was learnt of the item concerns the watcher before; a new
    // owner also gets another chance.
    FGaveUpOn.clear();
    FRegistered = false;
    FReadsCount = false;
    FIconRead = false;
    FProbeOver = false;
    FWatcherPid.reset();
    FAskingPid = !owner.isEmpty();
    // An offered item registers with the new watcher, which has its time
    // to read it.
    Probe(FOffered && !owner.isEmpty());
    Update();
}

void TrayState::WatcherPidIs(const QString& owner, std::optional<std::int64_t> pid) {
    if (owner != FWatcherOwner || !FAskingPid)
        return;
    ++FVersion;
    FAskingPid = false;
    FWatcherPid = pid;
    Update();
}

void TrayState::ItemRegistrationSent(const QString& owner) {
    if (owner != FWatcherOwner)
        return;
    Set(FRegistered, false, FVersion);
    FReadsCount = true;
    Update();
}

void TrayState::ItemAccepted(const QString& owner) {
    if (owner != FWatcherOwner || !FOffered)
        return;
    Set(FRegistered, true, FVersion);
    // The time for a host to read the item counts from its registration.
    if (!FProbeOver)
        Probe(true);
    Update();
}

void TrayState::ItemPictureRead() {
    if (!FReadsCount)
        return;
    Set(FIconRead, true, FVersion);
    Update();
}

void TrayState::ItemDroppedBy(const QString& owner) {
    if (owner != FWatcherOwner || owner.isEmpty())
        return;
    ++FVersion;
    FRegistered = false;
    FReadsCount = false;
    if (!FMenuOwners.contains(owner))
        // A host that needs a menu: offered again at once, now with one.
        FMenuOwners.insert(owner);
    else
        FGaveUpOn = owner;
    Update();
}

void TrayState::ItemNameRefused() {
    Set(FNameRefused, true, FVersion);
    Update();
}

void TrayState::ItemOffered(bool offered) {
    if (offered == FOffered)
        return;
    ++FVersion;
    FOffered = offered;
    FRegistered = false;
    FReadsCount = false;
    // A new registration: only what hosts do from now on counts.
    FIconRead = false;
    FProbeOver = false;
    Probe(offered);
    Update();
}

void TrayState::PathTaken(TrayPath path) {
    Set(FPath, path, FVersion);
    Update();
}

void TrayState::Probe(bool run) {
    if (run)
        FProbeTimer->start();
    else
        FProbeTimer->stop();
}

void TrayState::Update() {
    // A tray has come once the XEmbed icon was embedded or the item shown
    // was accepted; the notice then stays away for the rest of the run.
    if (!FTrayCame && (FEmbedded || (FPath == TrayPath::Item && FRegistered)))
        Set(FTrayCame, true, FVersion);
    if (FVersion == FSaidVersion)
        return;
    FSaidVersion = FVersion;
    emit Changed();
}
