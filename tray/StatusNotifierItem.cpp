/*
 * Offers the tray icon on D-Bus as a StatusNotifierItem and answers the hosts' calls by hand. The
 * setters store the picture, the tooltip and the menu choice; for a new picture or tooltip a
 * signal without content goes out, and hosts then read the properties back. A call runs through
 * StatusNotifierItemObject: Answer prepares the reply, the reply is sent, and Carry emits what the
 * program is to act on. SetOffered ties the objects' registration to the bus name: objects first
 * and name second when the item appears, the reverse when it goes.
 */
#include "tray/StatusNotifierItem.h"

#include "dial/FaceSizes.h"
#include "tray/DBusMenu.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QtEndian>

#include <cstdio>
#include <utility>

namespace {
const QString kItemInterface = QStringLiteral("org.kde.StatusNotifierItem");
const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kBusService = QStringLiteral("org.freedesktop.DBus");
const QString kBusPath = QStringLiteral("/org/freedesktop/DBus");
// RequestName: fail at once instead of waiting in line for the name.
constexpr uint kDoNotQueue = 4;
// Both results mean that this connection holds the name, newly or from before; UpdateName takes
// any other result as a refusal.
constexpr uint kPrimaryOwner = 1;
constexpr uint kAlreadyOwner = 4;
// An activation token longer than this is taken as none.
constexpr qsizetype kMostTokenLength = 1024;

// The item's interface as the bus describes it, the whole of the
// StatusNotifierItem interface; Menu only while the item carries one, since
// a menu path makes hosts show a menu instead of reporting the clicks. The
// pictures and the tooltip carry the type names that Qt-based hosts know
// them by (KDE's), so that a proxy built from this reads them.
QString Introspection(bool menu) {
    QString xml = QStringLiteral(
        "  <interface name=\"org.kde.StatusNotifierItem\">\n"
        "    <property name=\"Category\" type=\"s\" access=\"read\"/>\n"
        "    <property name=\"Id\" type=\"s\" access=\"read\"/>\n"
        "    <property name=\"Title\" type=\"s\" access=\"read\"/>\n"
        "    <property name=\"Status\" type=\"s\" access=\"read\"/>\n"
        "    <property name=\"WindowId\" type=\"i\" access=\"read\"/>\n"
        "    <property name=\"IconThemePath\" type=\"s\" access=\"read\"/>\n"
        "    <property name=\"IconName\" type=\"s\" access=\"read\"/>\n"
        "    <property name=\"IconPixmap\" type=\"a(iiay)\" access=\"read\">\n"
        "      <annotation name=\"org.qtproject.QtDBus.QtTypeName\" value=\"KDbusImageVector\"/>\n"
        "    </property>\n"
        "    <property name=\"OverlayIconName\" type=\"s\" access=\"read\"/>\n"
        "    <property name=\"OverlayIconPixmap\" type=\"a(iiay)\" access=\"read\">\n"
        "      <annotation name=\"org.qtproject.QtDBus.QtTypeName\" value=\"KDbusImageVector\"/>\n"
        "    </property>\n"
        "    <property name=\"AttentionIconName\" type=\"s\" access=\"read\"/>\n"
        "    <property name=\"AttentionIconPixmap\" type=\"a(iiay)\" access=\"read\">\n"
        "      <annotation name=\"org.qtproject.QtDBus.QtTypeName\" value=\"KDbusImageVector\"/>\n"
        "    </property>\n"
        "    <property name=\"AttentionMovieName\" type=\"s\" access=\"read\"/>\n"
        "    <property name=\"ToolTip\" type=\"(sa(iiay)ss)\" access=\"read\">\n"
        "      <annotation name=\"org.qtproject.QtDBus.QtTypeName\" "
        "value=\"KDbusToolTipStruct\"/>\n"
        "    </property>\n"
        "    <property name=\"ItemIsMenu\" type=\"b\" access=\"read\"/>\n");
    // AllProperties adds Menu to the values under the item's own menu choice. Description and
    // values have to agree, or a host would ask for a property that is then refused, or miss one
    // that is there.
    if (menu)
        xml += QStringLiteral("    <property name=\"Menu\" type=\"o\" access=\"read\"/>\n");
    xml += QStringLiteral("    <method name=\"ContextMenu\">\n"
                          "      <arg name=\"x\" type=\"i\" direction=\"in\"/>\n"
                          "      <arg name=\"y\" type=\"i\" direction=\"in\"/>\n"
                          "    </method>\n"
                          "    <method name=\"Activate\">\n"
                          "      <arg name=\"x\" type=\"i\" direction=\"in\"/>\n"
                          "      <arg name=\"y\" type=\"i\" direction=\"in\"/>\n"
                          "    </method>\n"
                          "    <method name=\"SecondaryActivate\">\n"
                          "      <arg name=\"x\" type=\"i\" direction=\"in\"/>\n"
                          "      <arg name=\"y\" type=\"i\" direction=\"in\"/>\n"
                          "    </method>\n"
                          "    <method name=\"Scroll\">\n"
                          "      <arg name=\"delta\" type=\"i\" direction=\"in\"/>\n"
                          "      <arg name=\"orientation\" type=\"s\" direction=\"in\"/>\n"
                          "    </method>\n"
                          "    <method name=\"ProvideXdgActivationToken\">\n"
                          "      <arg name=\"token\" type=\"s\" direction=\"in\"/>\n"
                          "    </method>\n"
                          "    <signal name=\"NewTitle\"/>\n"
                          "    <signal name=\"NewIcon\"/>\n"
                          "    <signal name=\"NewAttentionIcon\"/>\n"
                          "    <signal name=\"NewOverlayIcon\"/>\n"
                          "    <signal name=\"NewToolTip\"/>\n"
                          "    <signal name=\"NewStatus\">\n"
                          "      <arg name=\"status\" type=\"s\"/>\n"
                          "    </signal>\n"
                          "  </interface>\n");
    return xml;
}

// One item per clock; the number keeps two apart in one process (tests).
int NextInstance() {
    // Counts from 1 and without a lock, so items are to be made on one thread. In process 4211 the
    // first item is named org.kde.StatusNotifierItem-4211-1.
    static int count = 0;
    return ++count;
}
} // namespace

QDBusArgument& operator<<(QDBusArgument& argument, const SniPixmap& pixmap) {
    argument.beginStructure();
    // Width, height, then the bytes: the order is the wire format (iiay) that the introspection
    // states, and the reader below relies on it.
    argument << pixmap.Width << pixmap.Height << pixmap.Data;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, SniPixmap& pixmap) {
    argument.beginStructure();
    argument >> pixmap.Width >> pixmap.Height >> pixmap.Data;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const SniToolTip& toolTip) {
    argument.beginStructure();
    // The order gives (sa(iiay)ss). The pictures are streamed through the operator for SniPixmap,
    // so that type and its list have to be registered as well.
    argument << toolTip.IconName << toolTip.Pixmaps << toolTip.Title << toolTip.Description;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, SniToolTip& toolTip) {
    argument.beginStructure();
    argument >> toolTip.IconName >> toolTip.Pixmaps >> toolTip.Title >> toolTip.Description;
    argument.endStructure();
    return argument;
}

// Turns a picture into the bytes A, R, G, B for each pixel, row by row from the top, whatever the
// machine's byte order. The conversion comes first, so that each pixel is one 32-bit number:
// 0xFF102030 goes out as FF 10 20 30. A null picture gives size 0 by 0 and no bytes.
SniPixmap ToSniPixmap(const QImage& picture) {
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    SniPixmap pixmap{argb.width(), argb.height(), {}};
    // Four bytes a pixel, so 22 by 22 needs 1936. The factor comes first as a qsizetype, so that
    // the product is not computed in int. The size has to be final before the pointer below is
    // taken, since a later resize could move the data.
    pixmap.Data.resize(qsizetype(4) * argb.width() * argb.height());
    auto* out = reinterpret_cast<uchar*>(pixmap.Data.data());
    for (int y = 0; y < argb.height(); ++y) {
        // Each row is fetched by its number instead of running one pointer through the whole
        // picture, so the code does not depend on how rows lie in memory.
        const auto* row = reinterpret_cast<const quint32*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x, out += 4)
            qToBigEndian(row[x], out);
    }
    return pixmap;
}

// Splits what a watcher lists for an item into bus name and object path. ":1.5/Some/Path" gives
// ":1.5" and "/Some/Path"; ":1.5@/Some/Path" gives the same; a name alone gets the usual ItemPath.
SniAddress ItemAddress(const QString& watcherItem) {
    // A bus name holds neither "/" nor "@".
    qsizetype end = 0;
    while (end < watcherItem.size() && watcherItem.at(end) != QLatin1Char('/') &&
           watcherItem.at(end) != QLatin1Char('@'))
        ++end;
    if (end == watcherItem.size())
        return {watcherItem, StatusNotifierItem::ItemPath};
    // The "@" only separates and is dropped, while a "/" is the path's own first character and has
    // to stay.
    const qsizetype path = watcherItem.at(end) == QLatin1Char('@') ? end + 1 : end;
    return {watcherItem.left(end), watcherItem.mid(path)};
}

// Compares the bus name alone and ignores the path. Text that is empty or starts with a separator
// gives an empty name, which matches nothing even if the list holds an empty string.
bool NamesItem(const QString& watcherItem, const QStringList& busNames) {
    const QString name = ItemAddress(watcherItem).BusName;
    return !name.isEmpty() && busNames.contains(name);
}

// The item on the bus: the answers come from StatusNotifierItem::Answer.
class StatusNotifierItemObject : public QDBusVirtualObject {
public:
    // The item is the parent, so this object is deleted with it and FItem cannot outlive its
    // target.
    explicit StatusNotifierItemObject(StatusNotifierItem* item)
        : QDBusVirtualObject(item), FItem(item) {}

    // Built anew for each request, so that a change of the menu choice shows in the next
    // description.
    QString introspect(const QString&) const override { return Introspection(FItem->HasMenu()); }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        SniCallAnswer answer = FItem->Answer(message);
        // With false Qt goes on to handle the message itself; for Introspect that leads back to
        // introspect() above.
        if (!answer.Handled)
            return false;
        // The answer goes out before the program acts on the call, so that
        // whatever the call opens never keeps the host waiting.
        if (message.isReplyRequired())
            connection.send(answer.Reply);
        // The signals emitted here run their directly connected slots before this returns, which
        // is why it has to stay behind the send.
        FItem->Carry(answer);
        return true;
    }

private:
    StatusNotifierItem* FItem;
};

// Builds the whole set from the present state on each call. Both GetAll and Get read from it, so
// the two cannot disagree, and a property added here is served by both; the introspection has to
// name it too.
QVariantMap StatusNotifierItem::AllProperties() const {
    const QString none;
    const auto noPictures = QVariant::fromValue(SniPixmapList{});
    QVariantMap all{
        {QStringLiteral("Category"), QStringLiteral("ApplicationStatus")},
        {QStringLiteral("Id"), QStringLiteral("pendalo")},
        {QStringLiteral("Title"), QStringLiteral("Pendalo")},
        {QStringLiteral("Status"), QStringLiteral("Active")},
        {QStringLiteral("WindowId"), 0},
        {QStringLiteral("IconThemePath"), none},
        // Empty, so that hosts draw the pixmap.
        {QStringLiteral("IconName"), none},
        {QStringLiteral("IconPixmap"), QVariant::fromValue(FPixmaps)},
        {QStringLiteral("OverlayIconName"), none},
        {QStringLiteral("OverlayIconPixmap"), noPictures},
        {QStringLiteral("AttentionIconName"), none},
        {QStringLiteral("AttentionIconPixmap"), noPictures},
        {QStringLiteral("AttentionMovieName"), none},
        {QStringLiteral("ToolTip"),
         QVariant::fromValue(SniToolTip{QString(), {}, FToolTipTitle, QString()})},
        {QStringLiteral("ItemIsMenu"), false},
    };
    // The type matters: a QDBusObjectPath goes out as "o", as the introspection says, while a
    // plain string would go out as "s".
    if (FMenu)
        all.insert(QStringLiteral("Menu"), QVariant::fromValue(QDBusObjectPath(MenuPath)));
    return all;
}

// Prepares the reply without sending it or emitting anything; what is to follow is noted in Next
// for Carry. It still changes the item, since clicks use up the activation token and
// ProvideXdgActivationToken stores one, so each call has to pass through here exactly once and in
// order of arrival.
SniCallAnswer StatusNotifierItem::Answer(const QDBusMessage& call) {
    SniCallAnswer answer;
    // D-Bus lets a caller leave the interface out; such a call is taken as one on the item's own
    // interface, apart from Introspect.
    const QString interface = call.interface();
    if (call.type() != QDBusMessage::MethodCallMessage ||
        (interface != kPropertiesInterface && interface != kItemInterface &&
         !interface.isEmpty())) {
        // Introspection and the rest: Qt answers.
        answer.Handled = false;
        return answer;
    }
    const QString member = call.member();
    const QString signature = call.signature();
    const QVariantList arguments = call.arguments();
    // Captures the answer by reference and fills in its reply, so a branch can end with one
    // return. Next is untouched, so errors are returned before it is set.
    const auto error = [&](QDBusError::ErrorType type, const QString& text) {
        answer.Reply = call.createErrorReply(type, text);
        return answer;
    };

    if (interface == kPropertiesInterface) {
        // value() gives an invalid variant for a missing argument and toString() then an empty
        // string, so a call without arguments ends in an error reply and not in an access past the
        // list.
        const QString of = arguments.value(0).toString();
        // An empty interface name is accepted for GetAll alone; Get with an empty name gets the
        // error. The check comes before the member is looked at, so a wrong interface is reported
        // first.
        if (of != kItemInterface && !(member == QLatin1String("GetAll") && of.isEmpty()))
            return error(QDBusError::UnknownInterface,
                         QStringLiteral("No such interface: ") + NamedInAnswer(of));
        if (member == QLatin1String("GetAll") && signature == QLatin1String("s")) {
            // The full set includes IconPixmap, so GetAll counts as reading the picture, just like
            // a Get of that one property below.
            answer.Next = SniCallAnswer::Then::PictureRead;
            answer.Reply = call.createReply(QVariant(AllProperties()));
            return answer;
        }
        if (member == QLatin1String("Get") && signature == QLatin1String("ss")) {
            const QString name = arguments.value(1).toString();
            const QVariantMap all = AllProperties();
            const auto found = all.constFind(name);
            if (found == all.constEnd())
                return error(QDBusError::UnknownProperty,
                             QStringLiteral("No such property: ") + NamedInAnswer(name));
            if (name == QLatin1String("IconPixmap"))
                answer.Next = SniCallAnswer::Then::PictureRead;
            // Get has to return one variant (v) whatever the property's type; without the
            // QDBusVariant the bare value would go out, for instance as "s".
            answer.Reply = call.createReply(QVariant::fromValue(QDBusVariant(*found)));
            return answer;
        }
        if (member == QLatin1String("Set"))
            return error(QDBusError::PropertyReadOnly,
                         QStringLiteral("The item's properties are read-only"));
        return error(QDBusError::UnknownMethod,
                     QStringLiteral("No such method: ") + NamedInAnswer(member));
    }

    // Introspect without an interface is left to Qt as well; it has to be caught before the error
    // at the end, which would turn it down.
    if (member == QLatin1String("Introspect") && interface.isEmpty()) {
        answer.Handled = false;
        return answer;
    }
    const bool click = member == QLatin1String("Activate") ||
                       member == QLatin1String("ContextMenu") ||
                       member == QLatin1String("SecondaryActivate");
    // The signature is part of the match: Activate with two strings falls through to the error at
    // the end, which names the signature, and leaves the stored token alone.
    if (click && signature == QLatin1String("ii")) {
        answer.Reply = call.createReply();
        answer.Position = QPoint(arguments.value(0).toInt(), arguments.value(1).toInt());
        // The middle button does nothing, as over an XEmbed icon; a token
        // handed over for it goes unused.
        answer.ActivationToken = TakeActivationToken();
        if (member == QLatin1String("Activate"))
            answer.Next = SniCallAnswer::Then::Activated;
        else if (member == QLatin1String("ContextMenu"))
            answer.Next = SniCallAnswer::Then::ContextMenu;
        return answer;
    }
    // Scrolling has no effect, but the empty reply tells the host that the method exists.
    if (member == QLatin1String("Scroll") && signature == QLatin1String("is")) {
        answer.Reply = call.createReply();
        return answer;
    }
    if (member == QLatin1String("ProvideXdgActivationToken") && signature == QLatin1String("s")) {
        // Tokens are short; a longer one is no token of the compositor's.
        const QString token = arguments.value(0).toString();
        // A token of 1024 characters is kept; one of 1025 is dropped and also clears a token
        // stored before, so the next click goes without one and not with a stale one.
        FActivationToken = token.size() <= kMostTokenLength ? token : QString();
        answer.Reply = call.createReply();
        return answer;
    }
    return error(QDBusError::UnknownMethod,
                 QStringLiteral("No such method: %1(%2)").arg(NamedInAnswer(member), signature));
}

// The second half of a call, run by the bus object once the reply is on its way. It works from the
// answer alone, because the token was already taken out of the item by Answer.
void StatusNotifierItem::Carry(const SniCallAnswer& answer) {
    switch (answer.Next) {
    case SniCallAnswer::Then::Nothing:
        break;
    case SniCallAnswer::Then::Activated:
        emit Activated(answer.Position, answer.ActivationToken);
        break;
    case SniCallAnswer::Then::ContextMenu:
        emit ContextMenuRequested(answer.Position, answer.ActivationToken);
        break;
    case SniCallAnswer::Then::PictureRead:
        emit PictureRead();
        break;
    }
}

// Nothing reaches the bus yet; that waits for SetOffered. The types are registered here because
// property values with pictures and tooltips can only be marshalled once Qt knows them. Both bus
// objects are children of the item and go with it.
StatusNotifierItem::StatusNotifierItem(const QDBusConnection& bus, const QString& information,
                                       QObject* parent, int callTimeoutMs)
    : QObject(parent), FBus(bus), FCallTimeoutMs(callTimeoutMs),
      FServiceName(QStringLiteral("org.kde.StatusNotifierItem-%1-%2")
                       .arg(QCoreApplication::applicationPid())
                       .arg(NextInstance())),
      FObject(new StatusNotifierItemObject(this)), FMenuObject(new DBusMenu(information, this)) {
    qDBusRegisterMetaType<SniPixmap>();
    qDBusRegisterMetaType<SniPixmapList>();
    qDBusRegisterMetaType<SniToolTip>();
    // The menu's entry does what a click on the icon does elsewhere.
    connect(FMenuObject, &DBusMenu::InformationChosen, this,
            [this] { emit Activated(QPoint(), TakeActivationToken()); });
}

// Withdraws the item while its children are still there: QObject deletes the two bus objects only
// after this body has run. For an item that is not offered this does nothing.
StatusNotifierItem::~StatusNotifierItem() {
    SetOffered(false);
}

void StatusNotifierItem::SetOffered(bool offered) {
    if (offered == FOffered)
        return;
    // Set before the steps below, since UpdateName reads it to decide whether the name is wanted.
    FOffered = offered;
    if (offered) {
        // Export has to come first: SendSignal drops signals and UpdateName asks for no name while
        // the objects are not registered. A host that sees the name appear can thus call the item
        // at once.
        Export();
        // A host that still holds the item from before, hidden, shows it again.
        SendSignal(QStringLiteral("NewStatus"), {QStringLiteral("Active")});
        UpdateName();
        return;
    }
    // Hosts drop an item whose name goes. One that holds the item by the
    // connection's name is told that it may hide it, and finds it gone when
    // it next looks.
    if (FName == ItemName::Connection)
        SendSignal(QStringLiteral("NewStatus"), {QStringLiteral("Passive")});
    // The name goes while the objects can still answer, so a host that calls in between meets no
    // missing object. Unexport is last, also because the signal above needs the objects
    // registered.
    UpdateName();
    // A token from before must not be used by the first click after the item is offered again.
    FActivationToken.clear();
    Unexport();
}

// Only stores the choice and sends no signal; hosts meet it when they next read the properties.
void StatusNotifierItem::SetMenu(bool menu) {
    FMenu = menu;
}

// May be called at any time: while the item is offered, the change asks for the well-known name or
// gives it up at once.
void StatusNotifierItem::SetName(ItemName name) {
    FName = name;
    UpdateName();
}

// Brings the bus name in line with the present state, and is called after each change of it. The
// name is free, asked for or owned; a request goes out only from free, a release only from the
// other two, so a call without a change does nothing.
void StatusNotifierItem::UpdateName() {
    // The well-known name is held while the item is offered under it.
    const bool wanted = FOffered && FExported && FName == ItemName::WellKnown;
    if (wanted && !FNameOwned && !FNamePending) {
        // Set before the answer is known, so that another UpdateName in the meantime does not ask
        // twice.
        FNamePending = true;
        QDBusMessage request = QDBusMessage::createMethodCall(kBusService, kBusPath, kBusService,
                                                              QStringLiteral("RequestName"));
        request << FServiceName << kDoNotQueue;
        // The item is the watcher's parent, so if the item goes before the bus answers, the
        // watcher goes too and the lambda does not run on a deleted item.
        auto* pending = new QDBusPendingCallWatcher(FBus.asyncCall(request, FCallTimeoutMs), this);
        connect(pending, &QDBusPendingCallWatcher::finished, this,
                [this](QDBusPendingCallWatcher* call) {
                    // Comes before the early return, so that the watcher is freed on that way too.
                    call->deleteLater();
                    // Released since (and perhaps asked for anew, which the
                    // bus answers the same way, in order).
                    if (!FNamePending)
                        return;
                    const QDBusPendingReply<uint> reply = *call;
                    FNamePending = false;
                    // An error, a time-out included, counts as a refusal. FName is left as it is,
                    // so a later UpdateName asks for the name again.
                    FNameOwned = !reply.isError() &&
                                 (reply.value() == kPrimaryOwner || reply.value() == kAlreadyOwner);
                    if (!FNameOwned)
                        std::fprintf(stderr,
                                     "pendalo: cannot take the bus name %s (%s); the tray icon "
                                     "goes by the connection's own name.\n",
                                     qPrintable(FServiceName),
                                     reply.isError() ? qPrintable(reply.error().message())
                                                     : "taken by another program");
                    // Emitted once both flags hold their final values, so a slot may call SetName
                    // or SetOffered from here. A request that was released in the meantime and not
                    // renewed is not reported.
                    emit NameAnswered(FNameOwned);
                });
    } else if (!wanted && (FNameOwned || FNamePending)) {
        // A release queues behind a request still under way, so the bus
        // handles both in order.
        QDBusMessage release = QDBusMessage::createMethodCall(kBusService, kBusPath, kBusService,
                                                              QStringLiteral("ReleaseName"));
        release << FServiceName;
        FBus.send(release);
        // Cleared at once, without waiting for the bus. If a request is still under way, its
        // answer finds FNamePending false and is ignored.
        FNameOwned = false;
        FNamePending = false;
    }
}

// Registers the item and its menu as a pair: FExported is true only if both succeeded, and signals
// and the bus name depend on it. The menu object is registered even when the item carries no menu.
void StatusNotifierItem::Export() {
    if (FExported)
        return;
    FExported = FBus.registerVirtualObject(ItemPath, FObject) &&
                FBus.registerObject(MenuPath, FMenuObject, QDBusConnection::ExportAdaptors);
    if (!FExported) {
        std::fprintf(stderr, "pendalo: cannot offer the tray icon on the session bus: %s\n",
                     qPrintable(FBus.lastError().message()));
        // If the menu's path failed after the item's had succeeded, this takes the item back, so
        // that it does not answer calls while it counts as not exported.
        FBus.unregisterObject(ItemPath);
    }
}

void StatusNotifierItem::Unexport() {
    if (FExported) {
        FBus.unregisterObject(ItemPath);
        FBus.unregisterObject(MenuPath);
    }
    FExported = false;
}

// Hands the token over and empties the member in one step, so that each token serves one click at
// most.
QString StatusNotifierItem::TakeActivationToken() {
    return std::exchange(FActivationToken, QString());
}

void StatusNotifierItem::SendSignal(const QString& name, const QVariantList& arguments) {
    // A change made while the item is withdrawn needs no signal: the setters have stored it, and a
    // host reads it once the item is offered.
    if (!FExported)
        return;
    QDBusMessage signal = QDBusMessage::createSignal(ItemPath, kItemInterface, name);
    signal.setArguments(arguments);
    FBus.send(signal);
}

// Compares by content, so an equal picture in a new QImage costs no scaling and no signal. The
// pixmaps are complete before NewIcon goes out, because the signal carries no picture and hosts
// ask for IconPixmap in return.
void StatusNotifierItem::SetIcon(const QImage& picture) {
    if (picture == FIcon)
        return;
    FIcon = picture;
    // The face at every size hosts draw, made here once, so that a host
    // need not scale it (which blurs it, or loses the dial's marks), and so
    // that a large picture never crosses the bus at its own size.
    FPixmaps.clear();
    for (const int side : PublishedFaceSides) {
        // A size for which no picture comes back is left out, so the list may be shorter than
        // PublishedFaceSides; an empty entry would offer hosts a picture of size 0.
        const QImage sized = FaceForSide(picture, side);
        if (!sized.isNull())
            FPixmaps << ToSniPixmap(sized);
    }
    SendSignal(QStringLiteral("NewIcon"));
}

void StatusNotifierItem::SetToolTipTitle(const QString& title) {
    if (title == FToolTipTitle)
        return;
    FToolTipTitle = title;
    SendSignal(QStringLiteral("NewToolTip"));
    // The menu's first entry shows the same text. It is kept up to date even while the item
    // carries no menu, so that it is right as soon as SetMenu turns the menu on.
    FMenuObject->SetText(title);
}
