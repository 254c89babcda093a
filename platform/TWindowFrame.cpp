/*
 * Draws a title bar inside a window that has given up its system frame, and gives it the frame's
 * work: moving, closing, minimising. Install makes room by shifting the window's controls, then
 * adds the bar as a child. Painting and hit-testing both take the button places from ButtonRect,
 * so what is drawn and what reacts stay together. The bar holds no copy of title, icon or active
 * state; it reads them from the window at each paint, and the event filter triggers the repaint.
 */
#include "platform/TWindowFrame.h"

#include <QEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

namespace {
// The buttons: squares in the title bar's middle, from its right end.
constexpr int kButtonSize = 18;
constexpr int kButtonGap = 5;
constexpr int kRightMargin = 8;
// The window's icon at the title bar's left end.
constexpr int kIconSize = 22;
constexpr int kTitlePixels = 14;
} // namespace

void TWindowFrame::Install(QWidget* window) {
    // A second call would move the controls and grow the window again, so an existing bar ends it
    // here.
    if (window->findChild<TWindowFrame*>(QString(), Qt::FindDirectChildrenOnly))
        return;
    const Qt::WindowFlags flags = window->windowFlags();
    const QPoint inside(Margins.left(), Margins.top());
    // This runs before the bar exists, as the bar is a direct child too and would be moved along.
    for (QWidget* control : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        control->move(control->pos() + inside);
    window->setFixedSize(window->size().grownBy(Margins));
    // The hints that name parts of a frame keep Qt from leaving the frame
    // out; this frame has read them.
    const Qt::WindowFlags frameParts = Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                       Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                                       Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint |
                                       Qt::WindowContextHelpButtonHint;
    // Qt hides a window when its flags change, so one that was already visible must be shown again
    // afterwards.
    window->setWindowFlags((flags & ~frameParts) | Qt::FramelessWindowHint);
    // The minimise hint comes from the flags saved above, since the window's own no longer carry
    // it. The window owns the bar as its parent.
    auto* frame = new TWindowFrame(window, flags.testFlag(Qt::WindowMinimizeButtonHint));
    frame->setGeometry(0, 0, window->width(), Margins.top());
}

TWindowFrame::TWindowFrame(QWidget* window, bool minimise) : QWidget(window), FMinimise(minimise) {
    setObjectName(QStringLiteral("WindowFrame"));
    window->installEventFilter(this);
}

// Gives an empty rectangle for None and for a missing minimise button; it contains no point, so
// ButtonAt needs no check of its own.
QRect TWindowFrame::ButtonRect(Button button) const {
    int fromRight = 0;
    switch (button) {
    case Button::Close:
        fromRight = 0;
        break;
    case Button::Minimise:
        if (!FMinimise)
            return QRect();
        fromRight = 1;
        break;
    case Button::None:
        return QRect();
    }
    // In a bar 300 wide, Close starts at 300 - 8 - 18 = 274 and Minimise at 300 - 8 - 23 - 18 =
    // 251.
    const int right = width() - kRightMargin - fromRight * (kButtonSize + kButtonGap);
    return QRect(right - kButtonSize, (height() - kButtonSize) / 2, kButtonSize, kButtonSize);
}

TWindowFrame::Button TWindowFrame::ButtonAt(QPoint point) const {
    for (Button button : {Button::Close, Button::Minimise}) {
        if (ButtonRect(button).contains(point))
            return button;
    }
    return Button::None;
}

void TWindowFrame::paintEvent(QPaintEvent*) {
    QWidget* framed = window();
    QPainter painter(this);
    const QPalette::ColorGroup group =
        framed->isActiveWindow() ? QPalette::Active : QPalette::Disabled;
    const QColor ink = palette().color(group, QPalette::WindowText);

    int titleLeft = Margins.left() + kButtonGap;
    const QIcon icon = framed->windowIcon();
    if (!icon.isNull()) {
        icon.paint(&painter, titleLeft, (height() - kIconSize) / 2, kIconSize, kIconSize);
        titleLeft += kIconSize + kButtonGap;
    }
    const QRect leftmost = ButtonRect(FMinimise ? Button::Minimise : Button::Close);
    // The title is centred on the whole bar and cut where icon or buttons are.
    QFont font = QGuiApplication::font();
    font.setPixelSize(kTitlePixels);
    painter.setFont(font);
    painter.setPen(ink);
    // The clip must end with the title, or it would cut off the buttons drawn below.
    painter.save();
    painter.setClipRect(QRect(titleLeft, 0, leftmost.left() - kButtonGap - titleLeft, height()));
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, framed->windowTitle());
    painter.restore();

    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(ink, 2);
    painter.setPen(pen);
    const QRectF close = ButtonRect(Button::Close);
    const qreal cross = close.height() / 2.3;
    const QRectF crossRect(close.center() - QPointF(cross, cross) / 2, QSizeF(cross, cross));
    painter.drawLine(crossRect.topLeft(), crossRect.bottomRight());
    painter.drawLine(crossRect.bottomLeft(), crossRect.topRight());
    if (FMinimise) {
        painter.setRenderHint(QPainter::Antialiasing, false);
        const QRect line = ButtonRect(Button::Minimise).adjusted(5, 5, -5, -5);
        painter.drawLine(line.bottomLeft(), line.bottomRight());
    }
}

void TWindowFrame::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    FPressed = ButtonAt(event->position().toPoint());
    if (FPressed == Button::None) {
        // Anywhere else the bar moves the window; the compositor does it.
        if (QWindow* handle = window()->windowHandle())
            handle->startSystemMove();
    }
}

void TWindowFrame::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    const Button pressed = FPressed;
    // Cleared whatever follows, so a press that slides off its button is forgotten.
    FPressed = Button::None;
    // A button acts when the press and the release were both on it.
    if (pressed == Button::None || ButtonAt(event->position().toPoint()) != pressed)
        return;
    if (pressed == Button::Close)
        window()->close();
    else
        window()->showMinimized();
}

// Only watches: the event is passed on, and the window still handles it itself.
bool TWindowFrame::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Resize:
        setGeometry(0, 0, window()->width(), Margins.top());
        break;
    case QEvent::WindowTitleChange:
    case QEvent::WindowIconChange:
    case QEvent::ActivationChange:
        update();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}
