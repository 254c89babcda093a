#include "clock/TClockForm.h"

#include "clock/TimeChangeNotifier.h"
#include "dial/DialPosition.h"
#include "dial/FaceComposer.h"
#include "os/StartFolder.h"
#include "platform/PictureIcon.h"
#include "platform/TApplication.h"
#include "platform/TEdit.h"
#include "platform/TImage.h"
#include "schedule/FileIsNewer.h"
#include "schedule/Texte.h"
#include "support/TextCodec.h"
#include "tray/TTrayIcon.h"
#include "ui/TInfoForm.h"
#include "ui/TToolTipForm.h"
#include "ui/TrayTexts.h"
#include "window/WaylandDecoration.h"

#include <QCloseEvent>
#include <QTimer>

TClockForm* ClockForm = nullptr;

namespace {
constexpr QSize kPictureControl(33, 33);

QString Shown(const std::string& bytes) {
    return QString::fromStdString(UserTextToUtf8(bytes));
}
} // namespace

TClockForm::TClockForm(Tray* tray)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                           Qt::WindowCloseButtonHint),
      FTray(tray) {
    ClockForm = this;
    if (FTray)
        FTray->setParent(this);
    setObjectName(QStringLiteral("ClockForm"));
    setWindowTitle(QStringLiteral("Pendalo"));
    setFont(SansSerifFont(13));
    move(500, 104);
    setFixedSize(206, 77);

    Timer = new QTimer(this);
    Timer->setObjectName(QStringLiteral("Timer"));
    Timer->setTimerType(Qt::PreciseTimer);
    // The first tick comes a second after start, once the message loop runs
    // and all three windows exist, so the title and the tooltip get the
    // schedule's text at once rather than at the next full minute. Each tick
    // then sets the interval up to the next minute (TickIntervalOf).
    Timer->setInterval(1000);
    StundeImage = new TImage(this, "StundeImage", 8, 8, 33, 33);
    MinuteImage = new TImage(this, "MinuteImage", 48, 8, 33, 33);
    Uhr = new TImage(this, "Uhr", 88, 8, 33, 33);
    Maske = new TImage(this, "Maske", 128, 8, 33, 33);
    UhrIcon = new TImage(this, "UhrIcon", 168, 8, 33, 33);
    ZeitEdit = new TEdit(this, "ZeitEdit", 80, 48, 49, 24);
    ZeitEdit->SetText(QStringLiteral("00:00"));
    ZeitEdit->SetReadOnly(true);
    ZeitEdit->setFocusPolicy(Qt::NoFocus);
    QPalette parentColour = ZeitEdit->palette();
    parentColour.setColor(QPalette::Base, palette().color(QPalette::Window));
    ZeitEdit->setPalette(parentColour);
    MinuteUpDown = new TUpDown(this, "MinuteUpDown", 128, 48, 16, 24);
    StundeUpDown = new TUpDown(this, "StundeUpDown", 64, 48, 16, 24);
    for (TUpDown* upDown : {MinuteUpDown, StundeUpDown}) {
        upDown->Min = 0;
        upDown->Max = 2;
        upDown->SetPosition(0);
        upDown->Wrap = true;
    }

    connect(Timer, &QTimer::timeout, this, [this] { RunHandler([this] { TimerTimer(); }); });
    connect(MinuteUpDown, &TUpDown::Click, this,
            [this](TUpDown::Button b) { RunHandler([&] { MinuteUpDownClick(b); }); });
    connect(StundeUpDown, &TUpDown::Click, this,
            [this](TUpDown::Button b) { RunHandler([&] { StundeUpDownClick(b); }); });
    FrameWhereQtWould(this);

    FormCreate();
}

TClockForm::~TClockForm() {
    FormDestroy();
    if (ClockForm == this)
        ClockForm = nullptr;
}

void TClockForm::FormCreate() {
    FStundeTime = 0;
    FMinuteTime = 0;
    FPosition = 0;
    FStundeIndex = -1;
    FMinuteIndex = -1;
    FStundeUpDownPos = 0;
    FMinuteUpDownPos = 0;
    FInfoShowing = false;
    FLastX = 0;
    FLastY = 0;

    const bool preview = Application->ParamCount() > 0;
    if (!preview)
        FPosition = DialPositionNow();
    FTipText = Application->Title();
    // The tooltip window comes after this one: a report waits for it.
    if (auto report = BuildClockIcon())
        SetTip(*report);
    if (preview)
        return;

    // A picture that failed here was reported before the tooltip existed,
    // and the first tick, a second later, gives the tooltip the schedule's
    // text: the report would go unseen. So that tick tries the pictures
    // again; one still missing is reported there and stays until the next
    // tick, as a report made at any tick does, and one added meanwhile loads.
    if (FPendingTip)
        FStundeIndex = FMinuteIndex = -1;

    Application->ShowMainForm = false;
    Timer->start();
    // The timer runs on the monotonic clock, and the zone is read once: a
    // set clock would show only when the timer next fires, a new zone never.
    connect(new TimeChangeNotifier(this), &TimeChangeNotifier::TimeChanged, this,
            [this] { RunHandler([this] { FollowTimeChange(); }); });
    if (!FTray)
        FTray = new TTrayIcon(this, TrayTextsOfTheLanguage());
    // Queued, so that a dialog opened from the tray runs its loop from the
    // main loop rather than inside the tray's own event handling.
    connect(
        FTray, &Tray::Message, this,
        [this](const TrayMessage& message) { RunHandler([&] { WMTrayIcon(message); }); },
        Qt::QueuedConnection);
    FTray->Show({TrayPicture(), Shown(FTipText)});
}

void TClockForm::FormDestroy() {
    FreeSchedule();
    if (FTray)
        FTray->Remove();
}

void TClockForm::TimerTimer() {
    // A face folder made anew at its path holds other files: what was
    // remembered of the old ones says nothing about them, so the pictures and
    // the schedule are looked at as at start.
    if (ReturnToStartFolder())
        ForgetFiles();
    FPosition = DialPositionNow();
    const std::string text = TextForNow();
    Application->SetTitle(text);
    // The title read back, unless a hand picture failed: then its report
    // shows until the next tick.
    const std::optional<std::string> report = BuildClockIcon();
    SetTip(report.value_or(Application->Title()));
    // A host that draws its own tooltip gets what our tooltip window shows.
    if (FTray)
        FTray->Show({TrayPicture(), Shown(FTipText)});
    Timer->setInterval(TickIntervalOf(LocalTimeNow()));
}

void TClockForm::FollowTimeChange() {
    // The remembered file stamps are local times read before the change: in
    // a new zone an unchanged file bears another stamp, and after a move west
    // a file saved now could bear one older than the remembered stamp and not
    // be read. Each stamp is brought to the present local time from its
    // file, which is read again only when it has changed since it was last
    // looked at (or its stamp came from another file), as at start.
    const auto mend = [](std::int32_t& number, char letter, std::int32_t& stamp) {
        if (number >= 0 && !MendFileStamp(HandPictureName(letter, number), stamp)) {
            number = -1;
            stamp = 0;
        }
    };
    mend(FStundeIndex, 'h', FStundeTime);
    mend(FMinuteIndex, 'm', FMinuteTime);
    if (!MendFileStamp(ScheduleFileName, ZeitFileTime))
        ZeitFileTime = -1;
    TimerTimer();
}

void TClockForm::ForgetFiles() {
    FStundeIndex = FMinuteIndex = -1;
    FStundeTime = FMinuteTime = 0;
    ZeitFileTime = -1;
}

std::optional<std::string> TClockForm::BuildClockIcon() {
    ZeitEdit->SetText(QString::fromStdString(DialTimeText(FPosition)));
    const std::int32_t hour = HourPictureNumber(FPosition);
    if (!LoadHandPicture(StundeImage, 'h', FStundeIndex, hour, FStundeTime))
        // German in every language, as the program has always written its
        // reports about the user's own files (see ScheduleFailureText).
        return HandPictureName('h', hour) + " nicht gefunden";
    const std::int32_t minute = MinutePictureNumber(FPosition);
    if (!LoadHandPicture(MinuteImage, 'm', FMinuteIndex, minute, FMinuteTime))
        return HandPictureName('m', minute) + " nicht gefunden";

    auto picture = [](const TImage* control) {
        return control->HasPicture() ? std::optional<QImage>(control->Picture()) : std::nullopt;
    };
    const ComposedFace face =
        ComposeFace(picture(StundeImage), picture(MinuteImage), kPictureControl);
    Uhr->SetPicture(face.Uhr);
    Maske->SetPicture(face.Maske);
    UhrIcon->SetIconPicture(face.Icon);
    // The face changes every fifth minute; a new application icon reaches
    // every window of the program on the display, so it is set only then.
    if (face.Icon != FFace) {
        FFace = face.Icon;
        Application->SetIcon(PictureIcon(FFace));
    }
    return std::nullopt;
}

bool TClockForm::LoadHandPicture(TImage* control, char letter, std::int32_t& rememberedNumber,
                                 std::int32_t number, std::int32_t& rememberedStamp) {
    const std::string name = HandPictureName(letter, number);
    bool changed;
    if (number == rememberedNumber) {
        changed = FileIsNewer(name, rememberedStamp);
    } else {
        changed = true;
        rememberedNumber = number;
        // Keeps the remembered stamp following the new file.
        FileIsNewer(name, rememberedStamp);
    }
    return !changed || control->LoadFromFile(QString::fromStdString(name));
}

void TClockForm::SetTip(const std::string& text) {
    FTipText = text;
    if (ToolTipForm)
        ToolTipForm->SetTipText(text);
    else
        FPendingTip = text;
}

QImage TClockForm::TrayPicture() const {
    return !FFace.isNull() ? FFace : Application->Icon().pixmap(QSize(32, 32)).toImage();
}

std::optional<std::string> TClockForm::TakePendingTip() {
    return std::exchange(FPendingTip, {});
}

void TClockForm::MinuteUpDownClick(TUpDown::Button) {
    StepDial(MinuteUpDown, FMinuteUpDownPos, 5);
}

void TClockForm::StundeUpDownClick(TUpDown::Button) {
    StepDial(StundeUpDown, FStundeUpDownPos, 60);
}

void TClockForm::StepDial(const TUpDown* upDown, std::int32_t& rememberedPos, std::int32_t step) {
    // Only the change of the control's position counts; a wrap from the
    // last position to the first is a step up, and the reverse a step down.
    const int d = upDown->Position() - rememberedPos;
    if (d == 1 || d == -2)
        FPosition = (FPosition + step) % 720;
    else if (d == -1 || d == 2)
        FPosition = (FPosition + 720 - step) % 720;
    rememberedPos = upDown->Position();
    if (auto report = BuildClockIcon())
        SetTip(*report);
}

void TClockForm::WMTrayIcon(const TrayMessage& message) {
    const QPoint pointer = message.Position;
    switch (message.Kind) {
    case TrayMessage::Event::MouseMove:
        if (FInfoShowing || !ToolTipForm)
            return;
        if (pointer.x() == FLastX && pointer.y() == FLastY)
            return;
        FLastX = pointer.x();
        FLastY = pointer.y();
        ToolTipForm->ShowBeside(pointer);
        break;
    case TrayMessage::Event::LeftButtonUp:
    case TrayMessage::Event::RightButtonUp:
        if (ToolTipForm)
            ToolTipForm->hide();
        if (!InfoForm)
            return;
        FInfoShowing = true;
        // A dialog open already only moves; the call that opened it clears
        // the flag when it closes.
        if (InfoForm->ShowBeside(pointer, message.ActivationToken))
            FInfoShowing = false;
        break;
    }
}

void TClockForm::closeEvent(QCloseEvent* event) {
    // Closing the main window ends the program, as in preview mode.
    event->accept();
    TApplication::Terminate();
}
