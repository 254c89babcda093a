#include "platform/MessageBox.h"

#include "platform/MessageBoxTesting.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QString>

namespace {
// The low four style bits choose the buttons, the next four the sign; the
// other bits (default button, modality) are not used by the program.
constexpr std::uint32_t kButtonBits = 0xF;
constexpr std::uint32_t kIconBits = 0xF0;

MessageBoxAnswerer& Answerer() {
    static MessageBoxAnswerer answerer;
    return answerer;
}

// The text as a zero-terminated string would hold it.
std::string UpToFirstZero(const std::string& bytes) {
    return bytes.substr(0, bytes.find('\0'));
}
} // namespace

void SetMessageBoxAnswererForTesting(MessageBoxAnswerer answerer) {
    Answerer() = std::move(answerer);
}

int ShowMessageBox(const std::string& text, const std::string& caption, std::uint32_t flags) {
    const std::string shownText = UpToFirstZero(text);
    const std::string shownCaption = UpToFirstZero(caption);
    if (Answerer())
        return Answerer()(shownText, shownCaption, flags);

    const bool yesNo = (flags & kButtonBits) == MB_YESNO;

    // Owned by the active window, so it stays in front of it and gives it the
    // focus back afterwards. The guarded pointers cope with that window being
    // destroyed (and the box with it) while the box is open.
    const QPointer<QWidget> previous = QApplication::activeWindow();
    const QPointer<QMessageBox> box = new QMessageBox(previous);
    box->setWindowModality(Qt::ApplicationModal);
    box->setIcon((flags & kIconBits) == MB_ICONSTOP ? QMessageBox::Critical : QMessageBox::NoIcon);
    box->setTextFormat(Qt::PlainText);
    box->setWindowTitle(QString::fromStdString(shownCaption));
    box->setText(QString::fromStdString(shownText));
    if (yesNo) {
        box->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box->setDefaultButton(QMessageBox::Yes);
        // Escape and the window's close box answer No.
        box->setEscapeButton(QMessageBox::No);
    } else {
        box->setStandardButtons(QMessageBox::Ok);
        box->setDefaultButton(QMessageBox::Ok);
    }

    box->exec();

    int result = IDOK;
    if (yesNo)
        result = box && box->clickedButton() == box->button(QMessageBox::Yes) ? IDYES : IDNO;
    delete box.data();
    if (previous)
        previous->activateWindow();
    return result;
}
