// Draws a set of hand pictures for Pendalo: h00.bmp to h11.bmp (the hour
// hand) and m00.bmp to m55.bmp (the minute hand), on a black background
// that the clock turns transparent. A user can start a face set of their own
// from these and repaint them in any editor.
//
//   pendalo-facegen [--force] FOLDER [SIZE]
//   pendalo-facegen --icon FILE SIZE
//   pendalo-facegen --help | --version
//
// SIZE is the pictures' width and height in pixels, 16 to 32 (default 32,
// the size the tray icon is composed at). Pictures already in FOLDER are
// replaced only with --force. With --icon the tool writes the program's own
// icon instead: the face at ten past ten, composed from the same two hand
// pictures as the clock composes it, on a round dial, as a PNG file of 16 to
// 1024 pixels.

#include "dial/FaceComposer.h"

#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QString>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {
constexpr const char* kUsage = "usage: pendalo-facegen [--force] FOLDER [SIZE]\n"
                               "       pendalo-facegen --icon FILE SIZE\n"
                               "       pendalo-facegen --help | --version\n";
constexpr const char* kHelp =
    "Draws the default hand pictures of the Pendalo clock into FOLDER: h00.bmp to\n"
    "h11.bmp (the hour hand) and m00.bmp to m55.bmp (the minute hand), SIZE x SIZE\n"
    "pixels on a black background, as a start for a face set of one's own.\n"
    "\n"
    "  FOLDER          made if it is not there\n"
    "  SIZE            16 to 32 pixels (default 32); the clock composes its face\n"
    "                  from the top-left 32 x 32 pixels of each picture\n"
    "  --force         replace pictures that FOLDER holds already\n"
    "  --icon FILE SIZE  write the program's icon, the face at ten past ten on a\n"
    "                  round dial, as a PNG file of 16 to 1024 pixels\n"
    "  --help          show this text\n"
    "  --version       show the version\n";
// The clock ORs the two hand pictures over the top-left 32 x 32 pixels of
// its picture controls and makes the icon from the hour picture: pictures
// of up to that size are composed whole.
constexpr int kSmallestPicture = 16;
constexpr int kLargestPicture = 32;
constexpr int kSmallestIcon = 16;
constexpr int kLargestIcon = 1024;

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

int Usage(const char* problem = nullptr) {
    if (problem)
        std::fprintf(stderr, "pendalo-facegen: %s\n", problem);
    std::fputs(kUsage, stderr);
    return 2;
}

// A whole number in decimal digits, nothing else.
std::optional<int> SizeOf(std::string_view text) {
    int size = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), size);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return size;
}

int WriteIcon(const char* file, const char* sizeText) {
    const std::optional<int> size = SizeOf(sizeText);
    if (!size || *size < kSmallestIcon || *size > kLargestIcon) {
        std::fprintf(
            stderr,
            "pendalo-facegen: the icon's SIZE must be a whole number from %d to %d, not '%s'\n",
            kSmallestIcon, kLargestIcon, sizeText);
        return 2;
    }
    if (IconPicture(*size).save(QString::fromLocal8Bit(file), "PNG"))
        return 0;
    std::fprintf(stderr, "pendalo-facegen: cannot write %s\n", file);
    return 1;
}

// The size of the hand pictures, or why the clock could not show them right.
std::optional<int> PictureSize(const char* sizeText) {
    const std::optional<int> size = SizeOf(sizeText);
    if (!size) {
        std::fprintf(stderr,
                     "pendalo-facegen: SIZE must be a whole number from %d to %d, not '%s'\n",
                     kSmallestPicture, kLargestPicture, sizeText);
        return std::nullopt;
    }
    if (*size > kLargestPicture) {
        std::fprintf(
            stderr,
            "pendalo-facegen: %d-pixel pictures would not show right: the clock composes its "
            "face from the top-left %d x %d pixels of each picture, so the hands would be cut "
            "off and an opaque border would show (SIZE is %d to %d)\n",
            *size, kLargestPicture, kLargestPicture, kSmallestPicture, kLargestPicture);
        return std::nullopt;
    }
    if (*size < kSmallestPicture) {
        std::fprintf(stderr,
                     "pendalo-facegen: %d-pixel pictures are too small to draw the hands and the "
                     "dial's dots (SIZE is %d to %d)\n",
                     *size, kSmallestPicture, kLargestPicture);
        return std::nullopt;
    }
    return size;
}

QString PictureName(char letter, int number) {
    return QString::asprintf("%c%02d.bmp", letter, number);
}

std::vector<QString> PictureNames() {
    std::vector<QString> names;
    for (int hour = 0; hour < 12; ++hour)
        names.push_back(PictureName('h', hour));
    for (int minute = 0; minute < 60; minute += 5)
        names.push_back(PictureName('m', minute));
    return names;
}

bool Save(const QImage& image, const QDir& folder, char letter, int number) {
    const QString path = folder.filePath(PictureName(letter, number));
    if (image.save(path, "BMP"))
        return true;
    std::fprintf(stderr, "pendalo-facegen: cannot write %s\n", qPrintable(path));
    return false;
}

int WriteFaces(const char* folderName, int size, bool force) {
    QDir folder(QString::fromLocal8Bit(folderName));
    if (!force) {
        // Nothing is written while one of the pictures is there: a folder
        // holds either the user's own pictures or none of ours.
        std::vector<QString> there;
        for (const QString& name : PictureNames()) {
            const QFileInfo file(folder.filePath(name));
            if (file.exists() || file.isSymLink())
                there.push_back(name);
        }
        if (there.size() == 1) {
            std::fprintf(stderr,
                         "pendalo-facegen: %s holds a hand picture already (%s); nothing was "
                         "written. To replace it, add --force.\n",
                         folderName, qPrintable(there.front()));
            return 1;
        }
        if (!there.empty()) {
            std::fprintf(stderr,
                         "pendalo-facegen: %s holds hand pictures already (%s and %zu more); "
                         "nothing was written. To replace them, add --force.\n",
                         folderName, qPrintable(there.front()), there.size() - 1);
            return 1;
        }
    }
    if (!folder.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "pendalo-facegen: cannot create %s\n", folderName);
        return 1;
    }
    bool ok = true;
    for (int hour = 0; hour < 12; ++hour)
        ok = Save(HourPicture(size, hour), folder, 'h', hour) && ok;
    for (int minute = 0; minute < 60; minute += 5)
        ok = Save(MinutePicture(size, minute), folder, 'm', minute) && ok;
    return ok ? 0 : 1;
}
} // namespace

int main(int argc, char** argv) {
    bool force = false;
    const char* icon = nullptr;
    std::vector<const char*> operands;
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (!options || arg.size() < 2 || arg[0] != '-') {
            operands.push_back(argv[i]);
        } else if (arg == "--") {
            options = false;
        } else if (arg == "--help") {
            std::fputs(kUsage, stdout);
            std::fputs("\n", stdout);
            std::fputs(kHelp, stdout);
            return 0;
        } else if (arg == "--version") {
            std::printf("pendalo-facegen (Pendalo) %s\n", PENDALO_VERSION);
            return 0;
        } else if (arg == "--force") {
            force = true;
        } else if (arg == "--icon") {
            if (i + 1 >= argc)
                return Usage("--icon needs a FILE and a SIZE");
            icon = argv[++i];
        } else {
            return Usage(("unknown option " + std::string(arg)).c_str());
        }
    }
    if (icon) {
        if (operands.size() != 1 || force)
            return Usage();
        return WriteIcon(icon, operands[0]);
    }
    if (operands.empty() || operands.size() > 2)
        return Usage();
    const std::optional<int> size =
        operands.size() == 2 ? PictureSize(operands[1]) : kLargestPicture;
    if (!size)
        return 2;
    return WriteFaces(operands[0], *size, force);
}
