// Load time of the schedule file by its number of lines: the stamp test, the
// open and the reading of every line into the sorted list.
#include "schedule/Texte.h"

#include <benchmark/benchmark.h>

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

} // namespace

BENCHMARK_MAIN();
