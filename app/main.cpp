// Pendalo: an analogue clock in the tray, composed from the user's own hand
// pictures, with a text for every time of day.
//
// Start-up order: the language first, then the look for a display (its
// message is in the user's language), then the credits that depend on the
// language, then the three windows (clock, information dialog, tooltip),
// then the message loop. Without an argument the program lives in the tray; with one
// it shows the clock window as a preview of the hand pictures.

#include "clock/TClockForm.h"
#include "os/StartFolder.h"
#include "platform/PictureIcon.h"
#include "platform/TApplication.h"
#include "session/FolderGuard.h"
#include "session/FontList.h"
#include "session/GraphicalSession.h"
#include "session/QuitSignals.h"
#include "support/copyrite.h"
#include "support/zusatz.h"
#include "ui/TInfoForm.h"
#include "ui/TToolTipForm.h"
#include "window/WaylandDecoration.h"

#include <cstdio>
#include <memory>

int main(int argc, char** argv) {
    InitLanguage();
    // Before the application object, which ends the process when it finds
    // no display.
    if (const GraphicalSession session = LookForGraphicalSession(argc, argv); !session.Reachable) {
        std::fputs(NoGraphicalSessionText(session, GermanUI).c_str(), stderr);
        return 1;
    }
    TApplication app(argc, argv);
    SkipClientFramesWhereCompositorDrawsThem();
    RememberStartFolder();
    // One clock in the tray per face folder: a second start there ends here.
    if (app.ParamCount() == 0 && !ClaimFaceFolder(StartFolder()))
        return 0;
    // In the tray the first face replaces this icon at once; it is read only
    // where it shows: the tray without hand pictures, the preview window.
    app.SetIcon(PictureIcon([] { return ReadPicture(QStringLiteral(":/pendalo.png"), "png"); }));
    InstallQuitSignals();

    UnscrambleCredits();

    auto clockForm = std::make_unique<TClockForm>();
    auto infoForm = std::make_unique<TInfoForm>();
    auto toolTipForm = std::make_unique<TToolTipForm>();
    if (auto tip = clockForm->TakePendingTip())
        toolTipForm->SetTipText(*tip);

    if (app.ShowMainForm)
        clockForm->show();
    // Once the icon is up, so that reading the font list does not hold it.
    ReadFontListSoon(2000);
    app.exec();

    // The clock window goes first: it frees the schedule and removes the
    // tray icon while the other windows still exist.
    clockForm.reset();
    infoForm.reset();
    toolTipForm.reset();
    return 0;
}
