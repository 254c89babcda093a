#pragma once
// The information dialog's links as the user meets them: for the web link
// the busy cursor during the release check, the message that tells its
// outcome and the address that opens afterwards; for both the message when
// an address cannot be opened.

#include <string>

class QUrl;
class QWidget;

// Tells the user, in a message box captioned `caption` (UTF-8), that
// `address` could not be opened and what it was: no program to open it is
// there, or it could not be started (ShellOpen said no).
void SayLinkNotOpened(const QUrl& address, const std::string& caption);

// Runs the release check with the busy cursor showing, tells the user the
// outcome in a message box captioned `dialogCaption` (UTF-8), and then opens
// the download link (when a different release is listed and the user agrees)
// or `webAddress` (Windows-1252, as the credits hold it). The cursor is the
// default cursor afterwards; an address that cannot be opened is said
// (SayLinkNotOpened). The dialog stays open. When the program is told
// to end meanwhile (TApplication::Terminate), nothing more is shown or
// opened.
void OpenWebLink(QWidget* dialog, const std::string& dialogCaption, const std::string& webAddress);
