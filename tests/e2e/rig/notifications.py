"""A desktop notification server for a test desktop: the notifications the
programs on it send, as the user would see them.

    server = NotificationServer(desktop)
    notes = server.wait_for(program, timeout=40)
    notes[0]["summary"], notes[0]["body"]
"""

import json
import pathlib
import sys

from .waiting import wait_until

_SERVER = pathlib.Path(__file__).with_name("notification_server.py")
_LABEL = "notification-server"


class NotificationServer:
    def __init__(self, desktop, timeout=20):
        self.desktop = desktop
        self.proc = desktop.spawn(_LABEL, [sys.executable, str(_SERVER)])
        wait_until(lambda: "ready" in self._lines() or self.proc.poll() is not None, timeout,
                   "the notification server to own its name")
        if self.proc.poll() is not None:
            raise AssertionError(f"the notification server ended: {desktop.log(_LABEL)}")

    def _lines(self):
        return self.desktop.log(_LABEL).split("\n")

    def notifications(self, pid=None):
        """Every notification so far (dicts: pid, app_name, app_icon, summary,
        body), or those of one process."""
        found = [json.loads(line[len("notify "):]) for line in self._lines()
                 if line.startswith("notify ")]
        return [n for n in found if pid is None or n["pid"] == pid]

    def wait_for(self, program, timeout):
        """The notifications of program, once there is one."""
        return program.wait_until(lambda: self.notifications(program.pid), timeout,
                                  f"a notification from pid {program.pid}")
