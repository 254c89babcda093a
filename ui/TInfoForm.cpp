/*
 * Builds a small dialog of labels and two buttons, fills it with the credits and the release date,
 * and shows it beside the pointer. ShowBeside works out the place, and ShowAndWait shows the
 * window and stays in a local event loop until hideEvent ends it. Where the frame's size is not
 * told beforehand, FollowMappedFrame measures it once the window is mapped, corrects the place and
 * keeps what it learned for the next opening. Captions must have their final text before the first
 * showing, because FitCaptions lays them out once only.
 */
#include "ui/TInfoForm.h"

#include "platform/TApplication.h"
#include "platform/TLabel.h"
#include "support/Release.h"
#include "support/TextCodec.h"
#include "support/copyrite.h"
#include "support/zusatz.h"
#include "ui/PointerPlacement.h"
#include "ui/WebLink.h"
#include "web/Links.h"
#include "window/WaylandDecoration.h"
#include "window/WindowActivation.h"
#include "window/WindowFrame.h"
#include "window/WorkArea.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

TInfoForm* InfoForm = nullptr;

namespace {
// The build tool that made this program, with its version.
#if defined(__clang__)
constexpr const char* kCompiler = "Clang " __clang_version__;
#elif defined(__GNUC__)
// Clang defines __GNUC__ as well, so it has to be tested for first.
constexpr const char* kCompiler = "GNU C++ " __VERSION__;
#else
constexpr const char* kCompiler = "C++";
#endif

// The credits and the link functions use Windows-1252 bytes, the labels QString; these two convert
// between them by way of UTF-8.
QString FromCp1252(const std::string& bytes) {
    return QString::fromStdString(Cp1252ToUtf8(bytes));
}
std::string ToCp1252(const QString& text) {
    return Utf8ToCp1252(text.toStdString());
}
} // namespace

TInfoForm::TInfoForm()
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                           Qt::WindowStaysOnTopHint) {
    InfoForm = this;
    setObjectName(QStringLiteral("InfoForm"));
    setWindowTitle(QStringLiteral("Pendalo"));
    setFont(SansSerifFont(11));
    setFixedSize(287, 184);
    // Not modal: the caller is held by the loop in ShowAndWait, while the program's other windows
    // keep their input.
    setModal(false);

    const auto right = Qt::AlignRight;
    // Captions are right-aligned and all end at x = 53 (22 + 31, 12 + 41 and so on). Values start
    // at 60, the phone and fax numbers at 100.
    Name = new TLabel(this, "Name", 22, 4, 31, 13, right);
    NameTxt = new TLabel(this, "NameTxt", 60, 4, 43, 13);
    Adresse = new TLabel(this, "Adresse", 12, 20, 41, 13, right);
    StrasseTxt = new TLabel(this, "StrasseTxt", 60, 20, 50, 13);
    OrtTxt = new TLabel(this, "OrtTxt", 60, 36, 29, 13);
    Telefon = new TLabel(this, "Telefon", 14, 56, 39, 13, right);
    TelefonRegionTxt = new TLabel(this, "TelefonRegionTxt", 60, 56, 39, 13);
    TelefonTxt = new TLabel(this, "TelefonTxt", 100, 56, 51, 13);
    Telefax = new TLabel(this, "Telefax", 15, 72, 38, 13, right);
    TelefaxTxt = new TLabel(this, "TelefaxTxt", 100, 72, 50, 13);
    eMail = new TLabel(this, "eMail", 25, 92, 28, 13, right);
    eMailTxt = new TLabel(this, "eMailTxt", 60, 92, 40, 13);
    Internet = new TLabel(this, "Internet", 14, 108, 39, 13, right);
    InternetTxt = new TLabel(this, "InternetTxt", 60, 108, 51, 13);
    Compiler = new TLabel(this, "Compiler", 10, 128, 43, 13, right);
    CompilerTxt = new TLabel(this, "CompilerTxt", 60, 128, 78, 13);
    Release = new TLabel(this, "Release", 22, 144, 31, 13, right);
    ReleaseTxt = new TLabel(this, "ReleaseTxt", 60, 144, 54, 13);
    Schliessen = new QPushButton(QStringLiteral("&Dialog schließen"), this);
    Schliessen->setObjectName(QStringLiteral("Schliessen"));
    Schliessen->setGeometry(172, 160, 109, 21);
    Schliessen->setDefault(true);
    Beenden = new QPushButton(QStringLiteral("Pendalo &beenden"), this);
    Beenden->setObjectName(QStringLiteral("Beenden"));
    Beenden->setGeometry(8, 160, 109, 21);
    setTabOrder(Schliessen, Beenden);

    Name->SetCaption(QStringLiteral("Name:"));
    Adresse->SetCaption(QStringLiteral("Adresse:"));
    Telefon->SetCaption(QStringLiteral("Telefon:"));
    Telefax->SetCaption(QStringLiteral("Telefax:"));
    eMail->SetCaption(QStringLiteral("eMail:"));
    Internet->SetCaption(QStringLiteral("Internet:"));
    Compiler->SetCaption(QStringLiteral("Compiler:"));
    Release->SetCaption(QStringLiteral("Stand:"));
    CompilerTxt->SetCaption(QString::fromLatin1(kCompiler));

    for (TLabel* link : {eMailTxt, InternetTxt}) {
        QPalette blue = link->palette();
        blue.setColor(QPalette::WindowText, QColor(0, 0, 255));
        link->setPalette(blue);
        link->setCursor(Qt::PointingHandCursor);
        link->SetLink(true);
    }
    connect(Schliessen, &QPushButton::clicked, this,
            [this] { RunHandler([this] { SchliessenClick(); }); });
    connect(Beenden, &QPushButton::clicked, this,
            [this] { RunHandler([this] { BeendenClick(); }); });
    connect(eMailTxt, &TLabel::Clicked, this, [this] { RunHandler([this] { eMailTxtClick(); }); });
    connect(InternetTxt, &TLabel::Clicked, this,
            [this] { RunHandler([this] { InternetTxtClick(); }); });

    // Last, since it writes into the labels and buttons made above.
    FormCreate();
}

TInfoForm::~TInfoForm() {
    // If another dialog has put itself into InfoForm since, its pointer stays.
    if (InfoForm == this)
        InfoForm = nullptr;
}

void TInfoForm::FormCreate() {
    if (GermanUI) {
        ReleaseTxt->SetCaption(FromCp1252(std::to_string(ReleaseDay) + ". " +
                                          std::string(MonthNamesDE(ReleaseMonth)) + " " +
                                          std::to_string(ReleaseYear)));
    } else {
        ReleaseTxt->SetCaption(FromCp1252(std::string(MonthNamesEN(ReleaseMonth)) + " " +
                                          OrdinalText(ReleaseDay) + " " +
                                          std::to_string(ReleaseYear)));
        // Only the texts that differ from the German ones set in the constructor are replaced.
        Adresse->SetCaption(QStringLiteral("Address:"));
        Telefon->SetCaption(QStringLiteral("Telephone:"));
        Release->SetCaption(QStringLiteral("Release:"));
        Beenden->setText(QStringLiteral("&Terminate Pendalo"));
        Schliessen->setText(QStringLiteral("&Close dialog"));
    }
    NameTxt->SetCaption(FromCp1252(CreditName));
    StrasseTxt->SetCaption(FromCp1252(CreditStreet));
    OrtTxt->SetCaption(FromCp1252(CreditCity));
    TelefonRegionTxt->SetCaption(FromCp1252(CreditPhoneRegion));
    TelefonTxt->SetCaption(FromCp1252(CreditPhone));
    TelefaxTxt->SetCaption(FromCp1252(CreditFax));
    eMailTxt->SetCaption(FromCp1252(CreditMail));
    InternetTxt->SetCaption(FromCp1252(CreditWeb));
}

// Returns true when this call opened the dialog and it has been closed again, false when it was
// already open and was only moved.
bool TInfoForm::ShowBeside(QPoint pointer, const QString& activationToken) {
    // Comes first because it may widen the dialog, and the place depends on size().
    FitCaptions();
    const std::optional<QMargins> told = WindowFrame(this);
    // The told frame counts first, then the one measured at an earlier opening, then none. With an
    // outer corner at (400, 300) and borders of 4 left and 24 on top, the client area goes to
    // (404, 324).
    const QMargins frame = told.value_or(FMeasuredFrame.value_or(QMargins()));
    // The client area goes inside the frame's borders; the window manager
    // keeps it where it is asked to be and draws the frame around it.
    QPoint client = OuterPlace(pointer, frame).topLeft() + QPoint(frame.left(), frame.top());
    // This can happen while an earlier call still waits in its loop: the window moves and comes to
    // the front, and no second loop is started.
    if (isVisible()) {
        setGeometry(QRect(client, size()));
        raise();
        Activate(this, activationToken);
        return false;
    }
    if (!told) {
        // Such a manager may also map a window elsewhere than asked (i3
        // puts its frame where the window asked to be); it is asked for the
        // place that came out right the last time.
        client -= FMapShift;
        // The place is noted after the shift, since FollowMappedFrame compares it with where the
        // window really came up.
        FFrameToRead = std::pair(pointer, client);
    }
    setGeometry(QRect(client, size()));
    ShowAndWait(activationToken);
    return true;
}

QRect TInfoForm::OuterPlace(QPoint pointer, QMargins frame) const {
    const QSize outer = size().grownBy(frame);
    const QScreen* screen = QGuiApplication::screenAt(pointer);
    // The pointer's position may belong to no screen; the primary one then stands in.
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // With no screen at all there is no work area to keep to, so coordinate 0 serves as the edge.
    if (!screen) {
        const WindowPlace place =
            PlaceBesidePointer(pointer.x(), pointer.y(), outer.width(), outer.height());
        return QRect(QPoint(place.Left, place.Top), outer);
    }
    const QRect area = WorkArea(screen);
    const WindowPlace place =
        PlaceBesidePointer(pointer.x(), pointer.y(), outer.width(), outer.height(),
                           {area.x(), area.y(), area.width(), area.height()});
    return QRect(QPoint(place.Left, place.Top), outer);
}

void TInfoForm::FollowMappedFrame() {
    if (!FFrameToRead)
        return;
    const auto [pointer, asked] = *FFrameToRead;
    // Cleared before measuring, so that one opening is followed once, even if nothing can be
    // measured.
    FFrameToRead.reset();
    const std::optional<FramedPlace> mapped = MappedFrame(this);
    if (!mapped)
        return;
    // The next ShowBeside starts from this frame if it is still not told one.
    FMeasuredFrame = mapped->Frame;
    // A manager takes the asked place either as the window's own, and draws
    // the frame around it, or as the frame's (i3), which moves the window by
    // the frame's left and top widths: only that is remembered. A window put
    // elsewhere (pushed into the work area, or placed by a rule of the
    // manager's own) was put there for that one place, and a later opening
    // asks for its own.
    const QPoint frameShift(mapped->Frame.left(), mapped->Frame.top());
    // Asked for (400, 300) and mapped at (404, 324) with borders 4 and 24, the shift is (4, 24).
    // The next opening asks for a place that much further up and left; the difference then comes
    // out the same, so the shift is kept.
    FMapShift = mapped->Client - asked == frameShift ? frameShift : QPoint();
    const QPoint outer = OuterPlace(pointer, mapped->Frame).topLeft();
    // A first opening was placed as if there were no frame, so the true outer size can call for
    // another corner.
    if (mapped->Outer.topLeft() != outer)
        MoveFrame(this, *mapped, outer);
}

void TInfoForm::FitCaptions() {
    if (FCaptionsFitted)
        return;
    // A second run would measure controls that have already been moved.
    FCaptionsFitted = true;
    int left = Margin;
    for (TLabel* caption : {Name, Adresse, Telefon, Telefax, eMail, Internet, Compiler, Release}) {
        caption->FitCaption();
        left = std::min(left, caption->x());
    }
    // Never negative, as `left` starts at Margin. A caption reaching 6 pixels past the margin
    // gives 6: every control moves right by 6 and the dialog grows by 6, which keeps the space on
    // the right.
    const int overflow = Margin - left;
    if (overflow == 0)
        return;
    // Direct children only: anything nested moves along with its parent.
    for (QWidget* control : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        control->move(control->pos() + QPoint(overflow, 0));
    setFixedSize(width() + overflow, height());
}

void TInfoForm::ShowAndWait(const QString& activationToken) {
    FitCaptions();
    // After the captions, which move the dialog's controls, and only once.
    FrameWhereQtWould(this);
    QEventLoop loop;
    // Lets hideEvent reach the loop, which lives on this stack frame; the pointer must be cleared
    // before the function returns.
    FModalLoop = &loop;
    PrepareActivation(this, activationToken);
    show();
    // Only after show(), as there is no mapped frame to read before it.
    FollowMappedFrame();
    raise();
    Activate(this, activationToken);
    Schliessen->setFocus();
    // If the dialog was hidden during the steps above, quit() has already been called, and it has
    // no effect on a loop not yet running; exec() would then wait for a hiding that is past.
    if (isVisible())
        loop.exec();
    FModalLoop = nullptr;
}

// Closing hides the window and so ends the wait in ShowAndWait. Outside that wait FModalLoop is
// null.
void TInfoForm::hideEvent(QHideEvent* event) {
    if (FModalLoop)
        FModalLoop->quit();
    QDialog::hideEvent(event);
}

void TInfoForm::keyPressEvent(QKeyEvent* event) {
    // No button is the cancel button: Escape does not close the dialog.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // QDialog would answer a plain Escape with reject(), which hides the window, so the key
        // must not reach it.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TInfoForm::SchliessenClick() {
    close();
}

void TInfoForm::BeendenClick() {
    TApplication::Terminate();
}

// The address is read back from the label. If the link does not open, the message comes before the
// dialog closes, which it does either way.
void TInfoForm::eMailTxtClick() {
    const std::string mailAddress = ToCp1252(eMailTxt->Caption());
    if (!OpenMailLink(this, mailAddress))
        SayLinkNotOpened(MailLinkAddress(mailAddress), windowTitle().toStdString());
    close();
}

// Unlike the mail link, this one leaves the dialog open.
void TInfoForm::InternetTxtClick() {
    OpenWebLink(this, windowTitle().toStdString(), ToCp1252(InternetTxt->Caption()));
}
