"""Tray mode on a desktop whose tray is a StatusNotifierItem host (as KDE
Plasma's): the icon registers as one item over D-Bus, the host's tooltip
carries the minute's schedule text, the host's activation and context
request open the information dialog beside the pointer, and the item finds
watchers that come late, restart or never answer."""

import unittest

from rig import Desktop, HandPictures, dial_position, have_xvfb, pendalo
from rig.popups import DIALOG_CLIENT_SIZE, InfoDialog, place_beside_pointer
from rig.sni import StatusNotifierHost, pixmap_differences
from rig.waiting import hold

START_TIME = "2026-12-15 10:17:05"
POSITION = dial_position(10, 17, 5)
SCHEDULE = "10:00 Guten Morgen\r\n10:15 Zeit für Kaffee\r\n"
MINUTE_TEXT = "Zeit für Kaffee"
POINTER = (600, 500)
# How long a call that must open nothing is watched.
NOTHING_OPENS_WATCH = 3
# A startup id as KDE makes them: host name, process, a number, the time.
ACTIVATION_TOKEN = "desktop;4242;1;0_TIME123456"


@unittest.skipUnless(have_xvfb(), "Xvfb is not installed")
class StatusNotifierHostTest(unittest.TestCase):
    def setUp(self):
        self.desktop = self.enterContext(Desktop())
        self.host = self.enterContext(StatusNotifierHost(self.desktop))
        self.hands = HandPictures()
        folder = self.hands.write(self.desktop.tmp / "pictures", schedule=SCHEDULE)
        self.program = pendalo.start(self.desktop, folder=folder, lang="de_DE.UTF-8",
                                     fake_time=START_TIME)
        self.item = self.host.wait_for_item(self.program)

    def test_item_carries_the_minute_text_as_tooltip_and_the_face_as_icon(self):
        self.program.wait_until(lambda: self.host.tooltip(self.item)[2] == MINUTE_TEXT, 20,
                                f"the item's tooltip title to read {MINUTE_TEXT!r}")

        pixmaps = {(w, h): (w, h, bytes(data))
                   for w, h, data in self.host.item_property(self.item, "IconPixmap")}
        self.assertIn((32, 32), pixmaps)
        self.assertEqual(pixmap_differences(pixmaps[(32, 32)], self.hands.face(POSITION)), [])
        self.assertNotIn("no system tray", self.program.output())
        # One item: Qt's tray does not publish one of its own beside ours.
        self.assertEqual(self.host.items_of(self.program), [self.item])

    def test_item_says_it_is_no_menu_and_offers_none(self):
        # Hosts call ContextMenu for the right button only then; a menu path
        # makes them show a menu instead.
        properties = self.host.properties(self.item)

        self.assertIs(properties["ItemIsMenu"], False)
        self.assertNotIn("Menu", properties)
        self.assertEqual((properties["Id"], properties["Category"], properties["Status"],
                          properties["Title"]), ("pendalo", "ApplicationStatus", "Active", "Pendalo"))

    def test_host_activation_opens_the_dialog_beside_the_pointer(self):
        dialog = InfoDialog(self.desktop, self.program)
        where = place_beside_pointer(*POINTER, *DIALOG_CLIENT_SIZE)
        # The primary activation and the context menu request both stand for
        # a button release; the place comes from the pointer, not from the
        # coordinates the host passes.
        for call in (self.host.activate, self.host.context_menu):
            with self.subTest(call.__name__):
                self.desktop.input.move(*POINTER)

                call(self.item, 10, 10)

                window = dialog.wait_shown(where=where)
                self.assertEqual((window.width, window.height), DIALOG_CLIENT_SIZE)
                self.desktop.x.request_close(window.id)
                dialog.wait_hidden()

    def test_dialog_is_mapped_with_the_hosts_activation_token(self):
        # Plasma hands the item a token before each click; the dialog that
        # click opens carries it as its startup id when it is mapped, which
        # lets the window manager give it the focus. A click without one
        # leaves none behind.
        dialog = InfoDialog(self.desktop, self.program)
        self.desktop.input.move(*POINTER)
        for token in (ACTIVATION_TOKEN, None):
            with self.subTest(token=token):
                if token:
                    self.host.provide_activation_token(self.item, token)

                self.host.activate(self.item, 10, 10)

                window = dialog.wait_shown()
                self.assertEqual(self.desktop.x.startup_id(window.id), token)
                self.desktop.x.request_close(window.id)
                dialog.wait_hidden()

    def test_a_missing_hand_picture_is_reported_in_the_items_tooltip(self):
        # The host's tooltip stands in for our own tooltip window, so it
        # carries what that window would show: the picture's report, not the
        # schedule's text.
        folder = self.hands.write(self.desktop.tmp / "without-m15", schedule=SCHEDULE,
                                  omit=("m15.bmp",))
        program = pendalo.start(self.desktop, folder=folder, lang="de_DE.UTF-8",
                                fake_time=START_TIME)
        item = self.host.wait_for_item(program)

        program.wait_until(lambda: self.host.tooltip_title(item) == "m15.bmp nicht gefunden", 20,
                           "the item's tooltip to report the missing picture")

    def test_middle_button_opens_nothing(self):
        self.desktop.input.move(*POINTER)

        self.host.secondary_activate(self.item, 10, 10)

        hold(lambda: not self.desktop.x.windows(title=pendalo.TITLE, pid=self.program.pid),
             NOTHING_OPENS_WATCH, "no window after SecondaryActivate")
        self.program.assert_running()


@unittest.skipUnless(have_xvfb(), "Xvfb is not installed")
class LateAndRestartedWatcherTest(unittest.TestCase):
    def test_item_registers_with_watchers_that_come_late_restart_or_never_answer(self):
        desktop = self.enterContext(Desktop())
        folder = HandPictures().write(desktop.tmp / "pictures", schedule=SCHEDULE)
        program = pendalo.start(desktop, folder=folder, fake_time=START_TIME)
        program.wait_until(lambda: "no system tray" in program.output(), 20,
                           "the program to say that no tray is there")

        # A watcher that hangs: the clock asks it and goes on; its item
        # answers a host meanwhile.
        silent = StatusNotifierHost(desktop, silent=True, label="silent-watcher")
        program.wait_until(lambda: any(line.startswith("asked ") for line in silent.log()), 20,
                           "the clock to ask the silent watcher")
        service = next(line for line in silent.log() if line.startswith("asked ")).split()[1]
        self.assertEqual(silent.properties((service, "/StatusNotifierItem"))["Id"], "pendalo")
        silent.stop()
        silent.close()

        # A watcher that comes later, and the same watcher started again.
        for label in ("watcher", "watcher-again"):
            with self.subTest(label):
                host = StatusNotifierHost(desktop, label=label)
                self.addCleanup(host.close)
                item = host.wait_for_item(program)
                program.wait_until(lambda: host.tooltip_title(item) == MINUTE_TEXT, 20,
                                   "the item's tooltip to carry the minute's text")
                self.assertEqual(host.items_of(program), [item])
                host.stop()

        program.assert_running()


if __name__ == "__main__":
    unittest.main()
