#include "ui/WebLink.h"

#include "platform/MessageBox.h"
#include "platform/TApplication.h"
#include "support/Release.h"
#include "support/zusatz.h"
#include "web/Links.h"
#include "web/ReleaseCheck.h"

#include <QCursor>
#include <QGuiApplication>
#include <QString>
#include <QUrl>

namespace {

constexpr const char* kCheckFailedDE = "Konnte die Version dieses Programmes nicht prüfen!";
constexpr const char* kCheckFailedEN = "Could not check the release of this program!";
constexpr const char* kNewReleaseDE =
    "Es gibt eine neue Version dieses Programmes! Möchten Sie diese jetzt laden?";
constexpr const char* kNewReleaseEN =
    "There is a new release of this program! Would you like to download it now?";
constexpr const char* kLatestDE = "Dieses Programm ist auf dem neuesten Stand.";
constexpr const char* kLatestEN = "This program is the latest release.";
// Qt finds no program to hand the address to (xdg-open, a browser it knows)
// or cannot start the one it found. The package recommends xdg-utils.
constexpr const char* kNotOpenedDE = "Diese Adresse ließ sich nicht öffnen:\n\n%1\n\n"
                                     "Nichts, das sie öffnen kann, ließ sich starten (xdg-open "
                                     "aus dem Paket xdg-utils öffnet Adressen mit dem Browser "
                                     "und dem Mailprogramm des Desktops).";
constexpr const char* kNotOpenedEN = "This address could not be opened:\n\n%1\n\n"
                                     "No program to open it could be started (xdg-open from "
                                     "the package xdg-utils opens addresses with the desktop's "
                                     "browser and mail program).";

// Takes every override cursor away when the web link is done, also when it
// ends early, so the default cursor shows whatever was set before.
class DefaultCursorOnExit {
public:
    DefaultCursorOnExit() = default;
    DefaultCursorOnExit(const DefaultCursorOnExit&) = delete;
    DefaultCursorOnExit& operator=(const DefaultCursorOnExit&) = delete;
    ~DefaultCursorOnExit() {
        while (QGuiApplication::overrideCursor() != nullptr)
            QGuiApplication::restoreOverrideCursor();
    }
};

} // namespace

void SayLinkNotOpened(const QUrl& address, const std::string& caption) {
    const QString text =
        QString::fromUtf8(GermanUI ? kNotOpenedDE : kNotOpenedEN).arg(address.toString());
    ShowMessageBox(text.toStdString(), caption, MB_OK | MB_ICONSTOP);
}

void OpenWebLink(QWidget* dialog, const std::string& dialogCaption, const std::string& webAddress) {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const DefaultCursorOnExit defaultCursor;

    const ReleaseCheckResult check =
        CheckRelease(ExeBaseName() + ".exe", ReleaseYear, ReleaseMonth, ReleaseDay);
    // The fetch waits in an event loop, where a quit (a signal at logout,
    // the preview window closed) may end it early: the program is ending,
    // and nothing is to be asked or opened any more.
    if (TApplication::Terminated())
        return;

    // A check that failed half-way may still have raised Newer; the user is
    // told it failed, so the web address follows, not a download.
    bool download = false;
    if (!check.Checked) {
        ShowMessageBox(GermanUI ? kCheckFailedDE : kCheckFailedEN, dialogCaption, MB_OK);
    } else if (check.Newer) {
        download = ShowMessageBox(GermanUI ? kNewReleaseDE : kNewReleaseEN, dialogCaption,
                                  MB_YESNO) == IDYES;
    } else {
        ShowMessageBox(GermanUI ? kLatestDE : kLatestEN, dialogCaption, MB_OK);
    }

    // The box, too, returns without an answer when the program is ending.
    if (TApplication::Terminated())
        return;

    QUrl target = UrlOfCp1252Text(webAddress);
    if (download) {
        if (const auto link = ResolveDownloadLink(check.Link, DownloadPageAddress()))
            target = *link;
    }
    if (!ShellOpen(dialog, target))
        SayLinkNotOpened(target, dialogCaption);
}
