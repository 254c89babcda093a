#pragma once
// The information dialog's web link as the user meets it: the busy cursor
// during the release check, the message that tells its outcome, and the
// address that opens afterwards.

#include <string>

class QWidget;

// Runs the release check with the busy cursor showing, tells the user the
// outcome in a message box captioned `dialogCaption` (UTF-8), and then opens
// the download link (when a different release is listed and the user agrees)
// or `webAddress` (Windows-1252, as the credits hold it). The cursor is the
// default cursor afterwards. The dialog stays open. When the program is told
// to end meanwhile (TApplication::Terminate), nothing more is shown or
// opened.
void OpenWebLink(QWidget* dialog, const std::string& dialogCaption, const std::string& webAddress);
