// The icon made from one picture: the sizes and pixels it draws, and that
// drawing it leaves nothing in the application's pixmap cache, so that an
// icon made new every minute does not make the process grow.
#include "platform/PictureIcon.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <gtest/gtest.h>

namespace {

const QRgb kRed = qRgb(255, 0, 0);
const QRgb kBackground = qRgb(0x33, 0x66, 0x99);

// 32 x 32, transparent, with an opaque red square in its top-left quarter.
QImage Face() {
    QImage face(32, 32, QImage::Format_ARGB32);
    face.fill(Qt::transparent);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            face.setPixel(x, y, kRed);
    return face;
}

struct SizeCase {
    QSize asked;
    QSize drawn;
};

class PictureIconSize : public testing::TestWithParam<SizeCase> {};

TEST_P(PictureIconSize, ScalesDownNeverUpAndKeepsTheLook) {
    // The icon of a picture, and the one that reads its picture on first use.
    for (const bool deferred : {false, true}) {
        SCOPED_TRACE(deferred ? "read on first use" : "picture given");
        const QIcon icon = deferred ? PictureIcon([] { return Face(); }) : PictureIcon(Face());
        const QImage drawn = icon.pixmap(GetParam().asked).toImage();
        ASSERT_EQ(drawn.size(), GetParam().drawn);
        EXPECT_EQ(icon.actualSize(GetParam().asked), GetParam().drawn);
        // The red quarter stays red and the rest transparent at every size.
        EXPECT_EQ(drawn.pixel(0, 0), kRed);
        EXPECT_EQ(qAlpha(drawn.pixel(drawn.width() - 1, drawn.height() - 1)), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, PictureIconSize,
                         testing::Values(SizeCase{{32, 32}, {32, 32}}, SizeCase{{16, 16}, {16, 16}},
                                         SizeCase{{22, 22}, {22, 22}}, SizeCase{{64, 64}, {32, 32}},
                                         SizeCase{{24, 16}, {16, 16}}));

TEST(PictureIcon, PaintsThePictureOverWhatIsBelow) {
    QImage canvas(32, 32, QImage::Format_RGB32);
    canvas.fill(kBackground);
    QPainter painter(&canvas);
    PictureIcon(Face()).paint(&painter, canvas.rect());
    painter.end();
    EXPECT_EQ(canvas.pixel(3, 3), kRed);
    EXPECT_EQ(canvas.pixel(20, 20), kBackground);
}

TEST(PictureIcon, AFaceWithoutPictureIsANullIcon) {
    EXPECT_TRUE(PictureIcon(QImage()).isNull());
    EXPECT_TRUE(PictureIcon(QImage()).availableSizes().isEmpty());
    EXPECT_TRUE(PictureIcon([] { return QImage(); }).isNull());
    EXPECT_EQ(PictureIcon(Face()).availableSizes(), QList<QSize>{QSize(32, 32)});
}

// The application's icon is set at start and, in the tray, replaced by the
// first face before anything shows it: setting and copying it must not read
// the picture, and all copies share one reading.
TEST(PictureIcon, ReadsItsPictureOnFirstUseOnly_AndOnceForAllCopies) {
    int reads = 0;
    const QIcon icon = PictureIcon([&reads] {
        ++reads;
        return Face();
    });
    const QIcon previous = QApplication::windowIcon();
    QApplication::setWindowIcon(icon);
    const QIcon copy = icon;
    EXPECT_EQ(reads, 0);

    EXPECT_EQ(QApplication::windowIcon().pixmap(QSize(16, 16)).size(), QSize(16, 16));
    EXPECT_EQ(copy.pixmap(QSize(32, 32)).toImage().pixel(0, 0), kRed);
    EXPECT_FALSE(icon.isNull());
    EXPECT_EQ(reads, 1);
    QApplication::setWindowIcon(previous);
}

TEST(PictureIcon, DrawingManyIconsLeavesThePixmapCacheAlone) {
    // A pixmap in a cache with room for little more: anything the icons put
    // into the cache would push it out, as the least recently used entry.
    const int previousLimit = QPixmapCache::cacheLimit();
    QPixmapCache::clear();
    QPixmap sentinel(64, 64);
    sentinel.fill(Qt::green);
    QPixmapCache::setCacheLimit(24); // KiB; the sentinel takes 16
    ASSERT_TRUE(QPixmapCache::insert(QStringLiteral("sentinel"), sentinel));

    QImage canvas(32, 32, QImage::Format_ARGB32_Premultiplied);
    for (int tick = 0; tick < 200; ++tick) {
        const QIcon icon = PictureIcon(Face());
        QPainter painter(&canvas);
        icon.paint(&painter, QRect(0, 0, 22, 22));
        icon.pixmap(QSize(16, 16));
        icon.pixmap(QSize(32, 32));
    }

    QPixmap found;
    EXPECT_TRUE(QPixmapCache::find(QStringLiteral("sentinel"), &found));
    QPixmapCache::clear();
    QPixmapCache::setCacheLimit(previousLimit);
}

} // namespace
