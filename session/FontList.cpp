/*
 * Queues one font database read whose result is thrown away.
 */
#include "session/FontList.h"

#include <QFontDatabase>
#include <QTimer>

void ReadFontListSoon(int delayMs) {
    QTimer::singleShot(delayMs, [] { (void)QFontDatabase::families(); });
}
