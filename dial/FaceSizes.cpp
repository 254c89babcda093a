#include "dial/FaceSizes.h"

#include <QRgb>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {
// The least opacity, as a fraction of the opaque pixel's own, of a reduced
// pixel that holds the centre of an opaque pixel of the face. Area averaging
// alone leaves a one-pixel mark a quarter opaque at half the size, and an
// eighth where it falls across four pixels: too faint to see on a panel. At
// 0.45 every such mark keeps a pixel with close to half its contrast.
constexpr double kCoverageFloor = 0.45;

// A reduced pixel at least this opaque is part of a solid shape. The floor
// is not applied next to one: the pixel is the edge of that shape, which
// keeps the smooth coverage averaging gives it, and needs no help to be seen.
constexpr double kSolid = 0.95;

// One axis of a reduction from `from` pixels of the face to `to` pixels of
// the result (to < from, or equal where only the other axis shrinks).
// Lengths count in 1/to of a face pixel, so that every overlap is a whole
// number: face pixel i spans [i * to, (i + 1) * to), result pixel d spans
// [d * from, (d + 1) * from), and the overlaps of each result pixel sum to
// `from`.
struct Axis {
    std::vector<int> first;             // per result pixel, its first face pixel
    std::vector<int> offset;            // per result pixel, where its weights start
    std::vector<std::uint32_t> weights; // overlaps, result pixel by result pixel
    std::vector<int> owner;             // per face pixel, the result pixel holding its centre
};

Axis MakeAxis(int from, int to) {
    Axis axis;
    axis.first.resize(to);
    axis.offset.resize(to + 1);
    axis.owner.resize(from);
    for (int d = 0; d < to; ++d) {
        const std::int64_t lo = std::int64_t(d) * from;
        const std::int64_t hi = lo + from;
        const int first = int(lo / to);
        const int end = int((hi + to - 1) / to);
        axis.first[d] = first;
        axis.offset[d] = int(axis.weights.size());
        for (int i = first; i < end; ++i) {
            const std::int64_t start = std::max<std::int64_t>(std::int64_t(i) * to, lo);
            const std::int64_t stop = std::min<std::int64_t>(std::int64_t(i + 1) * to, hi);
            axis.weights.push_back(std::uint32_t(stop - start));
        }
    }
    axis.offset[to] = int(axis.weights.size());
    for (int i = 0; i < from; ++i)
        axis.owner[i] = int((std::int64_t(i) * 2 + 1) * to / (std::int64_t(from) * 2));
    return axis;
}

// Alpha-weighted sums of one result pixel: alpha, and each colour times
// alpha, each weighted by the area of the face pixel inside the result pixel.
struct Sums {
    std::uint64_t a = 0, r = 0, g = 0, b = 0;
};

// One row of the result while it is reduced: the sums of its pixels and the
// greatest alpha of the face pixels whose centres they hold.
struct Row {
    std::vector<Sums> sums;
    std::vector<int> peak;
};

void SumRow(const QImage& face, const Axis& xs, const Axis& ys, int y, Row& row) {
    const int width = int(row.sums.size());
    std::fill(row.sums.begin(), row.sums.end(), Sums{});
    std::fill(row.peak.begin(), row.peak.end(), 0);
    for (int k = ys.offset[y]; k < ys.offset[y + 1]; ++k) {
        const int j = ys.first[y] + (k - ys.offset[y]);
        const std::uint64_t wy = ys.weights[k];
        const bool owned = ys.owner[j] == y;
        const QRgb* in = reinterpret_cast<const QRgb*>(face.constScanLine(j));
        for (int x = 0; x < width; ++x) {
            Sums s;
            int most = 0;
            const QRgb* p = in + xs.first[x];
            for (int m = xs.offset[x]; m < xs.offset[x + 1]; ++m, ++p) {
                const std::uint32_t a = qAlpha(*p);
                const std::uint64_t wa = std::uint64_t(xs.weights[m]) * a;
                s.a += wa;
                s.r += wa * qRed(*p);
                s.g += wa * qGreen(*p);
                s.b += wa * qBlue(*p);
                if (owned && xs.owner[p - in] == x)
                    most = std::max(most, int(a));
            }
            Sums& t = row.sums[x];
            t.a += wy * s.a;
            t.r += wy * s.r;
            t.g += wy * s.g;
            t.b += wy * s.b;
            row.peak[x] = std::max(row.peak[x], most);
        }
    }
}

// Reduces `face` (ARGB32) to width x height and writes it into `out` at
// (left, top). Each result pixel is the alpha-weighted mean of the face
// pixels under it, with the coverage floor where no neighbour is solid. Three
// rows are kept at a time, the one written and its neighbours.
void Reduce(const QImage& face, int width, int height, QImage& out, int left, int top) {
    const Axis xs = MakeAxis(face.width(), width);
    const Axis ys = MakeAxis(face.height(), height);
    const double area = double(face.width()) * double(face.height());
    const double solid = kSolid * 255 * area;
    Row rows[3];
    for (Row& row : rows) {
        row.sums.resize(width);
        row.peak.resize(width);
    }
    SumRow(face, xs, ys, 0, rows[0]);
    if (height > 1)
        SumRow(face, xs, ys, 1, rows[1]);
    for (int y = 0; y < height; ++y) {
        const Row& here = rows[y % 3];
        const Row* above = y > 0 ? &rows[(y + 2) % 3] : nullptr;
        const Row* below = y + 1 < height ? &rows[(y + 1) % 3] : nullptr;
        const auto isSolid = [&](const Row* row, int x) {
            return row && x >= 0 && x < width && double(row->sums[x].a) >= solid;
        };
        QRgb* o = reinterpret_cast<QRgb*>(out.scanLine(top + y)) + left;
        for (int x = 0; x < width; ++x) {
            const Sums& s = here.sums[x];
            if (s.a == 0)
                continue;
            double alpha = double(s.a) / area;
            bool besideSolid = isSolid(&here, x - 1) || isSolid(&here, x + 1);
            for (int dx = -1; dx <= 1 && !besideSolid; ++dx)
                besideSolid = isSolid(above, x + dx) || isSolid(below, x + dx);
            if (!besideSolid)
                alpha = std::max(alpha, kCoverageFloor * here.peak[x]);
            const int a = std::clamp(int(alpha + 0.5), 1, 255);
            const auto mean = [&](std::uint64_t c) { return int((c + s.a / 2) / s.a); };
            o[x] = qRgba(mean(s.r), mean(s.g), mean(s.b), a);
        }
        // The row above is no longer needed; its buffer takes the row after next.
        if (y + 2 < height)
            SumRow(face, xs, ys, y + 2, rows[(y + 2) % 3]);
    }
}

// Writes `face` (ARGB32) into `out` at (left, top), each pixel as a k x k block.
void Repeat(const QImage& face, int k, QImage& out, int left, int top) {
    const int width = face.width();
    for (int y = 0; y < face.height(); ++y) {
        const QRgb* in = reinterpret_cast<const QRgb*>(face.constScanLine(y));
        QRgb* first = reinterpret_cast<QRgb*>(out.scanLine(top + y * k)) + left;
        for (int x = 0; x < width; ++x)
            std::fill_n(first + x * k, k, in[x]);
        for (int r = 1; r < k; ++r)
            std::memcpy(reinterpret_cast<QRgb*>(out.scanLine(top + y * k + r)) + left, first,
                        sizeof(QRgb) * std::size_t(width) * std::size_t(k));
    }
}
} // namespace

QImage FaceInSlot(const QImage& face, QSize slot) {
    if (face.isNull() || slot.width() < 1 || slot.height() < 1 || slot.width() > MaxFaceSide ||
        slot.height() > MaxFaceSide)
        return QImage();
    const QImage source = face.convertToFormat(QImage::Format_ARGB32);
    QImage out(slot, QImage::Format_ARGB32);
    if (source.isNull() || out.isNull())
        return QImage();
    out.fill(Qt::transparent);

    const std::int64_t w = source.width(), h = source.height();
    const std::int64_t sw = slot.width(), sh = slot.height();
    const std::int64_t k = std::min(sw / w, sh / h);
    if (k >= 1) {
        Repeat(source, int(k), out, int((sw - k * w) / 2), int((sh - k * h) / 2));
        return out;
    }
    // The face is reduced by the smaller of the two ratios, so that it keeps
    // its aspect; the other side is rounded to the nearest pixel.
    std::int64_t width = sw, height = sh;
    if (sw * h <= sh * w)
        height = std::clamp<std::int64_t>((2 * h * sw + w) / (2 * w), 1, sh);
    else
        width = std::clamp<std::int64_t>((2 * w * sh + h) / (2 * h), 1, sw);
    Reduce(source, int(width), int(height), out, int((sw - width) / 2), int((sh - height) / 2));
    return out;
}

QImage FaceForSide(const QImage& face, int side) {
    return FaceInSlot(face, QSize(side, side));
}
