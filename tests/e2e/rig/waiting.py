"""Bounded waiting: poll a condition until it holds or a deadline passes."""

import time


class WaitTimeout(AssertionError):
    """A condition did not hold before its deadline.

    It derives from AssertionError so that unittest reports a failure, not an
    error, and the message tells what was awaited and what was seen last.
    """


class Abort(AssertionError):
    """Raised by a probe to end a wait at once, e.g. when the program died."""


def wait_until(probe, timeout, what, interval=0.05):
    """Call probe() until it returns a truthy value and return that value.

    probe may raise; the exception is remembered and shown if the deadline
    passes, except Abort, which ends the wait at once. The poll interval
    grows slowly so that a long wait does not keep a core busy, but never
    beyond half a second.
    """
    deadline = time.monotonic() + timeout
    last = None
    last_error = None
    while True:
        try:
            last = probe()
            last_error = None
            if last:
                return last
        except Abort:
            raise
        except Exception as error:  # noqa: BLE001 - shown on time-out
            last_error = error
        remaining = deadline - time.monotonic()
        if remaining <= 0:
            detail = f"last error: {last_error!r}" if last_error else f"last value: {last!r}"
            raise WaitTimeout(f"timed out after {timeout:g} s waiting for {what} ({detail})")
        time.sleep(min(interval, remaining))
        interval = min(interval * 1.5, 0.5)


def hold(probe, duration, what, interval=0.05):
    """Check that probe() stays truthy for `duration` seconds, polling.

    For what must not happen (a window that must not open, say): fails at
    the first falsy answer, with what it returned. The watch is bounded.
    """
    deadline = time.monotonic() + duration
    while True:
        value = probe()
        if not value:
            raise AssertionError(f"{what} no longer held (probe returned {value!r})")
        remaining = deadline - time.monotonic()
        if remaining <= 0:
            return value
        time.sleep(min(interval, remaining))
        interval = min(interval * 1.5, 0.5)
