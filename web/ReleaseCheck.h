#pragma once
// The release check behind the information dialog's web link: does the
// maker's download page list this program with a release date other than the
// built-in one, and which link on that page downloads it.

#include "web/ReleaseScan.h"

#include <string_view>

class QUrl;

// The download page: SiteAddress followed by "downl1de.htm".
QUrl DownloadPageAddress();

// Fetches the download page (FetchPageThroughModule) and evaluates it
// (EvaluateDownloadPage) for `fileName`, the program's file name as the page
// names it (ExeBaseName() + ".exe"). A failed fetch gives a result that is
// not Checked; nothing is shown to the user here.
//
// Blocks the caller for the whole fetch (see FetchPage).
ReleaseCheckResult CheckRelease(std::string_view fileName, int Year, int Month, int Day);

// Lets tests point the check at a page of their own; an empty address
// restores the real one.
void SetDownloadPageForTesting(const QUrl& address);
