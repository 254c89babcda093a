#include "platform/TImage.h"

#include "os/PlainFile.h"

#include <QFile>
#include <QImageReader>
#include <QPainter>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace {

// Qt's bitmap reader takes an uncompressed bitmap whose pixel rows are cut
// short as a whole picture and leaves the missing rows as the memory held
// them. Such a file is no valid bitmap (the classic reader fails on the short
// read), so it is refused by what its own header promises: the pixel data
// starts at the offset in the file header and holds |height| rows of
// width * bits per pixel, each padded to four bytes. Compressed bitmaps and
// headers the check does not know are left to the reader.
bool PixelDataCutShort(QFile& file) {
    const QByteArray head = file.read(34);
    if (head.size() < 26 || !head.startsWith("BM"))
        return false;
    const auto byte = [&](int at) {
        return static_cast<std::uint32_t>(static_cast<std::uint8_t>(head[at]));
    };
    const auto u16 = [&](int at) { return byte(at) | byte(at + 1) << 8; };
    const auto u32 = [&](int at) { return u16(at) | u16(at + 2) << 16; };
    const std::uint32_t dataOffset = u32(10);
    const std::uint32_t infoSize = u32(14);
    std::int64_t width;
    std::int64_t height;
    std::uint32_t bitsPerPixel;
    if (infoSize == 12) {
        width = u16(18);
        height = u16(20);
        bitsPerPixel = u16(24);
    } else if (infoSize >= 40 && head.size() >= 34) {
        const std::uint32_t compression = u32(30);
        if (compression != 0 && compression != 3) // BI_RGB and BI_BITFIELDS
            return false;
        width = static_cast<std::int32_t>(u32(18));
        height = std::abs(static_cast<std::int64_t>(static_cast<std::int32_t>(u32(22))));
        bitsPerPixel = u16(28);
    } else {
        return false;
    }
    if (width <= 0 || (bitsPerPixel != 1 && bitsPerPixel != 4 && bitsPerPixel != 8 &&
                       bitsPerPixel != 16 && bitsPerPixel != 24 && bitsPerPixel != 32))
        return false;
    // rows * rowBytes > available, without a product that could overflow.
    const std::int64_t rowBytes = (width * bitsPerPixel + 31) / 32 * 4;
    const std::int64_t available = file.size() - static_cast<std::int64_t>(dataOffset);
    return height > 0 && (available < 0 || height > available / rowBytes);
}

} // namespace

TImage::TImage(QWidget* parent, const char* name, int left, int top, int width, int height)
    : QWidget(parent) {
    setObjectName(QString::fromLatin1(name));
    setAccessibleName(objectName());
    setGeometry(left, top, width, height);
}

bool TImage::LoadFromFile(const QString& fileName) {
    const int descriptor = OpenPlainFile(QFile::encodeName(fileName).toStdString());
    if (descriptor < 0)
        return false;
    QFile file;
    if (!file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        return false;
    }
    if (PixelDataCutShort(file) || !file.seek(0))
        return false;
    // The format is fixed: a file that is not a bitmap does not load, even
    // if its content is some other picture format. Without the probe of the
    // content, Qt's own bitmap reader reads it and no image plugin is loaded.
    QImageReader reader(&file, "bmp");
    reader.setDecideFormatFromContent(false);
    reader.setAutoDetectImageFormat(false);
    QImage image = reader.read();
    if (image.isNull())
        return false;
    SetPicture(image);
    return true;
}

void TImage::SetPicture(const QImage& picture) {
    FPicture = picture.convertToFormat(QImage::Format_RGB32);
    update();
}

void TImage::SetIconPicture(const QImage& argb) {
    FPicture = argb.convertToFormat(QImage::Format_ARGB32);
    update();
}

void TImage::Clear() {
    FPicture.reset();
    update();
}

void TImage::paintEvent(QPaintEvent*) {
    if (!FPicture)
        return;
    QPainter painter(this);
    painter.drawImage(0, 0, *FPicture);
}
