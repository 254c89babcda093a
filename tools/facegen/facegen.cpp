// Draws a set of hand pictures for Pendalo: h00.bmp to h11.bmp (the hour
// hand) and m00.bmp to m55.bmp (the minute hand), on a black background
// that the clock turns transparent. A user can start a face set of their own
// from these and repaint them in any editor.
//
//   pendalo-facegen FOLDER [SIZE]
//   pendalo-facegen --icon FILE SIZE
//
// SIZE is the picture's width and height in pixels (default 32, the size
// the tray icon is composed at). With --icon the tool writes the program's
// own icon instead: the face at ten past ten, composed from the same two
// hand pictures as the clock composes it, on a round dial, as a PNG file.

#include "dial/FaceComposer.h"

#include <QColor>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QString>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>

namespace {
const QColor kBackground(0, 0, 0);
const QColor kTick(96, 96, 96);
const QColor kHourHand(255, 160, 0);
const QColor kMinuteHand(0, 160, 255);

QPointF HandEnd(double size, double fractionOfTurn, double length) {
    const double angle = fractionOfTurn * 2 * std::numbers::pi;
    const double centre = (size - 1) / 2.0;
    return {centre + std::sin(angle) * length, centre - std::cos(angle) * length};
}

QImage Picture(int size) {
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(kBackground);
    return image;
}

void DrawHand(QImage& image, double fractionOfTurn, double lengthRatio, double width,
              const QColor& colour) {
    const double size = image.width();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap));
    const double centre = (size - 1) / 2.0;
    painter.drawLine(QPointF(centre, centre), HandEnd(size, fractionOfTurn, size * lengthRatio));
}

// Twelve dots on the rim, so the face reads as a dial; only the hour
// pictures carry them, so they show once in the composed face.
void DrawTicks(QImage& image) {
    const double size = image.width();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (int i = 0; i < 12; ++i) {
        const QPointF p = HandEnd(size, i / 12.0, size * 0.44);
        const double dot = i % 3 == 0 ? size / 16.0 : size / 32.0;
        painter.fillRect(QRectF(p.x() - dot / 2, p.y() - dot / 2, dot, dot), kTick);
    }
}

QImage HourPicture(int size, int hour) {
    QImage image = Picture(size);
    DrawTicks(image);
    DrawHand(image, hour / 12.0, 0.26, size / 10.0, kHourHand);
    return image;
}

QImage MinutePicture(int size, int minute) {
    QImage image = Picture(size);
    DrawHand(image, minute / 60.0, 0.40, size / 16.0, kMinuteHand);
    return image;
}

// The face is composed as the clock composes it, from picture controls one
// pixel larger than the pictures, so the hands' OR covers every pixel. The
// icon keeps the black background inside the dial, so that the hands read on
// light menus as well as on dark panels, and is transparent outside it.
QImage IconPicture(int size) {
    const QImage face =
        ComposeFace(HourPicture(size, 10), MinutePicture(size, 10), QSize(size + 1, size + 1)).Uhr;
    QImage icon(size, size, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    QPainter painter(&icon);
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath dial;
    dial.addEllipse(QRectF(0, 0, size, size));
    painter.setClipPath(dial);
    painter.drawImage(0, 0, face);
    return icon;
}

int WriteIcon(const char* file, const char* sizeText) {
    const int size = std::atoi(sizeText);
    if (size < 16 || size > 1024) {
        std::fprintf(stderr, "pendalo-facegen: SIZE must be 16 to 1024\n");
        return 2;
    }
    if (IconPicture(size).save(QString::fromLocal8Bit(file), "PNG"))
        return 0;
    std::fprintf(stderr, "pendalo-facegen: cannot write %s\n", file);
    return 1;
}

bool Save(const QImage& image, const QDir& folder, char letter, int number) {
    const QString name = QString::asprintf("%c%02d.bmp", letter, number);
    if (image.save(folder.filePath(name), "BMP"))
        return true;
    std::fprintf(stderr, "pendalo-facegen: cannot write %s\n", qPrintable(folder.filePath(name)));
    return false;
}
} // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--icon") == 0) {
        if (argc != 4) {
            std::fprintf(stderr, "usage: pendalo-facegen --icon FILE SIZE\n");
            return 2;
        }
        return WriteIcon(argv[2], argv[3]);
    }
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: pendalo-facegen FOLDER [SIZE]\n"
                             "       pendalo-facegen --icon FILE SIZE\n");
        return 2;
    }
    const int size = argc == 3 ? std::atoi(argv[2]) : 32;
    if (size < 16 || size > 1024) {
        std::fprintf(stderr, "pendalo-facegen: SIZE must be 16 to 1024\n");
        return 2;
    }
    QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!folder.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "pendalo-facegen: cannot create %s\n", argv[1]);
        return 1;
    }
    bool ok = true;
    for (int hour = 0; hour < 12; ++hour)
        ok = Save(HourPicture(size, hour), folder, 'h', hour) && ok;
    for (int minute = 0; minute < 60; minute += 5)
        ok = Save(MinutePicture(size, minute), folder, 'm', minute) && ok;
    return ok ? 0 : 1;
}
