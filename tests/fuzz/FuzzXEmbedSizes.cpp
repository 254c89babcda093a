// The XEmbed icon's arithmetic, fed with the sizes and pixel layouts that a
// tray or any other X client may name: the slot it believes in, the face
// drawn into that slot, and the face's pixels in the server's layout. Every
// slot stays within a tray slot's bounds, the face fills exactly its slot,
// and the pixels fill exactly the rows asked for; nothing is made at a size
// taken on trust.
#include "dial/FaceSizes.h"
#include "tray/XEmbedPixels.h"

#include <QImage>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void Fail(const char* what, long long value) {
    std::fprintf(stderr, "xembed sizes: %s (%lld)\n", what, value);
    std::abort();
}

class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : FData(data), FSize(size) {}
    std::uint8_t Byte() { return FAt < FSize ? FData[FAt++] : 0; }
    int Short() { return static_cast<std::int16_t>(Byte() << 8 | Byte()); }
    std::uint32_t Word() {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value = value << 8 | Byte();
        return value;
    }

private:
    const std::uint8_t* FData;
    std::size_t FSize;
    std::size_t FAt = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input in(data, size);

    // A face of some small size with arbitrary pixels.
    const int faceWidth = 1 + in.Byte() % 40;
    const int faceHeight = 1 + in.Byte() % 40;
    QImage face(faceWidth, faceHeight, QImage::Format_ARGB32);
    for (int y = 0; y < faceHeight; ++y) {
        auto* row = reinterpret_cast<QRgb*>(face.scanLine(y));
        for (int x = 0; x < faceWidth; ++x)
            row[x] = in.Word();
    }

    // The slot, as the server told it after sizes from anywhere: mostly
    // tray sizes, now and then any size at all.
    const bool any = in.Byte() > 240;
    const auto side = [&] { return any ? in.Short() & 0xFFFF : in.Byte() % 100; };
    QSize slot = xembed::AskedSlot(QSize(side(), side()));
    for (int i = 0; i < 4; ++i)
        slot = xembed::ToldSlot(slot, side(), side());
    if (slot.width() < 1 || slot.height() < 1 || slot.width() > xembed::MostSlotSide ||
        slot.height() > xembed::MostSlotSide)
        Fail("a slot out of bounds", slot.width() * 100000LL + slot.height());

    const QImage drawn = FaceInSlot(face, slot);
    if (drawn.isNull() || drawn.size() != slot)
        Fail("the face does not fill its slot", drawn.width());

    // The server's layout, as a visual and pixmap format may give it.
    xembed::PixelLayout layout;
    layout.RedMask = in.Word();
    layout.GreenMask = in.Word();
    layout.BlueMask = in.Word();
    layout.Depth = in.Byte() % 40;
    layout.BitsPerPixel = in.Byte() % 40;
    layout.ScanlinePad = in.Byte() % 140;
    layout.MostSignificantFirst = in.Byte() % 2;
    const QImage picture =
        in.Byte() % 2 ? drawn.convertToFormat(QImage::Format_ARGB32_Premultiplied) : drawn;
    const auto rowBytes = xembed::RowBytes(picture.width(), layout);
    const int first = in.Byte() % (picture.height() + 2);
    const int count = in.Byte() % (picture.height() + 2);
    const auto pixels = xembed::Pixels(picture, layout, first, count);
    const bool rowsThere = count > 0 && first + count <= picture.height();
    if (rowBytes && rowsThere) {
        if (pixels.size() != std::size_t(*rowBytes) * std::size_t(count))
            Fail("pixels that do not fill the rows asked for", long(pixels.size()));
        if (*rowBytes < picture.width() * layout.BitsPerPixel / 8)
            Fail("a row shorter than its pixels", *rowBytes);
    } else if (!pixels.empty()) {
        Fail("pixels for rows or a layout that cannot be", long(pixels.size()));
    }
    if (rowBytes && xembed::BandRows(*rowBytes, in.Word()) < 1)
        Fail("a band of no rows", *rowBytes);

    for (const xembed::Run& run : xembed::OpaqueRuns(picture))
        if (run.X < 0 || run.Width < 1 || run.X + run.Width > picture.width() || run.Y < 0 ||
            run.Y >= picture.height())
            Fail("a run outside the picture", run.X);
    return 0;
}
