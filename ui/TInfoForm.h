#pragma once
// The information dialog: the maker's contact data, the build tool and the
// release date, a mail link and a web link, and two buttons that close the
// dialog or end the program. Created hidden at start; the tray shows it
// beside the pointer.
// Glossary: Schliessen close (the dialog), Beenden end (the program),
// Adresse address, Strasse street, Ort town, Telefon phone, Stand "as of",
// the caption of the release date ("Stand:", in English "Release:"). A
// caption label's name plus Txt names the label holding its value
// (StrasseTxt: the street, OrtTxt: postcode and town).

#include <QDialog>
#include <QMargins>
#include <QPoint>
#include <QString>

#include <optional>
#include <utility>

class QEventLoop;
class QPushButton;
class TLabel;

class TInfoForm : public QDialog {
public:
    TInfoForm();
    ~TInfoForm() override;

    // Controls, in layout order.
    TLabel* Name;
    TLabel* NameTxt;
    TLabel* Adresse;
    TLabel* StrasseTxt;
    TLabel* OrtTxt;
    TLabel* Telefon;
    TLabel* TelefonRegionTxt;
    TLabel* TelefonTxt;
    TLabel* Telefax;
    TLabel* TelefaxTxt;
    TLabel* eMail;
    TLabel* eMailTxt;
    TLabel* Internet;
    TLabel* InternetTxt;
    TLabel* Compiler;
    TLabel* CompilerTxt;
    TLabel* Release;
    TLabel* ReleaseTxt;
    QPushButton* Schliessen;
    QPushButton* Beenden;

    // Places the dialog beside the pointer (screen pixels) by its outer
    // size, frame included, also at its first showing, wholly inside the
    // work area of the pointer's monitor (window/WorkArea.h), whose edges
    // take the place of coordinate 0 in the placement rule. When the dialog
    // is open already it only comes to the front there, and the result is
    // false. Otherwise it is shown as by ShowAndWait, and the result is true
    // once it has been closed. `activationToken`: the one the tray host
    // handed over for the click (window/WindowActivation.h).
    bool ShowBeside(QPoint pointer, const QString& activationToken = {});

    // Shows the dialog and returns when it has been closed. It is not
    // modal: unlike QDialog::exec, the program's other windows and its tray
    // icon keep taking input meanwhile, so a click on the icon can move the
    // dialog.
    void ShowAndWait(const QString& activationToken = {});

    // Sizes the captions to their texts, once, before the dialog first
    // shows (measuring loads the fonts, which a clock in the tray does not
    // need before). The captions end at a common right edge and grow to the
    // left; where one would start closer to the dialog's left edge than
    // Margin (the English "Telephone:" in Debian's default font), every
    // control moves right by the difference and the dialog grows by as
    // much. A layout whose captions fit, as the German one does, stays as
    // designed.
    void FitCaptions();
    // The least distance of a caption from the dialog's left edge: that of
    // the first row from the top edge.
    static constexpr int Margin = 4;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void FormCreate();
    void SchliessenClick();
    void BeendenClick();
    void eMailTxtClick();
    void InternetTxtClick();

    // Where the dialog's outer frame goes for the pointer.
    QRect OuterPlace(QPoint pointer, QMargins frame) const;
    // Where the window manager tells nothing of its frames: reads the frame
    // once the dialog is mapped and moves the dialog where it belongs.
    void FollowMappedFrame();

    QEventLoop* FModalLoop = nullptr;
    // Under a window manager that tells nothing of its frames: the frame as
    // read at the last opening, and how far from the asked place the
    // manager put the dialog when it mapped it, where that was by the
    // frame's widths (see FollowMappedFrame).
    std::optional<QMargins> FMeasuredFrame;
    QPoint FMapShift;
    // The pointer and the asked place of an opening whose frame is read
    // once the dialog is mapped.
    std::optional<std::pair<QPoint, QPoint>> FFrameToRead;
    bool FCaptionsFitted = false;
};

// The program's information dialog; empty before it is created.
extern TInfoForm* InfoForm;
