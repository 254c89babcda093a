#include "platform/TApplication.h"

#include "support/TextCodec.h"
#include "support/zusatz.h"

#include <QMessageBox>

#include <algorithm>

TApplication* Application = nullptr;

namespace {
int gParamCount = 0;
}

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

void TApplication::SetIcon(const QIcon& icon) {
    FIcon = icon;
    setWindowIcon(icon);
}

void TApplication::ShowException(const std::exception& error) {
    QMessageBox box(QMessageBox::Critical, QString::fromStdString(UserTextToUtf8(Title())),
                    QString::fromLocal8Bit(error.what()), QMessageBox::Ok);
    box.exec();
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
