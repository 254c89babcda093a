#pragma once
// A one-line text label that sizes itself to its text. An ampersand marks
// the next character as a keyboard accelerator (shown underlined; "&&" shows
// one "&"). Right-aligned labels keep their right edge when the text changes.
// A hidden label measures its text when it is shown, not when it is set:
// measuring loads the fonts and the text shaper, which a program whose
// windows stay hidden (the clock in the tray) never needs.
// Screen readers meet it as static text named by its shown text, or as a
// link that can be pressed.

#include <QWidget>

class TLabel : public QWidget {
    Q_OBJECT
public:
    // The geometry is the design-time one; a new caption then resizes the
    // label, keeping its left edge, or its right edge when right-aligned.
    TLabel(QWidget* parent, const char* name, int left, int top, int width, int height,
           Qt::Alignment alignment = Qt::AlignLeft);

    // The caption as given, ampersands included.
    QString Caption() const { return FCaption; }
    void SetCaption(const QString& caption);
    // Sizes the label to its caption now if that is still owed; for a window
    // that needs the label's size before it shows.
    void FitCaption();
    // The caption as shown, accelerator marks removed.
    QString ShownText() const;

    void SetOpaque(bool opaque) { setAutoFillBackground(opaque); }

    // A label that opens something when clicked presents itself as a link.
    void SetLink(bool link) { FLink = link; }
    bool IsLink() const { return FLink; }

signals:
    void Clicked();

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void AdjustWidth();

    QString FCaption;
    Qt::Alignment FAlignment;
    bool FLink = false;
    bool FWidthOwed = false;
};
