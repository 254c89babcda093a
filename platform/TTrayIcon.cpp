#include "platform/TTrayIcon.h"

#include <QApplication>
#include <QCursor>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QWidget>

#include <cstdio>

namespace {
// Qt's XEmbed tray window class; it receives the icon's mouse events.
constexpr const char* kTrayWindowClass = "QSystemTrayIconSys";
} // namespace

TTrayIcon::TTrayIcon(QObject* parent) : QSystemTrayIcon(parent) {
    qApp->installEventFilter(this);
    connect(this, &QSystemTrayIcon::activated, this, &TTrayIcon::Activated);
}

TTrayIcon::~TTrayIcon() {
    if (qApp)
        qApp->removeEventFilter(this);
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

void TTrayIcon::Delete() { hide(); }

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
    if ((event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease) &&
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

void TTrayIcon::Activated(QSystemTrayIcon::ActivationReason reason) {
    if (FReleasesSeen)
        return;
    // Hosts that report only an activation: it stands for the release.
    if (reason == QSystemTrayIcon::Trigger)
        emit Message(LeftButtonUp, QCursor::pos());
    else if (reason == QSystemTrayIcon::Context)
        emit Message(RightButtonUp, QCursor::pos());
}
