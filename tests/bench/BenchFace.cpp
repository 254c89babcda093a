// The face composition by picture size: the hour and the minute picture
// ORed over the 33 x 33 picture controls, the mask pass, the mask and the
// icon. 32 x 32 is the size the clock's pictures are drawn at; 1024 x 1024
// is a large picture a user may hand it.
#include "dial/FaceComposer.h"

#include <benchmark/benchmark.h>

#include <QImage>

namespace {

// A hand from the centre upwards on a black background, as the default
// faces draw them.
QImage HandPicture(int size, QRgb colour) {
    QImage picture(size, size, QImage::Format_RGB32);
    picture.fill(Qt::black);
    for (int y = size / 8; y < size / 2; ++y)
        picture.setPixel(size / 2, y, colour);
    return picture;
}

void BM_ComposeFace(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    const QImage stunde = HandPicture(size, qRgb(255, 160, 0));
    const QImage minute = HandPicture(size, qRgb(0, 160, 255));
    for (auto _ : state)
        benchmark::DoNotOptimize(ComposeFace(stunde, minute, QSize(33, 33)));
    state.SetItemsProcessed(state.iterations() * size * size);
}

BENCHMARK(BM_ComposeFace)->Arg(32)->Arg(1024)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
