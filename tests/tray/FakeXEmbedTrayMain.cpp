// A tray manager in a process of its own, for tests that need the XEmbed
// tray and the watcher to be different programs: it takes the tray
// selection on the display it is given, says "ready", and embeds every icon
// that asks, saying "embedded <window>" for each, until it is ended.
#include "tests/tray/TrayTestSupport.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    tray_test::FakeXEmbedTray tray(argv[1], false);
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;) {
        const xcb_window_t icon = tray.WaitForDockRequest(3600 * 1000);
        if (icon != XCB_NONE && tray.Embed(icon, QSize(32, 32))) {
            std::printf("embedded %u\n", icon);
            std::fflush(stdout);
        }
    }
}
