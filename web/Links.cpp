#include "web/Links.h"

#include "support/Release.h"
#include "support/TextCodec.h"
#include "support/zusatz.h"
#include "web/ReleaseCheck.h"

#include <QCursor>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QString>
#include <QUrl>

namespace {

std::function<bool(const QUrl&)> gOpenerForTesting;

// Windows-1252 bytes; the literals are split where an escape would swallow
// the letters after it.
constexpr const char* kCheckFailedDE = "Konnte die Version dieses Programmes nicht pr\xFC"
                                       "fen!";
constexpr const char* kCheckFailedEN = "Could not check the release of this program!";
constexpr const char* kNewReleaseDE = "Es gibt eine neue Version dieses Programmes! M\xF6"
                                      "chten Sie diese jetzt laden?";
constexpr const char* kNewReleaseEN =
    "There is a new release of this program! Would you like to download it now?";
constexpr const char* kLatestDE = "Dieses Programm ist auf dem neuesten Stand.";
constexpr const char* kLatestEN = "This program is the latest release.";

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

bool ShellOpen([[maybe_unused]] QWidget* Wnd, const QUrl& Document, const std::string& Params) {
    if (!Params.empty())
        return false;
    if (gOpenerForTesting)
        return gOpenerForTesting(Document);
    return QDesktopServices::openUrl(Document);
}

void SetLinkOpenerForTesting(std::function<bool(const QUrl&)> opener) {
    gOpenerForTesting = std::move(opener);
}

QUrl UrlOfAnsiText(std::string_view text) {
    return QUrl(QString::fromStdString(Cp1252ToUtf8(text)), QUrl::TolerantMode);
}

std::optional<QUrl> ResolveDownloadLink(std::string_view link, const QUrl& pageAddress) {
    const QUrl relative = UrlOfAnsiText(link);
    if (!relative.isValid())
        return std::nullopt;
    const QUrl resolved = pageAddress.resolved(relative);
    const QString scheme = resolved.scheme();
    if (!resolved.isValid() || resolved.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return std::nullopt;
    return resolved;
}

void OpenMailLink(QWidget* dialog, const std::string& mailAddress) {
    ShellOpen(dialog, UrlOfAnsiText("mailto:" + mailAddress + " ? subject=Pendalo"));
}

void OpenWebLink(QWidget* dialog, const std::string& dialogCaption, const std::string& webAddress) {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const DefaultCursorOnExit defaultCursor;

    std::string link = ExeBaseName() + ".exe";
    bool newer = false;
    const bool checked = CheckRelease(link, ReleaseYear, ReleaseMonth, ReleaseDay, newer);

    if (!checked) {
        ShowMessageBox(GermanUI ? kCheckFailedDE : kCheckFailedEN, dialogCaption, MB_OK);
        // A check that failed half-way may still have raised the flag; the
        // user was told it failed, so the web address follows, not a download.
        newer = false;
    } else if (newer) {
        newer = ShowMessageBox(GermanUI ? kNewReleaseDE : kNewReleaseEN, dialogCaption, MB_YESNO) ==
                IDYES;
    } else {
        ShowMessageBox(GermanUI ? kLatestDE : kLatestEN, dialogCaption, MB_OK);
    }

    QUrl target = UrlOfAnsiText(webAddress);
    if (newer) {
        if (const auto download = ResolveDownloadLink(link, DownloadPageAddress()))
            target = *download;
    }
    ShellOpen(dialog, target);
}
