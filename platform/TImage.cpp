#include "platform/TImage.h"

#include <QImageReader>
#include <QPainter>

TImage::TImage(QWidget* parent, const char* name, int left, int top, int width, int height)
    : QWidget(parent) {
    setObjectName(QString::fromLatin1(name));
    setAccessibleName(objectName());
    setGeometry(left, top, width, height);
}

bool TImage::LoadFromFile(const QString& fileName) {
    // The format is fixed: a file that is not a bitmap does not load, even
    // if its content is some other picture format.
    QImageReader reader(fileName, "bmp");
    reader.setDecideFormatFromContent(false);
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
