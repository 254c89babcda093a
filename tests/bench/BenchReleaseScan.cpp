// Cost of the release check's page work (piece rule, scan and comparison)
// per byte of page, for pages of 10 KB, 1 MB and 10 MB. The program's row
// comes last, so the scan passes the whole page.
#include "support/Release.h"
#include "web/ReleaseScan.h"
#include "web/SiteAddress.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

std::string DownloadPageOfSize(std::size_t size) {
    const std::string end = "<tr><td><a href=\"pendalo.zip\">pendalo.exe</a></td>"
                            "<td>\r\n18. M\xE4rz 2011\r\n</td><td>120 KB</td></tr>\r\n"
                            "</table></body></html>\r\n";
    std::string page = "<html><head><title>Downloads</title></head><body><table>\r\n";
    for (int row = 0; page.size() + end.size() < size; ++row) {
        const std::string name = "tool" + std::to_string(row);
        page += "<tr><td><a href=\"files/" + name + ".zip\">" + name +
                ".exe</a></td><td>\r\n1. Januar 2010\r\n</td><td>" + std::to_string(row % 900) +
                " KB</td></tr>\r\n";
    }
    return page + end;
}

void BM_EvaluateDownloadPage(benchmark::State& state) {
    const std::string page = DownloadPageOfSize(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        const ReleaseCheckResult result = EvaluateDownloadPage(
            page, "pendalo.exe", ReleaseYear, ReleaseMonth, ReleaseDay, SiteAddress);
        benchmark::DoNotOptimize(result);
        if (!result.Checked || result.Newer)
            state.SkipWithError("the program's row was not read as the built-in date");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(page.size()));
    // Seconds per byte of page.
    state.counters["time_per_byte"] = benchmark::Counter(
        static_cast<double>(page.size()),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_EvaluateDownloadPage)
    ->Arg(10 * 1000)
    ->Arg(1000 * 1000)
    ->Arg(10 * 1000 * 1000)
    ->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
