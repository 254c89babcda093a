/*
 * Answers message boxes from inside the blocking ShowMessageBox call, then checks what was on
 * screen and which code came back. A test that expects a box creates a NextBoxAnswer before the
 * call, because the call does not return until something ends the box. The timer in it fires in
 * the box's modal loop, copies the box into a SeenBox and runs the test's action. Tests check Seen
 * before they compare the copied contents, so a box that did not appear is told apart from a wrong
 * one. The last test installs a callback in place of the box and removes it right after the call.
 */
#include "platform/MessageBox.h"
#include "platform/MessageBoxTesting.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

constexpr int kDeadlineMs = 5000;

// What the test saw of the box while it was open.
struct SeenBox {
    // Stays false when no box was found in time; the other fields then hold just their defaults.
    bool Seen = false;
    QString Text;
    QString Title;
    QMessageBox::StandardButtons Buttons;
    QMessageBox::StandardButton DefaultButton = QMessageBox::NoButton;
    Qt::WindowModality Modality = Qt::NonModal;
    QMessageBox::Icon Icon = QMessageBox::NoIcon;
    Qt::TextFormat Format = Qt::AutoText;
    // Good for comparing addresses; the widget may be gone by the time the test looks.
    QWidget* Parent = nullptr;
};

// Answers the next message box from inside its modal loop: polls for the
// active modal box, notes what it shows and hands it to `act`. Past the
// deadline it closes any open box, so a test fails instead of hanging.
class NextBoxAnswer {
public:
    explicit NextBoxAnswer(std::function<void(QMessageBox&)> act) : FAct(std::move(act)) {
        QObject::connect(&FTimer, &QTimer::timeout, [this] { Poll(); });
        // Ticks are delivered by a running event loop, so nothing happens until ShowMessageBox
        // enters its own.
        FTimer.start(10);
        FClock.start();
    }
    const SeenBox& Seen() const { return FSeen; }

private:
    void Poll() {
        // The cast gives null both when no modal widget is active and when the active one is not a
        // message box.
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box && box->isVisible()) {
            // Stopped before the action runs, so a later tick cannot answer a second box or
            // overwrite the notes: one object serves one box.
            FTimer.stop();
            // Copied before the action, which may destroy the box. The values are positional and
            // must follow the order of SeenBox's fields.
            FSeen = {true,
                     box->text(),
                     box->windowTitle(),
                     box->standardButtons(),
                     box->standardButton(box->defaultButton()),
                     box->windowModality(),
                     box->icon(),
                     box->textFormat(),
                     box->parentWidget()};
            FAct(*box);
        } else if (FClock.hasExpired(kDeadlineMs)) {
            // FSeen is left untouched here, so the test's check of Seen reports the time-out.
            FTimer.stop();
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* open = qobject_cast<QMessageBox*>(widget))
                    open->done(0);
        }
    }

    // Has to end the box itself: the timer is already stopped when it runs, so the deadline no
    // longer applies.
    std::function<void(QMessageBox&)> FAct;
    QTimer FTimer;
    QElapsedTimer FClock;
    SeenBox FSeen;
};

// The box must have this button, as button() returns null for one it lacks.
std::function<void(QMessageBox&)> Click(QMessageBox::StandardButton which) {
    return [which](QMessageBox& box) { box.button(which)->click(); };
}

// Runs the event loop while waiting, because window activation arrives as events. The condition is
// asked once more at the end, so one that comes true in the last slice still counts.
bool WaitFor(const std::function<bool()>& condition) {
    QElapsedTimer clock;
    clock.start();
    while (!condition() && !clock.hasExpired(kDeadlineMs))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

const std::string kCheckFailed = "Konnte die Version dieses Programmes nicht prüfen!";

TEST(ShowMessageBox, OkBox_ShowsTextWithOkOnly_AndReturnsIdOk) {
    NextBoxAnswer answer(Click(QMessageBox::Ok));

    const int result = ShowMessageBox(kCheckFailed, "Pendalo", MB_OK);

    EXPECT_EQ(result, IDOK);
    // Pins the number behind IDOK as well as the name.
    EXPECT_EQ(result, 1);
    const SeenBox& seen = answer.Seen();
    ASSERT_TRUE(seen.Seen);
    EXPECT_EQ(seen.Text, QStringLiteral(u"Konnte die Version dieses Programmes nicht prüfen!"));
    EXPECT_EQ(seen.Title, QStringLiteral("Pendalo"));
    EXPECT_EQ(seen.Buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    EXPECT_EQ(seen.Modality, Qt::ApplicationModal);
    EXPECT_EQ(seen.Icon, QMessageBox::NoIcon);
    // With plain text, markup in a message is shown as typed instead of being interpreted.
    EXPECT_EQ(seen.Format, Qt::PlainText);
}

// A schedule text as the caption and a system message in the user's
// language, in scripts that Windows-1252 lacks.
TEST(ShowMessageBox, ShowsTextAndCaptionInAnyScript) {
    NextBoxAnswer answer(Click(QMessageBox::Ok));

    ShowMessageBox("Ошибка ввода/вывода · 入出力エラー", "Доброе утро ☕", MB_OK);

    ASSERT_TRUE(answer.Seen().Seen);
    EXPECT_EQ(answer.Seen().Text, QStringLiteral(u"Ошибка ввода/вывода · 入出力エラー"));
    EXPECT_EQ(answer.Seen().Title, QStringLiteral(u"Доброе утро ☕"));
}

TEST(ShowMessageBox, YesNoBox_ReturnsTheAnswer) {
    const struct {
        const char* name;
        std::function<void(QMessageBox&)> act;
        int expected;
    } cases[] = {
        {"Yes", Click(QMessageBox::Yes), IDYES},
        {"No", Click(QMessageBox::No), IDNO},
        {"close box", [](QMessageBox& box) { box.close(); }, IDNO},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each row, since an answerer handles a single box.
        NextBoxAnswer answer(c.act);

        const int result = ShowMessageBox("Neue Version laden?", "Pendalo", MB_YESNO);

        EXPECT_EQ(result, c.expected);
        ASSERT_TRUE(answer.Seen().Seen);
        EXPECT_EQ(answer.Seen().Buttons, QMessageBox::Yes | QMessageBox::No);
        EXPECT_EQ(answer.Seen().DefaultButton, QMessageBox::Yes);
        EXPECT_EQ(answer.Seen().Modality, Qt::ApplicationModal);
    }
}

TEST(ShowMessageBox, ErrorSign_ShowsTheCriticalIcon) {
    NextBoxAnswer answer(Click(QMessageBox::Ok));

    // The button set and the icon travel in the same flags argument; adding the icon must leave
    // the OK button alone.
    EXPECT_EQ(ShowMessageBox("Lesefehler", "Pendalo", MB_OK | MB_ICONSTOP), IDOK);

    ASSERT_TRUE(answer.Seen().Seen);
    EXPECT_EQ(answer.Seen().Icon, QMessageBox::Critical);
    EXPECT_EQ(answer.Seen().Buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
}

TEST(ShowMessageBox, TextAndCaptionEndAtFirstZeroByte) {
    NextBoxAnswer answer(Click(QMessageBox::Ok));

    // The explicit lengths keep the zero byte in the strings: 11 characters, the zero and "Rest"
    // make 16; 7, the zero and "x" make 9.
    ShowMessageBox(std::string("Erste Zeile\0Rest", 16), std::string("Pendalo\0x", 9), MB_OK);

    ASSERT_TRUE(answer.Seen().Seen);
    EXPECT_EQ(answer.Seen().Text, QStringLiteral("Erste Zeile"));
    EXPECT_EQ(answer.Seen().Title, QStringLiteral("Pendalo"));
}

TEST(ShowMessageBox, IsOwnedByTheActiveWindow_AndGivesItBackTheFocus) {
    QWidget owner;
    owner.show();
    owner.activateWindow();
    // The owner has to be active before the call, because the box is expected to take the active
    // window as its parent.
    ASSERT_TRUE(WaitFor([&] { return QApplication::activeWindow() == &owner; }));
    NextBoxAnswer answer(Click(QMessageBox::Ok));

    ShowMessageBox("Hinweis", "Pendalo", MB_OK);

    ASSERT_TRUE(answer.Seen().Seen);
    EXPECT_EQ(answer.Seen().Parent, &owner);
    // Activation comes back through events after the box has closed, so it is waited for and not
    // read at once.
    EXPECT_TRUE(WaitFor([&] { return QApplication::activeWindow() == &owner; }));
}

TEST(ShowMessageBox, AnswersNo_WhenItsOwnerIsDestroyedWhileOpen) {
    QPointer<QWidget> owner = new QWidget;
    owner->show();
    owner->activateWindow();
    ASSERT_TRUE(WaitFor([&] { return QApplication::activeWindow() == owner; }));
    // Deleting the owner also deletes the box, its child, while ShowMessageBox is still in the
    // modal loop; no button was pressed, and the answer must be IDNO.
    NextBoxAnswer answer([&](QMessageBox&) { delete owner.data(); });

    const int result = ShowMessageBox("Frage?", "Pendalo", MB_YESNO);

    ASSERT_TRUE(answer.Seen().Seen);
    EXPECT_EQ(result, IDNO);
}

TEST(ShowMessageBox, AnswererForTesting_AnswersWithoutShowingABox) {
    struct Call {
        std::string Text;
        std::string Caption;
        std::uint32_t Flags;
        bool BoxOpen;
    };
    std::vector<Call> calls;
    SetMessageBoxAnswererForTesting(
        [&](const std::string& text, const std::string& caption, std::uint32_t flags) {
            // BoxOpen is taken during the callback, the moment at which a box would be on screen.
            calls.push_back({text, caption, flags, QApplication::activeModalWidget() != nullptr});
            return IDYES;
        });

    // The appended zero byte and "x" must not reach the callback, which shows that the text is cut
    // before it is handed over.
    const int result = ShowMessageBox(kCheckFailed + std::string("\0x", 2), "Pendalo", MB_YESNO);
    // Removed before the checks: a failing ASSERT leaves the test early, and the callback refers
    // to the local `calls`.
    SetMessageBoxAnswererForTesting({});

    EXPECT_EQ(result, IDYES);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].Text, kCheckFailed);
    EXPECT_EQ(calls[0].Caption, "Pendalo");
    EXPECT_EQ(calls[0].Flags, MB_YESNO);
    EXPECT_FALSE(calls[0].BoxOpen);
}

} // namespace
