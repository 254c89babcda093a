#include "platform/TTrayIcon.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QMouseEvent>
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

TTrayIcon::TTrayIcon(QObject* parent) : QSystemTrayIcon(parent) {
    qApp->installEventFilter(this);
    qApp->installNativeEventFilter(this);
    connect(this, &QSystemTrayIcon::activated, this, &TTrayIcon::Activated);
}

TTrayIcon::~TTrayIcon() {
    if (qApp) {
        qApp->removeNativeEventFilter(this);
        qApp->removeEventFilter(this);
    }
}

void TTrayIcon::Add(const QIcon& icon, const QString& title) {
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        std::fprintf(stderr, "pendalo: no system tray found yet; the clock docks when one "
                             "appears.\n");
    setIcon(icon);
    show();
    UpdateHostTooltip(title);
}

void TTrayIcon::Modify(const QIcon& icon, const QString& title) {
    setIcon(icon);
    UpdateHostTooltip(title);
}

void TTrayIcon::Delete() {
    hide();
}

bool TTrayIcon::IsTrayWindow(QObject* object) {
    return object && object->isWidgetType() &&
           qstrcmp(object->metaObject()->className(), kTrayWindowClass) == 0;
}

bool TTrayIcon::IsEmbedded() const {
    const auto widgets = QApplication::topLevelWidgets();
    return std::any_of(widgets.begin(), widgets.end(), [](QWidget* w) { return IsTrayWindow(w); });
}

void TTrayIcon::UpdateHostTooltip(const QString& title) {
    // An embedded icon shows the program's own tooltip window instead.
    setToolTip(IsEmbedded() ? QString() : title);
}

bool TTrayIcon::event(QEvent* event) {
    // The XEmbed window forwards its hover to us as a tooltip request.
    if (event->type() == QEvent::ToolTip) {
        emit Message(MouseMove, static_cast<QHelpEvent*>(event)->globalPos());
        return true;
    }
    return QSystemTrayIcon::event(event);
}

bool TTrayIcon::eventFilter(QObject* watched, QEvent* event) {
    if ((event->type() == QEvent::MouseButtonPress ||
         event->type() == QEvent::MouseButtonRelease) &&
        IsTrayWindow(watched)) {
        // This host delivers button events to our window: act on the release
        // and let the activation that Qt reports on the press pass.
        FReleasesSeen = true;
        if (event->type() == QEvent::MouseButtonRelease) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            const QPoint position = mouse->globalPosition().toPoint();
            if (mouse->button() == Qt::LeftButton)
                emit Message(LeftButtonUp, position);
            else if (mouse->button() == Qt::RightButton)
                emit Message(RightButtonUp, position);
        }
    }
    return QSystemTrayIcon::eventFilter(watched, event);
}

bool TTrayIcon::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    // While an application-modal message box is open, Qt withholds pointer
    // input from every other window, the embedded tray window included. The
    // tray's pointer events still count, as they do for the clock: take them
    // from the X events of that window, which come here first.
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
        emit Message(MouseMove, pointer->Position);
    else if (pointer->Button == 1)
        emit Message(LeftButtonUp, pointer->Position);
    else if (pointer->Button == 3)
        emit Message(RightButtonUp, pointer->Position);
    return false;
}

void TTrayIcon::Activated(QSystemTrayIcon::ActivationReason reason) {
    if (FReleasesSeen)
        return;
    // Hosts that report only an activation: it stands for the release.
    if (reason == QSystemTrayIcon::Trigger)
        emit Message(LeftButtonUp, QCursor::pos());
    else if (reason == QSystemTrayIcon::Context)
        emit Message(RightButtonUp, QCursor::pos());
}
