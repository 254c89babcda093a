// The schedule by its number of lines: the time of a load (the stamp test,
// the open and the reading of every line into the sorted list), the tick's
// look-up of the minute's text in a loaded schedule, and the resident memory
// across reloads of a large file.
#include "os/LocalClock.h"
#include "schedule/Texte.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <stdexcept>
#include <string>

namespace {

// One folder per size holding a Pendalo.Txt of that many lines at random
// times, written once per run and removed at exit.
class ScheduleFolders {
public:
    ~ScheduleFolders() {
        std::error_code ignored;
        for (const auto& [lines, folder] : FFolders)
            std::filesystem::remove_all(folder, ignored);
    }

    const std::filesystem::path& For(long lines) {
        auto found = FFolders.find(lines);
        if (found != FFolders.end())
            return found->second;
        std::string pattern =
            (std::filesystem::temp_directory_path() / "pendalo-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("cannot create a temporary folder");
        const std::filesystem::path folder = pattern;
        std::ofstream out(folder / ScheduleFileName, std::ios::binary);
        std::mt19937 random(static_cast<unsigned>(lines));
        std::uniform_int_distribution<int> hour(0, 23);
        std::uniform_int_distribution<int> minute(0, 59);
        char time[8];
        for (long i = 0; i < lines; ++i) {
            std::snprintf(time, sizeof time, "%02d:%02d ", hour(random), minute(random));
            out << time << "Termin Nummer " << i << " im Kalender\r\n";
        }
        if (!out)
            throw std::runtime_error("cannot write the schedule file");
        return FFolders.emplace(lines, folder).first->second;
    }

private:
    std::map<long, std::filesystem::path> FFolders;
};

ScheduleFolders& Folders() {
    static ScheduleFolders folders;
    return folders;
}

// Makes a folder the current directory until destroyed.
class InFolder {
public:
    explicit InFolder(const std::filesystem::path& folder)
        : FPrevious(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    ~InFolder() { std::filesystem::current_path(FPrevious); }
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;

private:
    std::filesystem::path FPrevious;
};

// The module state as at program start.
void ResetSchedule() {
    FreeSchedule();
    ZeitFileTime = -1;
}

// Resident memory of this process in MiB, as /proc/self/statm tells it.
double ResidentMiB() {
    long pages = 0;
    long resident = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) /
           (1024.0 * 1024.0);
}

void BM_LoadSchedule(benchmark::State& state) {
    const long lines = static_cast<long>(state.range(0));
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(Folders().For(lines));
    for (auto _ : state) {
        state.PauseTiming();
        FreeSchedule();
        ZeitFileTime = -1;
        state.ResumeTiming();
        LoadSchedule();
        benchmark::DoNotOptimize(ZeitList.get());
    }
    std::filesystem::current_path(previous);
    if (!ZeitList)
        state.SkipWithError("nothing was read");
    FreeSchedule();
    // Seconds per line (the time of one load divided by its lines).
    state.counters["per_line"] = benchmark::Counter(static_cast<double>(lines),
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}

BENCHMARK(BM_LoadSchedule)->Arg(1'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// The minute tick's TextForNow with the file unchanged (one stamp look-up
// and the look-up of the minute's entry), by the number of entries. The
// pinned clock moves on by 7 minutes per call, so the calls cover every
// minute of the day and no two in a row find the same entry.
void BM_TextForNow(benchmark::State& state) {
    const long lines = static_cast<long>(state.range(0));
    const InFolder in(Folders().For(lines));
    ResetSchedule();
    int minuteOfDay = 0;
    SetLocalClockForTesting([&minuteOfDay] {
        return LocalTime{minuteOfDay / 60, minuteOfDay % 60, 0, 50};
    });
    benchmark::DoNotOptimize(TextForNow()); // reads the file
    for (auto _ : state) {
        minuteOfDay = (minuteOfDay + 7) % 1440;
        benchmark::DoNotOptimize(TextForNow());
    }
    SetLocalClockForTesting({});
    ResetSchedule();
}

BENCHMARK(BM_TextForNow)
    ->Arg(10)
    ->Arg(1'000)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMicrosecond);

// A large schedule read 15 times in a row, as when its file is saved again
// and again: the first load, then 14 reloads. The counters give the resident
// memory of the process after the first load and after the last reload. Run
// it in a process of its own, for the memory figures:
//   bench_schedule --benchmark_filter=BM_ReloadSchedule
void BM_ReloadSchedule(benchmark::State& state) {
    const long lines = static_cast<long>(state.range(0));
    const InFolder in(Folders().For(lines));
    ResetSchedule();
    long loads = 0;
    double afterFirst = 0;
    for (auto _ : state) {
        // A stamp never seen makes LoadSchedule free the list and read the
        // file again, as a grown stamp does.
        ZeitFileTime = -1;
        LoadSchedule();
        if (++loads == 1)
            afterFirst = ResidentMiB();
    }
    if (!ZeitList)
        state.SkipWithError("nothing was read");
    state.counters["rss_first_MiB"] = afterFirst;
    state.counters["rss_last_MiB"] = ResidentMiB();
    ResetSchedule();
}

BENCHMARK(BM_ReloadSchedule)->Arg(1'000'000)->Iterations(15)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
