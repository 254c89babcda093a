#pragma once
// An icon made from one picture, for icons that are replaced often.
//
// Qt's own icon from a pixmap keeps every size it has drawn in the
// application-wide pixmap cache, under a key of that pixmap. An icon made new
// every minute therefore leaves a copy behind each minute, until the cache is
// full, and the process grows by that much. This icon draws each size from its
// picture when asked and keeps nothing else, so the memory goes with the icon.

#include <QIcon>
#include <QImage>

#include <functional>

// An icon of the picture at its own size; smaller sizes are scaled down from
// it, larger ones get the picture as it is, like an icon from a pixmap.
QIcon PictureIcon(const QImage& picture);

// The same icon of the picture that `load` returns, called only when the icon
// is first drawn or asked about (its sizes, whether it is null). An icon that
// is replaced before it is ever shown costs no reading of its picture.
QIcon PictureIcon(std::function<QImage()> load);

// Reads a picture of a known format with Qt's reader for that format. Unlike
// an icon made from a file name, it does not try the image plugins on the
// content first, so none of them is loaded. A null image on failure.
QImage ReadPicture(const QString& fileName, const char* format);
