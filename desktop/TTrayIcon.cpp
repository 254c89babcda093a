#include "desktop/TTrayIcon.h"

#include "desktop/DesktopNotification.h"
#include "desktop/StatusNotifierItem.h"
#include "platform/PictureIcon.h"
#include "support/zusatz.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QIcon>
#include <QMouseEvent>
#include <QSystemTrayIcon>
#include <QWidget>

#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace {
// Qt's XEmbed tray window class; it receives the icon's mouse events.
constexpr const char* kTrayWindowClass = "QSystemTrayIconSys";

bool IsTrayWindow(QObject* object) {
    return object && object->isWidgetType() &&
           qstrcmp(object->metaObject()->className(), kTrayWindowClass) == 0;
}

// XEmbed trays exist only on X11.
bool XEmbedPossible() {
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

// A pointer event as X reports it: a button release or a move, in the
// window it happened in, with the pointer's screen position.
struct PointerEvent {
    bool Release;
    std::uint32_t Button;
    xcb_window_t Window;
    QPoint Position;
};

// The XInput extension's major opcode on the application's connection, or 0.
std::uint8_t XInputOpcode() {
    static const std::uint8_t opcode = [] {
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
        if (!connection)
            return std::uint8_t{0};
        constexpr char name[] = "XInputExtension";
        xcb_query_extension_reply_t* reply = xcb_query_extension_reply(
            connection, xcb_query_extension(connection, sizeof name - 1, name), nullptr);
        const std::uint8_t found = reply && reply->present ? reply->major_opcode : 0;
        std::free(reply);
        return found;
    }();
    return opcode;
}

// Qt takes pointer input through XInput 2 where the server has it, so the
// events come either as core events or as XInput 2 events.
std::optional<PointerEvent> ReadPointerEvent(const xcb_generic_event_t* event) {
    const int type = event->response_type & 0x7F;
    if (type == XCB_BUTTON_RELEASE || type == XCB_MOTION_NOTIFY) {
        // Button and motion events share their layout up to the position.
        const auto* e = reinterpret_cast<const xcb_button_release_event_t*>(event);
        return PointerEvent{type == XCB_BUTTON_RELEASE, e->detail, e->event,
                            QPoint(e->root_x, e->root_y)};
    }
    if (type != XCB_GE_GENERIC)
        return std::nullopt;
    const auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*>(event);
    if (generic->extension == 0 || generic->extension != XInputOpcode() ||
        (generic->event_type != XCB_INPUT_BUTTON_RELEASE &&
         generic->event_type != XCB_INPUT_MOTION))
        return std::nullopt;
    const auto* e = reinterpret_cast<const xcb_input_button_release_event_t*>(event);
    return PointerEvent{generic->event_type == XCB_INPUT_BUTTON_RELEASE, e->detail, e->event,
                        QPoint(e->root_x >> 16, e->root_y >> 16)};
}
} // namespace

// The icon in an XEmbed tray. It turns the window's hover and button
// releases into the program's pointer events.
class XEmbedTrayIcon : public QSystemTrayIcon, private QAbstractNativeEventFilter {
    Q_OBJECT
public:
    explicit XEmbedTrayIcon(QObject* parent) : QSystemTrayIcon(parent) {
        qApp->installEventFilter(this);
        qApp->installNativeEventFilter(this);
    }
    ~XEmbedTrayIcon() override {
        if (qApp) {
            qApp->removeNativeEventFilter(this);
            qApp->removeEventFilter(this);
        }
    }

signals:
    void Pointer(TTrayIcon::Event event, QPoint position);

protected:
    bool event(QEvent* event) override {
        // The XEmbed window forwards its hover to us as a tooltip request.
        if (event->type() == QEvent::ToolTip) {
            emit Pointer(TTrayIcon::Event::MouseMove, static_cast<QHelpEvent*>(event)->globalPos());
            return true;
        }
        return QSystemTrayIcon::event(event);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        // Act on the release; the activation Qt reports on the press passes.
        if (event->type() == QEvent::MouseButtonRelease && IsTrayWindow(watched)) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            const QPoint position = mouse->globalPosition().toPoint();
            if (mouse->button() == Qt::LeftButton)
                emit Pointer(TTrayIcon::Event::LeftButtonUp, position);
            else if (mouse->button() == Qt::RightButton)
                emit Pointer(TTrayIcon::Event::RightButtonUp, position);
        }
        return QSystemTrayIcon::eventFilter(watched, event);
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        // While an application-modal message box is open, Qt withholds
        // pointer input from every other window, this one included. The
        // tray's pointer events still count, as they do for the clock: take
        // them from the X events of this window, which come here first.
        if (eventType != "xcb_generic_event_t" || !QApplication::activeModalWidget())
            return false;
        const auto pointer = ReadPointerEvent(static_cast<const xcb_generic_event_t*>(message));
        if (!pointer)
            return false;
        const auto widgets = QApplication::topLevelWidgets();
        const bool ours = std::any_of(widgets.begin(), widgets.end(), [&](QWidget* w) {
            return IsTrayWindow(w) && w->internalWinId() == pointer->Window;
        });
        if (!ours)
            return false;
        if (!pointer->Release)
            emit Pointer(TTrayIcon::Event::MouseMove, pointer->Position);
        else if (pointer->Button == 1)
            emit Pointer(TTrayIcon::Event::LeftButtonUp, pointer->Position);
        else if (pointer->Button == 3)
            emit Pointer(TTrayIcon::Event::RightButtonUp, pointer->Position);
        return false;
    }
};

TTrayIcon::TTrayIcon(QObject* parent, const QDBusConnection& bus,
                     std::chrono::milliseconds noTrayNoticeDelay)
    : QObject(parent), FBus(bus), FNoticeTimer(new QTimer(this)) {
    FNoticeTimer->setObjectName(QStringLiteral("NoTrayNoticeTimer"));
    FNoticeTimer->setSingleShot(true);
    FNoticeTimer->setInterval(noTrayNoticeDelay);
    connect(FNoticeTimer, &QTimer::timeout, this, &TTrayIcon::NoTrayNotice);
}

TTrayIcon::~TTrayIcon() {
    Delete();
}

void TTrayIcon::Add(const QImage& face, const QString& title) {
    FFace = face;
    FTitle = title;
    FAdded = true;
    FNoticeTimer->start();
    if (!FBus.isConnected()) {
        // Without a session bus there is no watcher to ask.
        UseXEmbed();
        return;
    }
    FItem = new StatusNotifierItem(FBus, this);
    FItem->SetIcon(face);
    FItem->SetToolTipTitle(title);
    connect(FItem, &StatusNotifierItem::WatcherChanged, this, &TTrayIcon::WatcherChanged);
    connect(FItem, &StatusNotifierItem::Registered, this, [this] { FTrayCame = true; });
    // The host's coordinates mean different things to different hosts
    // (screen or icon-relative); the pointer is where the click was.
    connect(FItem, &StatusNotifierItem::Activated, this,
            [this](QPoint) { emit Message(Event::LeftButtonUp, QCursor::pos()); });
    connect(FItem, &StatusNotifierItem::ContextMenuRequested, this,
            [this](QPoint) { emit Message(Event::RightButtonUp, QCursor::pos()); });
    // The XEmbed icon waits for the answer whether a watcher is there.
    FItem->Start();
    FItem->SetOffered(true);
}

void TTrayIcon::Modify(const QImage& face, const QString& title) {
    const bool faceChanged = face != FFace;
    FFace = face;
    FTitle = title;
    if (FItem) {
        FItem->SetIcon(face);
        FItem->SetToolTipTitle(title);
    }
    if (FXEmbed && faceChanged)
        FXEmbed->setIcon(PictureIcon(face));
}

void TTrayIcon::Delete() {
    FNoticeTimer->stop();
    DropXEmbed();
    if (FItem)
        FItem->Stop();
    FAdded = false;
}

bool TTrayIcon::IsEmbedded() const {
    if (!FXEmbed)
        return false;
    const auto widgets = QApplication::topLevelWidgets();
    return std::any_of(widgets.begin(), widgets.end(), [](QWidget* w) { return IsTrayWindow(w); });
}

bool TTrayIcon::UsesItem() const {
    return FItem && FItem->WatcherPresent();
}

void TTrayIcon::WatcherChanged(bool present) {
    if (!FAdded)
        return;
    if (present) {
        // A watcher stands for a host that draws our item: the XEmbed icon,
        // if any, goes, so the icon shows once.
        DropXEmbed();
        return;
    }
    // No watcher (at start, or it went): an XEmbed tray, if one is there or
    // comes, takes the icon until a watcher appears again.
    UseXEmbed();
}

void TTrayIcon::UseXEmbed() {
    if (!FXEmbed && XEmbedPossible()) {
        auto* icon = new XEmbedTrayIcon(this);
        connect(icon, &XEmbedTrayIcon::Pointer, this, &TTrayIcon::Message);
        icon->setIcon(PictureIcon(FFace));
        icon->show();
        FXEmbed = icon;
    }
    if (IsEmbedded())
        FTrayCame = true;
    else
        SayNoTrayOnce();
}

void TTrayIcon::DropXEmbed() {
    if (!FXEmbed)
        return;
    FXEmbed->hide();
    delete FXEmbed;
    FXEmbed = nullptr;
}

// Decide can arrive here many times while no tray is there; the flag outlives Delete, so the line
// is printed once per object.
void TTrayIcon::SayNoTrayOnce() {
    if (FSaidNoTray)
        return;
    FSaidNoTray = true;
    std::fprintf(stderr, "pendalo: no system tray found yet; the clock docks when one appears.\n");
}

void TTrayIcon::NoTrayNotice() {
    if (FTrayCame || IsEmbedded() || (FItem && FItem->IsRegistered()))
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

#include "TTrayIcon.moc"
