/*
 * Shows a real tooltip form and checks its size, place, pixels and timeout. The expected width
 * comes from the form's own font metrics, so it follows whatever font is installed, while the
 * expected height is fixed at 17.
 */
#include "platform/TLabel.h"
#include "ui/TToolTipForm.h"

#include <QApplication>
#include <QTimer>
#include <gtest/gtest.h>

namespace {
constexpr QRgb Black = 0xFF000000;
constexpr QRgb White = 0xFFFFFFFF;

// Forces the alpha byte to opaque, so a grabbed image whose format leaves alpha unset still
// compares equal.
QRgb At(const QImage& image, int x, int y) {
    return image.pixel(x, y) | Black;
}
} // namespace

TEST(ToolTipForm, SizesItselfToItsTextPlusMargins) {
    TToolTipForm form;
    struct Case {
        const char* text;
        const char* shown;
    } cases[] = {
        {"Tee", "Tee"}, {"Kaffee && Kuchen", "Kaffee & Kuchen"}, {"&Tee", "Tee"}, {"", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        form.hide();
        form.SetTipText(c.text);
        form.ShowBeside(QPoint(400, 300));
        // The raw text is measured with the mnemonic flag, which gives "&&" the width of one
        // ampersand and a single "&" none. An empty tip is as wide as one blank.
        const QString measured = *c.text ? QString::fromUtf8(c.text) : QStringLiteral(" ");
        const int textWidth =
            form.fontMetrics().size(Qt::TextShowMnemonic | Qt::TextSingleLine, measured).width();
        EXPECT_EQ(form.ToolTip->ShownText(), QString::fromUtf8(c.shown));
        EXPECT_EQ(form.ToolTip->geometry(), QRect(2, 2, textWidth, 13));
        EXPECT_EQ(form.size(), QSize(textWidth + 4, 17));
    }
}

TEST(ToolTipForm, KeepsItsLeftEdgeWhenTheTextChanges) {
    // The text changes at a minute while the tooltip shows.
    TToolTipForm form;
    form.SetTipText("kurz");
    form.ShowBeside(QPoint(400, 300));
    const QPoint shownAt = form.pos();
    const int narrow = form.width();
    form.SetTipText("ein deutlich längerer Text");
    EXPECT_EQ(form.pos(), shownAt);
    EXPECT_GT(form.width(), narrow);
}

TEST(ToolTipForm, DrawsABlackFrameAWhiteBandAndTheTextOnTheTooltipColour) {
    TToolTipForm form;
    form.SetTipText("Mittagspause");
    form.ShowBeside(QPoint(400, 300));
    const QImage image = form.grab().toImage();
    const int w = form.width();
    const QRgb tipColour = form.palette().color(QPalette::ToolTipBase).rgb() | Black;

    // From the outside in: frame in rows 0 and 16, band in 1 and 15, label in 2 to 14. Across, the
    // same layers end at w - 1, w - 2 and w - 3.
    for (int y = 0; y < 17; ++y) {
        EXPECT_EQ(At(image, 0, y), Black) << y;
        EXPECT_EQ(At(image, w - 1, y), Black) << y;
    }
    for (int x = 0; x < w; ++x) {
        EXPECT_EQ(At(image, x, 0), Black) << x;
        EXPECT_EQ(At(image, x, 16), Black) << x;
    }
    for (int y = 1; y < 16; ++y) {
        EXPECT_EQ(At(image, 1, y), White) << y;
        EXPECT_EQ(At(image, w - 2, y), White) << y;
    }
    EXPECT_EQ(At(image, 5, 1), White);
    EXPECT_EQ(At(image, 5, 15), White);
    // The label's corner pixels carry no glyph: the tooltip colour.
    EXPECT_EQ(At(image, 2, 2), tipColour);
    EXPECT_EQ(At(image, w - 3, 14), tipColour);
}

TEST(ToolTipForm, HidesAndStopsItsTimerWhenTheFiveSecondsAreUp) {
    TToolTipForm form;
    EXPECT_EQ(form.Timer->interval(), 5000);
    form.show();
    form.Timer->start();
    // Fires the timeout by name and at once, so the test need not wait five seconds. The timer is
    // still running here, so its stopping is the handler's work.
    QMetaObject::invokeMethod(form.Timer, "timeout", Qt::DirectConnection);
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(form.Timer->isActive());
}
