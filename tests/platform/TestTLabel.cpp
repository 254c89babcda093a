// What assistive technology reads of a label: static text named by the text
// as shown (an empty label included), or a link that can be pressed; and a
// label whose caption was set while hidden takes the same place when shown
// as one set while it showed.
#include "platform/TLabel.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QWidget>
#include <gtest/gtest.h>

#include <vector>

namespace {

// Puts labels into windows that are really shown and looks at them from outside, through Qt's
// accessibility interfaces and through their geometry. The first two tests query role, name,
// parent and press action; the last runs the same steps in two windows, one shown early and one
// late, and compares where the labels end up. Each label belongs to its window, which deletes it.
TEST(TLabel, PresentsAsStaticTextOrLinkNamedByItsShownText) {
    const struct {
        const char* caption;
        bool link;
        QAccessible::Role role;
        // The name follows the text as drawn: a single & drops out and && leaves one, so "&Kaffee
        // && Kuchen" is read as "Kaffee & Kuchen".
        const char* name;
    } cases[] = {
        {"Name:", false, QAccessible::StaticText, "Name:"},
        {"&Kaffee && Kuchen", false, QAccessible::StaticText, "Kaffee & Kuchen"},
        {"", false, QAccessible::StaticText, ""},
        {"http://www.pendalo.example/", true, QAccessible::Link, "http://www.pendalo.example/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        QWidget window;
        auto* label = new TLabel(&window, "Label", 2, 2, 40, 13);
        label->SetLink(c.link);
        label->SetCaption(QString::fromUtf8(c.caption));
        window.show();

        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(label);
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->role(), c.role);
        EXPECT_EQ(accessible->text(QAccessible::Name), QString::fromUtf8(c.name));
        QAccessibleInterface* parent = QAccessible::queryAccessibleInterface(&window);
        // indexOfChild gives -1 for an interface that the parent does not list.
        EXPECT_GE(parent->indexOfChild(accessible), 0) << "the label is a child of its window";
    }
}

TEST(TLabel, LinkIsPressedThroughItsAccessibleAction) {
    QWidget window;
    auto* link = new TLabel(&window, "eMailTxt", 60, 92, 40, 13);
    link->SetLink(true);
    link->SetCaption(QStringLiteral("joerg.mustermann@pendalo.example"));
    int clicks = 0;
    QObject::connect(link, &TLabel::Clicked, [&] { ++clicks; });

    // The press goes through the accessible action and no mouse event is sent, so the count of
    // exactly one shows that this way alone raises Clicked, and raises it once.
    QAccessibleActionInterface* actions =
        QAccessible::queryAccessibleInterface(link)->actionInterface();
    ASSERT_NE(actions, nullptr);
    ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    actions->doAction(QAccessibleActionInterface::pressAction());

    EXPECT_EQ(clicks, 1);
}

TEST(TLabel, CaptionSetWhileHiddenGetsTheSameGeometryWhenShown) {
    const struct {
        const char* name;
        Qt::Alignment alignment;
        // Set one after the other. With several captions on a right-aligned label, a right edge
        // that drifts at each new measurement would show.
        std::vector<const char*> captions;
        int fontPixels; // 0: the window's font unchanged
    } cases[] = {
        {"left, one caption", Qt::AlignLeft, {"Mittagspause"}, 0},
        {"right keeps its right edge", Qt::AlignRight, {"Telefon:", "Telephone:"}, 0},
        {"right, longer then shorter", Qt::AlignRight, {"Adresse:", "A", "Address:"}, 0},
        {"empty measures as a blank", Qt::AlignLeft, {"Tee", ""}, 0},
        {"font changed while hidden", Qt::AlignRight, {"Kaffee && Kuchen"}, 17},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both runs take the same steps and differ in whether the window is visible before the
        // captions arrive. For a window already visible the later show() changes nothing.
        auto setUp = [&](QWidget& window, bool showFirst) {
            auto* label = new TLabel(&window, "Label", 60, 4, 31, 13, c.alignment);
            if (showFirst)
                window.show();
            for (const char* caption : c.captions)
                label->SetCaption(QString::fromUtf8(caption));
            // The font is changed on the window after the captions are set, so a width measured
            // earlier with the old font no longer fits and the label has to be measured again.
            if (c.fontPixels) {
                QFont font = window.font();
                font.setPixelSize(c.fontPixels);
                window.setFont(font);
            }
            window.show();
            return label;
        };
        QWidget hiddenWindow, shownWindow;
        const TLabel* setWhileHidden = setUp(hiddenWindow, false);
        const TLabel* setWhileShown = setUp(shownWindow, true);
        EXPECT_EQ(setWhileHidden->geometry(), setWhileShown->geometry());
        // 31 is the width given to the constructor. Without this check, two labels that were both
        // left unmeasured would have equal geometry and pass.
        EXPECT_NE(setWhileShown->width(), 31) << "the label was measured";
    }
}

} // namespace
