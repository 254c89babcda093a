/*
 * Turns a 32-bit ARGB picture into the raw bytes an X visual expects, and into the spans of it
 * that count as opaque. Slot sizes are settled first, both the one asked for and the one told.
 * Pixels then takes its row stride from RowBytes and its spare bits from AlphaMask, and packs a
 * band of rows whose height BandRows can bound. Nothing is kept between calls, and unsuitable
 * input yields an empty result or a fallback.
 */
#include "tray/XEmbedPixels.h"

#include <algorithm>
#include <bit>
#include <limits>

namespace xembed {

namespace {
int Bounded(int side) {
    return std::clamp(side, 1, MostSlotSide);
}

// An 8-bit channel value placed into the bits of `mask`.
std::uint32_t Channel(std::uint32_t value, std::uint32_t mask) {
    // Without this, a mask of no bits would reach the shift below with countr_zero giving 32,
    // which is undefined for a 32-bit value.
    if (mask == 0)
        return 0;
    const int bits = std::popcount(mask);
    // Narrow channels lose their low bits: with mask 0xF800 (5 bits), 255 becomes 31 and lands as
    // 0xF800. The mask's bits must be contiguous.
    const std::uint32_t scaled = bits >= 8 ? value << (bits - 8) : value >> (8 - bits);
    return (scaled << std::countr_zero(mask)) & mask;
}
} // namespace

QSize AskedSlot(QSize picture) {
    if (picture.width() <= 0 || picture.height() <= 0)
        return {DefaultSide, DefaultSide};
    return {Bounded(picture.width()), Bounded(picture.height())};
}

QSize ToldSlot(QSize last, int width, int height) {
    // An empty size keeps the last slot.
    if (width <= 0 || height <= 0)
        return last;
    return {Bounded(width), Bounded(height)};
}

bool PixelLayout::Usable() const {
    return Depth >= 1 && Depth <= 32 && BitsPerPixel >= 8 && BitsPerPixel <= 32 &&
           BitsPerPixel % 8 == 0 && BitsPerPixel >= Depth && ScanlinePad >= 8 &&
           ScanlinePad <= 128 && ScanlinePad % 8 == 0;
}

std::uint32_t PixelLayout::AlphaMask() const {
    // Shifting by 32 would be undefined, hence the separate case. Depth 32 with 24 colour bits
    // leaves 0xFF000000; depth 24 leaves 0, so alpha is dropped.
    const std::uint32_t all = Depth >= 32 ? 0xFFFFFFFFu : (1u << Depth) - 1;
    return all & ~(RedMask | GreenMask | BlueMask);
}

std::optional<int> RowBytes(int width, const PixelLayout& layout) {
    if (!layout.Usable() || width <= 0 || width > std::numeric_limits<std::uint16_t>::max())
        return std::nullopt;
    const long long bits = static_cast<long long>(width) * layout.BitsPerPixel;
    // Rounds up to whole pad units: 3 pixels of 24 bits with a pad of 32 make 72 bits, 3 units, 12
    // bytes.
    const long long pads = (bits + layout.ScanlinePad - 1) / layout.ScanlinePad;
    return static_cast<int>(pads * (layout.ScanlinePad / 8));
}

int BandRows(int rowBytes, std::uint32_t requestBytes) {
    if (rowBytes <= 0)
        return 1;
    // A row larger than the request still gives 1, so a caller stepping by this always advances.
    return std::max(1, static_cast<int>(requestBytes / static_cast<std::uint32_t>(rowBytes)));
}

std::vector<std::uint8_t> Pixels(const QImage& picture, const PixelLayout& layout, int first,
                                 int count) {
    const std::optional<int> rowBytes = RowBytes(picture.width(), layout);
    const bool argb = picture.format() == QImage::Format_ARGB32 ||
                      picture.format() == QImage::Format_ARGB32_Premultiplied;
    // Subtracting count, rather than adding it to first, keeps the range check from overflowing.
    if (!rowBytes || !argb || first < 0 || count <= 0 || first > picture.height() - count)
        return {};
    const int bytesPerPixel = layout.BitsPerPixel / 8;
    // Zero-filled, so the padding after each row stays 0.
    std::vector<std::uint8_t> out(static_cast<std::size_t>(*rowBytes) * count);
    const std::uint32_t alphaMask = layout.AlphaMask();
    for (int y = 0; y < count; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(picture.constScanLine(first + y));
        std::uint8_t* to = out.data() + static_cast<std::size_t>(*rowBytes) * y;
        for (int x = 0; x < picture.width(); ++x, to += bytesPerPixel) {
            const QRgb rgb = row[x];
            const std::uint32_t value =
                Channel(qRed(rgb), layout.RedMask) | Channel(qGreen(rgb), layout.GreenMask) |
                Channel(qBlue(rgb), layout.BlueMask) | Channel(qAlpha(rgb), alphaMask);
            for (int b = 0; b < bytesPerPixel; ++b) {
                // With 4 bytes, most significant first, the shifts run 24, 16, 8, 0.
                const int shift = 8 * (layout.MostSignificantFirst ? bytesPerPixel - 1 - b : b);
                to[b] = static_cast<std::uint8_t>(value >> shift);
            }
        }
    }
    return out;
}

std::vector<Run> OpaqueRuns(const QImage& picture) {
    std::vector<Run> runs;
    if (picture.format() != QImage::Format_ARGB32 &&
        picture.format() != QImage::Format_ARGB32_Premultiplied)
        return runs;
    for (int y = 0; y < picture.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = 0; x < picture.width();) {
            if (qAlpha(row[x]) < 128) {
                ++x;
                continue;
            }
            const int start = x;
            // Alphas 0, 200, 255, 10 give one run, starting at 1 with length 2; runs end with
            // their row.
            while (x < picture.width() && qAlpha(row[x]) >= 128)
                ++x;
            runs.push_back({start, y, x - start});
        }
    }
    return runs;
}

} // namespace xembed
