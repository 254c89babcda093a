/*
 * Gives tray tests a private D-Bus daemon and a private X server, and plays the far side of the
 * tray protocols on them. On D-Bus, each test gets an item and a host connection to the suite's
 * shared daemon; the fakes answer calls through handleMessage and record what arrived, so a test
 * acts, waits and then inspects the lists. On X, XClient wraps a connection for reading windows
 * and faking input, and FakeXEmbedTray builds on it to own the tray selection, wait for a dock
 * request and embed the icon. The waits mostly spin the Qt event loop, because the two sides of a
 * conversation may live in the same thread.
 */
#include "tests/tray/TrayTestSupport.h"

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QFile>
#include <QStandardPaths>
#include <QTest>

#include <xcb/xtest.h>

#include <cstring>
#include <utility>

namespace tray_test {

// Address stays empty when the daemon does not start or print its address in time, so that is what
// callers test. With --nofork the daemon stays the direct child of FDaemon, which is why the
// destructor's terminate reaches it.
PrivateBus::PrivateBus() {
    const QString config = FDir.filePath(QStringLiteral("bus.conf"));
    QFile file(config);
    file.open(QIODevice::WriteOnly);
    // The socket goes into the fixture's own temporary directory, so the tests stay off the user's
    // session bus. The policy lets every connection own names such as the watcher's and send to
    // every destination.
    file.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration "
               "1.0//EN\" \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig><type>session</type><listen>unix:tmpdir=" +
               FDir.path().toUtf8() +
               "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
               "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
               "<allow own=\"*\"/></policy></busconfig>\n");
    // Closing flushes the buffered text; the daemon reads the file as it starts, so this has to
    // come before the start call.
    file.close();
    FDaemon.start(QStringLiteral("dbus-daemon"),
                  {QStringLiteral("--nofork"), QStringLiteral("--print-address"),
                   QStringLiteral("--config-file=") + config});
    if (FDaemon.waitForStarted(kWaitMs) && FDaemon.waitForReadyRead(kWaitMs))
        Address = QString::fromUtf8(FDaemon.readLine()).trimmed();
}

PrivateBus::~PrivateBus() {
    FDaemon.terminate();
    FDaemon.waitForFinished(kWaitMs);
}

// Qt keeps the connection under this name until disconnectFromBus. Asking again with a name still
// in use gives back the existing connection, so separate peers need different names.
QDBusConnection PrivateBus::Connect(const QString& name) const {
    return QDBusConnection::connectToBus(Address, name);
}

PrivateBus* PrivateBusTest::Bus = nullptr;

void PrivateBusTest::SetUpTestSuite() {
    Bus = new PrivateBus;
    ASSERT_FALSE(Bus->Address.isEmpty()) << "dbus-daemon did not start";
}

void PrivateBusTest::TearDownTestSuite() {
    delete Bus;
    Bus = nullptr;
}

void PrivateBusTest::SetUp() {
    // The counter outlives the single test, so the first uses item1 and host1 and the second item2
    // and host2. No test can pick up a connection left under an earlier name.
    static int count = 0;
    FSuffix = QString::number(++count);
    FItemBus = std::make_unique<QDBusConnection>(Bus->Connect("item" + FSuffix));
    FHostBus = std::make_unique<QDBusConnection>(Bus->Connect("host" + FSuffix));
}

// Release comes first, while both connections are still registered with Qt. disconnectFromBus then
// gives up the names; a connection really closes once the last QDBusConnection copy is gone.
void PrivateBusTest::TearDown() {
    Release();
    QDBusConnection::disconnectFromBus("item" + FSuffix);
    QDBusConnection::disconnectFromBus("host" + FSuffix);
}

// Sends asynchronously and spins the event loop until the reply is in, because the callee may be
// an object in this very thread, as FakeWatcher is for Barrier; a blocking call would keep it from
// answering. Without a reply the result is a default message, whose type is not ReplyMessage.
QDBusMessage CallAndWait(const QDBusConnection& connection, const QDBusMessage& call) {
    QDBusPendingCall pending = connection.asyncCall(call, kWaitMs);
    // The extra second lets the call's own timeout fire first, so a silent callee normally shows
    // up as an error reply and not as an empty message.
    if (!QTest::qWaitFor([&] { return pending.isFinished(); }, kWaitMs + 1000))
        return {};
    return pending.reply();
}

// Gives the unique name of the connection that owns the name. The bus answers with an error when
// nobody owns it, and that, like a timeout, becomes an empty string.
QString NameOwner(const QDBusConnection& connection, const QString& name) {
    const QDBusMessage reply = CallAndWait(
        connection, QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                   QStringLiteral("/org/freedesktop/DBus"),
                                                   QStringLiteral("org.freedesktop.DBus"),
                                                   QStringLiteral("GetNameOwner"))
                        << name);
    return reply.type() == QDBusMessage::ReplyMessage ? reply.arguments().value(0).toString()
                                                      : QString();
}

// A dictionary of variants arrives still marshalled as a QDBusArgument, so it has to be streamed
// into the map. A failed call gives an empty map, the same as an item without properties.
QVariantMap ItemProperties(const QDBusConnection& host, const QString& service) {
    const QDBusMessage reply = CallAndWait(
        host, QDBusMessage::createMethodCall(service, QStringLiteral("/StatusNotifierItem"),
                                             QStringLiteral("org.freedesktop.DBus.Properties"),
                                             QStringLiteral("GetAll"))
                  << kItemInterface);
    QVariantMap properties;
    if (reply.type() == QDBusMessage::ReplyMessage)
        reply.arguments().value(0).value<QDBusArgument>() >> properties;
    return properties;
}

FakeWatcher::FakeWatcher(const PrivateBus& bus, const QString& connectionName, Host host)
    : FConnectionName(connectionName), FHost(host) {
    // The returned handle can be dropped, since Qt holds the connection under its name until
    // Leave.
    bus.Connect(connectionName);
    SwitchOn();
}

FakeWatcher::~FakeWatcher() {
    Leave();
}

// The object is registered before the name is claimed, so a client that reacts to the name
// appearing finds the object already there.
void FakeWatcher::SwitchOn() {
    QDBusConnection connection = Connection();
    connection.registerVirtualObject(QStringLiteral("/StatusNotifierWatcher"), this);
    connection.registerService(kWatcherName);
}

// Withdraws the watcher but keeps the connection, so SwitchOn can follow. With two items held, two
// unregistered signals go out before the name is released.
void FakeWatcher::SwitchOff() {
    // The exchange empties Items before the first signal is sent, while the loop walks the old
    // list.
    for (const QString& item : std::exchange(Items, {}))
        Unregistered(item);
    QDBusConnection connection = Connection();
    connection.unregisterObject(QStringLiteral("/StatusNotifierWatcher"));
    connection.unregisterService(kWatcherName);
}

// Drops off the bus without the per-item signals that SwitchOff sends, and leaves Items as it was.
// The cleared name marks the connection as gone, so the destructor does nothing after an explicit
// Leave.
void FakeWatcher::Leave() {
    if (FConnectionName.isEmpty())
        return;
    QDBusConnection::disconnectFromBus(FConnectionName);
    FConnectionName.clear();
}

// Sends the signal alone and leaves Items untouched. Accepting a registration in handleMessage
// does not send it, so a test that needs it calls this itself.
void FakeWatcher::Announce(const QString& item) {
    QDBusMessage signal =
        QDBusMessage::createSignal(QStringLiteral("/StatusNotifierWatcher"), kWatcherName,
                                   QStringLiteral("StatusNotifierItemRegistered"));
    signal << item;
    Connection().send(signal);
}

// The bus keeps messages between two connections in order, so once the reply is back, what this
// connection sent the watcher earlier has been delivered, and so have the signals the watcher sent
// it before replying. The reply's content does not matter; an error marks the point just as well.
void FakeWatcher::Barrier(const QDBusConnection& connection) const {
    CallAndWait(connection,
                QDBusMessage::createMethodCall(Owner(), QStringLiteral("/StatusNotifierWatcher"),
                                               QStringLiteral("org.freedesktop.DBus.Properties"),
                                               QStringLiteral("Get"))
                    << kWatcherName << QStringLiteral("RegisteredStatusNotifierItems"));
}

// Returning true tells Qt the message was dealt with; false makes Qt answer with an error.
// Registrations logs each attempt, even in Silent mode, while Items holds what was accepted and
// not dropped since. Repeats are not filtered, so an item registering twice is listed twice.
bool FakeWatcher::handleMessage(const QDBusMessage& message, const QDBusConnection& connection) {
    // The arguments of Get are the interface and then the property, hence index 1. A missing
    // argument reads as an empty string and does not match.
    if (message.member() == QLatin1String("Get") &&
        message.arguments().value(1).toString() == "RegisteredStatusNotifierItems") {
        // Get returns a variant on the wire, so the list must be wrapped in QDBusVariant; a bare
        // list would have the wrong signature.
        connection.send(message.createReply(QVariant::fromValue(QDBusVariant(Items))));
        return true;
    }
    if (message.member() != QLatin1String("RegisterStatusNotifierItem"))
        return false;
    const QString item = message.arguments().value(0).toString();
    Registrations << item;
    // Handled but unanswered: the caller stays waiting until its own timeout.
    if (FHost == Host::Silent)
        return true;
    Items << item;
    // The registration is passed on and answered only after the properties were read, so an item
    // that blocks on registering cannot serve the read in the meantime.
    if (FHost == Host::NeedsMenuEarly) {
        Read(item, message);
        return true;
    }
    // Here the answer goes out before the read. The empty message given to Read says that no
    // caller is waiting, which avoids a second reply.
    connection.send(message.createReply());
    if (FHost != Host::Takes)
        Read(item, {});
    return true;
}

// Reads all the item's properties, then drops it or not, and answers a
// registration still waiting.
void FakeWatcher::Read(const QString& item, const QDBusMessage& waiting) {
    QDBusMessage getAll = QDBusMessage::createMethodCall(
        item, QStringLiteral("/StatusNotifierItem"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("GetAll"));
    getAll << kItemInterface;
    // The read is asynchronous so that handleMessage returns and an item in this thread can
    // answer. The call is a child of this object, which is also the connection's context, so the
    // handler cannot run after the fake is destroyed.
    auto* call = new QDBusPendingCallWatcher(Connection().asyncCall(getAll, kWaitMs), this);
    QObject::connect(
        call, &QDBusPendingCallWatcher::finished, this,
        [this, item, waiting](QDBusPendingCallWatcher* call) {
            call->deleteLater();
            QVariantMap properties;
            if (!call->isError())
                call->reply().arguments().value(0).value<QDBusArgument>() >> properties;
            // A failed read leaves the map empty and so records an empty path, just like an item
            // without a menu.
            const QString menu = properties.value("Menu").value<QDBusObjectPath>().path();
            MenusRead << menu;
            // DropsEverything drops even an item with a menu, Shows keeps even one without, and
            // the other modes that get here, NeedsMenuEarly among them, drop when the path is
            // empty.
            if (FHost == Host::DropsEverything || (FHost != Host::Shows && menu.isEmpty())) {
                Items.removeAll(item);
                Unregistered(item);
            }
            // Only a held registration has the method call type. Its answer follows the
            // unregistered signal, so a dropped item is sent the signal first.
            if (waiting.type() == QDBusMessage::MethodCallMessage)
                Connection().send(waiting.createReply());
        });
}

void FakeWatcher::Unregistered(const QString& item) {
    QDBusMessage signal =
        QDBusMessage::createSignal(QStringLiteral("/StatusNotifierWatcher"), kWatcherName,
                                   QStringLiteral("StatusNotifierItemUnregistered"));
    signal << item;
    Connection().send(signal);
}

FakeNotificationServer::FakeNotificationServer(const PrivateBus& bus, const QString& connectionName)
    : FConnectionName(connectionName) {
    QDBusConnection connection = bus.Connect(connectionName);
    connection.registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"), this);
    connection.registerService(kNotifications);
}

FakeNotificationServer::~FakeNotificationServer() {
    QDBusConnection::disconnectFromBus(FConnectionName);
}

// Each call gets the same reply, an unsigned 1, whatever its member, so successive notifications
// all share the id 1. The u suffix matters, as Notify returns an unsigned integer. The arguments
// of Notify are stored whole, in call order.
bool FakeNotificationServer::handleMessage(const QDBusMessage& message,
                                           const QDBusConnection& connection) {
    if (message.member() == QLatin1String("Notify"))
        Notifications << message.arguments();
    connection.send(message.createReply(QVariantList{1u}));
    return true;
}

// Qt matches the slot by its text, so Heard must stay a slot taking a QDBusMessage; that form
// accepts signals with any arguments.
SignalRecorder::SignalRecorder(QDBusConnection host, const QString& item) {
    for (const char* name : {"NewIcon", "NewToolTip", "NewTitle", "NewStatus"})
        host.connect(item, QStringLiteral("/StatusNotifierItem"), kItemInterface,
                     QLatin1String(name), this, SLOT(Heard(QDBusMessage)));
}

// Records the signal name plus its first argument, if it has one: NewStatus carrying Passive
// becomes "NewStatus Passive", while a bare NewIcon stays "NewIcon".
void SignalRecorder::Heard(const QDBusMessage& message) {
    QStringList parts{message.member()};
    if (!message.arguments().isEmpty())
        parts << message.arguments().value(0).toString();
    Names << parts.join(QLatin1Char(' '));
}

// The format is not premultiplied, so translucent colours keep their exact values for comparison.
QImage Picture(QRgb first, QRgb second) {
    QImage image(2, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, first);
    image.setPixel(1, 0, second);
    return image;
}

// With -displayfd 1 the server picks a free display number itself and prints it to standard output
// once it is ready, so parallel runs do not collide. A printed 99 gives :99; Display stays empty
// on failure.
PrivateXServer::PrivateXServer() {
    FServer.start(QStringLiteral("Xvfb"),
                  {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                   QStringLiteral("0"), QStringLiteral("640x480x24"), QStringLiteral("-nolisten"),
                   QStringLiteral("tcp")});
    if (FServer.waitForStarted(kWaitMs) &&
        QTest::qWaitFor([&] { return FServer.canReadLine(); }, kWaitMs))
        Display = ":" + FServer.readLine().trimmed();
}

PrivateXServer::~PrivateXServer() {
    FServer.terminate();
    FServer.waitForFinished(kWaitMs);
}

bool HaveXvfb() {
    return !QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty();
}

// The 0 means the atom is created if it does not exist yet, so a missing atom is no failure case.
// Each call waits for a round trip to the server.
xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
    const auto reply = Take(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

XClient::XClient(const QByteArray& display) : C(xcb_connect(display.constData(), nullptr)) {
    // Screen points into setup data that the connection owns, so it is valid only until the
    // disconnect.
    Screen = xcb_setup_roots_iterator(xcb_get_setup(C)).data;
}

XClient::~XClient() {
    xcb_disconnect(C);
}

// Distinguishes a property that is absent, which gives nullopt, from one that is set but empty.
// The length 1024 counts four-byte units, so at most 4096 bytes are returned and the rest is cut
// off.
std::optional<std::string> XClient::Property(xcb_window_t window, const char* name) const {
    const auto reply = Take(xcb_get_property_reply(
        C, xcb_get_property(C, 0, window, Atom(C, name), XCB_GET_PROPERTY_TYPE_ANY, 0, 1024),
        nullptr));
    if (!reply || reply->type == XCB_NONE)
        return std::nullopt;
    const auto* value = static_cast<const char*>(xcb_get_property_value(reply.get()));
    return std::string(value, value + xcb_get_property_value_length(reply.get()));
}

// Reads the bytes as 32-bit values: 12 bytes give three, and a tail shorter than four bytes is
// ignored. An absent property gives an empty list.
std::vector<std::uint32_t> XClient::Cardinals(xcb_window_t window, const char* name) const {
    const auto bytes = Property(window, name).value_or(std::string());
    std::vector<std::uint32_t> values(bytes.size() / 4);
    std::memcpy(values.data(), bytes.data(), values.size() * 4);
    return values;
}

XReply<xcb_get_window_attributes_reply_t>::Type XClient::Attributes(xcb_window_t window) const {
    return Take(xcb_get_window_attributes_reply(C, xcb_get_window_attributes(C, window), nullptr));
}

// Viewable means that the window and all its ancestors are mapped, so an icon inside an unmapped
// panel does not count.
bool XClient::Viewable(xcb_window_t window) const {
    const auto attributes = Attributes(window);
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

int XClient::Depth(xcb_window_t window) const {
    const auto geometry = Take(xcb_get_geometry_reply(C, xcb_get_geometry(C, window), nullptr));
    return geometry ? geometry->depth : 0;
}

// Expects four bytes per pixel, so a 2 by 1 area needs at least 8 bytes. Rows then have no padding
// in either buffer and one copy is enough. An area reaching outside the drawable makes the request
// fail, which gives a null image.
QImage XClient::Pixels(xcb_drawable_t drawable, QRect area) const {
    const auto reply = Take(xcb_get_image_reply(
        C,
        xcb_get_image(C, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, std::int16_t(area.x()),
                      std::int16_t(area.y()), std::uint16_t(area.width()),
                      std::uint16_t(area.height()), ~0u),
        nullptr));
    QImage image(area.size(), QImage::Format_ARGB32);
    if (!reply || xcb_get_image_data_length(reply.get()) < 4 * area.width() * area.height())
        return {};
    std::memcpy(image.bits(), xcb_get_image_data(reply.get()), image.sizeInBytes());
    return image;
}

QImage XClient::OnScreen(QRect area) const {
    QImage shown = Pixels(Screen->root, area);
    // The root's top byte is usually padding and not alpha, so it is forced to opaque: 0x00123456
    // becomes 0xFF123456. A null image has no rows and passes through.
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            shown.setPixel(x, y, shown.pixel(x, y) | 0xFF000000);
    return shown;
}

void XClient::MovePointer(QPoint to) const {
    // The detail 0 makes the coordinates absolute on the root window, not relative to the pointer.
    xcb_test_fake_input(C, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, Screen->root,
                        std::int16_t(to.x()), std::int16_t(to.y()), 0);
    xcb_flush(C);
}

// Press and release happen wherever the pointer is, so MovePointer comes first. No reply is
// awaited, and without the flush the requests could stay in the buffer.
void XClient::Click(int button) const {
    xcb_test_fake_input(C, XCB_BUTTON_PRESS, std::uint8_t(button), XCB_CURRENT_TIME, XCB_NONE, 0, 0,
                        0);
    xcb_test_fake_input(C, XCB_BUTTON_RELEASE, std::uint8_t(button), XCB_CURRENT_TIME, XCB_NONE, 0,
                        0, 0);
    xcb_flush(C);
}

FakeXEmbedTray::FakeXEmbedTray(const QByteArray& display, bool alphaVisual)
    : FClient(display), FOpcode(Atom(FClient.C, "_NET_SYSTEM_TRAY_OPCODE")),
      FXEmbed(Atom(FClient.C, "_XEMBED")) {
    xcb_connection_t* c = FClient.C;
    const xcb_screen_t* screen = FClient.Screen;
    Panel = xcb_generate_id(c);
    // Like panels, it takes the presses on itself: a press on an icon that
    // does not ask for presses goes to the panel, and so does the release.
    const std::uint32_t values[] = {kTrayBackground & 0xFFFFFF, 1,
                                    XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY |
                                        XCB_EVENT_MASK_BUTTON_PRESS |
                                        XCB_EVENT_MASK_BUTTON_RELEASE};
    // The values must follow the order of the mask bits, lowest first: background,
    // override-redirect, events. Override-redirect keeps a window manager from moving or framing
    // the panel.
    xcb_create_window(c, XCB_COPY_FROM_PARENT, Panel, screen->root, kPanel.x(), kPanel.y(),
                      kPanelSize.width(), kPanelSize.height(), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    xcb_map_window(c, Panel);
    // Published before the selection is taken, so an icon that finds the tray can already read
    // which visual to use.
    if (alphaVisual) {
        const xcb_visualid_t visual = AlphaVisual();
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, Panel, Atom(c, "_NET_SYSTEM_TRAY_VISUAL"),
                            XCB_ATOM_VISUALID, 32, 1, &visual);
    }
    const xcb_atom_t selection = Atom(c, "_NET_SYSTEM_TRAY_S0");
    xcb_set_selection_owner(c, Panel, selection, XCB_CURRENT_TIME);
    xcb_client_message_event_t manager{};
    manager.response_type = XCB_CLIENT_MESSAGE;
    manager.format = 32;
    manager.window = screen->root;
    manager.type = Atom(c, "MANAGER");
    manager.data.data32[0] = XCB_CURRENT_TIME;
    manager.data.data32[1] = selection;
    manager.data.data32[2] = Panel;
    // Clients already waiting for a tray learn of it from this broadcast, which carries the
    // selection and its owner. Ownership is requested beforehand, so looking up the owner in
    // response finds Panel.
    xcb_send_event(c, 0, screen->root, XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&manager));
    xcb_flush(c);
}

// Drains the queue on each poll and discards other events. If several dock requests are queued
// together, the last one wins.
xcb_window_t FakeXEmbedTray::WaitForDockRequest(int waitMs) {
    xcb_window_t icon = XCB_NONE;
    const bool came = QTest::qWaitFor(
        [&] {
            while (const auto event = Take(xcb_poll_for_event(FClient.C))) {
                const auto* message =
                    reinterpret_cast<const xcb_client_message_event_t*>(event.get());
                // Events sent by clients have the top bit set, so a client message arrives as 161
                // and the mask brings it back to 33. In the data, 0 is the dock request and the
                // next slot holds the icon window.
                if ((event->response_type & 0x7F) == XCB_CLIENT_MESSAGE &&
                    message->type == FOpcode && message->data.data32[1] == 0)
                    icon = message->data.data32[2];
            }
            return icon != XCB_NONE;
        },
        waitMs);
    return came ? icon : XCB_NONE;
}

bool FakeXEmbedTray::Embed(xcb_window_t icon, QSize size) {
    xcb_connection_t* c = FClient.C;
    // The save set makes the server move the icon back to the root if this connection closes;
    // otherwise it would be destroyed along with Panel.
    xcb_change_save_set(c, XCB_SET_MODE_INSERT, icon);
    xcb_reparent_window(c, icon, Panel, kIconInPanel.x(), kIconInPanel.y());
    const std::uint32_t geometry[] = {std::uint32_t(size.width()), std::uint32_t(size.height())};
    xcb_configure_window(c, icon, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, geometry);
    xcb_client_message_event_t embedded{};
    embedded.response_type = XCB_CLIENT_MESSAGE;
    embedded.format = 32;
    embedded.window = icon;
    embedded.type = FXEmbed;
    embedded.data.data32[0] = XCB_CURRENT_TIME;
    embedded.data.data32[1] = 0; // XEMBED_EMBEDDED_NOTIFY
    embedded.data.data32[3] = Panel;
    xcb_send_event(c, 0, icon, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&embedded));
    xcb_flush(c);
    // Nothing here maps the icon explicitly, so success also depends on the icon's client having
    // mapped it, before or in response to the message.
    return QTest::qWaitFor([&] { return FClient.Viewable(icon); }, kWaitMs);
}

void FakeXEmbedTray::Resize(xcb_window_t icon, QSize size) {
    const std::uint32_t geometry[] = {std::uint32_t(size.width()), std::uint32_t(size.height())};
    xcb_configure_window(FClient.C, icon, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                         geometry);
    xcb_flush(FClient.C);
}

// Takes the first visual of depth 32, the depth that leaves room for alpha, or XCB_NONE if the
// screen offers none.
xcb_visualid_t FakeXEmbedTray::AlphaVisual() const {
    for (auto depths = xcb_screen_allowed_depths_iterator(FClient.Screen); depths.rem;
         xcb_depth_next(&depths)) {
        if (depths.data->depth == 32 && depths.data->visuals_len > 0)
            return xcb_depth_visuals(depths.data)->visual_id;
    }
    return XCB_NONE;
}

XEmbedTrayProcess::XEmbedTrayProcess(const QByteArray& display) {
    // Standard output carries the lines parsed here, so only the error channel is passed through
    // to the test's own output.
    FProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    FProcess.start(QStringLiteral(PENDALO_FAKE_XEMBED_TRAY), {QString::fromLatin1(display)});
    // Ready needs all three steps: started, a full line in time, and that line being exactly
    // "ready". The line is consumed here, so Embedded does not see it.
    FReady = FProcess.waitForStarted(kWaitMs) &&
             QTest::qWaitFor([&] { return FProcess.canReadLine(); }, kWaitMs) &&
             FProcess.readLine().trimmed() == "ready";
}

XEmbedTrayProcess::~XEmbedTrayProcess() {
    // Killed outright, so the tray gets no chance to tidy up; the X server notices its connection
    // closing.
    FProcess.kill();
    FProcess.waitForFinished(kWaitMs);
}

// Takes the lines that have arrived without waiting for more, and returns all windows since the
// start, not just the new ones. The prefix is nine characters long, so "embedded 4194305" yields
// 4194305; other lines are dropped.
std::vector<xcb_window_t> XEmbedTrayProcess::Embedded() {
    while (FProcess.canReadLine()) {
        const QByteArray line = FProcess.readLine().trimmed();
        if (line.startsWith("embedded "))
            FEmbedded.push_back(xcb_window_t(line.mid(9).toULong()));
    }
    return FEmbedded;
}

} // namespace tray_test
