#pragma once
// The clock window, the application's main window. With a command-line
// argument it is shown as a preview tool: hour picture, minute picture,
// composed face, mask and icon side by side, stepped with two up-down
// controls. Without one it is never shown: the program lives in the tray,
// and a timer brings the icon and the texts up to date every minute.
//
// Glossary: Stunde hour, Minute minute, Uhr clock face, Maske mask,
// Zeit time.

#include "platform/TUpDown.h"
#include "tray/Tray.h"

#include <QImage>
#include <QPoint>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <string>

class QTimer;
class TEdit;
class TImage;

class TClockForm : public QWidget {
    Q_OBJECT
public:
    // In tray mode the icon goes to `tray` (the form takes it over), or to
    // the desktop's notification area when none is given.
    explicit TClockForm(Tray* tray = nullptr);
    ~TClockForm() override;

    // Components, in layout order.
    QTimer* Timer;
    TImage* StundeImage;
    TImage* MinuteImage;
    TImage* Uhr;
    TImage* Maske;
    TImage* UhrIcon;
    TEdit* ZeitEdit;
    TUpDown* MinuteUpDown;
    TUpDown* StundeUpDown;

    // Brings the time field, the five pictures and the application icon up
    // to date with the dial position. The application icon is set anew only
    // when the face has changed. Returns the report of a hand picture that
    // failed, for the tooltip.
    std::optional<std::string> BuildClockIcon();

    // The tray's pointer events, with the pointer position in screen pixels.
    void WMTrayIcon(const TrayMessage& message);

    // A picture report made before the tooltip window existed, handed over
    // once; empty when there was none.
    std::optional<std::string> TakePendingTip();

    std::int32_t Position() const { return FPosition; }
    bool InfoShowing() const { return FInfoShowing; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void FormDestroy();
    void TimerTimer();
    // The local time may have jumped (clock set, resume, new zone): ticks at
    // once, with the remembered stamps of the hand pictures and the schedule
    // brought to the new local time; only files changed since are read again.
    void FollowTimeChange();
    // Drops what is remembered of the hand pictures and the schedule, so
    // that the next tick reads them as at start.
    void ForgetFiles();
    void MinuteUpDownClick(TUpDown::Button button);
    void StundeUpDownClick(TUpDown::Button button);
    // Steps the dial by `step` minutes in the direction the up-down moved.
    void StepDial(const TUpDown* upDown, std::int32_t& rememberedPos, std::int32_t step);
    bool LoadHandPicture(TImage* control, char letter, std::int32_t& rememberedNumber,
                         std::int32_t number, std::int32_t& rememberedStamp);
    // Gives the tooltip window its text, or keeps it for the window that
    // does not exist yet.
    void SetTip(const std::string& text);
    // The picture the tray shows: the composed face, or the program's own
    // icon while no face could be composed.
    QImage TrayPicture() const;

    std::int32_t FStundeTime = 0;
    std::int32_t FMinuteTime = 0;
    std::int32_t FPosition = 0;
    std::int32_t FStundeIndex = -1;
    std::int32_t FMinuteIndex = -1;
    std::int32_t FStundeUpDownPos = 0;
    std::int32_t FMinuteUpDownPos = 0;
    bool FInfoShowing = false;
    std::int32_t FLastX = 0;
    std::int32_t FLastY = 0;

    Tray* FTray = nullptr;
    // The face last composed, as the icon shows it; null until one was.
    QImage FFace;
    std::optional<std::string> FPendingTip;
    // The tooltip's text of this tick: the schedule's, or a picture report.
    std::string FTipText;
};

// The program's clock window; empty before it is created.
extern TClockForm* ClockForm;
