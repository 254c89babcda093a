// The face composition as it was written first, pixel by pixel through
// QImage's scan-line calls: the reference the composer's results must equal
// bit for bit. Kept as it stood, apart from its name and this namespace.
#include "FaceComposerReference.h"

namespace reference {
namespace {
constexpr QRgb kBlack = 0xFF000000;
constexpr QRgb kWhite = 0xFFFFFFFF;

QImage AsBitmap(const std::optional<QImage>& picture, QSize control) {
    if (picture && !picture->isNull())
        return picture->convertToFormat(QImage::Format_RGB32);
    QImage blank(control, QImage::Format_RGB32);
    blank.fill(kWhite);
    return blank;
}

QRgb Rgb(const QImage& image, int x, int y) {
    return reinterpret_cast<const QRgb*>(image.constScanLine(y))[x] | kBlack;
}

void SetRgb(QImage& image, int x, int y, QRgb colour) {
    reinterpret_cast<QRgb*>(image.scanLine(y))[x] = colour;
}
} // namespace

ComposedFace ComposeFacePixelByPixel(const std::optional<QImage>& stunde,
                                     const std::optional<QImage>& minute, QSize control) {
    ComposedFace face;
    face.Uhr = AsBitmap(stunde, control);
    const QImage minuteBits = AsBitmap(minute, control);

    // OR the minute picture into the face over the rectangle whose exclusive
    // right and bottom are the control size - 1, where both have pixels: 32 x
    // 32 of the 33 x 33 controls. Hand pictures are drawn 32 x 32, and every
    // face set has been composed this way, so the 33rd column and row of a
    // larger minute picture take no part while the mask pass below still
    // covers them. Widening the OR to the whole control would change how
    // existing face sets look.
    const int orWidth = std::min({control.width() - 1, face.Uhr.width(), minuteBits.width()});
    const int orHeight = std::min({control.height() - 1, face.Uhr.height(), minuteBits.height()});
    for (int y = 0; y < orHeight; ++y)
        for (int x = 0; x < orWidth; ++x)
            SetRgb(face.Uhr, x, y, Rgb(face.Uhr, x, y) | Rgb(minuteBits, x, y));

    // The mask pass covers the control size; each pixel is compared with
    // the face's top-left colour before anything at it is written.
    face.Maske = face.Uhr.copy();
    const QRgb ref = Rgb(face.Maske, 0, 0);
    const int passWidth = std::min(control.width(), face.Maske.width());
    const int passHeight = std::min(control.height(), face.Maske.height());
    for (int x = 0; x < passWidth; ++x) {
        for (int y = 0; y < passHeight; ++y) {
            if (Rgb(face.Maske, x, y) == ref) {
                SetRgb(face.Uhr, x, y, kBlack);
                SetRgb(face.Maske, x, y, kWhite);
            } else {
                SetRgb(face.Maske, x, y, kBlack);
            }
        }
    }

    // The mask is read as a monochrome mask would hold it: white means
    // transparent, every other colour opaque. It stays a 32-bit picture of
    // black and white, and the icon takes its alpha from it. Beyond the mask
    // pass, in pictures larger than the control, the face's own colours
    // stand, so only white pixels there are transparent.
    face.Icon = QImage(face.Uhr.size(), QImage::Format_ARGB32);
    for (int y = 0; y < face.Uhr.height(); ++y) {
        for (int x = 0; x < face.Uhr.width(); ++x) {
            const bool transparent = Rgb(face.Maske, x, y) == kWhite;
            if (transparent)
                SetRgb(face.Maske, x, y, kWhite);
            else if (x >= passWidth || y >= passHeight)
                SetRgb(face.Maske, x, y, kBlack);
            SetRgb(face.Icon, x, y, transparent ? 0x00000000 : Rgb(face.Uhr, x, y));
        }
    }
    return face;
}

} // namespace reference
