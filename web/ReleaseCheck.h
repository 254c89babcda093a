#pragma once
// The release check behind the information dialog's web link: does the
// maker's download page list this program with a release date other than the
// built-in one, and which link on that page downloads it.

#include <string>

class QUrl;

// The download page: SiteAddress followed by "downl1de.htm".
QUrl DownloadPageAddress();

// Fetches the download page (FetchPage) and evaluates it
// (EvaluateDownloadPage). FileName goes in as the program's file name as the
// page names it (ExeBaseName() + ".exe") and comes back as the link found on
// the page, empty when there was none. Returns true when the page gave a
// release date that could be split into day, month and year; Newer is then
// raised when any part of it differs from Year, Month and Day, an earlier
// date as well as a later one. Every failure, a failed fetch included, gives
// false; nothing is shown to the user here.
//
// Blocks the caller for the whole fetch (see FetchPage).
bool CheckRelease(std::string& FileName, int Year, int Month, int Day, bool& Newer);

// Lets tests point the check at a page of their own; an empty address
// restores the real one.
void SetDownloadPageForTesting(const QUrl& address);
