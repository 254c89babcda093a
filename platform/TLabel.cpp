#include "platform/TLabel.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

TLabel::TLabel(QWidget* parent, const char* name, int left, int top, int width, int height,
               Qt::Alignment alignment)
    : QWidget(parent), FAlignment(alignment) {
    setObjectName(QString::fromLatin1(name));
    setGeometry(left, top, width, height);
}

void TLabel::SetCaption(const QString& caption) {
    FCaption = caption;
    setAccessibleName(ShownText());
    AdjustWidth();
    update();
}

QString TLabel::ShownText() const {
    QString shown;
    for (qsizetype i = 0; i < FCaption.size(); ++i) {
        if (FCaption[i] == QLatin1Char('&') && i + 1 < FCaption.size())
            ++i;
        else if (FCaption[i] == QLatin1Char('&'))
            continue;
        shown += FCaption[i];
    }
    return shown;
}

void TLabel::AdjustWidth() {
    // An empty caption measures as one blank.
    const QString measured = FCaption.isEmpty() ? QStringLiteral(" ") : FCaption;
    const int width = fontMetrics().size(Qt::TextShowMnemonic | Qt::TextSingleLine, measured).width();
    const QRect r = geometry();
    if (FAlignment & Qt::AlignRight)
        setGeometry(r.right() + 1 - width, r.top(), width, r.height());
    else
        setGeometry(r.left(), r.top(), width, r.height());
}

void TLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setFont(font());
    painter.drawText(rect(), Qt::TextShowMnemonic | Qt::TextSingleLine | Qt::AlignTop | Qt::AlignLeft,
                     FCaption);
}

void TLabel::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit Clicked();
    QWidget::mouseReleaseEvent(event);
}

void TLabel::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange && !FCaption.isEmpty())
        AdjustWidth();
    QWidget::changeEvent(event);
}
