#include "platform/PictureIcon.h"

#include <QApplication>
#include <QIconEngine>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>

namespace {

class PictureIconEngine final : public QIconEngine {
public:
    explicit PictureIconEngine(QImage picture) : FPicture(std::move(picture)) {}

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        QSize actual = FPicture.size();
        if (!actual.isEmpty() && (actual.width() > size.width() || actual.height() > size.height()))
            actual.scale(size, Qt::KeepAspectRatio);
        return actual;
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        if (FPicture.isNull())
            return {};
        const QSize actual = actualSize(size, mode, state);
        QPixmap pixmap = QPixmap::fromImage(
            actual == FPicture.size()
                ? FPicture
                : FPicture.scaled(actual, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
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
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
        painter->drawPixmap(rect, pixmap(rect.size() * ratio, mode, state));
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        if (FPicture.isNull())
            return {};
        return {FPicture.size()};
    }

    bool isNull() override { return FPicture.isNull(); }
    QString key() const override { return QStringLiteral("PictureIconEngine"); }
    QIconEngine* clone() const override { return new PictureIconEngine(FPicture); }

private:
    const QImage FPicture;
};

} // namespace

QIcon PictureIcon(const QImage& picture) {
    return QIcon(
        new PictureIconEngine(picture.convertToFormat(QImage::Format_ARGB32_Premultiplied)));
}

QImage ReadPicture(const QString& fileName, const char* format) {
    QImageReader reader(fileName, format);
    reader.setDecideFormatFromContent(false);
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}
