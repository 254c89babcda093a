#pragma once
// A one-line text field. Its editing control, a QLineEdit, is made when the
// field is first shown: a line edit lays out its text as soon as it exists,
// which loads the fonts and the text shaper, and a field in a window that
// never shows (the clock in the tray) needs neither. Until then the field
// only keeps its text and settings.

#include <QString>
#include <QWidget>

class QLineEdit;

class TEdit : public QWidget {
public:
    TEdit(QWidget* parent, const char* name, int left, int top, int width, int height);

    QString Text() const { return FText; }
    void SetText(const QString& text);

    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool readOnly);

    // The editing control once the field has been shown; nullptr before.
    QLineEdit* Control() const { return FControl; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QString FText;
    bool FReadOnly = false;
    QLineEdit* FControl = nullptr;
};
