/*
 * Stacks two arrow buttons and routes their clicks through PressButton, so a mouse click and a
 * call from code move the position and signal alike.
 */
#include "platform/TUpDown.h"

#include <QToolButton>

TUpDown::TUpDown(QWidget* parent, const char* name, int left, int top, int width, int height)
    : QWidget(parent), FUp(new QToolButton(this)), FDown(new QToolButton(this)) {
    setObjectName(QString::fromLatin1(name));
    setGeometry(left, top, width, height);
    const int upHeight = height / 2;
    FUp->setArrowType(Qt::UpArrow);
    FUp->setObjectName(objectName() + QStringLiteral("Up"));
    FUp->setAccessibleName(objectName() + QStringLiteral(" up"));
    FUp->setGeometry(0, 0, width, upHeight);
    FDown->setArrowType(Qt::DownArrow);
    FDown->setObjectName(objectName() + QStringLiteral("Down"));
    FDown->setAccessibleName(objectName() + QStringLiteral(" down"));
    // The lower arrow takes the remainder, so an odd height leaves no gap: 25 splits into 12 and
    // 13.
    FDown->setGeometry(0, upHeight, width, height - upHeight);
    for (QToolButton* b : {FUp, FDown}) {
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoRaise(false);
    }
    connect(FUp, &QToolButton::clicked, this, [this] { PressButton(Button::Up); });
    connect(FDown, &QToolButton::clicked, this, [this] { PressButton(Button::Down); });
}

void TUpDown::PressButton(Button button) {
    int next = FPosition + (button == Button::Up ? 1 : -1);
    // With Min 0 and Max 100, Up at 100 gives 101, which becomes 0 with Wrap and 100 without;
    // Click follows either way.
    if (next > Max)
        next = Wrap ? Min : Max;
    else if (next < Min)
        next = Wrap ? Max : Min;
    FPosition = next;
    emit Click(button);
}
