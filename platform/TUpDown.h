#pragma once
// An up-down control: two arrow buttons that move a position between Min
// and Max, wrapping past either end when Wrap is set, and report each click.

#include <QWidget>

class QToolButton;

class TUpDown : public QWidget {
    Q_OBJECT
public:
    enum class Button { Up, Down };

    TUpDown(QWidget* parent, const char* name, int left, int top, int width, int height);

    int Min = 0;
    int Max = 100;
    bool Wrap = false;

    int Position() const { return FPosition; }
    void SetPosition(int position) { FPosition = position; }

    // Presses an arrow as a user's click does: moves the position, then
    // emits Click.
    void PressButton(Button button);

signals:
    void Click(TUpDown::Button button);

private:
    int FPosition = 0;
    QToolButton* FUp;
    QToolButton* FDown;
};
