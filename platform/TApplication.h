#pragma once
// The application object: the program's title and icon, whether the main
// window is shown when the loop starts, and the standard error box for an
// error that escapes an event handler.

#include <QApplication>
#include <QFont>
#include <QIcon>

#include <exception>
#include <string>

class TApplication : public QApplication {
public:
    TApplication(int& argc, char** argv);
    ~TApplication() override;

    // Number of command-line arguments as the user gave them, before Qt
    // takes its own options out. An empty argument ("") does not count: it
    // stands for no argument, as white space would.
    int ParamCount() const { return FParamCount; }
    void SetParamCountForTesting(int count) { FParamCount = count; }

    // The program's title (bytes, as the schedule file holds them). The
    // platform shows no application title of its own; the tray icon's own
    // tooltip and the error box use it.
    void SetTitle(const std::string& title);
    // The title read back as the platform would hand it out: up to its first
    // zero byte, which ends a window title, and at most ShortTextBytes.
    std::string Title() const;

    // The application icon, shown for the program's windows and the tray.
    void SetIcon(const QIcon& icon);
    QIcon Icon() const { return FIcon; }

    // True until tray mode turns it off: the main window is shown when the
    // message loop starts.
    bool ShowMainForm = true;

    // Ends the program the orderly way, whoever asks (the dialog's terminate
    // button, closing the preview window, a signal from the system): every
    // event loop returns, the nested ones first, and the program goes
    // through its shutdown with exit code 0. A handler that waited in a
    // nested loop (a fetch, a message box) finds Terminated() true when it
    // goes on, and must then act no further: a message box would return at
    // once without an answer.
    static void Terminate();
    static bool Terminated();

    // The standard error box: the error's message, the title as caption,
    // through the program's message box. The box opens once the handler that
    // raised the error has returned, so that handler's timer goes on ticking
    // while the box is open. While one box is open, further errors are not
    // shown: a failure that repeats every minute does not stack a box a
    // minute while the user is away; the next one shows after this one has
    // been closed.
    void ShowException(const std::exception& error);
    bool ErrorBoxOpen() const { return FErrorBoxOpen; }

    // Last line of defence: an exception that escapes an event handler is
    // shown in the error box and the program goes on.
    bool notify(QObject* receiver, QEvent* event) override;

private:
    static int& CountParams(int& argc, char** argv);
    void ShowErrorBox(const std::string& text, const std::string& caption);

    int FParamCount = 0;
    std::string FTitle = "Pendalo"; // the platform default: the program name
    QIcon FIcon;
    bool FErrorBoxOpen = false;
};

// The sans-serif interface font at a character height in pixels.
QFont SansSerifFont(int pixelHeight);

// The one application object, valid between its construction and exit.
extern TApplication* Application;

// Runs an event handler so that an exception escaping it is shown in the
// error box, the rest of the handler skipped and the program goes on.
template <typename Handler> void RunHandler(Handler&& handler) {
    try {
        handler();
    } catch (const std::exception& error) {
        Application->ShowException(error);
    }
}
