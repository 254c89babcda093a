// The face composition fed by the platform's bitmap reader: the input is the
// content of a hand picture file, as a user's broken or odd picture would
// be. It is read by the picture control the clock uses, then composed as
// minute picture under a plain hour picture and as hour picture, with a
// plain minute picture or with itself, and the face, mask and icon must
// agree with one another over the mask pass.
#include "dial/FaceComposer.h"
#include "platform/TImage.h"

#include <QApplication>
#include <QImage>
#include <QImageReader>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

constexpr QSize kControl(33, 33);

std::filesystem::path gFolder;
TImage* gControl = nullptr;
QImage gMinute;

void RemoveFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(gFolder, ignored);
}

void Fail(const char* what, int x, int y) {
    std::fprintf(stderr, "face: %s at (%d, %d)\n", what, x, y);
    std::abort();
}

void CheckFace(const ComposedFace& face, QSize picture) {
    if (face.Uhr.size() != picture || face.Maske.size() != picture || face.Icon.size() != picture)
        Fail("face, mask and icon differ in size from the hour picture", picture.width(),
             picture.height());
    const int width = std::min(kControl.width(), picture.width());
    const int height = std::min(kControl.height(), picture.height());
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const QRgb mask = face.Maske.pixel(x, y) | 0xFF000000;
            const QRgb colour = face.Uhr.pixel(x, y) | 0xFF000000;
            const QRgb icon = face.Icon.pixel(x, y);
            if (mask == 0xFFFFFFFF) {
                if (colour != 0xFF000000 || qAlpha(icon) != 0)
                    Fail("a transparent pixel is not black or not clear in the icon", x, y);
            } else if (mask == 0xFF000000) {
                if (qAlpha(icon) != 255 || (icon | 0xFF000000) != colour)
                    Fail("an opaque pixel of the icon differs from the face", x, y);
            } else {
                Fail("the mask is neither black nor white", x, y);
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    new QApplication(*argc, *argv); // lives for the whole run
    // The reader refuses pictures above this many MiB (the program runs
    // with Qt's default of 128). A low limit takes the same paths through the
    // reader and the composition but keeps each input fast.
    QImageReader::setAllocationLimit(4);
    // Each input is written to a file and read back: in memory where the
    // machine has a folder for it, since a disk's file system flushes a file
    // cut short and written anew on every input.
    std::error_code noShm;
    const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", noShm)
                                           ? std::filesystem::path("/dev/shm")
                                           : std::filesystem::temp_directory_path();
    std::string pattern = (base / "pendalo-fuzz-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        std::abort();
    gFolder = pattern;
    std::atexit(RemoveFolder);
    gControl = new TImage(nullptr, "StundeImage", 8, 8, 33, 33);
    gMinute = QImage(32, 32, QImage::Format_RGB32);
    gMinute.fill(qRgb(0, 0, 0));
    for (int i = 0; i < 32; ++i)
        gMinute.setPixel(16, i, qRgb(0, 200, 0));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path file = gFolder / "h00.bmp";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    gControl->Clear();
    if (!gControl->LoadFromFile(QString::fromStdString(file.string())))
        return 0;
    const QImage& picture = gControl->Picture();
    if (picture.isNull())
        Fail("a loaded picture is empty", 0, 0);
    // As minute picture only its top-left corner takes part, which costs
    // little. As hour picture the whole of it is composed, which costs what
    // its size costs: with the plain minute picture or with itself, one of
    // the two by the parity of the input's size, so that the corpus holds
    // both and no input pays twice.
    CheckFace(ComposeFace(gMinute, picture, kControl), gMinute.size());
    if (size % 2 == 0)
        CheckFace(ComposeFace(picture, gMinute, kControl), picture.size());
    else
        CheckFace(ComposeFace(picture, picture, kControl), picture.size());
    // The picture goes with the input: one held on to the next input would
    // look like a leak to libFuzzer, which then runs every input twice.
    gControl->Clear();
    return 0;
}
