#include "tray/TTrayIcon.h"

#include "tray/DesktopNotification.h"
#include "tray/StatusNotifierItem.h"
#include "tray/WatcherLink.h"
#include "tray/XEmbedTrayIcon.h"
#include "window/DisplayServer.h"

#include <QCursor>

#include <cstdio>

QString AddressWithoutGuid(const QString& address) {
    // "transport:key=value,key=value;transport:...": the guid names the
    // daemon that listened there, and libdbus refuses another.
    QStringList transports = address.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (QString& transport : transports) {
        const qsizetype colon = transport.indexOf(QLatin1Char(':'));
        if (colon < 0)
            continue;
        QStringList keys = transport.mid(colon + 1).split(QLatin1Char(','), Qt::SkipEmptyParts);
        keys.removeIf([](const QString& key) { return key.startsWith(QLatin1String("guid=")); });
        transport = transport.left(colon + 1) + keys.join(QLatin1Char(','));
    }
    return transports.join(QLatin1Char(';'));
}

QDBusConnection TrayDesktop::SessionBusAgain() {
    static int count = 0;
    const QString name = QStringLiteral("pendalo-session-%1").arg(++count);
    // A session bus that started anew where the old one was comes with a
    // guid of its own; the environment still names the old one's.
    const QString address = AddressWithoutGuid(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"));
    if (address.isEmpty())
        return QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
    return QDBusConnection::connectToBus(address, name);
}

std::optional<QByteArray> TrayDesktop::QtXDisplay() {
    if (!OnX11())
        return std::nullopt;
    const char* name = QtX11DisplayName();
    return name ? QByteArray(name) : QByteArray();
}

TTrayIcon::TTrayIcon(QObject* parent, const TrayTexts& texts, const TrayDesktop& desktop)
    : Tray(parent), FTexts(texts), FDesktop(desktop) {}

TTrayIcon::~TTrayIcon() {
    Remove();
}

void TTrayIcon::Show(const TrayView& view) {
    FView = view;
    if (!FState) {
        Add();
        return;
    }
    FollowBus();
    if (FItem) {
        FItem->SetIcon(view.Face);
        FItem->SetToolTipTitle(view.Text);
    }
    if (FXEmbed)
        FXEmbed->SetIcon(view.Face);
}

void TTrayIcon::Add() {
    FState = new TrayState(this, FDesktop.NoTrayNoticeDelay, FDesktop.ItemReadTime);
    connect(FState, &TrayState::Changed, this, &TTrayIcon::Decide);

    if (FDesktop.XDisplay) {
        FXEmbed = new XEmbedTrayIcon(this, *FDesktop.XDisplay);
        FXEmbed->SetIcon(FView.Face);
        const auto owners = [this] {
            FState->TraysAre({FXEmbed->IsConnected(), FXEmbed->ManagerWindow(),
                              FXEmbed->ManagerPid(), FXEmbed->WindowManagerPid()});
        };
        connect(FXEmbed, &XEmbedTrayIcon::OwnersChanged, this, owners);
        connect(FXEmbed, &XEmbedTrayIcon::Embedded, this, [this] { FState->IconEmbedded(true); });
        connect(FXEmbed, &XEmbedTrayIcon::PointerMoved, this, [this](QPoint position) {
            emit Message({TrayMessage::Event::MouseMove, position, {}});
        });
        connect(FXEmbed, &XEmbedTrayIcon::ButtonReleased, this,
                [this](int button, QPoint position) {
                    if (button == 1)
                        emit Message({TrayMessage::Event::LeftButtonUp, position, {}});
                    else if (button == 3)
                        emit Message({TrayMessage::Event::RightButtonUp, position, {}});
                });
        owners();
    }

    FBus = FDesktop.Bus;
    if (!FBus.isConnected())
        // Without a session bus there is no watcher.
        FState->NoSessionBus();
    else
        JoinBus();
    FState->IconAdded();
    Decide();
}

void TTrayIcon::JoinBus() {
    FHadBus = true;
    FItem = new StatusNotifierItem(FBus, FTexts.MenuInformation, this, FDesktop.CallTimeoutMs);
    FItem->SetIcon(FView.Face);
    FItem->SetToolTipTitle(FView.Text);
    connect(FItem, &StatusNotifierItem::NameAnswered, this, [this](bool taken) {
        if (!taken)
            FState->ItemNameRefused();
        Decide();
    });
    connect(FItem, &StatusNotifierItem::PictureRead, FState, &TrayState::ItemPictureRead);
    // The host's coordinates mean different things to different hosts
    // (screen or icon-relative); the pointer is where the click was.
    connect(FItem, &StatusNotifierItem::Activated, this, [this](QPoint, const QString& token) {
        Click(TrayMessage::Event::LeftButtonUp, token);
    });
    connect(
        FItem, &StatusNotifierItem::ContextMenuRequested, this,
        [this](QPoint, const QString& token) { Click(TrayMessage::Event::RightButtonUp, token); });

    FWatcher = new WatcherLink(FBus, this, FDesktop.CallTimeoutMs);
    connect(FWatcher, &WatcherLink::OwnerChanged, this, [this](const QString& owner) {
        FRegisteredWith.clear();
        if (!owner.isEmpty())
            FWatcher->AskPid(owner);
        FState->WatcherOwnerIs(owner);
    });
    connect(FWatcher, &WatcherLink::OwnerPid, FState, &TrayState::WatcherPidIs);
    connect(FWatcher, &WatcherLink::Accepted, FState, &TrayState::ItemAccepted);
    connect(FWatcher, &WatcherLink::Dropped, this, [this](const QString& owner) {
        FRegisteredWith.clear();
        FState->ItemDroppedBy(owner);
    });
    connect(FWatcher, &WatcherLink::ItemShowsWindow, this,
            [this](const QString& owner, std::uint32_t window) {
                if (FXEmbed && FPath == TrayPath::XEmbed && owner == FState->WatcherOwner() &&
                    window == FXEmbed->WindowId())
                    FState->XEmbedIconProxiedBy(FXEmbed->ManagerWindow());
            });
    FWatcher->Start();
}

void TTrayIcon::FollowBus() {
    // A connection that closed (the bus daemon ended or restarted, or it
    // threw us off) takes the item with it, and with the item every host's
    // icon: the XEmbed icon shows where a tray is, until the bus is back.
    if (FItem && !FBus.isConnected()) {
        std::fprintf(stderr, "pendalo: lost the session bus; the tray icon shows in an X11 tray "
                             "where there is one, and the clock connects to the bus again.\n");
        delete FWatcher;
        delete FItem;
        FWatcher = nullptr;
        FItem = nullptr;
        FRegisteredWith.clear();
        if (FOwnBus)
            QDBusConnection::disconnectFromBus(FBus.name());
        FState->SessionBusLost();
    }
    // Once lost, the bus is looked for at every showing (every minute)
    // until it is back.
    if (FItem || !FHadBus || !FDesktop.ConnectBus)
        return;
    const QDBusConnection bus = FDesktop.ConnectBus();
    if (!bus.isConnected()) {
        QDBusConnection::disconnectFromBus(bus.name());
        return;
    }
    FBus = bus;
    FOwnBus = true;
    JoinBus();
}

void TTrayIcon::Remove() {
    if (!FState)
        return;
    // The endpoints go first, each taking its icon away as it goes.
    delete FWatcher;
    delete FItem;
    delete FXEmbed;
    delete FState;
    FWatcher = nullptr;
    FItem = nullptr;
    FXEmbed = nullptr;
    FState = nullptr;
    FPath = TrayPath::None;
    FRegisteredWith.clear();
    if (FOwnBus)
        QDBusConnection::disconnectFromBus(FBus.name());
    FOwnBus = false;
}

bool TTrayIcon::IsEmbedded() const {
    return FXEmbed && FXEmbed->IsEmbedded();
}

bool TTrayIcon::UsesItem() const {
    return FPath == TrayPath::Item;
}

void TTrayIcon::Click(TrayMessage::Event event, const QString& token) {
    emit Message({event, QCursor::pos(), token});
}

void TTrayIcon::Decide() {
    if (!FState || !FState->WatcherKnown())
        return;
    // Carrying out a choice may teach the facts something (a new offer
    // counts only what hosts do from then on): the choice is made again
    // until it stands. It stands after a step or two.
    if (FDeciding) {
        FDecideAgain = true;
        return;
    }
    FDeciding = true;
    for (int round = 0; round < 8; ++round) {
        FDecideAgain = false;
        Carry(ChooseTray(FState->Facts()));
        if (!FDecideAgain)
            break;
    }
    FDeciding = false;
}

void TTrayIcon::Carry(const TrayChoice& choice) {
    if (FItem) {
        if (choice.OfferItem) {
            // The item takes its menu and its name before a host can look.
            FItem->SetMenu(choice.OfferMenu);
            FItem->SetName(choice.Name);
            FItem->SetOffered(true);
        } else {
            FItem->SetOffered(false);
            FItem->SetMenu(choice.OfferMenu);
            FItem->SetName(choice.Name);
            FWatcher->Forget();
            FRegisteredWith.clear();
        }
        FState->ItemOffered(choice.OfferItem);
        const QString& owner = FState->WatcherOwner();
        const bool registered = FRegisteredWith == owner && FRegisteredAs == FItem->BusName() &&
                                FRegisteredMenu == choice.OfferMenu;
        if (choice.OfferItem && !owner.isEmpty() && FItem->NameSettled() && !registered) {
            FRegisteredWith = owner;
            FRegisteredAs = FItem->BusName();
            FRegisteredMenu = choice.OfferMenu;
            FState->ItemRegistrationSent(owner);
            FWatcher->Register(owner, FRegisteredAs);
        }
    }
    FPath = choice.Path;
    FState->PathTaken(FPath);
    if (FXEmbed) {
        FXEmbed->SetShown(FPath == TrayPath::XEmbed);
        // A tray manager that passes XEmbed icons on as items of its own
        // registers one for the icon window with the watcher.
        if (FWatcher)
            FWatcher->LookForWindows(FPath == TrayPath::XEmbed);
    }

    if (choice.NothingToWaitFor && !FSaidNoTray) {
        FSaidNoTray = true;
        std::fprintf(stderr,
                     "pendalo: no system tray found yet; the clock docks when one appears.\n");
    }
    if (choice.NoticeDue && !FNotified) {
        FNotified = true;
        SendDesktopNotification(FBus, FTexts.NoTraySummary, FTexts.NoTrayBody);
    }
}
