/*
 * Builds icons that draw each size from one QImage through a custom icon engine. Both PictureIcon
 * overloads wrap their source in a shared holder, and the engine's size, null and drawing queries
 * go through its Get(), where a loader runs on first use. Painting asks pixmap() for device
 * pixels, and pixmap() takes its size from actualSize(). The holder has no lock, so an icon and
 * its copies belong on one thread.
 */
#include "platform/PictureIcon.h"

#include <QApplication>
#include <QIconEngine>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>

#include <memory>
#include <utility>

namespace {

// The icon's picture, read on first use when it comes from a loader. Copies
// of the icon share it, so it is read at most once.
class IconPicture {
public:
    explicit IconPicture(QImage picture) : FPicture(Prepared(std::move(picture))), FLoaded(true) {}
    explicit IconPicture(std::function<QImage()> load) : FLoad(std::move(load)) {}

    const QImage& Get() {
        if (!FLoaded) {
            // Set before the loader runs, so a loader that throws or returns a null image is not
            // called again and the icon stays null. The exchange empties FLoad, which frees what
            // the loader captured once the call ends.
            FLoaded = true;
            FPicture = Prepared(std::exchange(FLoad, {})());
        }
        return FPicture;
    }

private:
    // Drawn and scaled in the format that painting takes without converting.
    static QImage Prepared(QImage picture) {
        return picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }

    std::function<QImage()> FLoad;
    QImage FPicture;
    bool FLoaded = false;
};

class PictureIconEngine final : public QIconEngine {
public:
    explicit PictureIconEngine(std::shared_ptr<IconPicture> picture)
        : FSource(std::move(picture)) {}

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        const QImage& picture = FSource->Get();
        QSize actual = picture.size();
        // Only shrinks, keeping the proportions: a 64x32 picture asked for at 16x16 gives 16x8,
        // while at 100x100 it stays 64x32.
        if (!actual.isEmpty() && (actual.width() > size.width() || actual.height() > size.height()))
            actual.scale(size, Qt::KeepAspectRatio);
        return actual;
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        const QImage& picture = FSource->Get();
        if (picture.isNull())
            return {};
        const QSize actual = actualSize(size, mode, state);
        QPixmap pixmap = QPixmap::fromImage(
            actual == picture.size()
                ? picture
                : picture.scaled(actual, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        // Widget styles need a QApplication; without one the plain pixmap serves for every mode.
        if (mode != QIcon::Normal && qobject_cast<QApplication*>(QCoreApplication::instance())) {
            // Disabled and selected looks come from the style, as for any icon.
            QStyleOption option;
            option.palette = QApplication::palette();
            const QPixmap generated =
                QApplication::style()->generatedIconPixmap(mode, pixmap, &option);
            if (!generated.isNull())
                pixmap = generated;
        }
        return pixmap;
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        // The rectangle is in logical units: at ratio 2 a 16x16 one asks for 32x32 pixels, which
        // drawPixmap fits back into it.
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
        painter->drawPixmap(rect, pixmap(rect.size() * ratio, mode, state));
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        const QImage& picture = FSource->Get();
        if (picture.isNull())
            return {};
        return {picture.size()};
    }

    bool isNull() override { return FSource->Get().isNull(); }
    QString key() const override { return QStringLiteral("PictureIconEngine"); }
    QIconEngine* clone() const override { return new PictureIconEngine(FSource); }

private:
    const std::shared_ptr<IconPicture> FSource;
};

} // namespace

QIcon PictureIcon(const QImage& picture) {
    return QIcon(new PictureIconEngine(std::make_shared<IconPicture>(picture)));
}

QIcon PictureIcon(std::function<QImage()> load) {
    return QIcon(new PictureIconEngine(std::make_shared<IconPicture>(std::move(load))));
}

QImage ReadPicture(const QString& fileName, const char* format) {
    QImageReader reader(fileName, format);
    // With both probes off, `format` alone picks the reader, so a file holding another format
    // gives a null image.
    reader.setDecideFormatFromContent(false);
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}
