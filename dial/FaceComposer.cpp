#include "dial/FaceComposer.h"

#include <QColorSpace>

#include <algorithm>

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

// Row y of a 32-bit picture. The pictures are detached once before their
// rows are written, so no per-row call copies anything.
QRgb* Row(uchar* bits, qsizetype stride, int y) {
    return reinterpret_cast<QRgb*>(bits + stride * y);
}
const QRgb* Row(const uchar* bits, qsizetype stride, int y) {
    return reinterpret_cast<const QRgb*>(bits + stride * y);
}

// A new picture of the face's size and format that draws like the face:
// the same resolution, pixel ratio, offset and colour space.
QImage LikeFace(const QImage& face, QImage::Format format) {
    QImage image(face.size(), format);
    image.setDotsPerMeterX(face.dotsPerMeterX());
    image.setDotsPerMeterY(face.dotsPerMeterY());
    image.setDevicePixelRatio(face.devicePixelRatio());
    image.setOffset(face.offset());
    image.setColorSpace(face.colorSpace());
    return image;
}
} // namespace

ComposedFace ComposeFace(const std::optional<QImage>& stunde, const std::optional<QImage>& minute,
                         QSize control) {
    ComposedFace face;
    face.Uhr = AsBitmap(stunde, control);
    const QImage minuteBits = AsBitmap(minute, control);
    const int width = face.Uhr.width();
    const int height = face.Uhr.height();
    if (width <= 0 || height <= 0)
        return face;
    // Colours are compared and combined with the unused top byte of the
    // 32-bit pixels set, as a bitmap's pixels read; the face keeps the bytes
    // it was given wherever nothing is written to it.
    uchar* uhr = face.Uhr.bits();
    const qsizetype uhrStride = face.Uhr.bytesPerLine();

    // OR the minute picture into the face over the rectangle whose exclusive
    // right and bottom are the control size - 1, where both have pixels: 32 x
    // 32 of the 33 x 33 controls. Hand pictures are drawn 32 x 32, and every
    // face set has been composed this way, so the 33rd column and row of a
    // larger minute picture take no part while the mask pass below still
    // covers them. Widening the OR to the whole control would change how
    // existing face sets look.
    const int orWidth = std::min({control.width() - 1, width, minuteBits.width()});
    const int orHeight = std::min({control.height() - 1, height, minuteBits.height()});
    const uchar* minuteRows = minuteBits.constBits();
    const qsizetype minuteStride = minuteBits.bytesPerLine();
    for (int y = 0; y < orHeight; ++y) {
        QRgb* to = Row(uhr, uhrStride, y);
        const QRgb* from = Row(minuteRows, minuteStride, y);
        for (int x = 0; x < orWidth; ++x)
            to[x] = to[x] | from[x] | kBlack;
    }

    // The mask pass covers the control size: a pixel of the face's top-left
    // colour becomes transparent, black in the face and white in the mask;
    // any other is opaque, black in the mask. Each pixel is compared with
    // the composed colour before anything at it is written. Beyond the pass,
    // in pictures larger than the control, the face keeps its colours and
    // the mask reads as a monochrome mask would hold them: white means
    // transparent, every other colour opaque. The icon takes its alpha from
    // the mask and its colours from the face.
    face.Maske = LikeFace(face.Uhr, QImage::Format_RGB32);
    face.Icon = QImage(face.Uhr.size(), QImage::Format_ARGB32);
    uchar* maske = face.Maske.bits();
    const qsizetype maskeStride = face.Maske.bytesPerLine();
    uchar* icon = face.Icon.bits();
    const qsizetype iconStride = face.Icon.bytesPerLine();
    const QRgb ref = Row(uhr, uhrStride, 0)[0] | kBlack;
    const int passWidth = std::min(control.width(), width);
    const int passHeight = std::min(control.height(), height);
    for (int y = 0; y < height; ++y) {
        QRgb* colours = Row(uhr, uhrStride, y);
        QRgb* mask = Row(maske, maskeStride, y);
        QRgb* alpha = Row(icon, iconStride, y);
        const int passEnd = y < passHeight ? std::max(passWidth, 0) : 0;
        for (int x = 0; x < passEnd; ++x) {
            const QRgb colour = colours[x] | kBlack;
            if (colour == ref) {
                colours[x] = kBlack;
                mask[x] = kWhite;
                alpha[x] = 0;
            } else {
                mask[x] = kBlack;
                alpha[x] = colour;
            }
        }
        for (int x = passEnd; x < width; ++x) {
            const QRgb colour = colours[x] | kBlack;
            const bool transparent = colour == kWhite;
            mask[x] = transparent ? kWhite : kBlack;
            alpha[x] = transparent ? 0 : colour;
        }
    }
    return face;
}
