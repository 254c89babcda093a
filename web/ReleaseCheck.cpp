/*
 * Fetches the download page and has it compared with the given release date. A fetch that returns
 * nothing is not handled apart: EvaluateDownloadPage gets an empty body, finds no date text and
 * reports the check as not done.
 */
#include "web/ReleaseCheck.h"

#include "web/FetchModuleLoader.h"
#include "web/SiteAddress.h"

#include <QString>
#include <QUrl>

namespace {
QUrl gPageForTesting;
} // namespace

QUrl DownloadPageAddress() {
    if (!gPageForTesting.isEmpty())
        return gPageForTesting;
    return QUrl(QString::fromUtf8(SiteAddress.data(), static_cast<qsizetype>(SiteAddress.size())) +
                QStringLiteral("downl1de.htm"));
}

void SetDownloadPageForTesting(const QUrl& address) {
    gPageForTesting = address;
}

ReleaseCheckResult CheckRelease(std::string_view fileName, int Year, int Month, int Day) {
    const std::string body = FetchPageThroughModule(DownloadPageAddress());
    return EvaluateDownloadPage(body, fileName, Year, Month, Day, SiteAddress);
}
