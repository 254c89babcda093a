"""A desktop without any notification area (GNOME without its AppIndicator
extension, say): twenty seconds after start the clock says so once in a
desktop notification, in the user's language, and keeps waiting; it docks
when a tray starts. A preview never sends one."""

import unittest

from rig import Desktop, HandPictures, have_xvfb, pendalo
from rig.notifications import NotificationServer
from rig.waiting import hold

START_TIME = "2026-12-15 10:17:05"
# The clock waits this long for a tray before it says that none is there.
NOTICE_AFTER = 20
# How long the server is watched for a second notification.
NOTHING_MORE_WATCH = 3


@unittest.skipUnless(have_xvfb(), "Xvfb is not installed")
class NoTrayNoticeTest(unittest.TestCase):
    def test_notifies_once_when_no_tray_came_and_docks_when_one_starts(self):
        desktop = self.enterContext(Desktop())
        server = NotificationServer(desktop)
        folder = HandPictures().write(desktop.tmp / "pictures", schedule="10:00 Guten Morgen\r\n")
        program = pendalo.start(desktop, folder=folder, lang="de_DE.UTF-8", fake_time=START_TIME)
        preview = pendalo.start(desktop, "x", folder=folder, lang="de_DE.UTF-8")

        (note,) = server.wait_for(program, NOTICE_AFTER + 20)

        self.assertEqual(note["app_name"], "Pendalo")
        self.assertEqual(note["summary"], "Kein Infobereich")
        self.assertIn("Infobereich", note["body"])
        self.assertIn("sobald", note["body"])
        # Neither a second one from the clock nor one from the preview.
        hold(lambda: len(server.notifications()) == 1, NOTHING_MORE_WATCH,
             "one notification in all")
        self.assertEqual(program.output().count("no system tray found yet"), 1)

        desktop.start_tray("tint2")
        desktop.tray.wait_for_icon(program.pid, program=program)
        preview.assert_running()


if __name__ == "__main__":
    unittest.main()
