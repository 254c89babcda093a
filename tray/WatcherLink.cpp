#include "tray/WatcherLink.h"

#include "tray/StatusNotifierItem.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>

#include <cstdio>

namespace {
const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString kBusService = QStringLiteral("org.freedesktop.DBus");
const QString kBusPath = QStringLiteral("/org/freedesktop/DBus");
const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
} // namespace

WatcherLink::WatcherLink(const QDBusConnection& bus, QObject* parent, int callTimeoutMs)
    : QObject(parent), FBus(bus), FCallTimeoutMs(callTimeoutMs) {}

void WatcherLink::Start() {
    if (FStarted)
        return;
    FStarted = true;
    // The bus says when the watcher's name changes hands; until then
    // nothing runs.
    auto* watch = new QDBusServiceWatcher(kWatcherService, FBus,
                                          QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watch, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& owner) { OwnerIs(owner); });
    // A watcher that drops an item says so, and so does one that takes an
    // item; which items it means, and from which owner it comes, is looked
    // at when it arrives.
    FBus.connect(QString(), kWatcherPath, kWatcherService,
                 QStringLiteral("StatusNotifierItemUnregistered"), this,
                 SLOT(ItemUnregistered(QDBusMessage)));
    FBus.connect(QString(), kWatcherPath, kWatcherService,
                 QStringLiteral("StatusNotifierItemRegistered"), this,
                 SLOT(ItemRegistered(QDBusMessage)));

    // Whether one is there now. An error (no owner, or no answer in time)
    // counts as none. Qt may hand over this answer after a change signal
    // that the bus sent later; a change signal is never older than it, so
    // the answer counts only while no change has come.
    QDBusMessage ask = QDBusMessage::createMethodCall(kBusService, kBusPath, kBusService,
                                                      QStringLiteral("GetNameOwner"));
    ask << kWatcherService;
    auto* pending = new QDBusPendingCallWatcher(FBus.asyncCall(ask, FCallTimeoutMs), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* call) {
                call->deleteLater();
                const QDBusPendingReply<QString> reply = *call;
                if (!FOwnerKnown)
                    OwnerIs(reply.isError() ? QString() : reply.value());
            });
}

void WatcherLink::OwnerIs(const QString& owner) {
    const bool first = !FOwnerKnown;
    FOwnerKnown = true;
    if (owner == FOwner && !first)
        return;
    FOwner = owner;
    // A registration with the owner before means nothing to this one.
    Forget();
    emit OwnerChanged(owner);
}

void WatcherLink::AskPid(const QString& owner) {
    QDBusMessage ask = QDBusMessage::createMethodCall(kBusService, kBusPath, kBusService,
                                                      QStringLiteral("GetConnectionUnixProcessID"));
    ask << owner;
    auto* pending = new QDBusPendingCallWatcher(FBus.asyncCall(ask, FCallTimeoutMs), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this,
            [this, owner](QDBusPendingCallWatcher* call) {
                call->deleteLater();
                const QDBusPendingReply<uint> reply = *call;
                emit OwnerPid(owner, reply.isError() ? std::nullopt
                                                     : std::optional<std::int64_t>(reply.value()));
            });
}

void WatcherLink::Register(const QString& owner, const QString& busName) {
    const quint64 generation = ++FGeneration;
    FRegisteredWith = owner;
    FRegisteredAs = busName;
    FAccepted = false;
    FDropSuspected = false;
    QDBusMessage call =
        QDBusMessage::createMethodCall(kWatcherService, kWatcherPath, kWatcherService,
                                       QStringLiteral("RegisterStatusNotifierItem"));
    // The watcher finds the item at /StatusNotifierItem under this name and
    // drops it when the name goes.
    call << busName;
    auto* pending = new QDBusPendingCallWatcher(FBus.asyncCall(call, FCallTimeoutMs), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this,
            [this, generation, owner](QDBusPendingCallWatcher* answer) {
                answer->deleteLater();
                // An answer to an older registration counts no more.
                if (generation != FGeneration)
                    return;
                if (answer->isError()) {
                    std::fprintf(stderr,
                                 "pendalo: the tray's StatusNotifierWatcher did not take the "
                                 "icon (%s); waiting for it to start again.\n",
                                 qPrintable(answer->error().message()));
                    return;
                }
                FAccepted = true;
                emit Accepted(owner);
                if (FDropSuspected && generation == FGeneration)
                    CheckDropped();
            });
}

void WatcherLink::Forget() {
    ++FGeneration;
    FRegisteredWith.clear();
    FRegisteredAs.clear();
    FAccepted = false;
    FDropSuspected = false;
}

bool WatcherLink::NamesOurItem(const QString& watcherItem) const {
    return NamesItem(watcherItem, {FBus.baseService(), FRegisteredAs});
}

void WatcherLink::ItemUnregistered(const QDBusMessage& message) {
    if (FRegisteredWith.isEmpty() || message.service() != FRegisteredWith ||
        !NamesOurItem(message.arguments().value(0).toString()))
        return;
    if (FAccepted)
        CheckDropped();
    else
        // Looked into when the watcher has answered the registration.
        FDropSuspected = true;
}

void WatcherLink::CheckDropped() {
    FDropSuspected = false;
    // A watcher also names the items it had when it ends, and a name that
    // the item released before may be named late. So the watcher is asked
    // which items it holds now: once it has answered, it has handled
    // everything the item sent before, and an answer without the item is a
    // drop. A watcher that has gone answers with an error instead.
    QDBusMessage ask = QDBusMessage::createMethodCall(FRegisteredWith, kWatcherPath,
                                                      kPropertiesInterface, QStringLiteral("Get"));
    ask << kWatcherService << QStringLiteral("RegisteredStatusNotifierItems");
    const quint64 generation = FGeneration;
    const QString owner = FRegisteredWith;
    auto* pending = new QDBusPendingCallWatcher(FBus.asyncCall(ask, FCallTimeoutMs), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this,
            [this, generation, owner](QDBusPendingCallWatcher* call) {
                call->deleteLater();
                const QDBusPendingReply<QDBusVariant> reply = *call;
                if (generation != FGeneration || reply.isError())
                    return;
                const QStringList items = reply.value().variant().toStringList();
                for (const QString& item : items)
                    if (NamesOurItem(item))
                        return;
                Forget();
                emit Dropped(owner);
            });
}

void WatcherLink::ItemRegistered(const QDBusMessage& message) {
    if (!FLookForWindows || FOwner.isEmpty() || message.service() != FOwner)
        return;
    const SniAddress item = ItemAddress(message.arguments().value(0).toString());
    if (item.BusName.isEmpty())
        return;
    // A tray manager's item for an XEmbed icon names the window it shows.
    QDBusMessage ask = QDBusMessage::createMethodCall(item.BusName, item.Path, kPropertiesInterface,
                                                      QStringLiteral("Get"));
    ask << QStringLiteral("org.kde.StatusNotifierItem") << QStringLiteral("WindowId");
    const QString owner = FOwner;
    auto* pending = new QDBusPendingCallWatcher(FBus.asyncCall(ask, FCallTimeoutMs), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this,
            [this, owner](QDBusPendingCallWatcher* call) {
                call->deleteLater();
                const QDBusPendingReply<QDBusVariant> reply = *call;
                if (reply.isError() || owner != FOwner)
                    return;
                bool number = false;
                const qlonglong shown = reply.value().variant().toLongLong(&number);
                // The protocol carries the window as a signed 32-bit number.
                if (number && shown != 0)
                    emit ItemShowsWindow(owner, std::uint32_t(shown));
            });
}
