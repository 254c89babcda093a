"""Starting the program under test on a Desktop and waiting for its end."""

import glob
import os
import pathlib
import signal
import subprocess

from .waiting import Abort, WaitTimeout, wait_until

# libfaketime is preloaded directly rather than through the faketime wrapper,
# which forks: this way the process id the rig holds is the program's own and
# matches _NET_WM_PID and the AT-SPI application.  The multi-threaded variant
# is needed because Qt reads the clock from several threads.
_FAKETIME_LIBRARIES = (
    "/usr/lib/*/faketime/libfaketimeMT.so.1",
    "/usr/lib/faketime/libfaketimeMT.so.1",
)


def faketime_library():
    for pattern in _FAKETIME_LIBRARIES:
        found = sorted(glob.glob(pattern))
        if found:
            return found[0]
    raise RuntimeError("libfaketime is not installed (Debian package faketime)")


def language_environment(lang):
    """Variables that make a program take `lang` (e.g. "de_DE.UTF-8") as its locale."""
    language = lang.split(".")[0]
    return {"LANG": lang, "LC_ALL": lang, "LANGUAGE": language}


class ProgramEnded(Abort):
    """The program under test ended while the test still needed it."""


class Program:
    """One running program under test.

    Its standard output and error go to a log in the desktop's directory;
    `output()` returns them for failure messages.
    """

    def __init__(self, desktop, label, proc, argv, cwd):
        self.desktop = desktop
        self.label = label
        self._proc = proc
        self.argv = argv
        self.cwd = cwd

    @classmethod
    def start(cls, desktop, argv, cwd, lang=None, fake_time=None, extra_env=None, label=None):
        """Start argv with working directory cwd on the desktop.

        lang: locale name for LANG, LC_ALL and LANGUAGE (default C.UTF-8).
        fake_time: local start time "YYYY-MM-DD hh:mm:ss"; the clock runs on
        from there (libfaketime), the monotonic clock stays real.
        extra_env: further variables, None values remove a variable.
        """
        env = dict(desktop.env)
        if lang is not None:
            env.update(language_environment(lang))
        if fake_time is not None:
            env["LD_PRELOAD"] = faketime_library()
            env["FAKETIME"] = f"@{fake_time}"
            env["FAKETIME_DONT_FAKE_MONOTONIC"] = "1"
            env["FAKETIME_DONT_RESET"] = "1"
        for key, value in (extra_env or {}).items():
            if value is None:
                env.pop(key, None)
            else:
                env[key] = value
        label = label or f"program-{pathlib.Path(argv[0]).name}-{len(desktop._procs)}"
        proc = desktop.spawn(label, [str(a) for a in argv], env=env, cwd=str(cwd))
        return cls(desktop, label, proc, list(argv), cwd)

    @property
    def pid(self):
        return self._proc.pid

    @property
    def running(self):
        return self._proc.poll() is None

    @property
    def returncode(self):
        return self._proc.poll()

    def output(self):
        return self.desktop.log(self.label)

    def wait(self, timeout=20):
        """Wait for the program to end and return its exit code."""
        try:
            return self._proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise WaitTimeout(
                f"{self.argv} still running after {timeout:g} s; output:\n{self.output()}"
            ) from None

    def assert_running(self):
        """Fail with the program's output when it has ended unexpectedly."""
        code = self._proc.poll()
        if code is not None:
            raise ProgramEnded(f"{self.argv} ended with code {code}; output:\n{self.output()}")

    def wait_until(self, probe, timeout, what):
        """Like rig.waiting.wait_until, but fails at once when the program dies."""

        def checked():
            self.assert_running()
            return probe()

        try:
            return wait_until(checked, timeout, what)
        except WaitTimeout as timeout_error:
            raise WaitTimeout(f"{timeout_error}\nprogram output:\n{self.output()}") from None

    def kill(self):
        if self.running:
            os.killpg(self._proc.pid, signal.SIGKILL)
            self._proc.wait(timeout=10)
