// The text field makes its editing control only when it is first shown, and
// the control then carries everything set on the field before.
#include "platform/TEdit.h"

#include <QLineEdit>
#include <gtest/gtest.h>

namespace {

// Builds a field inside a window and compares what the field reports with the state of the
// QLineEdit behind it. The first test never shows the window, so the text has to come from the
// field itself; the second sets everything first, shows the window and then reads the values back
// from the control.
TEST(TEdit, HiddenFieldKeepsItsTextAndMakesNoControl) {
    QWidget window;
    auto* field = new TEdit(&window, "ZeitEdit", 80, 48, 49, 24);
    field->SetText(QStringLiteral("00:00"));
    field->SetText(QStringLiteral("12:05"));
    field->SetReadOnly(true);

    EXPECT_EQ(field->Text(), "12:05");
    EXPECT_EQ(field->Control(), nullptr);
    // The search goes through all descendants, so a control made at any depth below the window
    // would be found.
    EXPECT_EQ(window.findChild<QLineEdit*>(), nullptr);
}

TEST(TEdit, ShownFieldsControlCarriesWhatWasSetAndFollowsLaterTexts) {
    QWidget window;
    auto* field = new TEdit(&window, "ZeitEdit", 80, 48, 49, 24);
    field->SetText(QStringLiteral("07:35"));
    field->SetReadOnly(true);
    field->setFocusPolicy(Qt::NoFocus);
    QPalette colours = field->palette();
    colours.setColor(QPalette::Base, QColor(1, 2, 3));
    field->setPalette(colours);
    window.show();

    const QLineEdit* control = field->Control();
    ASSERT_NE(control, nullptr);
    EXPECT_TRUE(control->isVisible());
    EXPECT_EQ(control->text(), "07:35");
    EXPECT_TRUE(control->isReadOnly());
    EXPECT_EQ(control->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(control->accessibleName(), "ZeitEdit");
    // Geometry is relative to the parent widget, hence the origin 0, 0 and not the field's own 80,
    // 48.
    EXPECT_EQ(control->geometry(), QRect(0, 0, 49, 24));
    EXPECT_EQ(control->palette().color(QPalette::Base), QColor(1, 2, 3));

    field->SetText(QStringLiteral("07:40"));
    EXPECT_EQ(control->text(), "07:40");
    window.hide();
    window.show();
    // The same pointer after hiding and showing proves that the control was neither replaced nor
    // made a second time.
    EXPECT_EQ(field->Control(), control) << "one control for the field's life";
}

} // namespace
