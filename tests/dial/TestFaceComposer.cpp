/*
 * Checks how the clock face is composed from an hour and a minute picture. The first tests set
 * single pixels and look at the resulting face, mask and icon, one rule at a time: the OR of the
 * two pictures, the top-left colour that becomes transparent, and the areas each step covers. The
 * later ones run ComposeFace and the pixel-by-pixel reference on the same generated pictures and
 * compare their results byte by byte. They also make sure that pictures handed in come back
 * unchanged. A deliberate change to the rules therefore has to be made in the reference too.
 */
#include "dial/FaceComposer.h"

#include "FaceComposerReference.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>

namespace {
constexpr QRgb Black = 0xFF000000;
constexpr QRgb White = 0xFFFFFFFF;
constexpr QRgb Red = 0xFFFF0000;
constexpr QRgb Blue = 0xFF0000FF;
constexpr QRgb Green = 0xFF00FF00;
// With this size the OR covers 33 - 1 = 32 columns and rows while the mask pass covers all 33, a
// difference that several tests below rely on.
const QSize Control(33, 33);

QImage Filled(int size, QRgb colour) {
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

QRgb At(const QImage& image, int x, int y) {
    // Forces the top byte to FF, so that a pixel compares equal to the colour constants whatever
    // its alpha is.
    return image.pixel(x, y) | Black;
}
bool Transparent(const ComposedFace& face, int x, int y) {
    return qAlpha(face.Icon.pixel(x, y)) == 0;
}
} // namespace

TEST(FaceComposer, OrsCrossingHandsAndMakesTheBackgroundTransparent) {
    QImage hour = Filled(32, Black);
    QImage minute = Filled(32, Black);
    hour.setPixel(5, 5, Red);
    hour.setPixel(6, 6, Red);
    minute.setPixel(6, 6, Blue);
    minute.setPixel(7, 7, Blue);

    const ComposedFace face = ComposeFace(hour, minute, Control);

    EXPECT_EQ(face.Uhr.size(), QSize(32, 32));
    EXPECT_EQ(At(face.Uhr, 5, 5), Red);
    // The OR works on the bits of the colours: FF0000 | 0000FF gives FF00FF, so crossing hands mix
    // and neither covers the other.
    EXPECT_EQ(At(face.Uhr, 6, 6), Red | Blue);
    EXPECT_EQ(At(face.Uhr, 7, 7), Blue);
    EXPECT_EQ(At(face.Uhr, 0, 0), Black);
    // Black at the top left is the reference colour here, so the mask is white there and the icon
    // transparent; the crossing at (6, 6) differs from it and is opaque.
    EXPECT_EQ(At(face.Maske, 0, 0), White);
    EXPECT_EQ(At(face.Maske, 6, 6), Black);
    EXPECT_TRUE(Transparent(face, 0, 0));
    EXPECT_FALSE(Transparent(face, 6, 6));
    EXPECT_EQ(face.Icon.pixel(6, 6), Red | Blue);
}

TEST(FaceComposer, TakesTheReferenceColourFromTheTopLeftPixel) {
    // A hand through the corner: everything of the hand's colour goes.
    QImage hour = Filled(32, Black);
    // The corner pixel makes green the reference colour. The green pixel at (10, 10) matches it
    // and is blanked to black, while the black background no longer matches and stays opaque.
    hour.setPixel(0, 0, Green);
    hour.setPixel(10, 10, Green);
    hour.setPixel(11, 11, Red);

    const ComposedFace face = ComposeFace(hour, Filled(32, Black), Control);

    EXPECT_TRUE(Transparent(face, 0, 0));
    EXPECT_TRUE(Transparent(face, 10, 10));
    EXPECT_EQ(At(face.Uhr, 10, 10), Black);
    EXPECT_FALSE(Transparent(face, 5, 5)); // black is opaque now
    EXPECT_FALSE(Transparent(face, 11, 11));
}

TEST(FaceComposer, WhiteBackgroundSwallowsADarkHand) {
    QImage hour = Filled(32, White);
    hour.setPixel(4, 4, Black);
    // At (4, 4) the OR gives black | white = white, so the hand is gone before the mask pass. That
    // pass then finds the white reference colour everywhere and writes black into the face.
    const ComposedFace face = ComposeFace(hour, Filled(32, White), Control);
    EXPECT_EQ(At(face.Uhr, 4, 4), Black); // white everywhere, all transparent, set to black
    EXPECT_TRUE(Transparent(face, 4, 4));
}

TEST(FaceComposer, OrCoversThirtyTwoPixelsWhileTheMaskPassCoversThirtyThree) {
    QImage hour = Filled(33, Black);
    QImage minute = Filled(33, Black);
    minute.setPixel(31, 31, Blue);
    minute.setPixel(32, 5, Blue); // rightmost column takes no part
    minute.setPixel(5, 32, Blue); // bottom row neither
    hour.setPixel(32, 6, Red);    // but the mask pass reaches the face there

    // The OR is min(33 - 1, 33, 33) = 32 wide and high, so it reaches (31, 31) but not column or
    // row 32. The blue at (32, 5) never gets into the face, which stays black there and turns
    // transparent, while the hour picture's own red at (32, 6) is compared in the mask pass and
    // stays opaque.
    const ComposedFace face = ComposeFace(hour, minute, Control);

    EXPECT_EQ(At(face.Uhr, 31, 31), Blue);
    EXPECT_EQ(At(face.Uhr, 32, 5), Black);
    EXPECT_EQ(At(face.Uhr, 5, 32), Black);
    EXPECT_TRUE(Transparent(face, 32, 5));
    EXPECT_FALSE(Transparent(face, 32, 6));
    EXPECT_EQ(At(face.Maske, 32, 6), Black);
}

TEST(FaceComposer, AnEmptyControlComposesAsWhite) {
    // No hour picture: a white 33 x 33 face, white everywhere after the OR.
    const ComposedFace face = ComposeFace(std::nullopt, Filled(32, Black), Control);
    EXPECT_EQ(face.Uhr.size(), QSize(33, 33));
    EXPECT_TRUE(Transparent(face, 20, 20));

    // No minute picture: the OR with white turns the covered square white,
    // so only the 33rd row and column keep the hour picture's colour.
    QImage hour = Filled(32, Red);
    const ComposedFace blank = ComposeFace(hour, std::nullopt, Control);
    EXPECT_EQ(At(blank.Maske, 10, 10), White);
}

TEST(FaceComposer, LargerPicturesKeepTheirColoursBeyondTheMaskPass) {
    QImage hour = Filled(40, Black);
    hour.setPixel(36, 36, Red);
    hour.setPixel(37, 37, White);

    // The mask pass ends at column and row 32. Beyond it a pixel is no longer compared with the
    // reference colour but only with white, so black at (35, 35) stays opaque although black at
    // (10, 10) became transparent.
    const ComposedFace face = ComposeFace(hour, Filled(40, Black), Control);

    EXPECT_EQ(face.Icon.size(), QSize(40, 40));
    EXPECT_TRUE(Transparent(face, 10, 10));
    EXPECT_FALSE(Transparent(face, 36, 36)); // opaque, in the face's colour
    EXPECT_EQ(face.Icon.pixel(36, 36), Red);
    EXPECT_FALSE(Transparent(face, 35, 35)); // black beyond the pass stays opaque
    EXPECT_TRUE(Transparent(face, 37, 37));  // white there is transparent
}

TEST(FaceComposer, UsesTheSmallerPictureWhereSizesDiffer) {
    QImage hour = Filled(32, Black);
    QImage minute = Filled(8, Black);
    minute.setPixel(7, 7, Blue);
    hour.setPixel(8, 8, Red);
    // The OR stops where the smaller picture ends, min(32, 32, 8) = 8, so it covers columns and
    // rows 0 to 7. The hour picture's red at (8, 8) lies just outside and is kept.
    const ComposedFace face = ComposeFace(hour, minute, Control);
    EXPECT_EQ(face.Uhr.size(), QSize(32, 32));
    EXPECT_EQ(At(face.Uhr, 7, 7), Blue);
    EXPECT_EQ(At(face.Uhr, 8, 8), Red);
}

// --- The same bits as the composition pixel by pixel ----------------------------

namespace {

// Noise of a few colours, so that the face's top-left colour, white and
// black all come up often, with the unused top byte of the 32-bit pixels
// left as it falls when `rawTopByte` is set (a bitmap's memory may hold it so).
QImage Noise(int width, int height, unsigned seed, bool rawTopByte = false) {
    QImage image(width, height, QImage::Format_RGB32);
    // The sequence depends on the seed alone, so a failing case comes out the same on every run.
    // The arithmetic relies on the wrap-around of unsigned 32-bit numbers.
    std::uint32_t state = seed * 2654435761u + 1;
    const QRgb colours[] = {Black, White, Red, Blue, Green, 0xFF123456, 0xFFFFFF00};
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            state = state * 1664525u + 1013904223u;
            // Takes the high bits, as the low ones of such a generator repeat after short periods.
            // A top byte of 60, for example, picks 60 % 7 = 4, which is green.
            QRgb colour = colours[(state >> 24) % std::size(colours)];
            if (rawTopByte)
                colour = (colour & 0x00FFFFFF) | ((state >> 8) & 0xFF000000);
            row[x] = colour;
        }
    }
    return image;
}

// A hand from the centre to the rim on black, as the face generator draws.
QImage Hand(int size, QRgb colour, int fromX, int fromY) {
    QImage image = Filled(size, Black);
    // Steps from the given end to the centre in size / 2 equal parts, both ends included. For size
    // 32 from (16, 4), step 8 lands on y = 4 + 12 * 8 / 16 = 10 and step 16 on the centre (16,
    // 16). The size must be at least 2, or the division is by zero.
    for (int i = 0; i <= size / 2; ++i)
        image.setPixel(fromX + (size / 2 - fromX) * i / (size / 2),
                       fromY + (size / 2 - fromY) * i / (size / 2), colour);
    return image;
}

QImage Converted(const QImage& image, QImage::Format format) {
    return image.convertToFormat(format);
}

QImage WithAlpha(int size) {
    // Every third diagonal is fully transparent and the rest partly so, which brings alpha into
    // the conversion to RGB32. qRgba keeps the low eight bits of each value, so in a picture of 40
    // the red at x = 39 is 312 - 256 = 56.
    QImage image(size, size, QImage::Format_ARGB32);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            image.setPixel(x, y, qRgba(x * 8, y * 8, 128, (x + y) % 3 == 0 ? 0 : 200));
    return image;
}

struct FaceFixture {
    const char* Name;
    // A function and not a picture, so that the images are built when the case runs and not with
    // the static table. An empty optional means no picture, which is a different input from an
    // optional holding a null QImage.
    std::function<std::optional<QImage>()> Stunde;
    std::function<std::optional<QImage>()> Minute;
    QSize Control = QSize(33, 33);
};

void PrintTo(const FaceFixture& fixture, std::ostream* out) {
    *out << fixture.Name;
}

// The bytes of every row, not only the colours QImage's comparison looks at
// (it ignores the unused byte of 32-bit RGB pixels), and what drawing reads.
void ExpectSameBits(const QImage& got, const QImage& want, const char* what) {
    SCOPED_TRACE(what);
    // Format and size must agree before the rows are compared, since the comparison reads as many
    // bytes from one image as from the other; ASSERT leaves the function if they do not.
    ASSERT_EQ(got.format(), want.format());
    ASSERT_EQ(got.size(), want.size());
    EXPECT_EQ(got.dotsPerMeterX(), want.dotsPerMeterX());
    EXPECT_EQ(got.dotsPerMeterY(), want.dotsPerMeterY());
    EXPECT_EQ(got.devicePixelRatio(), want.devicePixelRatio());
    // The bytes that hold pixels, without the padding at the end of a scan line, whose content
    // means nothing. A row of 33 pixels at 32 bits has 132 bytes; one of 35 pixels at one bit has
    // (35 + 7) / 8 = 5, although its line takes 8.
    const auto rowBytes = (static_cast<std::size_t>(got.width()) * got.depth() + 7) / 8;
    for (int y = 0; y < got.height(); ++y)
        ASSERT_EQ(std::memcmp(got.constScanLine(y), want.constScanLine(y), rowBytes), 0)
            << "row " << y;
}

class FaceComposerBits : public ::testing::TestWithParam<FaceFixture> {};

TEST_P(FaceComposerBits, EqualTheCompositionPixelByPixel) {
    const FaceFixture& fixture = GetParam();
    const std::optional<QImage> stunde = fixture.Stunde();
    const std::optional<QImage> minute = fixture.Minute();
    // copy() duplicates the pixels. A plain assignment would share them with the picture handed
    // in, and a write into the shared memory would then change both and go unnoticed.
    const QImage stundeBefore = stunde ? stunde->copy() : QImage();

    const ComposedFace got = ComposeFace(stunde, minute, fixture.Control);
    const ComposedFace want = reference::ComposeFacePixelByPixel(stunde, minute, fixture.Control);

    ExpectSameBits(got.Uhr, want.Uhr, "Uhr");
    ExpectSameBits(got.Maske, want.Maske, "Maske");
    ExpectSameBits(got.Icon, want.Icon, "Icon");
    if (stunde)
        ExpectSameBits(*stunde, stundeBefore, "the hour picture handed in");
}

std::optional<QImage> None() {
    return std::nullopt;
}

// The rows vary sizes, formats, missing pictures and the control. In NoiseWideAndFlat the OR
// covers 9 x 5 pixels and the mask pass 33 x 5. A control of one pixel leaves an OR of zero width
// and a mask pass of a single pixel; one of 64 is cut to the pictures' 32 in both steps; one of 20
// x 36 gives 19 x 35 and 20 x 36, so mixing up width and height would show.
const FaceFixture kFaceFixtures[] = {
    {"DefaultHands32", [] { return Hand(32, 0xFFFFA000, 16, 4); },
     [] { return Hand(32, 0xFF00A0FF, 28, 16); }},
    {"HandThroughTheCorner", [] { return Hand(32, Green, 0, 0); },
     [] { return Hand(32, Red, 31, 0); }},
    {"WhiteBackgrounds", [] { return Filled(32, White); }, [] { return Noise(32, 32, 1); }},
    {"Noise33", [] { return Noise(33, 33, 2); }, [] { return Noise(33, 33, 3); }},
    {"Noise40", [] { return Noise(40, 40, 4); }, [] { return Noise(40, 40, 5); }},
    {"NoiseWideAndFlat", [] { return Noise(70, 5, 6); }, [] { return Noise(9, 80, 7); }},
    {"OnePixel", [] { return Noise(1, 1, 8); }, [] { return Noise(1, 1, 9); }},
    {"OneRow", [] { return Noise(50, 1, 10); }, [] { return Noise(50, 1, 11); }},
    {"OneColumn", [] { return Noise(1, 50, 12); }, [] { return Noise(50, 50, 13); }},
    {"SmallMinutePicture", [] { return Noise(32, 32, 14); }, [] { return Noise(8, 8, 15); }},
    {"SmallHourPicture", [] { return Noise(8, 8, 16); }, [] { return Noise(32, 32, 17); }},
    {"UnusedTopByteAsItFalls", [] { return Noise(36, 36, 18, true); },
     [] { return Noise(36, 36, 19, true); }},
    {"NoHourPicture", None, [] { return Noise(32, 32, 20); }},
    {"NoMinutePicture", [] { return Noise(32, 32, 21); }, None},
    {"NoPictureAtAll", None, None},
    {"NullPictures", [] { return std::optional<QImage>(QImage()); },
     [] { return std::optional<QImage>(QImage()); }},
    {"Large", [] { return Noise(1024, 1024, 22); }, [] { return Noise(1024, 1024, 23); }},
    {"Argb32", [] { return WithAlpha(32); }, [] { return WithAlpha(32); }},
    {"Argb32Premultiplied",
     [] { return Converted(WithAlpha(33), QImage::Format_ARGB32_Premultiplied); },
     [] { return Noise(33, 33, 24); }},
    {"Indexed8", [] { return Converted(Noise(32, 32, 25), QImage::Format_Indexed8); },
     [] { return Converted(Noise(32, 32, 26), QImage::Format_Indexed8); }},
    {"Mono", [] { return Converted(Noise(35, 35, 27), QImage::Format_Mono); },
     [] { return Converted(Noise(35, 35, 28), QImage::Format_MonoLSB); }},
    {"Grayscale8", [] { return Converted(Noise(32, 32, 29), QImage::Format_Grayscale8); },
     [] { return Noise(32, 32, 30); }},
    {"Rgb16AndRgb888", [] { return Converted(Noise(32, 32, 31), QImage::Format_RGB16); },
     [] { return Converted(Noise(32, 32, 32), QImage::Format_RGB888); }},
    {"Rgba8888", [] { return Converted(WithAlpha(40), QImage::Format_RGBA8888); },
     [] { return Converted(Noise(40, 40, 33), QImage::Format_RGBX8888); }},
    {"ControlOfOnePixel", [] { return Noise(32, 32, 34); }, [] { return Noise(32, 32, 35); },
     QSize(1, 1)},
    {"ControlLargerThanThePictures", [] { return Noise(32, 32, 36); },
     [] { return Noise(32, 32, 37); }, QSize(64, 64)},
    {"ControlNotSquare", [] { return Noise(40, 40, 38); }, [] { return Noise(40, 40, 39); },
     QSize(20, 36)},
};

INSTANTIATE_TEST_SUITE_P(Fixtures, FaceComposerBits, ::testing::ValuesIn(kFaceFixtures),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(FaceComposer, ComposesAPictureWithItselfAndLeavesItAlone) {
    // The same picture as hour and minute, as one image shared by both.
    const QImage picture = Noise(34, 34, 40, true);
    const QImage before = picture.copy();
    // Both arguments share one block of pixels with `picture`, so the composer may not write into
    // its input. A colour ORed with itself stays as it is, so the results come from the mask pass
    // alone.
    const ComposedFace got = ComposeFace(picture, picture, Control);
    const ComposedFace want = reference::ComposeFacePixelByPixel(picture, picture, Control);
    ExpectSameBits(got.Uhr, want.Uhr, "Uhr");
    ExpectSameBits(got.Maske, want.Maske, "Maske");
    ExpectSameBits(got.Icon, want.Icon, "Icon");
    ExpectSameBits(picture, before, "the picture handed in");
}

} // namespace
