// Loading hand pictures into a picture control: which files load, and that a
// file the bitmap reader would take only in part is refused while the control
// keeps the picture it held.
#include "platform/TImage.h"

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <sys/stat.h>

namespace {

constexpr int kHeaderBytes = 54; // file header and 40-byte info header

void PutLe(QByteArray& bytes, int at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A 32 x 32 picture, black with one red column, saved by Qt in `format`
// ("BMP": 24 bits per pixel for this picture, 1 bit when made monochrome).
QByteArray PictureBytes(const char* format, bool monochrome = false) {
    QImage image(32, 32, QImage::Format_RGB32);
    image.fill(Qt::black);
    for (int y = 0; y < 32; ++y)
        image.setPixel(5, y, qRgb(255, 0, 0));
    if (monochrome)
        image = image.convertToFormat(QImage::Format_Mono);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A 32 x 32 RLE8 bitmap whose data encodes one row and ends: the rest is
// left to the reader, as compressed data has no fixed size.
QByteArray ShortRle8Bytes() {
    QByteArray bytes(kHeaderBytes + 8 + 4, '\0');
    bytes[0] = 'B';
    bytes[1] = 'M';
    PutLe(bytes, 2, static_cast<std::uint32_t>(bytes.size()));
    PutLe(bytes, 10, kHeaderBytes + 8);
    PutLe(bytes, 14, 40);
    PutLe(bytes, 18, 32);
    PutLe(bytes, 22, 32);
    bytes[26] = 1;                              // planes
    bytes[28] = 8;                              // bits per pixel
    bytes[30] = 1;                              // BI_RLE8
    PutLe(bytes, 46, 2);                        // colours used
    PutLe(bytes, kHeaderBytes + 4, 0x00FF0000); // colour 1: red (blue, green, red, 0)
    const char data[] = {32, 1, 0, 1};          // 32 pixels of colour 1, end
    for (int i = 0; i < 4; ++i)
        bytes[kHeaderBytes + 8 + i] = data[i];
    return bytes;
}

QByteArray WithHeight(QByteArray bytes, std::int32_t height) {
    PutLe(bytes, 22, static_cast<std::uint32_t>(height));
    return bytes;
}

struct FileCase {
    const char* Name;
    std::function<QByteArray()> Bytes;
    bool Loads;

    friend void PrintTo(const FileCase& row, std::ostream* out) { *out << row.Name; }
};

const FileCase kFileCases[] = {
    {"Whole24Bit", [] { return PictureBytes("BMP"); }, true},
    {"Whole1Bit", [] { return PictureBytes("BMP", true); }, true},
    {"WholeTopDown", [] { return WithHeight(PictureBytes("BMP"), -32); }, true},
    {"CompressedShortDataLeftToTheReader", ShortRle8Bytes, true},
    {"RowsCutShort24Bit", [] { return PictureBytes("BMP").left(kHeaderBytes + 10 * 96); }, false},
    {"LastByteMissing", [] { return PictureBytes("BMP").chopped(1); }, false},
    {"RowsCutShort1Bit", [] { return PictureBytes("BMP", true).chopped(40); }, false},
    {"TopDownCutShort", [] { return WithHeight(PictureBytes("BMP"), -32).chopped(96); }, false},
    {"HeaderOnly", [] { return PictureBytes("BMP").left(kHeaderBytes); }, false},
    {"HugeDimensionsClaimed",
     [] {
         QByteArray bytes = PictureBytes("BMP");
         PutLe(bytes, 18, 4000);
         PutLe(bytes, 22, 4000);
         return bytes;
     },
     false},
    // Found by fuzzing: the pixel data this header claims (318767108 x
    // 67108875 pixels) overflowed the size computation.
    {"ClaimTooLargeToMultiply",
     [] {
         return QByteArray::fromBase64(
             "Qk1SAAAAAAAAAEYAAAAoAAAABAAAEwsAAAQAAAAgAAAAAAAAAAAA/wAAAQ==");
     },
     false},
    {"ZeroSize", [] { return QByteArray(); }, false},
    {"PngNamedBmp", [] { return PictureBytes("PNG"); }, false},
};

class LoadFromFileTest : public ::testing::TestWithParam<FileCase> {};

TEST_P(LoadFromFileTest, LoadsOnlyWholeBitmaps_KeepingThePreviousPictureOtherwise) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = QDir(folder.path()).filePath(QStringLiteral("h03.bmp"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(GetParam().Bytes());
    file.close();
    TImage control(nullptr, "StundeImage", 8, 8, 33, 33);
    QImage previous(4, 4, QImage::Format_RGB32);
    previous.fill(qRgb(0, 255, 0));
    control.SetPicture(previous);

    const bool loaded = control.LoadFromFile(path);

    ASSERT_EQ(loaded, GetParam().Loads);
    ASSERT_TRUE(control.HasPicture());
    if (loaded) {
        EXPECT_EQ(control.Picture().size(), QSize(32, 32));
    } else {
        EXPECT_EQ(control.Picture(), previous.convertToFormat(QImage::Format_RGB32));
    }
}

TEST(PictureControlTest, RefusesAPipe_WithoutWaitingForAWriter) {
    // Without the check this test blocks until CTest's time-out ends it.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = QDir(folder.path()).filePath(QStringLiteral("m05.bmp"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    TImage control(nullptr, "MinuteImage", 48, 8, 33, 33);

    EXPECT_FALSE(control.LoadFromFile(path));
    EXPECT_FALSE(control.HasPicture());
}

INSTANTIATE_TEST_SUITE_P(Files, LoadFromFileTest, ::testing::ValuesIn(kFileCases),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
