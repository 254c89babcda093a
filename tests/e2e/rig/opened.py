"""Which files a program opens in a folder, and when, as inotify tells it.

The clock opens a hand picture when it shows a new number (and the schedule
when it reads it anew), so the opens in the face folder tell which face it
is composing, and the moment of each open tells when it did.
"""

import ctypes
import os
import select
import struct
import time

from .waiting import WaitTimeout

IN_OPEN = 0x20
_EVENT = struct.Struct("iIII")  # wd, mask, cookie, len; then the name


class OpenedFiles:
    """Opens in one folder from the moment it is made (a context manager)."""

    def __init__(self, folder):
        libc = ctypes.CDLL(None, use_errno=True)
        self.fd = libc.inotify_init1(os.O_NONBLOCK | os.O_CLOEXEC)
        if self.fd < 0:
            raise OSError(ctypes.get_errno(), "inotify_init1")
        if libc.inotify_add_watch(self.fd, str(folder).encode(), IN_OPEN) < 0:
            error = ctypes.get_errno()
            os.close(self.fd)
            raise OSError(error, f"inotify_add_watch {folder}")

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        os.close(self.fd)

    def _read(self):
        """(moment, name) for every open waiting now; moment is time.monotonic()."""
        try:
            data = os.read(self.fd, 65536)
        except BlockingIOError:
            return []
        moment = time.monotonic()
        found, offset = [], 0
        while offset < len(data):
            _, _, _, length = _EVENT.unpack_from(data, offset)
            start = offset + _EVENT.size
            found.append((moment, data[start:start + length].rstrip(b"\0").decode()))
            offset = start + length
        return found

    def forget(self):
        """Drop the opens seen so far."""
        while self._read():
            pass

    def wait_for(self, names, timeout, what, program=None):
        """Wait for an open of any of names; returns (moment, name).

        Blocks on the descriptor, so the moment is when the open was reported,
        not the next turn of a polling loop. Fails when timeout seconds pass,
        or at once when program has ended."""
        deadline = time.monotonic() + timeout
        seen = []
        while True:
            for moment, name in self._read():
                if name in names:
                    return moment, name
                seen.append(name)
            if program is not None:
                program.assert_running()
            left = deadline - time.monotonic()
            if left <= 0:
                output = f"\nprogram output:\n{program.output()}" if program is not None else ""
                raise WaitTimeout(f"timed out after {timeout:g} s waiting for {what}; "
                                  f"opened instead: {seen or 'nothing'}{output}")
            select.select([self.fd], [], [], min(left, 0.5))
