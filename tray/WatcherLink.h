#pragma once
// What the tray icon learns from the StatusNotifierWatcher over the session
// bus, and the calls it makes to it. The watcher is whoever owns
// org.kde.StatusNotifierWatcher: a panel's tray, a desktop's daemon, or a
// service that nobody draws. This class follows that name's owner, asks for
// the owner's process, registers the item and finds out whether the watcher
// dropped it, and tells when a tray manager passes our XEmbed icon on as an
// item of its own. It keeps only what its calls need; the facts go to
// TrayState.
//
// Everything is asynchronous with a time-out, so a watcher that refuses or
// hangs never blocks the clock, and nothing runs while nothing changes: the
// owner is followed through the bus's owner-change signal.

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <cstdint>
#include <optional>

class QDBusMessage;

class WatcherLink : public QObject {
    Q_OBJECT
public:
    static constexpr int DefaultCallTimeoutMs = 5000;

    WatcherLink(const QDBusConnection& bus, QObject* parent,
                int callTimeoutMs = DefaultCallTimeoutMs);

    // Starts following the watcher's name; the first OwnerChanged answers
    // whether a watcher is there now.
    void Start();

    // Asks the bus which process `owner` is; OwnerPid answers.
    void AskPid(const QString& owner);

    // Registers the item that the bus knows as `busName` (at
    // /StatusNotifierItem) with the watcher `owner`. Accepted answers, or a
    // line on standard error says why not; from then on Dropped tells when
    // the watcher let the item go. A later Register or Forget makes the
    // answers of this one count no more.
    void Register(const QString& owner, const QString& busName);
    void Forget();

    // Whether to find out which window each item that another program
    // registers with the watcher shows (ItemShowsWindow), to learn of a
    // tray manager that passes our XEmbed icon on as an item of its own.
    void LookForWindows(bool look) { FLookForWindows = look; }

signals:
    // The watcher's name got an owner, another one, or lost it (empty).
    void OwnerChanged(const QString& owner);
    void OwnerPid(const QString& owner, std::optional<std::int64_t> pid);
    // The watcher `owner` accepted the item.
    void Accepted(const QString& owner);
    // The watcher `owner` holds the item no more.
    void Dropped(const QString& owner);
    // A program registered an item with the watcher `owner` that shows
    // this X window.
    void ItemShowsWindow(const QString& owner, std::uint32_t window);

private slots:
    void ItemUnregistered(const QDBusMessage& message);
    void ItemRegistered(const QDBusMessage& message);

private:
    void OwnerIs(const QString& owner);
    void CheckDropped();
    bool NamesOurItem(const QString& watcherItem) const;

    QDBusConnection FBus;
    int FCallTimeoutMs;
    bool FStarted = false;
    bool FOwnerKnown = false;
    QString FOwner;
    bool FLookForWindows = false;
    // The registration under way or accepted: to whom, under which name.
    // Its number grows with every registration, withdrawal and new owner,
    // so that an answer to an older one counts no more.
    quint64 FGeneration = 0;
    QString FRegisteredWith;
    QString FRegisteredAs;
    bool FAccepted = false;
    // The watcher named the item as unregistered before it had answered
    // the registration; looked into once it has.
    bool FDropSuspected = false;
};
