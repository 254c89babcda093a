// Draws a set of hand pictures for Pendalo: h00.bmp to h11.bmp (the hour
// hand) and m00.bmp to m55.bmp (the minute hand), on a black background
// that the clock turns transparent. A user can start a face set of their own
// from these and repaint them in any editor.
//
//   pendalo-facegen FOLDER [SIZE]
//
// SIZE is the picture's width and height in pixels (default 32, the size
// the tray icon is composed at).

#include <QColor>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QString>

#include <cmath>
#include <cstdio>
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

bool Save(const QImage& image, const QDir& folder, char letter, int number) {
    const QString name = QString::asprintf("%c%02d.bmp", letter, number);
    if (image.save(folder.filePath(name), "BMP"))
        return true;
    std::fprintf(stderr, "pendalo-facegen: cannot write %s\n", qPrintable(folder.filePath(name)));
    return false;
}
} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: pendalo-facegen FOLDER [SIZE]\n");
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
    for (int hour = 0; hour < 12; ++hour) {
        QImage image = Picture(size);
        DrawTicks(image);
        DrawHand(image, hour / 12.0, 0.26, size / 10.0, kHourHand);
        ok = Save(image, folder, 'h', hour) && ok;
    }
    for (int minute = 0; minute < 60; minute += 5) {
        QImage image = Picture(size);
        DrawHand(image, minute / 60.0, 0.40, size / 16.0, kMinuteHand);
        ok = Save(image, folder, 'm', minute) && ok;
    }
    return ok ? 0 : 1;
}
