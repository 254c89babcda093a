"""The real program started where there is no graphical session: no DISPLAY
and no WAYLAND_DISPLAY, an X display nobody serves, a Wayland display whose
compositor is gone. In tray and in preview mode it says so on standard
error, in the user's language, with how to start it, and ends with exit
code 1 rather than Qt's abort. Needs no X server."""

import os
import pathlib
import socket
import subprocess
import tempfile
import unittest

from rig import pendalo

# Variables that would lead the program to a display or change its language.
CLEARED = ("DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE",
           "LANG", "LANGUAGE", "LC_ALL", "LC_MESSAGES", "XAUTHORITY")
GERMAN = ("Pendalo braucht eine grafische Sitzung (X11 oder Wayland), aber hier gibt es keine",
          "Starten Sie Pendalo in Ihrer Desktop-Sitzung: aus dem Menü (Zubehör), in einem Terminal "
          "mit pendalo-launch oder mit pendalo in einem Ordner mit Zeigerbildern.")
ENGLISH = ("Pendalo needs a graphical session (X11 or Wayland), but there is none here",
           "Start Pendalo in your desktop session: from the menu (Utilities), in a terminal with "
           "pendalo-launch, or with pendalo in a folder of hand pictures.")


def unused_x_display():
    """An X display number that no server on this machine serves."""
    number = 4711
    while pathlib.Path(f"/tmp/.X11-unix/X{number}").exists():
        number += 1
    return f":{number}"


class NoDisplayTest(unittest.TestCase):
    def setUp(self):
        self.tmp = pathlib.Path(self.enterContext(tempfile.TemporaryDirectory(prefix="pendalo-nd-")))
        self.runtime = self.tmp / "runtime"
        self.runtime.mkdir(mode=0o700)
        # A compositor's socket that nobody listens on any more.
        gone = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        gone.bind(str(self.runtime / "wayland-gone"))
        gone.close()

    def run_program(self, args, env):
        environment = {k: v for k, v in os.environ.items() if k not in CLEARED}
        environment.update(HOME=str(self.tmp), XDG_RUNTIME_DIR=str(self.runtime), **env)
        return subprocess.run([str(pendalo.binary()), *args], cwd=self.tmp, env=environment,
                              capture_output=True, text=True, timeout=30)

    def test_says_it_needs_a_graphical_session_and_ends_with_exit_code_1(self):
        x_display = unused_x_display()
        sessions = (
            ("nothing set", {}, ("neither DISPLAY nor WAYLAND_DISPLAY is set",
                                 "weder DISPLAY noch WAYLAND_DISPLAY ist gesetzt")),
            ("an X display nobody serves", {"DISPLAY": x_display},
             (f"the X display {x_display} cannot be opened, and WAYLAND_DISPLAY is not set",
              f"die X-Anzeige {x_display} lässt sich nicht öffnen, und WAYLAND_DISPLAY ist "
              "nicht gesetzt")),
            ("a Wayland display whose compositor is gone",
             {"DISPLAY": x_display, "WAYLAND_DISPLAY": "wayland-gone"},
             (f"the X display {x_display} cannot be opened, and the Wayland display "
              "wayland-gone cannot be reached",
              f"die X-Anzeige {x_display} lässt sich nicht öffnen, und die Wayland-Anzeige "
              "wayland-gone ist nicht erreichbar")),
            ("only X11 asked for", {"QT_QPA_PLATFORM": "xcb", "WAYLAND_DISPLAY": "wayland-gone"},
             ("DISPLAY is not set", "DISPLAY ist nicht gesetzt")),
        )
        # name, locale variables, German
        languages = (
            ("German", {"LANG": "de_DE.UTF-8"}, True),
            ("Austrian German from LC_MESSAGES", {"LANG": "en_US.UTF-8",
                                                   "LC_MESSAGES": "de_AT.UTF-8"}, True),
            ("English", {"LANG": "en_US.UTF-8"}, False),
            ("C locale", {"LANG": "C.UTF-8"}, False),
            ("French over German", {"LANG": "de_DE.UTF-8", "LC_ALL": "fr_FR.UTF-8"}, False),
        )
        for mode, args in (("tray", []), ("preview", ["x"])):
            for session, session_env, why in sessions:
                for language, language_env, german in languages:
                    with self.subTest(mode=mode, session=session, language=language):
                        result = self.run_program(args, {**session_env, **language_env})
                        first, second = GERMAN if german else ENGLISH
                        self.assertEqual(
                            (result.returncode, result.stdout, result.stderr),
                            (1, "", f"pendalo: {first}: {why[1 if german else 0]}.\n{second}\n"))


if __name__ == "__main__":
    unittest.main()
