#include "platform/TLabel.h"
#include "support/copyrite.h"
#include "support/zusatz.h"
#include "ui/TInfoForm.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>

namespace {
// The interface language for one test; the language and the credits that
// follow it are put back as they were.
struct Language {
    explicit Language(bool german) : FBefore(GermanUI) {
        GermanUI = german;
        UnscrambleCredits();
    }
    ~Language() {
        GermanUI = FBefore;
        UnscrambleCredits();
    }
    Language(const Language&) = delete;
    Language& operator=(const Language&) = delete;

private:
    const bool FBefore;
};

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
        EXPECT_EQ(form.size(), QSize(287, 184));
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

TEST(InfoForm, CaptionsEndAtTheSameRightEdgeInBothLanguages) {
    for (bool german : {true, false}) {
        SCOPED_TRACE(german ? "German" : "English");
        Language language(german);
        TInfoForm form;
        for (const TLabel* caption : {form.Name, form.Adresse, form.Telefon, form.Telefax,
                                      form.eMail, form.Internet, form.Compiler, form.Release})
            EXPECT_EQ(RightEdge(caption), 53) << caption->objectName().toStdString();
        for (const TLabel* value :
             {form.NameTxt, form.StrasseTxt, form.OrtTxt, form.TelefonRegionTxt, form.eMailTxt,
              form.InternetTxt, form.CompilerTxt, form.ReleaseTxt})
            EXPECT_EQ(value->x(), 60) << value->objectName().toStdString();
        EXPECT_EQ(form.TelefonTxt->x(), 100);
        EXPECT_EQ(form.TelefaxTxt->x(), 100);
        EXPECT_EQ(form.Schliessen->geometry(), QRect(172, 160, 109, 21));
        EXPECT_EQ(form.Beenden->geometry(), QRect(8, 160, 109, 21));
    }
}

TEST(InfoForm, ShowsTheCreditsAndBlueLinks) {
    Language german(true);
    TInfoForm form;
    EXPECT_FALSE(form.eMailTxt->Caption().isEmpty());
    EXPECT_EQ(form.eMailTxt->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    EXPECT_EQ(form.InternetTxt->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    EXPECT_EQ(form.eMailTxt->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(form.InternetTxt->cursor().shape(), Qt::PointingHandCursor);
}

TEST(InfoForm, EnterClosesEscapeDoesNot) {
    Language german(true);
    TInfoForm form;
    bool stillOpenAfterEscape = false;
    QTimer::singleShot(0, [&] {
        QTest::keyClick(&form, Qt::Key_Escape);
        stillOpenAfterEscape = form.isVisible();
        QTest::keyClick(&form, Qt::Key_Return);
    });
    form.ShowModal();
    EXPECT_TRUE(stillOpenAfterEscape);
    EXPECT_FALSE(form.isVisible());
}

TEST(InfoForm, TheCloseBoxEndsTheModalShowingAndKeepsTheTexts) {
    Language german(true);
    TInfoForm form;
    const QString release = form.ReleaseTxt->Caption();
    QTimer::singleShot(0, [&] { form.close(); });
    form.ShowModal();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.ReleaseTxt->Caption(), release);
}
