#pragma once
// The program's own tooltip: a borderless, always-on-top strip that shows
// one line of text, sizes itself to it, draws a thin frame and hides itself
// five seconds after it was last shown. The tray handler shows it beside the
// pointer.

#include <QPoint>
#include <QWidget>

#include <string>

class QTimer;
class TLabel;

class TToolTipForm : public QWidget {
public:
    TToolTipForm();
    ~TToolTipForm() override;

    // Components, in layout order.
    TLabel* ToolTip;
    QTimer* Timer;

    // Shows `text` (bytes from the schedule file or a picture report); the
    // window takes the text's width plus 4 and keeps its left edge: at once
    // while it shows, otherwise when ShowBeside shows it next.
    void SetTipText(const std::string& text);

    // Shows the window beside the pointer (screen pixels), wholly on the
    // pointer's monitor, in front, for five seconds from now.
    void ShowBeside(QPoint pointer);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void FitToText();
    void TimerTimer();
};

// The program's tooltip window; empty before it is created.
extern TToolTipForm* ToolTipForm;
