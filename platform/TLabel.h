#pragma once
// A one-line text label that sizes itself to its text. An ampersand marks
// the next character as a keyboard accelerator (shown underlined; "&&" shows
// one "&"). Right-aligned labels keep their right edge when the text changes.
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
    // The caption as shown, accelerator marks removed.
    QString ShownText() const;

    void SetOpaque(bool opaque) { setAutoFillBackground(opaque); }

    // A label that opens something when clicked presents itself as a link.
    void SetLink(bool link) { FLink = link; }
    bool IsLink() const { return FLink; }

signals:
    void Clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void AdjustWidth();

    QString FCaption;
    Qt::Alignment FAlignment;
    bool FLink = false;
};
