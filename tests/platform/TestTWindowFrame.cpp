// The frame a window draws itself where Qt would draw its own: the window's
// controls move inside it and the window grows by it; it offers a close
// button, and a minimise button only where the window's flags ask for one,
// and nothing that maximises the window.
#include "platform/TWindowFrame.h"

#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

namespace {

const Qt::WindowFlags kDialogFlags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                     Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                                     Qt::WindowStaysOnTopHint;
const Qt::WindowFlags kPreviewFlags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                      Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                                      Qt::WindowCloseButtonHint;

// A window of fixed size with one control, framed and shown.
struct Framed {
    explicit Framed(Qt::WindowFlags flags) : Window(std::make_unique<QWidget>(nullptr, flags)) {
        Window->setFixedSize(287, 184);
        Control = new QWidget(Window.get());
        Control->setGeometry(172, 160, 109, 21);
        TWindowFrame::Install(Window.get());
        Frame = Window->findChild<TWindowFrame*>();
        Window->show();
    }

    // A click in the middle of a button of the frame, or at a point of it.
    void Click(QPoint point) { QTest::mouseClick(Frame, Qt::LeftButton, {}, point); }
    void Click(TWindowFrame::Button button) { Click(Frame->ButtonRect(button).center()); }

    std::unique_ptr<QWidget> Window;
    QWidget* Control;
    TWindowFrame* Frame;
};

TEST(WindowFrame, TheWindowGrowsByTheFrameAndItsControlsMoveInside) {
    Framed framed(kDialogFlags);

    ASSERT_NE(framed.Frame, nullptr);
    const QMargins m = TWindowFrame::Margins;
    EXPECT_EQ(framed.Window->size(), QSize(287 + m.left() + m.right(), 184 + m.top() + m.bottom()));
    EXPECT_EQ(framed.Window->minimumSize(), framed.Window->maximumSize()) << "still fixed";
    EXPECT_EQ(framed.Control->geometry(), QRect(172 + m.left(), 160 + m.top(), 109, 21));
    EXPECT_EQ(framed.Frame->geometry(), QRect(0, 0, framed.Window->width(), m.top()));
    EXPECT_TRUE(framed.Window->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(framed.Window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(framed.Window->windowType(), Qt::Dialog);
}

TEST(WindowFrame, ASecondInstallChangesNothing) {
    Framed framed(kDialogFlags);
    const QSize size = framed.Window->size();
    const QRect control = framed.Control->geometry();

    TWindowFrame::Install(framed.Window.get());

    EXPECT_EQ(framed.Window->size(), size);
    EXPECT_EQ(framed.Control->geometry(), control);
    EXPECT_EQ(framed.Window->findChildren<TWindowFrame*>().size(), 1);
}

TEST(WindowFrame, OffersMinimiseOnlyWhereTheWindowAsksForIt) {
    Framed dialog(kDialogFlags);
    Framed preview(kPreviewFlags);

    EXPECT_FALSE(dialog.Frame->ButtonRect(TWindowFrame::Button::Close).isEmpty());
    EXPECT_TRUE(dialog.Frame->ButtonRect(TWindowFrame::Button::Minimise).isEmpty());
    EXPECT_FALSE(preview.Frame->ButtonRect(TWindowFrame::Button::Minimise).isEmpty());
}

TEST(WindowFrame, CloseClosesAndMinimiseMinimises) {
    Framed dialog(kDialogFlags);
    Framed preview(kPreviewFlags);

    dialog.Click(TWindowFrame::Button::Close);
    preview.Click(TWindowFrame::Button::Minimise);

    EXPECT_FALSE(dialog.Window->isVisible());
    EXPECT_TRUE(preview.Window->isMinimized());
    EXPECT_TRUE(preview.Window->isVisible());
}

TEST(WindowFrame, APressOnAButtonReleasedElsewhereDoesNothing) {
    Framed dialog(kDialogFlags);
    const QRect close = dialog.Frame->ButtonRect(TWindowFrame::Button::Close);

    QTest::mousePress(dialog.Frame, Qt::LeftButton, {}, close.center());
    QTest::mouseRelease(dialog.Frame, Qt::LeftButton, {}, close.center() - QPoint(40, 0));

    EXPECT_TRUE(dialog.Window->isVisible());
}

TEST(WindowFrame, NothingOnTheTitleBarMaximisesTheWindow) {
    Framed preview(kPreviewFlags);
    const QRect minimise = preview.Frame->ButtonRect(TWindowFrame::Button::Minimise);
    // Where Qt's own frame has its maximise button, between minimise and
    // close, and on the bar's middle.
    const QPoint between(minimise.right() + 3, minimise.center().y());
    const QPoint middle = preview.Frame->rect().center();

    preview.Click(between);
    QTest::mouseDClick(preview.Frame, Qt::LeftButton, {}, middle);

    EXPECT_FALSE(preview.Window->isMaximized());
    EXPECT_FALSE(preview.Window->isMinimized());
    EXPECT_EQ(preview.Window->size(), preview.Window->minimumSize());
}

} // namespace
