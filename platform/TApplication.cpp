#include "platform/TApplication.h"

#include "platform/MessageBox.h"
#include "support/TextCodec.h"
#include "support/zusatz.h"

#include <algorithm>

TApplication* Application = nullptr;

namespace {
int gParamCount = 0;
bool gTerminated = false;
} // namespace

int& TApplication::CountParams(int& argc, char** argv) {
    gParamCount = 0;
    for (int i = 1; i < argc; ++i)
        if (argv[i] && argv[i][0] != '\0')
            ++gParamCount;
    return argc;
}

TApplication::TApplication(int& argc, char** argv)
    : QApplication(CountParams(argc, argv), argv), FParamCount(gParamCount) {
    Application = this;
    // The program ends through its own quit paths (the dialog's terminate
    // button, closing the preview window, a signal), never because its last
    // visible window, a dialog or the tooltip, was closed.
    setQuitOnLastWindowClosed(false);
}

TApplication::~TApplication() {
    if (Application == this)
        Application = nullptr;
}

void TApplication::SetTitle(const std::string& title) {
    FTitle = title;
}

std::string TApplication::Title() const {
    return FTitle.substr(0, std::min(FTitle.find('\0'), ShortTextBytes));
}

void TApplication::Terminate() {
    gTerminated = true;
    QCoreApplication::exit(0);
}

bool TApplication::Terminated() {
    return gTerminated;
}

void TApplication::SetIcon(const QIcon& icon) {
    FIcon = icon;
    setWindowIcon(icon);
}

void TApplication::ShowException(const std::exception& error) {
    if (FErrorBoxOpen)
        return;
    // The error's message comes from the system in the user's language;
    // the title is the schedule's text, as its file holds it.
    const std::string text = error.what();
    const std::string caption = UserTextToUtf8(Title());
    QMetaObject::invokeMethod(
        this, [this, text, caption] { ShowErrorBox(text, caption); }, Qt::QueuedConnection);
}

void TApplication::ShowErrorBox(const std::string& text, const std::string& caption) {
    if (FErrorBoxOpen)
        return;
    FErrorBoxOpen = true;
    struct Closed {
        bool& open;
        ~Closed() { open = false; }
    } closed{FErrorBoxOpen};
    ShowMessageBox(text, caption, MB_OK | MB_ICONSTOP);
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        ShowException(error);
        return false;
    }
}

QFont SansSerifFont(int pixelHeight) {
    // Liberation Sans has the letter widths of the classic Windows dialog
    // fonts the layouts were designed with; the others are fallbacks.
    QFont font;
    font.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
                      QStringLiteral("DejaVu Sans")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelHeight);
    return font;
}
