/*
 * Checks the information dialog: its texts in both languages, its layout after FitCaptions, the
 * look of its links, and the ways it closes. Each test makes a Language before the form, so
 * GermanUI and the credits are set when the form is built, and the form is gone before they are
 * put back. ShowAndWait comes back only once the dialog has closed, so a test that shows the
 * dialog first queues its key, click or close with a zero timer. The last test also replaces the
 * message box and the link opener, which are shared by the whole process and have to be reset.
 */
#include "platform/MessageBox.h"
#include "platform/MessageBoxTesting.h"
#include "platform/TLabel.h"
#include "support/copyrite.h"
#include "support/zusatz.h"
#include "ui/TInfoForm.h"
#include "web/Links.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {
// The interface language for one test; the language and the credits that
// follow it are put back as they were.
struct Language {
    // FBefore is initialised before the body runs, so it holds the old value when GermanUI is
    // overwritten. UnscrambleCredits has to follow the assignment, because the credits depend on
    // the language set at that moment.
    explicit Language(bool german) : FBefore(GermanUI) {
        GermanUI = german;
        UnscrambleCredits();
    }
    // As a destructor this also runs when a failed ASSERT leaves the test early, so the next test
    // does not inherit the language.
    ~Language() {
        GermanUI = FBefore;
        UnscrambleCredits();
    }
    // A copy would put the language back a second time, at the end of its own scope.
    Language(const Language&) = delete;
    Language& operator=(const Language&) = delete;

private:
    const bool FBefore;
};

// The first column right of the widget, one more than QRect::right() gives: x 8 and width 45 end
// at 53.
int RightEdge(const QWidget* w) {
    return w->x() + w->width();
}
} // namespace

TEST(InfoForm, CaptionsAndReleaseDateInEachLanguage) {
    const struct {
        const char* name;
        bool german;
        const char* releaseDate;
        const char* adresse;
        const char* telefon;
        const char* stand;
        const char* schliessen;
        const char* beenden;
    } cases[] = {
        {"German", true, "18. März 2011", "Adresse:", "Telefon:", "Stand:", "&Dialog schließen",
         "Pendalo &beenden"},
        {"English", false, "March 18th 2011", "Address:", "Telephone:", "Release:", "&Close dialog",
         "&Terminate Pendalo"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Language language(c.german);
        TInfoForm form;
        EXPECT_EQ(form.windowTitle(), "Pendalo");
        // The size as built, without FitCaptions; the layout test measures its shift from this
        // 287.
        EXPECT_EQ(form.size(), QSize(287, 184));
        // The table holds UTF-8, so umlauts such as the one in "18. März 2011" need fromUtf8 to
        // compare equal.
        EXPECT_EQ(form.ReleaseTxt->Caption(), QString::fromUtf8(c.releaseDate));
        EXPECT_EQ(form.Adresse->Caption(), QString::fromUtf8(c.adresse));
        EXPECT_EQ(form.Telefon->Caption(), QString::fromUtf8(c.telefon));
        EXPECT_EQ(form.Release->Caption(), QString::fromUtf8(c.stand));
        EXPECT_EQ(form.Schliessen->text(), QString::fromUtf8(c.schliessen));
        EXPECT_EQ(form.Beenden->text(), QString::fromUtf8(c.beenden));
        // These captions stay as designed in both languages.
        EXPECT_EQ(form.Name->Caption(), "Name:");
        EXPECT_EQ(form.Compiler->Caption(), "Compiler:");
    }
}

// Sized to their texts in the interface's font, the captions end at a common
// right edge, and none comes closer to the dialog's left edge than the
// margin: the German layout stays exactly as designed, while a longer English
// caption moves the whole content right and widens the dialog by as much as
// it needs, and no more.
TEST(InfoForm, CaptionsEndAtACommonRightEdgeAndKeepClearOfTheLeftEdge) {
    for (bool german : {true, false}) {
        SCOPED_TRACE(german ? "German" : "English");
        Language language(german);
        TInfoForm form;

        form.FitCaptions();

        // How much wider than designed the dialog became. Every x below is the designed one plus
        // this shift, so the test needs no font measurements: a width of 300 gives a shift of 13,
        // captions ending at 66 and values starting at 73.
        const int shift = form.width() - 287;
        EXPECT_EQ(form.height(), 184);
        if (german) {
            EXPECT_EQ(shift, 0);
        }
        // Starts at the dialog's width so that the first caption inside it already lowers it.
        int leftmost = form.width();
        for (const TLabel* caption : {form.Name, form.Adresse, form.Telefon, form.Telefax,
                                      form.eMail, form.Internet, form.Compiler, form.Release}) {
            EXPECT_EQ(RightEdge(caption), 53 + shift) << caption->objectName().toStdString();
            leftmost = std::min(leftmost, caption->x());
        }
        EXPECT_GE(leftmost, TInfoForm::Margin);
        // A dialog that grew must have its leftmost caption exactly on the margin; standing
        // further in would mean it grew more than needed. Without a shift the caption may stand
        // further in.
        if (shift > 0) {
            EXPECT_EQ(leftmost, TInfoForm::Margin);
        }
        for (const TLabel* value :
             {form.NameTxt, form.StrasseTxt, form.OrtTxt, form.TelefonRegionTxt, form.eMailTxt,
              form.InternetTxt, form.CompilerTxt, form.ReleaseTxt})
            EXPECT_EQ(value->x(), 60 + shift) << value->objectName().toStdString();
        // The telephone and fax numbers stand in a second column, 40 right of the other values.
        EXPECT_EQ(form.TelefonTxt->x(), 100 + shift);
        EXPECT_EQ(form.TelefaxTxt->x(), 100 + shift);
        // The buttons move with the content and keep their size. At shift 0 this one ends at 172 +
        // 109 = 281, 6 short of the dialog's width.
        EXPECT_EQ(form.Schliessen->geometry(), QRect(172 + shift, 160, 109, 21));
        EXPECT_EQ(form.Beenden->geometry(), QRect(8 + shift, 160, 109, 21));
        // Only direct children, because x() counts from the parent: a nested widget's edge could
        // not be compared with the dialog's width.
        for (const QWidget* control : form.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            EXPECT_LE(RightEdge(control), form.width() - TInfoForm::Margin)
                << control->objectName().toStdString();
    }
}

TEST(InfoForm, ShowsTheCreditsAndBlueLinks) {
    Language german(true);
    TInfoForm form;
    // Only checks that the credits supplied some text, not which.
    EXPECT_FALSE(form.eMailTxt->Caption().isEmpty());
    EXPECT_EQ(form.eMailTxt->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    EXPECT_EQ(form.InternetTxt->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    EXPECT_EQ(form.eMailTxt->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(form.InternetTxt->cursor().shape(), Qt::PointingHandCursor);
}

TEST(InfoForm, EnterClosesEscapeDoesNot) {
    Language german(true);
    TInfoForm form;
    // Starts as false, so the test also fails if the queued keys are never sent.
    bool stillOpenAfterEscape = false;
    // Runs inside ShowAndWait's event loop. Escape goes first and visibility is read before Return
    // is sent; Return must close the dialog, or ShowAndWait would go on waiting.
    QTimer::singleShot(0, [&] {
        QTest::keyClick(&form, Qt::Key_Escape);
        stillOpenAfterEscape = form.isVisible();
        QTest::keyClick(&form, Qt::Key_Return);
    });
    form.ShowAndWait();
    EXPECT_TRUE(stillOpenAfterEscape);
    EXPECT_FALSE(form.isVisible());
}

TEST(InfoForm, TheCloseBoxEndsTheModalShowingAndKeepsTheTexts) {
    Language german(true);
    TInfoForm form;
    // Read before the showing, to be compared with the caption after the dialog has closed.
    const QString release = form.ReleaseTxt->Caption();
    QTimer::singleShot(0, [&] { form.close(); });
    form.ShowAndWait();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.ReleaseTxt->Caption(), release);
}

TEST(InfoForm, MailLinkThatCannotOpenIsSaid_ThenTheDialogClosesAsAlways) {
    for (const bool german : {true, false}) {
        SCOPED_TRACE(german ? "German" : "English");
        Language language(german);
        TInfoForm form;
        // What a message box was given, and whether the dialog was still visible at that moment;
        // after ShowAndWait that could no longer be told.
        struct Box {
            std::string Text, Caption;
            std::uint32_t Flags;
            bool DialogOpen;
        };
        std::vector<Box> boxes;
        // Answers at once in place of a user, so the box does not hold up the test.
        SetMessageBoxAnswererForTesting(
            [&](const std::string& text, const std::string& caption, std::uint32_t flags) {
                boxes.push_back({text, caption, flags, form.isVisible()});
                return IDOK;
            });
        std::vector<QUrl> opened;
        // Records the address, then reports that it could not be opened, which is what brings up
        // the box.
        SetLinkOpenerForTesting([&](const QUrl& url) {
            opened.push_back(url);
            return false;
        });
        QTimer::singleShot(0, [&] { QTest::mouseClick(form.eMailTxt, Qt::LeftButton); });

        form.ShowAndWait();

        // Both functions refer to locals of this pass, so they are taken out before those end, and
        // before the ASSERTs, which may leave the test early.
        SetMessageBoxAnswererForTesting({});
        SetLinkOpenerForTesting({});
        ASSERT_EQ(opened.size(), 1u);
        ASSERT_EQ(boxes.size(), 1u);
        const std::string address = opened[0].toString().toStdString();
        // rfind from position 0 can only match at the very start, so 0 means the address begins
        // with "mailto:".
        EXPECT_EQ(address.rfind("mailto:", 0), 0u);
        // Looks for the very address the opener was given, set off by blank lines.
        EXPECT_NE(boxes[0].Text.find("\n\n" + address + "\n\n"), std::string::npos)
            << boxes[0].Text;
        EXPECT_NE(boxes[0].Text.find(german ? "ließ sich nicht öffnen" : "could not be opened"),
                  std::string::npos)
            << boxes[0].Text;
        EXPECT_EQ(boxes[0].Caption, "Pendalo");
        EXPECT_EQ(boxes[0].Flags, MB_OK | MB_ICONSTOP);
        EXPECT_TRUE(boxes[0].DialogOpen) << "the box comes before the dialog closes";
        EXPECT_FALSE(form.isVisible());
    }
}
