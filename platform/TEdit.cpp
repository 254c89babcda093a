#include "platform/TEdit.h"

#include <QLineEdit>

TEdit::TEdit(QWidget* parent, const char* name, int left, int top, int width, int height)
    : QWidget(parent) {
    setObjectName(QString::fromLatin1(name));
    setGeometry(left, top, width, height);
}

void TEdit::SetText(const QString& text) {
    FText = text;
    if (FControl)
        FControl->setText(text);
}

void TEdit::SetReadOnly(bool readOnly) {
    FReadOnly = readOnly;
    if (FControl)
        FControl->setReadOnly(readOnly);
}

void TEdit::showEvent(QShowEvent* event) {
    if (!FControl) {
        // The control fills the field and takes its name, focus rule and
        // colours (the palette passes from the field to its child).
        FControl = new QLineEdit(FText, this);
        FControl->setObjectName(objectName());
        FControl->setAccessibleName(objectName());
        FControl->setGeometry(rect());
        FControl->setReadOnly(FReadOnly);
        FControl->setFocusPolicy(focusPolicy());
        FControl->show();
    }
    QWidget::showEvent(event);
}
