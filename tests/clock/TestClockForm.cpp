// The clock window in preview and tray mode, driven in-process: up-down
// steps, hand pictures loaded from a folder of test pictures, the failure
// report, the tray's pointer messages, and the tick when the local time
// jumps.
#include "clock/TClockForm.h"
#include "os/LocalClock.h"
#include "os/TimeChange.h"
#include "platform/MessageBox.h"
#include "platform/MessageBoxTesting.h"
#include "platform/TApplication.h"
#include "platform/TEdit.h"
#include "platform/TImage.h"
#include "platform/TLabel.h"
#include "schedule/Texte.h"
#include "tray/Tray.h"
#include "ui/TInfoForm.h"
#include "ui/TToolTipForm.h"

#include "tests/os/TimeChangeTesting.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <sstream>

namespace {
// Each test picture carries its own number in pixel (1, 1), so a test can
// tell which file a control holds.
QRgb Marker(char letter, int number) {
    return qRgb(letter == 'h' ? 200 : 100, number, 7);
}

// The picture of `letter` and `number`, carrying the marker of `shown`.
void WritePicture(const QDir& dir, char letter, int number, int shown) {
    QImage image(32, 32, QImage::Format_RGB32);
    image.fill(Qt::black);
    image.setPixel(1, 1, Marker(letter, shown));
    ASSERT_TRUE(image.save(dir.filePath(QString::asprintf("%c%02d.bmp", letter, number)), "BMP"));
}

void WritePicture(const QDir& dir, char letter, int number) {
    WritePicture(dir, letter, number, number);
}

class ClockFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        const QDir dir(folder.path());
        for (int h = 0; h < 12; ++h)
            WritePicture(dir, 'h', h);
        for (int m = 0; m < 60; m += 5)
            WritePicture(dir, 'm', m);
        previous = std::filesystem::current_path();
        std::filesystem::current_path(folder.path().toStdString());
    }
    void TearDown() override {
        toolTip.reset();
        info.reset();
        clock.reset();
        SetLocalClockForTesting({});
        std::filesystem::current_path(previous);
    }
    void Create(bool preview, Tray* tray = nullptr) {
        Application->SetParamCountForTesting(preview ? 1 : 0);
        clock = std::make_unique<TClockForm>(tray);
        info = std::make_unique<TInfoForm>();
        toolTip = std::make_unique<TToolTipForm>();
    }
    QString Time() const { return clock->ZeitEdit->Text(); }
    QRgb HourMarker() const { return clock->StundeImage->Picture().pixel(1, 1); }
    QRgb MinuteMarker() const { return clock->MinuteImage->Picture().pixel(1, 1); }

    QTemporaryDir folder;
    std::filesystem::path previous;
    std::unique_ptr<TClockForm> clock;
    std::unique_ptr<TInfoForm> info;
    std::unique_ptr<TToolTipForm> toolTip;
};

using Up = TUpDown::Button;

// A tray of the test's own: it records what the clock window shows in it.
class RecordingTray : public Tray {
public:
    explicit RecordingTray(int& removed) : FRemoved(removed) {}
    void Show(const TrayView& view) override { Views.push_back(view); }
    void Remove() override { ++FRemoved; }

    std::vector<TrayView> Views;

private:
    int& FRemoved;
};

// Runs the event loop until the condition holds or five seconds have passed.
bool WaitFor(const std::function<bool()>& condition) {
    QElapsedTimer clock;
    clock.start();
    while (!condition() && !clock.hasExpired(5000))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}
} // namespace

TEST_F(ClockFormTest, PreviewStartsAtTwelveWithTheFirstPictures) {
    Create(true);
    EXPECT_EQ(Time(), "00:00");
    EXPECT_EQ(HourMarker(), Marker('h', 0));
    EXPECT_EQ(MinuteMarker(), Marker('m', 0));
    EXPECT_TRUE(clock->Uhr->HasPicture());
    EXPECT_TRUE(Application->ShowMainForm);
    EXPECT_FALSE(clock->Timer->isActive());
}

TEST_F(ClockFormTest, UpDownClicksStepTheDialAndWrap) {
    struct Case {
        const char* name;
        std::vector<std::pair<TUpDown * TClockForm::*, Up>> clicks;
        const char* shown;
    } cases[] = {
        {"minute up", {{&TClockForm::MinuteUpDown, Up::Up}}, "00:05"},
        {"minute down", {{&TClockForm::MinuteUpDown, Up::Down}}, "11:55"},
        {"hour up", {{&TClockForm::StundeUpDown, Up::Up}}, "01:00"},
        {"hour down", {{&TClockForm::StundeUpDown, Up::Down}}, "11:00"},
        {"three minute ups wrap the control and still step up",
         {{&TClockForm::MinuteUpDown, Up::Up},
          {&TClockForm::MinuteUpDown, Up::Up},
          {&TClockForm::MinuteUpDown, Up::Up}},
         "00:15"},
        {"hour down then minute down",
         {{&TClockForm::StundeUpDown, Up::Down}, {&TClockForm::MinuteUpDown, Up::Down}},
         "10:55"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Create(true);
        for (const auto& [control, button] : c.clicks)
            ((*clock).*control)->PressButton(button);
        EXPECT_EQ(Time(), c.shown);
    }
}

TEST_F(ClockFormTest, FullTurnsReturnToTheStart) {
    Create(true);
    for (int i = 0; i < 12; ++i)
        clock->StundeUpDown->PressButton(Up::Up);
    EXPECT_EQ(Time(), "00:00");
    for (int i = 0; i < 144; ++i)
        clock->MinuteUpDown->PressButton(Up::Up);
    EXPECT_EQ(Time(), "00:00");
    EXPECT_EQ(clock->Position(), 0);
}

TEST_F(ClockFormTest, CrossingTheHalfHourChangesBothPictures) {
    Create(true);
    clock->StundeUpDown->PressButton(Up::Down); // 11:00
    for (int i = 0; i < 5; ++i)
        clock->MinuteUpDown->PressButton(Up::Up); // 11:25
    EXPECT_EQ(HourMarker(), Marker('h', 11));
    clock->MinuteUpDown->PressButton(Up::Up);
    EXPECT_EQ(Time(), "11:30");
    EXPECT_EQ(HourMarker(), Marker('h', 0));
    EXPECT_EQ(MinuteMarker(), Marker('m', 30));
}

TEST_F(ClockFormTest, MissingPictureIsReportedOnceAndKeepsTheLastFace) {
    Create(true);
    clock->StundeUpDown->PressButton(Up::Up);
    clock->StundeUpDown->PressButton(Up::Up); // 02:00
    const QImage faceBefore = clock->Uhr->Picture();
    const QImage iconBefore = Application->Icon().pixmap(32).toImage();
    std::filesystem::remove("h03.bmp");
    std::filesystem::remove("m05.bmp"); // must not even be tried

    clock->StundeUpDown->PressButton(Up::Up); // 03:00
    EXPECT_EQ(Time(), "03:00");
    EXPECT_EQ(toolTip->ToolTip->ShownText(), "h03.bmp nicht gefunden");
    EXPECT_EQ(HourMarker(), Marker('h', 2)); // the control keeps what it held
    EXPECT_EQ(clock->Uhr->Picture(), faceBefore);
    EXPECT_EQ(Application->Icon().pixmap(32).toImage(), iconBefore);

    // The same hour number again: no new load, no new report; the face is
    // composed from the hour picture still held and the new minute.
    toolTip->SetTipText("x");
    ASSERT_TRUE(std::filesystem::copy_file("m10.bmp", "m05.bmp"));
    clock->MinuteUpDown->PressButton(Up::Up); // 03:05
    EXPECT_EQ(toolTip->ToolTip->ShownText(), "x");
    EXPECT_EQ(HourMarker(), Marker('h', 2));
    EXPECT_EQ(MinuteMarker(), Marker('m', 10));
    EXPECT_NE(clock->Uhr->Picture(), faceBefore);
}

TEST_F(ClockFormTest, PictureSavedAnewIsLoadedAtTheNextBuild) {
    Create(true);
    QImage changed(32, 32, QImage::Format_RGB32);
    changed.fill(Qt::black);
    changed.setPixel(1, 1, qRgb(1, 2, 3));
    ASSERT_TRUE(changed.save("h00.bmp", "BMP"));
    const auto later = std::filesystem::last_write_time("h00.bmp") + std::chrono::hours(1);
    std::filesystem::last_write_time("h00.bmp", later);

    clock->BuildClockIcon();
    EXPECT_EQ(HourMarker(), qRgb(1, 2, 3));
}

TEST_F(ClockFormTest, TrayModeStartsTheTimerAndHidesTheWindow) {
    SetLocalClockForTesting([] { return LocalTime{10, 17, 58, 0}; });
    Create(false);
    EXPECT_FALSE(Application->ShowMainForm);
    EXPECT_TRUE(clock->Timer->isActive());
    EXPECT_EQ(clock->Timer->interval(), 1000);
    EXPECT_EQ(Time(), "10:20");
    EXPECT_FALSE(Application->Icon().isNull());
}

TEST_F(ClockFormTest, TickSetsTitleTooltipAndTheIntervalToTheNextMinute) {
    std::ofstream("Pendalo.Txt") << "10:00 Kaffee & Kuchen\n";
    SetLocalClockForTesting([] { return LocalTime{10, 17, 0, 50}; });
    Create(false);
    QMetaObject::invokeMethod(clock->Timer, "timeout", Qt::DirectConnection);
    EXPECT_EQ(Application->Title(), "Kaffee & Kuchen");
    EXPECT_EQ(toolTip->ToolTip->Caption(), "Kaffee & Kuchen");
    EXPECT_GE(clock->Timer->interval(), 59999);
    EXPECT_LE(clock->Timer->interval(), 60000);
    FreeSchedule();
}

// A picture that fails at start is reported before the tooltip exists; the
// first tick, a second later, must not replace the report with the
// schedule's text before anyone could see it.
TEST_F(ClockFormTest, PictureMissingAtStartIsReportedInTheTooltipAtTheFirstTick) {
    std::ofstream("Pendalo.Txt") << "10:00 Tee\n";
    std::filesystem::remove("h10.bmp");
    SetLocalClockForTesting([] { return LocalTime{10, 17, 58, 0}; });
    Create(false);

    QMetaObject::invokeMethod(clock->Timer, "timeout", Qt::DirectConnection);

    EXPECT_EQ(Application->Title(), "Tee");
    EXPECT_EQ(toolTip->ToolTip->ShownText(), "h10.bmp nicht gefunden");
    FreeSchedule();
}

// The tray gets the face and the text the tooltip window shows, once per
// tick and only after the hand pictures were looked at: a picture report
// shows in the tray as in the tooltip, with the last good face, and the
// schedule's text comes back with the picture.
TEST_F(ClockFormTest, EachTickHandsTheTrayTheFaceAndTheTooltipsTextOnce) {
    std::ofstream("Pendalo.Txt") << "10:00 Tee\n";
    LocalTime now{10, 17, 58, 0};
    SetLocalClockForTesting([&] { return now; });
    int removed = 0;
    auto* tray = new RecordingTray(removed);
    Create(false, tray);
    ASSERT_EQ(tray->Views.size(), 1u);
    const QImage startFace = tray->Views[0].Face;
    EXPECT_FALSE(startFace.isNull());
    const auto tick = [&] {
        tray->Views.clear();
        QMetaObject::invokeMethod(clock->Timer, "timeout", Qt::DirectConnection);
        EXPECT_EQ(tray->Views.size(), 1u);
        return tray->Views.empty() ? TrayView{} : tray->Views.back();
    };

    const TrayView first = tick();
    EXPECT_EQ(first.Text, "Tee");
    EXPECT_EQ(first.Face, startFace);

    std::filesystem::remove("m25.bmp");
    now = {10, 23, 0, 50}; // 10:25
    const TrayView missing = tick();
    EXPECT_EQ(missing.Text, "m25.bmp nicht gefunden");
    EXPECT_EQ(missing.Text, toolTip->ToolTip->ShownText());
    EXPECT_EQ(missing.Face, startFace);

    WritePicture(QDir(folder.path()), 'm', 25);
    std::filesystem::last_write_time("m25.bmp", std::filesystem::last_write_time("m25.bmp") +
                                                    std::chrono::hours(1));
    now = {10, 24, 0, 50};
    const TrayView back = tick();
    EXPECT_EQ(back.Text, "Tee");
    EXPECT_NE(back.Face, startFace);

    clock.reset();
    EXPECT_EQ(removed, 1);
    FreeSchedule();
}

// The face changes every fifth minute; a new application icon reaches every
// window of the program on the display, so the same face keeps its icon.
TEST_F(ClockFormTest, TheApplicationIconIsSetAnewOnlyWhenTheFaceChanges) {
    LocalTime now{10, 17, 58, 0};
    SetLocalClockForTesting([&] { return now; });
    Create(false);
    const auto tick = [&] {
        QMetaObject::invokeMethod(clock->Timer, "timeout", Qt::DirectConnection);
        return Application->Icon().cacheKey();
    };
    const qint64 atStart = Application->Icon().cacheKey();

    now = {10, 18, 0, 50}; // still 10:20
    const qint64 sameFace = tick();
    now = {10, 23, 0, 50}; // 10:25
    const qint64 nextFace = tick();

    EXPECT_EQ(sameFace, atStart);
    EXPECT_NE(nextFace, atStart);
    FreeSchedule();
}

// /proc/self/mem is a regular file whose read fails: the schedule cannot be
// read at any tick. The first failing tick opens one error box, captioned
// with the application title; while it is open (its answer waits in a
// nested event loop, as a real box does) the ticks go on and their failures
// open no further box; once it is closed, the next failure opens the next.
TEST_F(ClockFormTest, ScheduleReadFailureShowsOneErrorBoxAtATimeWhileTheTicksGoOn) {
    if (!std::filesystem::is_regular_file("/proc/self/mem"))
        GTEST_SKIP() << "no /proc/self/mem on this system";
    std::filesystem::create_symlink("/proc/self/mem", "Pendalo.Txt");
    SetLocalClockForTesting([] { return LocalTime{10, 17, 0, 50}; });
    Create(false);
    Application->SetTitle("Kaffee & Kuchen");
    int ticks = 0;
    QObject::connect(clock->Timer, &QTimer::timeout, [&] { ++ticks; });
    clock->Timer->setInterval(10); // a failing tick keeps the interval it finds

    struct Box {
        std::string text, caption;
        std::uint32_t flags;
    };
    std::vector<Box> boxes;
    int open = 0, mostOpen = 0, ticksWhileFirstOpen = 0;
    SetMessageBoxAnswererForTesting(
        [&](const std::string& text, const std::string& caption, std::uint32_t flags) {
            boxes.push_back({text, caption, flags});
            mostOpen = std::max(mostOpen, ++open);
            if (boxes.size() == 1) {
                const int ticksAtOpen = ticks;
                WaitFor([&] { return ticks >= ticksAtOpen + 3; });
                ticksWhileFirstOpen = ticks - ticksAtOpen;
            }
            --open;
            return IDOK;
        });

    EXPECT_TRUE(WaitFor([&] { return boxes.size() >= 2; }));
    clock->Timer->stop();
    SetMessageBoxAnswererForTesting({});
    FreeSchedule();

    EXPECT_GE(ticksWhileFirstOpen, 3);
    EXPECT_EQ(mostOpen, 1);
    ASSERT_GE(boxes.size(), 2u);
    for (const Box& box : boxes) {
        EXPECT_THAT(box.text, ::testing::HasSubstr("Pendalo.Txt"));
        EXPECT_EQ(box.caption, "Kaffee & Kuchen");
        EXPECT_EQ(box.flags, MB_OK | MB_ICONSTOP);
    }
}

TEST_F(ClockFormTest, PointerMoveShowsTheTooltipBesideThePointerOncePerPosition) {
    Create(false);
    toolTip->SetTipText("Tee");
    clock->WMTrayIcon({TrayMessage::Event::MouseMove, QPoint(0, 0), {}}); // the remembered position
    EXPECT_FALSE(toolTip->isVisible());

    clock->WMTrayIcon({TrayMessage::Event::MouseMove, QPoint(1000, 1000), {}});
    EXPECT_TRUE(toolTip->isVisible());
    EXPECT_EQ(toolTip->pos(), QPoint(1000 - 3 - toolTip->width(), 1000 - 3 - 17));
    EXPECT_TRUE(toolTip->Timer->isActive());

    toolTip->Timer->stop();
    clock->WMTrayIcon(
        {TrayMessage::Event::MouseMove, QPoint(1000, 1000), {}}); // same place: nothing
    EXPECT_FALSE(toolTip->Timer->isActive());
}

TEST_F(ClockFormTest, ButtonReleaseOpensTheDialogAndBlocksTheTooltipWhileOpen) {
    Create(false);
    clock->WMTrayIcon({TrayMessage::Event::MouseMove, QPoint(500, 500), {}});
    ASSERT_TRUE(toolTip->isVisible());

    bool sawInfoShowing = false;
    QTimer::singleShot(0, [&] {
        sawInfoShowing = clock->InfoShowing();
        EXPECT_TRUE(info->isVisible());
        EXPECT_FALSE(toolTip->isVisible());
        clock->WMTrayIcon({TrayMessage::Event::MouseMove, QPoint(600, 600), {}}); // ignored
        EXPECT_FALSE(toolTip->isVisible());
        // A second release only moves the open dialog.
        clock->WMTrayIcon({TrayMessage::Event::RightButtonUp, QPoint(700, 700), {}});
        const QSize outer = info->frameGeometry().size();
        EXPECT_EQ(info->pos(), QPoint(700 - 3 - outer.width(), 700 - 3 - outer.height()));
        info->close();
    });
    clock->WMTrayIcon({TrayMessage::Event::LeftButtonUp, QPoint(400, 400), {}});
    EXPECT_TRUE(sawInfoShowing);
    EXPECT_FALSE(clock->InfoShowing());
    EXPECT_FALSE(info->isVisible());
}

// A jump of the local time that the kernel reports: the form ticks at once,
// not when its timer next fires, and then goes on with its regular ticks.
struct TimeChangeCase {
    const char* Name;
    // Makes the kernel report; empty when it did, else why it cannot here.
    std::function<std::string(const std::filesystem::path& zoneFolder)> Report;
    LocalTime After; // the local time that the report brings
    const char* Shown;
    int Hour; // the hour picture's number
    const char* Title;
    friend void PrintTo(const TimeChangeCase& row, std::ostream* out) { *out << row.Name; }
};

class TimeChangeTest : public ClockFormTest, public ::testing::WithParamInterface<TimeChangeCase> {
protected:
    void SetUp() override {
        ClockFormTest::SetUp();
        ASSERT_TRUE(zoneFolder.Valid());
        std::filesystem::create_symlink("/usr/share/zoneinfo/Etc/UTC",
                                        zoneFolder.Path() / "localtime");
        SetZoneFolderForTesting(zoneFolder.Path().string());
    }
    void TearDown() override {
        ClockFormTest::TearDown();
        SetZoneFolderForTesting("/etc");
    }
    // The form showing the morning's text, its timer out of reach so that
    // only the report can tick.
    void StartInTheMorning() {
        std::ofstream("Pendalo.Txt") << "10:00 Vormittag\n14:00 Nachmittag\n";
        SetLocalClockForTesting([this] { return now; });
        Create(false);
        QMetaObject::invokeMethod(clock->Timer, "timeout", Qt::DirectConnection);
        ASSERT_EQ(Application->Title(), "Vormittag");
        clock->Timer->start(600000);
    }
    // The schedule saved anew with a stamp older than the one remembered, as
    // a file saved after the clock was set back, or the zone moved west,
    // bears one.
    static void SaveNewScheduleWithAnOlderStamp() {
        std::ofstream("Pendalo.Txt") << "10:00 Neuer Vormittag\n14:00 Neuer Nachmittag\n";
        std::filesystem::last_write_time("Pendalo.Txt",
                                         std::filesystem::last_write_time("Pendalo.Txt") -
                                             std::chrono::hours(24));
    }
    ZoneVariable zoneVariable{nullptr};
    TemporaryFolder zoneFolder;
    LocalTime now{10, 17, 5, 0};
};

std::string SetTheClock(const std::filesystem::path&) {
    return SetClockToItsOwnReading();
}

const TimeChangeCase kTimeChangeCases[] = {
    {"ClockSetForward", SetTheClock, {14, 42, 5, 0}, "02:40", 3, "Neuer Nachmittag"},
    // The report does not say what changed: it ticks all the same.
    {"ClockSetToTheSameTime", SetTheClock, {10, 17, 5, 0}, "10:15", 10, "Neuer Vormittag"},
    {"ZoneReplaced",
     [](const std::filesystem::path& zoneFolder) {
         ReplaceLinkAtomically(zoneFolder / "localtime", "/usr/share/zoneinfo/Asia/Tokyo");
         return std::string();
     },
     {19, 17, 5, 0},
     "07:15",
     7,
     "Neuer Nachmittag"},
};

TEST_P(TimeChangeTest, TicksAtOnceWithTheFilesReadAnew) {
    const TimeChangeCase& row = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartInTheMorning());
    SaveNewScheduleWithAnOlderStamp();
    now = row.After;

    if (const std::string refused = row.Report(zoneFolder.Path()); !refused.empty())
        GTEST_SKIP() << refused;

    ASSERT_TRUE(WaitFor([&] { return clock->Timer->interval() != 600000; }))
        << "no tick after the report";
    EXPECT_EQ(Time(), row.Shown);
    EXPECT_EQ(HourMarker(), Marker('h', row.Hour));
    EXPECT_EQ(Application->Title(), row.Title);
    EXPECT_EQ(toolTip->ToolTip->Caption(), row.Title);
    // The next tick 50 ms after the next full minute (one less where the day
    // fraction rounds below the exact value).
    const int toNextTick = 60000 - (row.After.Second * 1000 + row.After.Millisecond) + 50;
    EXPECT_TRUE(clock->Timer->isActive());
    EXPECT_GE(clock->Timer->interval(), toNextTick - 1);
    EXPECT_LE(clock->Timer->interval(), toNextTick);
    FreeSchedule();
}

// Writes new content into a file in place, of the same size, and gives it
// back its modification time to the nanosecond: the file as the system
// tells it is the one looked at before, so it is not read again, and what
// the form shows tells whether it was.
void ChangeBehindTheStamp(const std::filesystem::path& file, const std::function<void()>& write) {
    const auto size = std::filesystem::file_size(file);
    const auto modified = std::filesystem::last_write_time(file);
    write();
    ASSERT_EQ(std::filesystem::file_size(file), size);
    std::filesystem::last_write_time(file, modified);
}

// A report brings the remembered stamps to the new local time: the files
// unchanged since they were read are not read again, one changed since is.
TEST_P(TimeChangeTest, ReadsAgainOnlyTheFilesChangedSinceTheyWereRead) {
    const TimeChangeCase& row = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartInTheMorning());
    const QDir dir(folder.path());
    ChangeBehindTheStamp("h10.bmp", [&] { WritePicture(dir, 'h', 10, 11); });
    ChangeBehindTheStamp("m15.bmp", [&] { WritePicture(dir, 'm', 15, 20); });
    SaveNewScheduleWithAnOlderStamp();

    if (const std::string refused = row.Report(zoneFolder.Path()); !refused.empty())
        GTEST_SKIP() << refused;

    ASSERT_TRUE(WaitFor([&] { return clock->Timer->interval() != 600000; }))
        << "no tick after the report";
    EXPECT_EQ(HourMarker(), Marker('h', 10)) << "the unchanged hour picture was read again";
    EXPECT_EQ(MinuteMarker(), Marker('m', 15)) << "the unchanged minute picture was read again";
    EXPECT_EQ(Application->Title(), "Neuer Vormittag");
    FreeSchedule();
}

INSTANTIATE_TEST_SUITE_P(Reports, TimeChangeTest, ::testing::ValuesIn(kTimeChangeCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(ClockFormTest, WatchThatCannotBeSetUpIsSaidOnceAndTheClockRuns) {
    ZoneVariable fromTheZoneFile(nullptr);
    SetZoneFolderForTesting(folder.filePath("no-such-folder").toStdString());
    ::testing::internal::CaptureStderr();
    Create(false);
    const std::string said = ::testing::internal::GetCapturedStderr();
    SetZoneFolderForTesting("/etc");

    EXPECT_TRUE(clock->Timer->isActive());
    EXPECT_THAT(said, ::testing::HasSubstr("cannot watch " +
                                           folder.filePath("no-such-folder").toStdString() +
                                           "/localtime"));
    std::istringstream lines(said);
    int watchLines = 0;
    for (std::string line; std::getline(lines, line);)
        watchLines += line.find("cannot watch") != std::string::npos;
    EXPECT_EQ(watchLines, 1) << said;
}

// Both changes of daylight saving time in 2027 in Berlin, with the real
// conversion of a faked moment: the tick after the change shows the new hour
// and its text, and the ticks stay 50 ms after the full minute.
struct SummerTimeCase {
    const char* Name;
    std::chrono::sys_days Day; // the change comes at 01:00 UTC
    const char* ShownBefore;
    int HourBefore;
    const char* TitleBefore;
    const char* ShownAfter;
    int HourAfter;
    const char* TitleAfter;
    friend void PrintTo(const SummerTimeCase& row, std::ostream* out) { *out << row.Name; }
};

class SummerTimeTest : public ClockFormTest, public ::testing::WithParamInterface<SummerTimeCase> {
protected:
    ZoneVariable berlin{"Europe/Berlin"};
};

using namespace std::chrono_literals;

const SummerTimeCase kSummerTimeCases[] = {
    // 01:59 CET, then 03:00 CEST.
    {"SpringForward", std::chrono::sys_days{2027y / std::chrono::March / 28}, "02:00", 2, "Eins",
     "03:00", 3, "Drei"},
    // 02:59 CEST, then 02:00 CET.
    {"FallBack", std::chrono::sys_days{2027y / std::chrono::October / 31}, "03:00", 3, "Halb drei",
     "02:00", 2, "Zwei"},
};

TEST_P(SummerTimeTest, TickAfterTheChangeShowsTheNewHour) {
    ASSERT_TRUE(std::filesystem::exists("/usr/share/zoneinfo/Europe/Berlin"))
        << "the zone data (Debian package tzdata) is missing";
    const SummerTimeCase& row = GetParam();
    std::ofstream("Pendalo.Txt") << "01:00 Eins\n02:00 Zwei\n02:30 Halb drei\n03:00 Drei\n";
    // The regular tick of the minute before the change.
    auto now = std::chrono::system_clock::time_point(row.Day + 59min + 50ms);
    SetLocalClockForTesting([&] { return LocalTimeAt(now); });
    Create(false);
    auto tick = [&] {
        QMetaObject::invokeMethod(clock->Timer, "timeout", Qt::DirectConnection);
        return std::chrono::milliseconds(clock->Timer->interval());
    };

    now += tick();
    EXPECT_EQ(Time(), row.ShownBefore);
    EXPECT_EQ(HourMarker(), Marker('h', row.HourBefore));
    EXPECT_EQ(Application->Title(), row.TitleBefore);

    const auto next = now + tick();
    EXPECT_EQ(Time(), row.ShownAfter);
    EXPECT_EQ(HourMarker(), Marker('h', row.HourAfter));
    EXPECT_EQ(Application->Title(), row.TitleAfter);
    const auto pastFullMinute =
        std::chrono::duration_cast<std::chrono::milliseconds>(next.time_since_epoch()) % 1min;
    EXPECT_GE(pastFullMinute, 48ms); // each tick may come out 1 ms short
    EXPECT_LE(pastFullMinute, 50ms);
    FreeSchedule();
}

INSTANTIATE_TEST_SUITE_P(Berlin2027, SummerTimeTest, ::testing::ValuesIn(kSummerTimeCases),
                         [](const auto& info) { return std::string(info.param.Name); });

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The tray-mode tests add a tray icon; run by hand too, it must never
    // reach the session bus, and with it the panel, of the desktop the test
    // runs on.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/pendalo-test-bus");
    int appArgc = 1;
    char* appArgv[] = {argv[0], nullptr};
    TApplication app(appArgc, appArgv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
