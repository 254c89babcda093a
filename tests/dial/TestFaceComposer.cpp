#include "dial/FaceComposer.h"

#include <gtest/gtest.h>

namespace {
constexpr QRgb Black = 0xFF000000;
constexpr QRgb White = 0xFFFFFFFF;
constexpr QRgb Red = 0xFFFF0000;
constexpr QRgb Blue = 0xFF0000FF;
constexpr QRgb Green = 0xFF00FF00;
const QSize Control(33, 33);

QImage Filled(int size, QRgb colour) {
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

QRgb At(const QImage& image, int x, int y) {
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
    EXPECT_EQ(At(face.Uhr, 6, 6), Red | Blue);
    EXPECT_EQ(At(face.Uhr, 7, 7), Blue);
    EXPECT_EQ(At(face.Uhr, 0, 0), Black);
    EXPECT_EQ(At(face.Maske, 0, 0), White);
    EXPECT_EQ(At(face.Maske, 6, 6), Black);
    EXPECT_TRUE(Transparent(face, 0, 0));
    EXPECT_FALSE(Transparent(face, 6, 6));
    EXPECT_EQ(face.Icon.pixel(6, 6), Red | Blue);
}

TEST(FaceComposer, TakesTheReferenceColourFromTheTopLeftPixel) {
    // A hand through the corner: everything of the hand's colour goes.
    QImage hour = Filled(32, Black);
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
    const ComposedFace face = ComposeFace(hour, minute, Control);
    EXPECT_EQ(face.Uhr.size(), QSize(32, 32));
    EXPECT_EQ(At(face.Uhr, 7, 7), Blue);
    EXPECT_EQ(At(face.Uhr, 8, 8), Red);
}
