"""The information dialog's two links: the mail link, and the web link with
its release check against the maker's download page (served from a loopback
server, see rig/website.py), its message box and the address it opens. The
network stack comes in with the release check's module at the first click
of the web link, not before."""

import contextlib
import unittest

from rig import Desktop, HandPictures, have_xvfb, pendalo
from rig.popups import InfoDialog, MessageBox, TrayIconPointer
from rig.website import (MakerSite, download_page, download_page_address, refusing_proxy,
                         site_address)

START_TIME = "2026-12-15 10:17:05"
MAIL = "joerg.mustermann@pendalo.example"
WEB = "http://www.pendalo.example/"
# The address " ? subject=Pendalo" follows the mail address as written; the
# opener hands it on percent-encoded, as a URL.
MAIL_LINK = f"mailto:{MAIL}%20?%20subject=Pendalo"

LATEST = ("Dieses Programm ist auf dem neuesten Stand.", "This program is the latest release.")
NEWER = ("Es gibt eine neue Version dieses Programmes! Möchten Sie diese jetzt laden?",
         "There is a new release of this program! Would you like to download it now?")
FAILED = ("Konnte die Version dieses Programmes nicht prüfen!",
          "Could not check the release of this program!")
LANGS = ("de_DE.UTF-8", "en_US.UTF-8")
NOT_OPENED = ("Diese Adresse ließ sich nicht öffnen:", "This address could not be opened:")

SAME_DATE = "18. März 2011"
OTHER_DATE = "2. April 2011"

# name, language (0 German, 1 English), (link, date) on the page or None for
# a site that refuses connections, the box's text, its buttons, the button
# pressed, and the address that opens afterwards (None: the web address).
WEB_CASES = (
    ("same date", 0, ("dl/pendalo.zip", SAME_DATE), LATEST, ["OK"], "OK", None),
    ("same date in English", 1, ("dl/pendalo.zip", SAME_DATE), LATEST, ["OK"], "OK", None),
    ("other date, Yes, relative link", 0, ("dl/pendalo-2.zip", OTHER_DATE), NEWER, ["Yes", "No"],
     "Yes", site_address() + "dl/pendalo-2.zip"),
    ("other date, Yes, absolute link", 1, ("https://downloads.pendalo.example/pendalo-2.zip",
                                           OTHER_DATE), NEWER, ["Yes", "No"], "Yes",
     "https://downloads.pendalo.example/pendalo-2.zip"),
    ("other date, No", 0, ("dl/pendalo-2.zip", OTHER_DATE), NEWER, ["Yes", "No"], "No", None),
    ("site refuses connections", 0, None, FAILED, ["OK"], "OK", None),
    ("site refuses connections in English", 1, None, FAILED, ["OK"], "OK", None),
    # Only http and https downloads are opened; any other link falls back
    # to the web address, the user's Yes notwithstanding.
    ("file link", 0, ("file:///etc/passwd", OTHER_DATE), NEWER, ["Yes", "No"], "Yes", None),
    ("javascript link", 0, ("javascript://x/%0Aalert(1)", OTHER_DATE), NEWER, ["Yes", "No"], "Yes",
     None),
    # A link without "/" names a file beside the page: it opens there, over
    # http, and never runs as a script.
    ("javascript link without a slash", 0, ("javascript:alert(1)", OTHER_DATE), NEWER,
     ["Yes", "No"], "Yes", site_address() + "javascript:alert(1)"),
)


def network_mapped(program):
    """Whether the running program has Qt Network mapped."""
    with open(f"/proc/{program.pid}/maps", encoding="utf-8") as maps:
        return "libQt6Network" in maps.read()


def wait_for_box_saying(desktop, program, text, timeout=20):
    """The program's message box whose text holds `text`, once it shows."""
    def probe():
        tree = desktop.a11y.read_tree(program.pid)
        for node in tree.find_all(role="alert") if tree else []:
            box = MessageBox(desktop, program, node)
            if text in box.text:
                return box
        return None

    return program.wait_until(probe, timeout, f"a message box saying {text!r}")


def program_file_name():
    """The name the page must list: the program's base name and ".exe",
    in any case."""
    return pendalo.binary().stem.capitalize() + ".exe"


@unittest.skipUnless(have_xvfb(), "Xvfb is not installed")
class LinksTest(unittest.TestCase):
    def open_dialog(self, desktop, lang, extra_env=None):
        folder = HandPictures().write(desktop.tmp / "pictures", schedule="10:00 Guten Morgen\r\n")
        program = pendalo.start(desktop, folder=folder, lang=lang, fake_time=START_TIME,
                                extra_env=extra_env)
        pointer = TrayIconPointer(desktop, program)
        dialog = InfoDialog(desktop, program)
        point = pointer.click()
        dialog.wait_shown(beside=point)
        return program, dialog

    def test_mail_link_opens_a_mail_to_the_maker_and_closes_the_dialog(self):
        desktop = self.enterContext(Desktop(tray="tint2"))
        program, dialog = self.open_dialog(desktop, LANGS[0])

        dialog.click(dialog.label(MAIL))

        calls = program.wait_until(desktop.xdg_open_calls, 20, "a call of xdg-open")
        self.assertEqual(calls, [[MAIL_LINK]])
        dialog.wait_hidden()
        self.assertFalse(network_mapped(program), "the mail link needs no network stack")
        program.assert_running()

    def test_web_link_checks_the_release_and_opens_the_right_address(self):
        if not site_address().startswith("http://"):
            self.skipTest(f"the loopback site stands in for plain http only, not {site_address()}")
        for name, language, page, texts, buttons, answer, opened in WEB_CASES:
            with self.subTest(name), Desktop(tray="tint2") as desktop, contextlib.ExitStack() as stack:
                site = stack.enter_context(MakerSite()) if page else None
                if site:
                    site.serve(download_page_address(), download_page(*page, program_file_name()))
                    proxy = site.environment()
                else:
                    proxy = stack.enter_context(refusing_proxy())
                program, dialog = self.open_dialog(desktop, LANGS[language], proxy)
                mapped_before = network_mapped(program)

                dialog.click(dialog.label(WEB))
                box = MessageBox.wait(desktop, program)
                shown = (box.caption, box.text, box.buttons)
                mapped_after = network_mapped(program)
                box.press(answer)

                self.assertEqual(shown, (pendalo.TITLE, texts[language], buttons))
                self.assertEqual((mapped_before, mapped_after), (False, True),
                                 "Qt Network mapped (before, after) the first web-link click")
                calls = program.wait_until(desktop.xdg_open_calls, 20, "a call of xdg-open")
                self.assertEqual(calls, [[opened or WEB]])
                if site:
                    self.assertEqual(site.requested(), [download_page_address()])
                    self.assertEqual(site.requests[0][2].get("User-Agent"), "GetHtml")
                self.assertIsNotNone(dialog.window(), "the dialog must stay open")
                program.assert_running()

    def test_a_link_that_cannot_open_says_so_and_names_the_address(self):
        # name, language, the program's PATH holds ("none": no opener at all,
        # "broken": an xdg-open whose interpreter is missing), link, address
        cases = (
            ("no opener, mail link", 0, "none", MAIL, MAIL_LINK.replace("%20", " ")),
            ("no opener, web link, in English", 1, "none", WEB, WEB),
            ("opener that cannot start, web link", 0, "broken", WEB, WEB),
        )
        for name, language, opener, link, address in cases:
            with self.subTest(name), Desktop(tray="tint2") as desktop, refusing_proxy() as proxy:
                path = desktop.tmp / "only-here"
                path.mkdir()
                if opener == "broken":
                    (path / "xdg-open").write_text("#!/nonexistent/sh\n")
                    (path / "xdg-open").chmod(0o755)
                program, dialog = self.open_dialog(desktop, LANGS[language],
                                                   {**proxy, "PATH": str(path)})

                dialog.click(dialog.label(link))
                if link == WEB:
                    # The release check and its box come first, as always;
                    # the next box follows at once.
                    box = wait_for_box_saying(desktop, program, FAILED[language])
                    desktop.input.click(*box.node.find(role="push button", name="OK").center)
                box = wait_for_box_saying(desktop, program, NOT_OPENED[language])
                shown = (box.caption, box.text, box.buttons)
                box.press("OK")

                self.assertEqual(shown[0], pendalo.TITLE)
                self.assertIn(NOT_OPENED[language], shown[1])
                self.assertIn(address, shown[1])
                self.assertIn("xdg-utils", shown[1])
                self.assertEqual(shown[2], ["OK"])
                self.assertEqual(desktop.xdg_open_calls(), [])
                if link == MAIL:
                    dialog.wait_hidden()
                else:
                    self.assertIsNotNone(dialog.window(), "the dialog must stay open")
                program.assert_running()


if __name__ == "__main__":
    unittest.main()
