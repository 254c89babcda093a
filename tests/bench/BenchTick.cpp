// The work of one minute tick when nothing has changed: BuildClockIcon with
// both hand pictures unchanged (two stamp look-ups, composition, mask and
// icon) and TextForNow with an unchanged schedule file (one stamp look-up
// and one walk of the list). The clock window runs in preview mode on the
// offscreen platform, in a temporary folder holding the 24 hand pictures
// and a schedule of a day's texts.
#include "clock/TClockForm.h"
#include "platform/TApplication.h"
#include "schedule/Texte.h"

#include <benchmark/benchmark.h>

#include <QImage>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

std::filesystem::path MakeFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "pendalo-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary folder");
    const std::filesystem::path folder = pattern;
    // Hands on a black background, as the default faces draw them.
    for (int number = 0; number < 60; number += 5) {
        for (const char letter : {'h', 'm'}) {
            if (letter == 'h' && number >= 12)
                continue;
            QImage picture(32, 32, QImage::Format_RGB32);
            picture.fill(Qt::black);
            for (int i = 4; i < 16; ++i)
                picture.setPixel(16, i, letter == 'h' ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
            char name[16];
            std::snprintf(name, sizeof name, "%c%02d.bmp", letter, number);
            if (!picture.save(QString::fromStdString((folder / name).string()), "BMP"))
                throw std::runtime_error("cannot write a hand picture");
        }
    }
    std::ofstream schedule(folder / ScheduleFileName, std::ios::binary);
    for (int hour = 0; hour < 24; ++hour) {
        char line[64];
        std::snprintf(line, sizeof line, "%02d:00 Stunde %d des Tages\r\n", hour, hour);
        schedule << line;
    }
    return folder;
}

void BM_BuildClockIcon(benchmark::State& state) {
    // The first build loads both pictures; the ones measured find them unchanged.
    ClockForm->BuildClockIcon();
    for (auto _ : state)
        ClockForm->BuildClockIcon();
}
BENCHMARK(BM_BuildClockIcon)->Unit(benchmark::kMicrosecond);

void BM_TextForNow(benchmark::State& state) {
    // The first call reads the file; the ones measured find it unchanged.
    benchmark::DoNotOptimize(TextForNow());
    for (auto _ : state)
        benchmark::DoNotOptimize(TextForNow());
}
BENCHMARK(BM_TextForNow)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Any argument selects preview mode: no tray icon, no timer.
    int appArgc = 2;
    char name[] = "bench_tick";
    char preview[] = "x";
    char* appArgv[] = {name, preview, nullptr};
    TApplication app(appArgc, appArgv);

    const std::filesystem::path folder = MakeFolder();
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    {
        const auto clock = std::make_unique<TClockForm>();
        benchmark::RunSpecifiedBenchmarks();
    }
    benchmark::Shutdown();
    std::filesystem::current_path(previous);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return 0;
}
