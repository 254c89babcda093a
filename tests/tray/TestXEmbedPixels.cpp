// The XEmbed icon's arithmetic apart from the server: the slot it believes
// in, and the face's pixels in the layouts servers use.
#include "tray/XEmbedPixels.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

using namespace xembed;

// Width and Height are plain ints beside the QSize of the slot held so far, so a row can carry
// sizes no slot may have, zero and negative ones included.
struct SlotCase {
    const char* Name;
    QSize Last;
    int Width;
    int Height;
    QSize Slot;

    // GoogleTest finds this by argument lookup and prints the row's name instead of its raw bytes.
    friend void PrintTo(const SlotCase& row, std::ostream* out) { *out << row.Name; }
};

// One bad side discards both: 48 by 0 keeps 24 by 24, not 48 by 24. Too large a side is cut to the
// bound instead.
const SlotCase kSlotCases[] = {
    {"TraySize", {32, 32}, 24, 24, {24, 24}},
    {"Wide", {32, 32}, 80, 40, {80, 40}},
    {"ZeroKeepsTheLast", {24, 24}, 0, 0, {24, 24}},
    {"OneSideZeroKeepsTheLast", {24, 24}, 48, 0, {24, 24}},
    {"HugeIsBounded", {24, 24}, 65535, 65535, {MostSlotSide, MostSlotSide}},
    {"NegativeKeepsTheLast", {24, 24}, -5, 30, {24, 24}},
    {"OnePixel", {24, 24}, 1, 1, {1, 1}},
};

class SlotTest : public ::testing::TestWithParam<SlotCase> {};

TEST_P(SlotTest, TakesTheToldSizeWithinBounds) {
    EXPECT_EQ(ToldSlot(GetParam().Last, GetParam().Width, GetParam().Height), GetParam().Slot);
}

INSTANTIATE_TEST_SUITE_P(Sizes, SlotTest, ::testing::ValuesIn(kSlotCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(AskedSlot, IsThePicturesSizeWithinBounds) {
    EXPECT_EQ(AskedSlot({32, 32}), QSize(32, 32));
    EXPECT_EQ(AskedSlot({2000, 2000}), QSize(MostSlotSide, MostSlotSide));
    // An empty pair of braces makes an invalid QSize, -1 by -1, which falls back to the default
    // side.
    EXPECT_EQ(AskedSlot({}), QSize(DefaultSide, DefaultSide));
}

PixelLayout TrueColour(int depth, int bits, bool msb = false) {
    PixelLayout layout;
    layout.RedMask = 0xFF0000;
    layout.GreenMask = 0x00FF00;
    layout.BlueMask = 0x0000FF;
    layout.Depth = depth;
    layout.BitsPerPixel = bits;
    layout.ScanlinePad = 32;
    layout.MostSignificantFirst = msb;
    return layout;
}

// With a pad of 32 bits, a row of one 16-bit pixel fills four bytes, two of them padding.
PixelLayout Rgb565() {
    PixelLayout layout;
    layout.RedMask = 0xF800;
    layout.GreenMask = 0x07E0;
    layout.BlueMask = 0x001F;
    layout.Depth = 16;
    layout.BitsPerPixel = 16;
    layout.ScanlinePad = 32;
    return layout;
}

// ARGB32 is not premultiplied, so a half-transparent colour keeps its exact channel values.
QImage OnePixel(QRgb colour) {
    QImage picture(1, 1, QImage::Format_ARGB32);
    picture.setPixel(0, 0, colour);
    return picture;
}

TEST(Pixels, PlaceEachChannelInItsMaskInTheServersByteOrder) {
    const QImage picture = OnePixel(qRgba(0x12, 0x34, 0x56, 0x80));

    // At depth 24 the fourth byte belongs to no channel and stays zero, although the picture's
    // alpha is 0x80.
    EXPECT_EQ(Pixels(picture, TrueColour(24, 32), 0, 1),
              (std::vector<std::uint8_t>{0x56, 0x34, 0x12, 0x00}));
    EXPECT_EQ(Pixels(picture, TrueColour(32, 32), 0, 1),
              (std::vector<std::uint8_t>{0x56, 0x34, 0x12, 0x80}));
    // The same value, 0x80123456, with its highest byte first.
    EXPECT_EQ(Pixels(picture, TrueColour(32, 32, true), 0, 1),
              (std::vector<std::uint8_t>{0x80, 0x12, 0x34, 0x56}));
    // 0x12 >> 3 = 2, 0x34 >> 2 = 13, 0x56 >> 3 = 10: 00010 001101 01010.
    EXPECT_EQ(Pixels(picture, Rgb565(), 0, 1), (std::vector<std::uint8_t>{0xAA, 0x11, 0, 0}));
}

TEST(Pixels, RowsOutsideThePictureOrAnUnusableLayoutGiveNothing) {
    const QImage picture = OnePixel(qRgb(1, 2, 3));
    PixelLayout odd = TrueColour(24, 32);
    odd.ScanlinePad = 0;
    // A depth of 40 cannot fit in 32 bits per pixel.
    PixelLayout deep = TrueColour(40, 32);

    // The picture has a single row, so asking for two yields nothing, not a shortened result.
    EXPECT_TRUE(Pixels(picture, TrueColour(24, 32), 0, 2).empty());
    EXPECT_TRUE(Pixels(picture, TrueColour(24, 32), -1, 1).empty());
    EXPECT_TRUE(Pixels(picture, odd, 0, 1).empty());
    EXPECT_TRUE(Pixels(picture, deep, 0, 1).empty());
    EXPECT_TRUE(Pixels(QImage(), TrueColour(24, 32), 0, 1).empty());
    EXPECT_EQ(RowBytes(0, TrueColour(24, 32)), std::nullopt);
    // X11 carries widths in 16 bits, so 70000 is beyond 65535.
    EXPECT_EQ(RowBytes(70000, TrueColour(24, 32)), std::nullopt);
}

TEST(BandRows, FillRequestsAndNeverLeaveARowOut) {
    // Rows of 128 bytes fit 2048 times into 262144. A row larger than the limit still counts as
    // one, so a loop advancing by the result moves on, and a zero row size must not divide.
    EXPECT_EQ(BandRows(128, 1 << 18), (1 << 18) / 128);
    EXPECT_EQ(BandRows(1 << 20, 1 << 18), 1);
    EXPECT_EQ(BandRows(0, 1 << 18), 1);
}

} // namespace
