/*
 * Draws a one-line caption and fits the widget's width to it. A new caption or font is measured at
 * once on a visible label; on a hidden one it only sets FWidthOwed, which showEvent settles
 * through FitCaption(), so several changes cost one measurement. A factory installed by the first
 * label gives assistive technology the caption without its mnemonic marks and, for links, a press
 * action that emits the same signal as a mouse click.
 */
#include "platform/TLabel.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {
// What assistive technology sees of a label: without it a plain widget
// shows as an unnamed filler, which screen readers pass over.
class TLabelAccessible : public QAccessibleWidget {
public:
    // The role is fixed when the interface is created, whereas the press action asks IsLink() each
    // time.
    explicit TLabelAccessible(TLabel* label)
        : QAccessibleWidget(label, label->IsLink() ? QAccessible::Link : QAccessible::StaticText) {}

    QString text(QAccessible::Text which) const override {
        if (which == QAccessible::Name)
            return Label()->ShownText();
        return QAccessibleWidget::text(which);
    }

    QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        if (Label()->IsLink())
            names.prepend(pressAction());
        return names;
    }

    void doAction(const QString& name) override {
        if (name == pressAction() && Label()->IsLink())
            emit Label()->Clicked();
        else
            QAccessibleWidget::doAction(name);
    }

private:
    TLabel* Label() const { return static_cast<TLabel*>(widget()); }
};

// Returning nullptr leaves the object to Qt's other factories. The class name check is what makes
// the cast valid.
QAccessibleInterface* AccessibleLabel(const QString& className, QObject* object) {
    if (className == QLatin1String("TLabel") && object && object->isWidgetType())
        return new TLabelAccessible(static_cast<TLabel*>(object));
    return nullptr;
}
} // namespace

TLabel::TLabel(QWidget* parent, const char* name, int left, int top, int width, int height,
               Qt::Alignment alignment)
    : QWidget(parent), FAlignment(alignment) {
    static const bool factoryInstalled = (QAccessible::installFactory(AccessibleLabel), true);
    (void)factoryInstalled;
    setObjectName(QString::fromLatin1(name));
    setGeometry(left, top, width, height);
}

void TLabel::SetCaption(const QString& caption) {
    FCaption = caption;
    QAccessibleEvent named(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&named);
    if (isVisible())
        AdjustWidth();
    else
        FWidthOwed = true;
    update();
}

void TLabel::FitCaption() {
    if (FWidthOwed)
        AdjustWidth();
}

// Drops each mnemonic mark and keeps the character after it: "Save && &Exit" becomes "Save &
// Exit". A lone & at the end vanishes.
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
    FWidthOwed = false;
    // An empty caption measures as one blank.
    const QString measured = FCaption.isEmpty() ? QStringLiteral(" ") : FCaption;
    const int width =
        fontMetrics().size(Qt::TextShowMnemonic | Qt::TextSingleLine, measured).width();
    const QRect r = geometry();
    // right() is left + width - 1, hence the + 1. The right edge stays put: a label at 100, 50
    // wide, moves to 120 when it shrinks to 30. Other alignments keep the left edge.
    if (FAlignment & Qt::AlignRight)
        setGeometry(r.right() + 1 - width, r.top(), width, r.height());
    else
        setGeometry(r.left(), r.top(), width, r.height());
}

void TLabel::showEvent(QShowEvent* event) {
    // Children are shown before their window is mapped, so the label has its
    // size before anything is drawn.
    FitCaption();
    QWidget::showEvent(event);
}

void TLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setFont(font());
    // Drawn from the left even in a right-aligned label, because AdjustWidth() has already placed
    // the box around the text.
    painter.drawText(
        rect(), Qt::TextShowMnemonic | Qt::TextSingleLine | Qt::AlignTop | Qt::AlignLeft, FCaption);
}

void TLabel::mouseReleaseEvent(QMouseEvent* event) {
    // Releasing outside the label cancels the click. Unlike the press action, this emits for
    // labels that are not links too.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit Clicked();
    QWidget::mouseReleaseEvent(event);
}

void TLabel::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange && !FCaption.isEmpty()) {
        if (isVisible())
            AdjustWidth();
        else
            FWidthOwed = true;
    }
    QWidget::changeEvent(event);
}
