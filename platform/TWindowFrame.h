#pragma once
// A frame that a top-level window of fixed size draws itself: a title bar
// with the window's icon and title, a close button and, where the window's
// flags ask for one, a minimise button, and a thin border in the window's
// colour. It is for where no window manager draws frames and Qt would draw
// its own (a Wayland compositor without server-side frames, as GNOME's): Qt's
// frame offers minimise and maximise on every window, and its maximise
// button makes a window of fixed size fill a corner of the screen. A drag on
// the title bar moves the window, through the compositor.

#include <QMargins>
#include <QWidget>

class TWindowFrame : public QWidget {
    Q_OBJECT
public:
    // Frames `window`, a top-level window of fixed size that has not been
    // shown yet: the window gives up Qt's frame (Qt::FramelessWindowHint),
    // grows by Margins, and its controls move inside the frame. Once for a
    // window; a later call does nothing.
    static void Install(QWidget* window);

    // The frame around the window's own area: the title bar above, the
    // border on the other sides.
    static constexpr QMargins Margins{3, 30, 3, 3};

    enum class Button { None, Close, Minimise };
    // Where a button stands in the title bar; empty for one it does not have.
    QRect ButtonRect(Button button) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TWindowFrame(QWidget* window, bool minimise);
    Button ButtonAt(QPoint point) const;

    bool FMinimise;
    Button FPressed = Button::None;
};
