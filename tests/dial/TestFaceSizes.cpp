// The face at the sizes a tray draws it. The default face is composed from
// the hand pictures the build draws with pendalo-facegen (build/faces/default),
// the way the clock composes it; other faces are patterns of the sizes users'
// pictures come in.
#include "dial/FaceComposer.h"
#include "dial/FaceSizes.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {
const QSize Control(33, 33);

QImage HandPicture(char letter, int number) {
    return QImage(QStringLiteral(PENDALO_DEFAULT_FACES "/") +
                  QString::asprintf("%c%02d.bmp", letter, number));
}

// The tray icon of the default face at hour:minute, as the clock composes it.
QImage DefaultFace(int hour, int minute) {
    return ComposeFace(HandPicture('h', hour), HandPicture('m', minute), Control).Icon;
}

// A picture of the kind a user's face may be: a transparent corner, an opaque
// corner of several colours, and in between one-pixel lines and dots, some of
// them half transparent, so that every kind of neighbourhood occurs. The
// transparent pixels between them hold white, which must not show.
QImage PatternFace(QSize size) {
    QImage face(size, QImage::Format_ARGB32);
    const QRgb colours[] = {0xFFFF0000, 0xFF0000FF, 0xFF606060, 0xFFFFFFFF, 0x80C08040, 0xFF000000};
    for (int y = 0; y < size.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(face.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const bool transparentCorner = x < size.width() / 3 && y < size.height() / 3;
            const bool opaqueCorner = x >= size.width() * 2 / 3 && y >= size.height() * 2 / 3;
            const unsigned hash = unsigned(x * 7919 + y * 104729) % 11;
            if (transparentCorner)
                line[x] = 0;
            else if (opaqueCorner)
                line[x] = colours[(x / 3 + y / 5) % 4];
            else if (x % 5 == 0 || y % 7 == 0 || hash < 2)
                line[x] = colours[hash % 6];
            else
                line[x] = 0x00FFFFFF;
        }
    }
    return face;
}

enum class Face { Default, Pattern };

QImage Make(Face kind, QSize size) {
    return kind == Face::Default ? DefaultFace(10, 10) : PatternFace(size);
}

struct SizeCase {
    const char* Name;
    Face Kind;
    QSize FaceSize;
    QSize Slot;    // a square slot is asked for by its side
    int Multiple;  // each face pixel as a Multiple x Multiple block; 0: reduced
    QRect Content; // where the face lies in the picture; the rest is transparent
};

const SizeCase kSizeCases[] = {
    // The default face at every published side.
    {"Default32At16", Face::Default, {32, 32}, {16, 16}, 0, {0, 0, 16, 16}},
    {"Default32At22", Face::Default, {32, 32}, {22, 22}, 0, {0, 0, 22, 22}},
    {"Default32At24", Face::Default, {32, 32}, {24, 24}, 0, {0, 0, 24, 24}},
    {"Default32At32", Face::Default, {32, 32}, {32, 32}, 1, {0, 0, 32, 32}},
    {"Default32At64", Face::Default, {32, 32}, {64, 64}, 2, {0, 0, 64, 64}},
    {"Default32At96", Face::Default, {32, 32}, {96, 96}, 3, {0, 0, 96, 96}},
    // A larger picture: whole multiples only where they fit, centred.
    {"Square48At16", Face::Pattern, {48, 48}, {16, 16}, 0, {0, 0, 16, 16}},
    {"Square48At22", Face::Pattern, {48, 48}, {22, 22}, 0, {0, 0, 22, 22}},
    {"Square48At24", Face::Pattern, {48, 48}, {24, 24}, 0, {0, 0, 24, 24}},
    {"Square48At32", Face::Pattern, {48, 48}, {32, 32}, 0, {0, 0, 32, 32}},
    {"Square48At64", Face::Pattern, {48, 48}, {64, 64}, 1, {8, 8, 48, 48}},
    {"Square48At96", Face::Pattern, {48, 48}, {96, 96}, 2, {0, 0, 96, 96}},
    // A picture wider than high keeps its aspect.
    {"Wide40x30At16", Face::Pattern, {40, 30}, {16, 16}, 0, {0, 2, 16, 12}},
    {"Wide40x30At22", Face::Pattern, {40, 30}, {22, 22}, 0, {0, 2, 22, 17}},
    {"Wide40x30At24", Face::Pattern, {40, 30}, {24, 24}, 0, {0, 3, 24, 18}},
    {"Wide40x30At32", Face::Pattern, {40, 30}, {32, 32}, 0, {0, 4, 32, 24}},
    {"Wide40x30At64", Face::Pattern, {40, 30}, {64, 64}, 1, {12, 17, 40, 30}},
    {"Wide40x30At96", Face::Pattern, {40, 30}, {96, 96}, 2, {8, 18, 80, 60}},
    // A large picture is reduced at every side, by whole and by broken ratios.
    {"Large1024At16", Face::Pattern, {1024, 1024}, {16, 16}, 0, {0, 0, 16, 16}},
    {"Large1024At22", Face::Pattern, {1024, 1024}, {22, 22}, 0, {0, 0, 22, 22}},
    {"Large1024At24", Face::Pattern, {1024, 1024}, {24, 24}, 0, {0, 0, 24, 24}},
    {"Large1024At32", Face::Pattern, {1024, 1024}, {32, 32}, 0, {0, 0, 32, 32}},
    {"Large1024At64", Face::Pattern, {1024, 1024}, {64, 64}, 0, {0, 0, 64, 64}},
    {"Large1024At96", Face::Pattern, {1024, 1024}, {96, 96}, 0, {0, 0, 96, 96}},
    // XEmbed slots of any shape.
    {"SlotOf48", Face::Default, {32, 32}, {48, 48}, 1, {8, 8, 32, 32}},
    {"SlotOdd49x47", Face::Default, {32, 32}, {49, 47}, 1, {8, 7, 32, 32}},
    {"SlotWide80x40", Face::Default, {32, 32}, {80, 40}, 1, {24, 4, 32, 32}},
    {"SlotTall64x96", Face::Default, {32, 32}, {64, 96}, 2, {0, 16, 64, 64}},
    {"SlotTall24x48", Face::Default, {32, 32}, {24, 48}, 0, {0, 12, 24, 24}},
    {"SlotOfOnePixel", Face::Default, {32, 32}, {1, 1}, 0, {0, 0, 1, 1}},
    {"WideFaceInTallSlot", Face::Pattern, {40, 30}, {30, 80}, 0, {0, 28, 30, 23}},
};

QImage Draw(const QImage& face, QSize slot) {
    return slot.width() == slot.height() ? FaceForSide(face, slot.width()) : FaceInSlot(face, slot);
}

// The face pixels whose area a reduced pixel covers, in part or whole: the
// pixel at d of `to` covers [d * from / to, (d + 1) * from / to).
std::pair<int, int> Covered(int d, int from, int to) {
    return {int(std::int64_t(d) * from / to), int((std::int64_t(d + 1) * from + to - 1) / to)};
}

class FaceSizeTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(FaceSizeTest, IsTheFaceAtTheSizeItClaims) {
    const SizeCase& c = GetParam();
    const QImage face = Make(c.Kind, c.FaceSize);
    ASSERT_EQ(face.size(), c.FaceSize);

    const QImage drawn = Draw(face, c.Slot);

    ASSERT_EQ(drawn.size(), c.Slot);
    ASSERT_EQ(drawn.format(), QImage::Format_ARGB32);
    int wrong = 0; // report a few pixels, not thousands
    const auto check = [&](bool holds, int x, int y, const char* what) {
        if (!holds && ++wrong <= 5)
            ADD_FAILURE() << what << " at " << x << "," << y << ": " << std::hex
                          << drawn.pixel(x, y);
    };
    for (int y = 0; y < c.Slot.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(drawn.constScanLine(y));
        for (int x = 0; x < c.Slot.width(); ++x) {
            if (!c.Content.contains(x, y)) {
                check(qAlpha(line[x]) == 0, x, y, "border not transparent");
                continue;
            }
            const int cx = x - c.Content.left(), cy = y - c.Content.top();
            if (c.Multiple > 0) {
                check(line[x] == face.pixel(cx / c.Multiple, cy / c.Multiple), x, y,
                      "not the face pixel's block");
                continue;
            }
            // A reduced pixel holds what averaging the pixels under it makes:
            // transparent only over transparent pixels, opaque over opaque
            // ones, and between their least and greatest alpha and colour.
            const auto [x0, x1] = Covered(cx, face.width(), c.Content.width());
            const auto [y0, y1] = Covered(cy, face.height(), c.Content.height());
            int lowA = 255, highA = 0;
            int low[3] = {255, 255, 255}, high[3] = {0, 0, 0};
            for (int fy = y0; fy < y1; ++fy) {
                for (int fx = x0; fx < x1; ++fx) {
                    const QRgb p = face.pixel(fx, fy);
                    lowA = std::min(lowA, qAlpha(p));
                    highA = std::max(highA, qAlpha(p));
                    if (qAlpha(p) == 0)
                        continue;
                    const int rgb[3] = {qRed(p), qGreen(p), qBlue(p)};
                    for (int i = 0; i < 3; ++i) {
                        low[i] = std::min(low[i], rgb[i]);
                        high[i] = std::max(high[i], rgb[i]);
                    }
                }
            }
            const QRgb p = line[x];
            check(qAlpha(p) >= lowA && qAlpha(p) <= highA, x, y, "alpha outside the face's");
            check((qAlpha(p) == 0) == (highA == 0), x, y, "transparent over something, or not");
            if (qAlpha(p) == 0)
                continue;
            const int rgb[3] = {qRed(p), qGreen(p), qBlue(p)};
            for (int i = 0; i < 3; ++i)
                check(rgb[i] >= low[i] && rgb[i] <= high[i], x, y,
                      "a colour averaging never makes");
        }
    }
    if (c.Multiple > 0)
        return;
    // No opaque pixel of the face fades away: the reduced pixel that holds
    // its centre is at least a third opaque, or it is the edge of a shape
    // that shows, next to a pixel that is nearly opaque.
    const auto solidAt = [&](int x, int y) {
        return c.Content.contains(x, y) && qAlpha(drawn.pixel(x, y)) >= 242;
    };
    for (int fy = 0; fy < face.height(); ++fy) {
        for (int fx = 0; fx < face.width(); ++fx) {
            if (qAlpha(face.pixel(fx, fy)) != 255)
                continue;
            const int x = c.Content.left() + (2 * fx + 1) * c.Content.width() / (2 * face.width());
            const int y = c.Content.top() + (2 * fy + 1) * c.Content.height() / (2 * face.height());
            bool shows = 3 * qAlpha(drawn.pixel(x, y)) >= 255;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    shows = shows || ((dx != 0 || dy != 0) && solidAt(x + dx, y + dy));
            check(shows, x, y, "an opaque pixel faded");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, FaceSizeTest, ::testing::ValuesIn(kSizeCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(FaceSizes, PublishesTheSidesHostsDraw) {
    EXPECT_EQ(std::vector<int>(PublishedFaceSides.begin(), PublishedFaceSides.end()),
              (std::vector<int>{16, 18, 22, 24, 32, 44, 48, 64, 96}));
}

// Slot sizes from outside are not trusted: nothing is drawn for an empty or
// absurd one, and nothing from a null face.
TEST(FaceSizes, DrawsNothingForAnEmptyOrAbsurdSlot) {
    const QImage face = DefaultFace(3, 15);
    ASSERT_FALSE(face.isNull());
    const QSize absurd[] = {{0, 0},
                            {0, 16},
                            {16, 0},
                            {-1, -1},
                            {-16, 16},
                            {MaxFaceSide + 1, 16},
                            {16, MaxFaceSide + 1},
                            {100000, 100000},
                            {INT_MAX, INT_MAX},
                            {INT_MIN, INT_MIN}};
    for (const QSize slot : absurd) {
        SCOPED_TRACE(std::to_string(slot.width()) + "x" + std::to_string(slot.height()));
        EXPECT_TRUE(FaceInSlot(face, slot).isNull());
    }
    for (const int side : {0, -1, MaxFaceSide + 1, INT_MAX, INT_MIN}) {
        SCOPED_TRACE(side);
        EXPECT_TRUE(FaceForSide(face, side).isNull());
    }
    EXPECT_TRUE(FaceForSide(QImage(), 32).isNull());
    EXPECT_TRUE(FaceInSlot(QImage(), QSize(24, 24)).isNull());
    EXPECT_EQ(FaceForSide(face, MaxFaceSide).size(), QSize(MaxFaceSide, MaxFaceSide));
}

// A large shape keeps the smooth edge area averaging gives it: the floor
// that keeps small marks visible does not thicken it.
TEST(FaceSizes, LargeShapesKeepTheirSmoothEdges) {
    const QRect shape(100, 180, 800, 680);
    QImage face(1024, 1024, QImage::Format_ARGB32);
    face.fill(Qt::transparent);
    for (int y = shape.top(); y <= shape.bottom(); ++y)
        std::fill_n(reinterpret_cast<QRgb*>(face.scanLine(y)) + shape.left(), shape.width(),
                    QRgb(0xFFFF8000));
    const auto overlap = [](double lo, double hi, int from, int to) {
        return std::max(0.0, std::min(hi, double(to)) - std::max(lo, double(from)));
    };
    for (const int side : {16, 22, 24, 32, 96}) {
        SCOPED_TRACE(side);
        const QImage drawn = FaceForSide(face, side);
        const double step = 1024.0 / side;
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                const double covered =
                    overlap(x * step, (x + 1) * step, shape.left(), shape.right() + 1) *
                    overlap(y * step, (y + 1) * step, shape.top(), shape.bottom() + 1) /
                    (step * step);
                EXPECT_NEAR(qAlpha(drawn.pixel(x, y)), 255 * covered, 1) << x << "," << y;
            }
        }
    }
}

// A picture of another format is drawn as its ARGB32 form would be.
TEST(FaceSizes, TakesAnyFormat) {
    const QImage face = DefaultFace(7, 35);
    for (const QImage::Format format :
         {QImage::Format_ARGB32_Premultiplied, QImage::Format_RGBA8888, QImage::Format_RGB32}) {
        SCOPED_TRACE(int(format));
        const QImage other = face.convertToFormat(format);
        const QImage asArgb = other.convertToFormat(QImage::Format_ARGB32);
        for (const int side : PublishedFaceSides)
            EXPECT_EQ(FaceForSide(other, side), FaceForSide(asArgb, side)) << side;
    }
}

// The dial's marks of the default face: the pieces of the hour picture apart
// from the one at the centre, which is the hand.
using Mark = std::vector<QPoint>;
std::vector<Mark> MarksOf(const QImage& hour) {
    const QImage picture = hour.convertToFormat(QImage::Format_RGB32);
    const QRgb background = picture.pixel(0, 0);
    const int size = picture.width();
    std::vector<char> seen(std::size_t(size) * size);
    std::vector<Mark> marks;
    const QPoint centre(size / 2, size / 2);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            if (seen[y * size + x] || picture.pixel(x, y) == background)
                continue;
            Mark piece;
            std::vector<QPoint> open{{x, y}};
            seen[y * size + x] = 1;
            while (!open.empty()) {
                const QPoint p = open.back();
                open.pop_back();
                piece.push_back(p);
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        const QPoint q = p + QPoint(dx, dy);
                        if (q.x() < 0 || q.y() < 0 || q.x() >= size || q.y() >= size ||
                            seen[q.y() * size + q.x()] || picture.pixel(q) == background)
                            continue;
                        seen[q.y() * size + q.x()] = 1;
                        open.push_back(q);
                    }
                }
            }
            if (std::find(piece.begin(), piece.end(), centre) == piece.end())
                marks.push_back(piece);
        }
    }
    return marks;
}

// How far a pixel drawn over a grey panel stands out from it.
double Contrast(QRgb p, int panel) {
    const int most = std::max(
        {std::abs(qRed(p) - panel), std::abs(qGreen(p) - panel), std::abs(qBlue(p) - panel)});
    return qAlpha(p) / 255.0 * most;
}

class MarkContrastTest : public ::testing::TestWithParam<int> {};

// On a black and on a white panel, at every time the dial shows, each mark
// keeps a pixel that stands out at least a third as much as the mark itself
// at 32 px.
TEST_P(MarkContrastTest, EveryMarkKeepsAThirdOfItsContrast) {
    const int side = GetParam();
    for (int hour = 0; hour < 12; ++hour) {
        const QImage hourPicture = HandPicture('h', hour);
        ASSERT_FALSE(hourPicture.isNull()) << "no default face in " PENDALO_DEFAULT_FACES;
        const std::vector<Mark> marks = MarksOf(hourPicture);
        ASSERT_EQ(marks.size(), 12u) << "the default face's dial changed: look at this test";
        for (int minute = 0; minute < 60; minute += 5) {
            const QImage face = DefaultFace(hour, minute);
            ASSERT_EQ(face.size(), QSize(32, 32));
            const QImage drawn = FaceForSide(face, side);
            for (const Mark& mark : marks) {
                for (const int panel : {0, 255}) {
                    double own = 0;
                    for (const QPoint p : mark)
                        own = std::max(own, Contrast(face.pixel(p), panel));
                    double kept = 0;
                    for (int y = 0; y < side; ++y) {
                        const auto [y0, y1] = Covered(y, 32, side);
                        for (int x = 0; x < side; ++x) {
                            const auto [x0, x1] = Covered(x, 32, side);
                            // Named copies: clang 14 captures no structured bindings.
                            const bool over = std::any_of(
                                mark.begin(), mark.end(),
                                [&, x0 = x0, x1 = x1, y0 = y0, y1 = y1](QPoint p) {
                                    return p.x() >= x0 && p.x() < x1 && p.y() >= y0 && p.y() < y1;
                                });
                            if (over)
                                kept = std::max(kept, Contrast(drawn.pixel(x, y), panel));
                        }
                    }
                    EXPECT_GE(3 * kept, own)
                        << "mark at " << mark.front().x() << "," << mark.front().y() << " at "
                        << hour << ":" << minute << " on panel " << panel;
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(SmallSides, MarkContrastTest, ::testing::Values(16, 22, 24),
                         [](const auto& info) { return "Side" + std::to_string(info.param); });

} // namespace
