/*
 * Offers the tray icon as a D-Bus object and registers it with whichever process owns the
 * watcher's name. Start exports the object, follows the name and asks once who owns it now; both
 * sources end in WatcherOwnerChanged, which drops the old registration and calls Register for a
 * new owner. Hosts read the properties through the adaptor, which takes icon and tooltip from the
 * item, and their clicks come back as the item's signals. FExported gates registration and change
 * signals alike. Replies arrive through the message loop, so the item needs a running one.
 */
#include "desktop/StatusNotifierItem.h"

#include <QDBusAbstractAdaptor>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QtEndian>

#include <cstdio>

namespace {
// Register uses this name twice, as the service to call and as the interface of the method.
const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString kItemPath = QStringLiteral("/StatusNotifierItem");
} // namespace

// The order of the fields is the wire format (iiay): it must agree with the reading operator below
// and with the introspection text of IconPixmap.
QDBusArgument& operator<<(QDBusArgument& argument, const SniPixmap& pixmap) {
    argument.beginStructure();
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

// The picture list in the middle is written element by element through the SniPixmap operator
// above, which gives the a(iiay) inside (sa(iiay)ss).
QDBusArgument& operator<<(QDBusArgument& argument, const SniToolTip& toolTip) {
    argument.beginStructure();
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

SniPixmap ToSniPixmap(const QImage& picture) {
    // In this format each pixel is one 32-bit number 0xAARRGGBB with colours not multiplied by
    // alpha, which is what allows the rows to be read as quint32 below.
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    SniPixmap pixmap{argb.width(), argb.height(), {}};
    // Four bytes for each pixel with no gaps between rows: a 32 by 32 picture gives 4096 bytes. A
    // null picture has width and height 0 and gives empty data.
    pixmap.Data.resize(qsizetype(4) * argb.width() * argb.height());
    auto* out = reinterpret_cast<uchar*>(pixmap.Data.data());
    for (int y = 0; y < argb.height(); ++y) {
        const auto* row = reinterpret_cast<const quint32*>(argb.constScanLine(y));
        // Writes the highest byte first on any machine: the pixel 0xFF102030 becomes the bytes FF
        // 10 20 30, that is alpha, red, green, blue.
        for (int x = 0; x < argb.width(); ++x, out += 4)
            qToBigEndian(row[x], out);
    }
    return pixmap;
}

// The item's interface on the bus. Its properties are read by the host;
// its signals tell the host which of them to read again.
class StatusNotifierItemAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_CLASSINFO("D-Bus Introspection",
                "  <interface name=\"org.kde.StatusNotifierItem\">\n"
                "    <property name=\"Category\" type=\"s\" access=\"read\"/>\n"
                "    <property name=\"Id\" type=\"s\" access=\"read\"/>\n"
                "    <property name=\"Title\" type=\"s\" access=\"read\"/>\n"
                "    <property name=\"Status\" type=\"s\" access=\"read\"/>\n"
                "    <property name=\"WindowId\" type=\"i\" access=\"read\"/>\n"
                "    <property name=\"IconName\" type=\"s\" access=\"read\"/>\n"
                "    <property name=\"IconPixmap\" type=\"a(iiay)\" access=\"read\"/>\n"
                "    <property name=\"ToolTip\" type=\"(sa(iiay)ss)\" access=\"read\"/>\n"
                "    <property name=\"ItemIsMenu\" type=\"b\" access=\"read\"/>\n"
                "    <method name=\"ContextMenu\">\n"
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
                "    <signal name=\"NewTitle\"/>\n"
                "    <signal name=\"NewIcon\"/>\n"
                "    <signal name=\"NewToolTip\"/>\n"
                "    <signal name=\"NewStatus\">\n"
                "      <arg name=\"status\" type=\"s\"/>\n"
                "    </signal>\n"
                "  </interface>\n")
    Q_PROPERTY(QString Category READ category)
    Q_PROPERTY(QString Id READ id)
    Q_PROPERTY(QString Title READ title)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(int WindowId READ windowId)
    Q_PROPERTY(QString IconName READ iconName)
    Q_PROPERTY(SniPixmapList IconPixmap READ iconPixmap)
    Q_PROPERTY(SniToolTip ToolTip READ toolTip)
    Q_PROPERTY(bool ItemIsMenu READ itemIsMenu)

public:
    // The item is the parent as well as the source of the data: ExportAdaptors finds adaptors
    // among the children of the registered object, and the item deletes this one with itself.
    explicit StatusNotifierItemAdaptor(StatusNotifierItem* item)
        : QDBusAbstractAdaptor(item), FItem(item) {}

    QString category() const { return QStringLiteral("ApplicationStatus"); }
    QString id() const { return QStringLiteral("pendalo"); }
    QString title() const { return QStringLiteral("Pendalo"); }
    QString status() const { return QStringLiteral("Active"); }
    int windowId() const { return 0; }
    // Empty, so that hosts draw the pixmap.
    QString iconName() const { return {}; }
    // Hands out the picture already converted by SetIcon, so a host that reads often costs no new
    // conversion. Before the first SetIcon it is one picture of size 0 by 0.
    SniPixmapList iconPixmap() const { return {FItem->Pixmap()}; }
    // The whole text goes into the title; icon name, pictures and description stay empty.
    SniToolTip toolTip() const { return {QString(), {}, FItem->ToolTipTitle(), QString()}; }
    bool itemIsMenu() const { return false; }

public slots:
    // Clicks are passed on as the item's own signals, with the host's coordinates unchanged, so
    // that users of the item need not know the adaptor.
    void Activate(int x, int y) { emit FItem->Activated(QPoint(x, y)); }
    void ContextMenu(int x, int y) { emit FItem->ContextMenuRequested(QPoint(x, y)); }
    // The middle button and the wheel do nothing, as over an XEmbed icon.
    void SecondaryActivate(int, int) {}
    void Scroll(int, const QString&) {}

signals:
    void NewTitle();
    void NewIcon();
    void NewToolTip();
    void NewStatus(const QString& status);

private:
    StatusNotifierItem* FItem;
};

StatusNotifierItem::StatusNotifierItem(const QDBusConnection& bus, QObject* parent,
                                       int callTimeoutMs)
    : QObject(parent), FBus(bus), FCallTimeoutMs(callTimeoutMs),
      FAdaptor(new StatusNotifierItemAdaptor(this)) {
    // Qt can marshal these types only once they are registered, so this must happen before Start
    // exports properties that use them.
    qDBusRegisterMetaType<SniPixmap>();
    qDBusRegisterMetaType<SniPixmapList>();
    qDBusRegisterMetaType<SniToolTip>();
}

StatusNotifierItem::~StatusNotifierItem() {
    // The adaptor still exists here: as a child it is deleted only afterwards, by QObject's
    // destructor. The object is therefore off the bus before its parts go.
    Stop();
}

void StatusNotifierItem::Start() {
    if (FExported)
        return;
    // After a failed export the watcher is still followed and WatcherChanged still reported, but
    // Register does nothing.
    FExported = FBus.registerObject(kItemPath, this, QDBusConnection::ExportAdaptors);
    if (!FExported)
        std::fprintf(stderr, "pendalo: cannot offer the tray icon on the session bus: %s\n",
                     qPrintable(FBus.lastError().message()));

    // The bus says when the watcher's name changes hands; until then
    // nothing runs.
    auto* watch = new QDBusServiceWatcher(kWatcherService, FBus,
                                          QDBusServiceWatcher::WatchForOwnerChange, this);
    // Connected before the question below is sent, so that a change of owner between the two is
    // not missed.
    connect(watch, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& owner) {
                WatcherOwnerChanged(owner);
            });

    // Whether one is there now. An error (no owner, or no answer in time)
    // counts as none. Qt may hand over this answer after a change signal
    // that the bus sent later; a change signal is never older than it, so
    // the answer counts only while no change has come.
    QDBusMessage ask = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetNameOwner"));
    ask << kWatcherService;
    auto* pending = new QDBusPendingCallWatcher(FBus.asyncCall(ask, FCallTimeoutMs), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* call) {
                call->deleteLater();
                const QDBusPendingReply<QString> reply = *call;
                if (!FOwnerKnown)
                    WatcherOwnerChanged(reply.isError() ? QString() : reply.value());
            });
}

void StatusNotifierItem::Stop() {
    if (FExported)
        FBus.unregisterObject(kItemPath);
    // Also silences what is still under way: a late answer to Register is ignored, and a new
    // watcher owner no longer leads to a registration.
    FExported = false;
    FRegistered = false;
}

void StatusNotifierItem::WatcherOwnerChanged(const QString& owner) {
    // The first answer must get past the comparison below even when it is empty: FWatcherOwner
    // starts empty too, and "no watcher" would otherwise never be reported.
    const bool first = !FOwnerKnown;
    FOwnerKnown = true;
    if (owner == FWatcherOwner && !first)
        return;
    const bool wasPresent = WatcherPresent();
    FWatcherOwner = owner;
    // An acceptance belongs to the owner that gave it; a new one knows nothing of the item until
    // Register has reached it.
    FRegistered = false;
    if (WatcherPresent())
        Register();
    // Reports presence, not identity. If the name passes straight from :1.5 to :1.9, the item
    // registers again but no WatcherChanged is sent. Registered comes later than this signal,
    // since the watcher's answer is handled from the message loop.
    if (first || wasPresent != WatcherPresent())
        emit WatcherChanged(WatcherPresent());
}

void StatusNotifierItem::Register() {
    if (!FExported)
        return;
    QDBusMessage call =
        QDBusMessage::createMethodCall(kWatcherService, kWatcherPath, kWatcherService,
                                       QStringLiteral("RegisterStatusNotifierItem"));
    // Our unique name: the watcher finds the item at /StatusNotifierItem
    // there and drops it when the name goes.
    call << FBus.baseService();
    // A copy of the owner at the time of the call, to compare when the answer comes: if :1.9 has
    // taken over from :1.5 meanwhile, the answer to the older call must not mark the item as
    // registered.
    const QString owner = FWatcherOwner;
    auto* pending = new QDBusPendingCallWatcher(FBus.asyncCall(call, FCallTimeoutMs), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this,
            [this, owner](QDBusPendingCallWatcher* answer) {
                answer->deleteLater();
                // An answer from a watcher that has gone since counts no more.
                if (owner != FWatcherOwner || !FExported)
                    return;
                if (answer->isError()) {
                    std::fprintf(stderr,
                                 "pendalo: the tray's StatusNotifierWatcher did not take the "
                                 "icon (%s); waiting for it to start again.\n",
                                 qPrintable(answer->error().message()));
                    // No retry and no signal: FRegistered stays false until a change of owner
                    // leads to another call.
                    return;
                }
                FRegistered = true;
                emit Registered();
            });
}

void StatusNotifierItem::SetIcon(const QImage& picture) {
    // QImage compares contents, so an equal picture composed anew does not make the host read and
    // draw it again.
    if (picture == FIcon)
        return;
    FIcon = picture;
    // Converted before NewIcon goes out, because the host answers that signal by reading
    // IconPixmap. Before the export nothing is sent; the stored picture is there when a host first
    // reads it.
    FPixmap = ToSniPixmap(picture);
    if (FExported)
        emit FAdaptor->NewIcon();
}

void StatusNotifierItem::SetToolTipTitle(const QString& title) {
    // The clock passes its text at every tick; the host hears of it only when the text differs.
    if (title == FToolTipTitle)
        return;
    FToolTipTitle = title;
    if (FExported)
        emit FAdaptor->NewToolTip();
}

#include "StatusNotifierItem.moc"
