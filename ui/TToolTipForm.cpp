#include "ui/TToolTipForm.h"

#include "platform/TApplication.h"
#include "platform/TLabel.h"
#include "support/TextCodec.h"
#include "ui/PointerPlacement.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTimer>

TToolTipForm* ToolTipForm = nullptr;

TToolTipForm::TToolTipForm()
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    ToolTipForm = this;
    setObjectName(QStringLiteral("ToolTipForm"));
    setWindowTitle(QStringLiteral("ToolTipForm"));
    setFont(SansSerifFont(11));
    QPalette colours = palette();
    colours.setColor(QPalette::Window, colours.color(QPalette::ToolTipBase));
    colours.setColor(QPalette::WindowText, QApplication::palette().color(QPalette::WindowText));
    setPalette(colours);
    setGeometry(500, 114, 173, 17);

    ToolTip = new TLabel(this, "ToolTip", 2, 2, 1, 13);
    ToolTip->SetOpaque(true);
    Timer = new QTimer(this);
    Timer->setObjectName(QStringLiteral("Timer"));
    Timer->setInterval(5000);
    connect(Timer, &QTimer::timeout, this, [this] { RunHandler([this] { TimerTimer(); }); });

    SetTipText({});
}

TToolTipForm::~TToolTipForm() {
    if (ToolTipForm == this)
        ToolTipForm = nullptr;
}

void TToolTipForm::SetTipText(const std::string& text) {
    ToolTip->SetCaption(QString::fromStdString(UserTextToUtf8(text)));
    setAccessibleName(ToolTip->ShownText());
    // A hidden tooltip takes its size when it is shown next (ShowBeside).
    if (isVisible())
        FitToText();
}

void TToolTipForm::FitToText() {
    ToolTip->FitCaption();
    setGeometry(x(), y(), ToolTip->width() + 4, 17);
}

void TToolTipForm::ShowBeside(QPoint pointer) {
    FitToText();
    // Borderless: the window's outer size is its own. It stays on the
    // pointer's monitor, whose edges stand for coordinate 0 of the rule: a
    // tooltip beside an icon at the left edge of a right-hand monitor goes
    // to the pointer's right rather than onto the other monitor, or past
    // the screen where nothing is.
    WindowPlace place = PlaceBesidePointer(pointer.x(), pointer.y(), width(), height());
    if (const QScreen* screen = QGuiApplication::screenAt(pointer)) {
        const QRect monitor = screen->geometry();
        place = PlaceBesidePointer(pointer.x(), pointer.y(), width(), height(),
                                   {monitor.x(), monitor.y(), monitor.width(), monitor.height()});
    }
    move(place.Left, place.Top);
    Timer->stop();
    Timer->start();
    show();
    raise();
}

void TToolTipForm::TimerTimer() {
    Timer->stop();
    hide();
}

void TToolTipForm::paintEvent(QPaintEvent*) {
    // A black frame one pixel wide on the client edge, white inside; the
    // opaque label then covers the middle in the tooltip colour.
    QPainter painter(this);
    painter.setPen(QPen(Qt::black, 0));
    painter.setBrush(Qt::white);
    const QPoint corners[] = {
        {0, 0}, {width() - 1, 0}, {width() - 1, height() - 1}, {0, height() - 1}};
    painter.drawPolygon(corners, 4);
}
