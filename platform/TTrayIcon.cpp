#include "platform/TTrayIcon.h"

#include <QApplication>
#include <QCursor>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QWidget>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>

namespace {
// Qt's XEmbed tray window class; it receives the icon's mouse events.
constexpr const char* kTrayWindowClass = "QSystemTrayIconSys";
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
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const int type = event->response_type & 0x7F;
    if (type != XCB_BUTTON_RELEASE && type != XCB_MOTION_NOTIFY)
        return false;
    // Button and motion events share their layout up to the root position.
    const auto* pointer = static_cast<const xcb_button_release_event_t*>(message);
    const auto widgets = QApplication::topLevelWidgets();
    const bool ours = std::any_of(widgets.begin(), widgets.end(), [&](QWidget* w) {
        return IsTrayWindow(w) && w->internalWinId() == pointer->event;
    });
    if (!ours)
        return false;
    const QPoint position(pointer->root_x, pointer->root_y);
    if (type == XCB_MOTION_NOTIFY)
        emit Message(MouseMove, position);
    else if (pointer->detail == XCB_BUTTON_INDEX_1)
        emit Message(LeftButtonUp, position);
    else if (pointer->detail == XCB_BUTTON_INDEX_3)
        emit Message(RightButtonUp, position);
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
