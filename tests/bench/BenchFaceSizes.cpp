// The work of one face change for the tray: the face drawn at every side the
// item publishes, from the default face (32 x 32, composed from the hand
// pictures the build draws) and from a face of 1024 x 1024 (the default one
// with each pixel as a 32 x 32 block, as a large picture of a user's would
// be reduced at every side).
#include "dial/FaceComposer.h"
#include "dial/FaceSizes.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <QString>

#include <cstdio>

namespace {
QImage DefaultFace() {
    const QString folder = QStringLiteral(PENDALO_DEFAULT_FACES "/");
    return ComposeFace(QImage(folder + "h10.bmp"), QImage(folder + "m10.bmp"), QSize(33, 33)).Icon;
}

void BM_AllPublishedSides(benchmark::State& state) {
    const QImage small = DefaultFace();
    if (small.size() != QSize(32, 32)) {
        state.SkipWithError("no default face in " PENDALO_DEFAULT_FACES);
        return;
    }
    const int side = int(state.range(0));
    const QImage face = side == 32 ? small : FaceForSide(small, side);
    for (auto _ : state) {
        for (const int published : PublishedFaceSides)
            benchmark::DoNotOptimize(FaceForSide(face, published));
    }
}
BENCHMARK(BM_AllPublishedSides)->Arg(32)->Arg(1024)->Unit(benchmark::kMicrosecond);

// One side at a time, to see where the time goes.
void BM_OneSide(benchmark::State& state) {
    const QImage small = DefaultFace();
    if (small.size() != QSize(32, 32)) {
        state.SkipWithError("no default face in " PENDALO_DEFAULT_FACES);
        return;
    }
    const QImage face = state.range(0) == 32 ? small : FaceForSide(small, int(state.range(0)));
    const int side = int(state.range(1));
    for (auto _ : state)
        benchmark::DoNotOptimize(FaceForSide(face, side));
}
BENCHMARK(BM_OneSide)
    ->ArgsProduct({{32, 1024}, {16, 22, 24, 32, 64, 96}})
    ->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
