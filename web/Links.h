#pragma once
// Opening addresses for the information dialog's two links: a new mail to
// the maker, and the maker's web site or the download link the release check
// found. Addresses are handed to the browser and mail program that the user
// has set on the desktop. What the user is told around the web link lives
// beside the dialog (ui/WebLink.h).

#include <functional>
#include <optional>
#include <string>
#include <string_view>

class QUrl;
class QWidget;

// Opens a document or address with the desktop's default handler (on Linux
// through xdg-open). Returns true when the platform accepted the request; it
// cannot tell whether the handler then succeeded.
//
// Wnd names the window on whose behalf the address opens; the desktop's
// opener takes no owner window, so it is not passed on. Params must be
// empty: the desktop cannot hand parameters to a program, so a request with
// parameters is refused (false) and nothing opens.
bool ShellOpen(QWidget* Wnd, const QUrl& Document, const std::string& Params = {});

// A text of Windows-1252 bytes (a label's address, a link from the page) as
// a URL, read tolerantly as a browser's address bar would.
QUrl UrlOfCp1252Text(std::string_view text);

// The download link taken from the page is outside input: it is resolved
// against the page's address and accepted only when the result is an
// absolute http or https address with a host. Anything else (file:,
// javascript:, a drive path, ...) gives nothing, and the caller falls back
// to the web address.
std::optional<QUrl> ResolveDownloadLink(std::string_view link, const QUrl& pageAddress);

// The mail link's address: a new mail to `mailAddress` (Windows-1252 bytes)
// with the program's name as subject, written exactly as
// "mailto:" + mailAddress + " ? subject=Pendalo".
QUrl MailLinkAddress(const std::string& mailAddress);

// The mail link: opens that address (ShellOpen) and returns ShellOpen's
// answer. The dialog closes itself afterwards.
bool OpenMailLink(QWidget* dialog, const std::string& mailAddress);

// Lets tests record the addresses instead of launching a program. The
// function's result stands for the platform's answer. An empty function
// restores the desktop opener.
void SetLinkOpenerForTesting(std::function<bool(const QUrl&)> opener);
