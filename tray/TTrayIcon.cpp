#include "tray/TTrayIcon.h"

#include "support/zusatz.h"
#include "tray/DesktopNotification.h"
#include "tray/StatusNotifierItem.h"
#include "tray/XEmbedTrayIcon.h"
#include "window/DisplayServer.h"

#include <QCursor>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QGuiApplication>

#include <cstdio>

namespace {
// The bus daemon answers at once; a bus that does not costs this once.
constexpr int kBusCallTimeoutMs = 5000;
} // namespace

TTrayIcon::TTrayIcon(QObject* parent, const QDBusConnection& bus,
                     std::chrono::milliseconds noTrayNoticeDelay)
    : QObject(parent), FBus(bus), FNoticeTimer(new QTimer(this)), FReadTimer(new QTimer(this)) {
    FNoticeTimer->setObjectName(QStringLiteral("NoTrayNoticeTimer"));
    FNoticeTimer->setSingleShot(true);
    FNoticeTimer->setInterval(noTrayNoticeDelay);
    connect(FNoticeTimer, &QTimer::timeout, this, &TTrayIcon::NoTrayNotice);
    FReadTimer->setSingleShot(true);
    FReadTimer->setInterval(ItemReadTime);
    connect(FReadTimer, &QTimer::timeout, this, [this] {
        FReadTimeOver = true;
        Decide();
    });
}

TTrayIcon::~TTrayIcon() {
    Delete();
}

void TTrayIcon::Add(const QImage& face, const QString& title) {
    FAdded = true;
    FNoticeTimer->start();

    // XEmbed trays exist only on X11.
    if (!FXEmbed && OnX11()) {
        FXEmbed = new XEmbedTrayIcon(this);
        connect(FXEmbed, &XEmbedTrayIcon::OwnersChanged, this, &TTrayIcon::Decide);
        connect(FXEmbed, &XEmbedTrayIcon::Embedded, this, [this] { FTrayCame = true; });
        connect(FXEmbed, &XEmbedTrayIcon::PointerMoved, this,
                [this](QPoint position) { emit Message(Event::MouseMove, position); });
        connect(FXEmbed, &XEmbedTrayIcon::ButtonReleased, this, &TTrayIcon::XEmbedButtonReleased);
    }
    if (FXEmbed)
        FXEmbed->SetIcon(face);

    if (!FBus.isConnected()) {
        // Without a session bus there is no watcher.
        FWatcherKnown = true;
        Decide();
        return;
    }
    FItem = new StatusNotifierItem(FBus, this);
    FItem->SetIcon(face);
    FItem->SetToolTipTitle(title);
    connect(FItem, &StatusNotifierItem::Registered, this, [this] {
        // The time for a host to read the item counts from its registration.
        if (FItemOffered && !FReadTimeOver)
            FReadTimer->start();
        if (FPath == TrayPath::Item)
            FTrayCame = true;
    });
    connect(FItem, &StatusNotifierItem::IconRead, this, [this] {
        FItemRead = true;
        Decide();
    });
    connect(FItem, &StatusNotifierItem::Dropped, this, [this] {
        FItemDropped = true;
        Decide();
    });
    // The host's coordinates mean different things to different hosts
    // (screen or icon-relative); the pointer is where the click was.
    connect(FItem, &StatusNotifierItem::Activated, this,
            [this](QPoint) { emit Message(Event::LeftButtonUp, QCursor::pos()); });
    connect(FItem, &StatusNotifierItem::ContextMenuRequested, this,
            [this](QPoint) { emit Message(Event::RightButtonUp, QCursor::pos()); });
    // Every change of the watcher's owner, the first answer included; the
    // item is offered only once the choice says so.
    connect(FItem, &StatusNotifierItem::WatcherChanged, this,
            [this](bool) { WatcherOwnerChanged(FItem->WatcherOwner()); });
    // A tray manager that passes XEmbed icons on as items of its own
    // registers one for the icon window with the watcher.
    if (FXEmbed)
        FBus.connect(QString(), QStringLiteral("/StatusNotifierWatcher"),
                     QStringLiteral("org.kde.StatusNotifierWatcher"),
                     QStringLiteral("StatusNotifierItemRegistered"), this,
                     SLOT(WatcherRegisteredItem(QDBusMessage)));
    FItem->Start();
}

void TTrayIcon::Modify(const QImage& face, const QString& title) {
    if (FItem) {
        FItem->SetIcon(face);
        FItem->SetToolTipTitle(title);
    }
    if (FXEmbed)
        FXEmbed->SetIcon(face);
}

void TTrayIcon::Delete() {
    FNoticeTimer->stop();
    FReadTimer->stop();
    if (FXEmbed)
        FXEmbed->SetShown(false);
    if (FItem) {
        FItem->SetOffered(false);
        FItem->Stop();
    }
    FItemOffered = false;
    FPath = TrayPath::None;
    FAdded = false;
}

bool TTrayIcon::IsEmbedded() const {
    return FXEmbed && FXEmbed->IsEmbedded();
}

bool TTrayIcon::UsesItem() const {
    return FPath == TrayPath::Item;
}

QString TTrayIcon::TakeActivationToken() {
    return FItem ? FItem->TakeActivationToken() : QString();
}

void TTrayIcon::WatcherOwnerChanged(const QString& owner) {
    if (FWatcherKnown && owner == FWatcherOwner)
        return;
    FWatcherKnown = true;
    FWatcherOwner = owner;
    // All that was learnt of the item concerns the watcher before.
    FItemRead = false;
    FItemDropped = false;
    FReadTimeOver = false;
    FReadTimer->stop();
    FWatcherPid.reset();
    FAskingWatcherPid = !owner.isEmpty();
    if (FAskingWatcherPid) {
        // An offered item registers with the new watcher by itself.
        if (FItemOffered)
            FReadTimer->start();
        QDBusMessage ask = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixProcessID"));
        ask << owner;
        auto* pending = new QDBusPendingCallWatcher(FBus.asyncCall(ask, kBusCallTimeoutMs), this);
        connect(pending, &QDBusPendingCallWatcher::finished, this,
                [this, owner](QDBusPendingCallWatcher* call) {
                    call->deleteLater();
                    if (owner != FWatcherOwner)
                        return;
                    const QDBusPendingReply<uint> reply = *call;
                    FAskingWatcherPid = false;
                    if (!reply.isError())
                        FWatcherPid = reply.value();
                    Decide();
                });
    }
    Decide();
}

void TTrayIcon::WatcherRegisteredItem(const QDBusMessage& message) {
    if (FPath != TrayPath::XEmbed || !FXEmbed || message.service() != FWatcherOwner)
        return;
    const std::uint32_t window = FXEmbed->WindowId();
    const std::uint32_t manager = FXEmbed->ManagerWindow();
    const SniAddress item = ItemAddress(message.arguments().value(0).toString());
    if (window == 0 || item.BusName.isEmpty())
        return;
    // Such an item names the window it shows.
    QDBusMessage ask = QDBusMessage::createMethodCall(
        item.BusName, item.Path, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    ask << QStringLiteral("org.kde.StatusNotifierItem") << QStringLiteral("WindowId");
    auto* pending = new QDBusPendingCallWatcher(FBus.asyncCall(ask, kBusCallTimeoutMs), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this,
            [this, window, manager](QDBusPendingCallWatcher* call) {
                call->deleteLater();
                const QDBusPendingReply<QDBusVariant> reply = *call;
                if (reply.isError() || FXEmbed->WindowId() != window ||
                    FXEmbed->ManagerWindow() != manager)
                    return;
                bool number = false;
                const qlonglong shown = reply.value().variant().toLongLong(&number);
                // The protocol carries the window as a signed 32-bit number.
                if (!number || std::uint32_t(shown) != window)
                    return;
                FProxiedBy = manager;
                Decide();
            });
}

void TTrayIcon::Decide() {
    if (!FAdded || !FWatcherKnown)
        return;
    TrayFacts facts;
    facts.X11 = FXEmbed && FXEmbed->IsConnected();
    facts.Watcher = !FWatcherOwner.isEmpty();
    facts.TrayManager = facts.X11 && FXEmbed->ManagerPresent();
    if (facts.TrayManager) {
        const auto manager = FXEmbed->ManagerPid();
        const auto windowManager = FXEmbed->WindowManagerPid();
        // A process that is not known counts as another one.
        if (!FAskingWatcherPid)
            facts.SameProcess = FWatcherPid && manager && *FWatcherPid == *manager;
        facts.ManagerIsWindowManager = manager && windowManager && *manager == *windowManager;
        facts.XEmbedProxied = FProxiedBy != 0 && FProxiedBy == FXEmbed->ManagerWindow();
    }
    facts.IconRead = FItemRead;
    facts.Dropped = FItemDropped;
    facts.ProbeOver = FReadTimeOver;
    facts.Current = FPath;
    const TrayChoice choice = ChooseTray(facts);

    if (FItem && choice.OfferItem != FItemOffered) {
        FItemOffered = choice.OfferItem;
        if (FItemOffered) {
            // A new registration: only what hosts do from now on counts.
            FItemRead = false;
            FReadTimeOver = false;
            FReadTimer->start();
        } else {
            FReadTimer->stop();
        }
        FItem->SetOffered(FItemOffered);
    }
    FPath = choice.Path;
    if (FXEmbed)
        FXEmbed->SetShown(FPath == TrayPath::XEmbed);
    if (FPath == TrayPath::Item && FItem && FItem->IsRegistered())
        FTrayCame = true;
    // Nothing to wait for: no tray of either kind is there.
    if (FPath == TrayPath::None && !choice.OfferItem && !(facts.Watcher && facts.TrayManager))
        SayNoTrayOnce();
}

void TTrayIcon::XEmbedButtonReleased(int button, QPoint position) {
    if (button == 1)
        emit Message(Event::LeftButtonUp, position);
    else if (button == 3)
        emit Message(Event::RightButtonUp, position);
}

void TTrayIcon::SayNoTrayOnce() {
    if (FSaidNoTray)
        return;
    FSaidNoTray = true;
    std::fprintf(stderr, "pendalo: no system tray found yet; the clock docks when one appears.\n");
}

void TTrayIcon::NoTrayNotice() {
    if (FTrayCame || IsEmbedded() || (UsesItem() && FItem->IsRegistered()))
        return;
    if (GermanUI)
        SendDesktopNotification(
            FBus, QStringLiteral("Kein Infobereich"),
            QStringLiteral("Pendalo lebt im Infobereich der Kontrollleiste, aber es läuft keiner. "
                           "Die Uhr erscheint, sobald einer startet."));
    else
        SendDesktopNotification(FBus, QStringLiteral("No notification area"),
                                QStringLiteral("Pendalo lives in the notification area of the "
                                               "panel, but none is running. The clock appears as "
                                               "soon as one starts."));
}
