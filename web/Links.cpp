/*
 * Turns Windows-1252 texts into URLs and hands addresses to ShellOpen, where they go to the
 * desktop or to the opener a test has set.
 */
#include "web/Links.h"

#include "support/TextCodec.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

namespace {
std::function<bool(const QUrl&)> gOpenerForTesting;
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

QUrl UrlOfCp1252Text(std::string_view text) {
    return QUrl(QString::fromStdString(Cp1252ToUtf8(text)), QUrl::TolerantMode);
}

std::optional<QUrl> ResolveDownloadLink(std::string_view link, const QUrl& pageAddress) {
    const QUrl relative = UrlOfCp1252Text(link);
    // An empty link gives an invalid QUrl and ends here; resolving it would yield the page's own
    // address.
    if (!relative.isValid())
        return std::nullopt;
    const QUrl resolved = pageAddress.resolved(relative);
    const QString scheme = resolved.scheme();
    if (!resolved.isValid() || resolved.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return std::nullopt;
    return resolved;
}

QUrl MailLinkAddress(const std::string& mailAddress) {
    return UrlOfCp1252Text("mailto:" + mailAddress + " ? subject=Pendalo");
}

bool OpenMailLink(QWidget* dialog, const std::string& mailAddress) {
    return ShellOpen(dialog, MailLinkAddress(mailAddress));
}
