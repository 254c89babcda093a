"""The information dialog that a click on the tray icon opens: its place
beside the pointer, its texts in German and in English, clear of the
window's edges at scale 1 and 2, closing it with Enter or the window's close
box, a second click while it is open, and ending the program with its
terminate button."""

import unittest

from rig import Desktop, HandPictures, have_xvfb, pendalo
from rig.popups import DIALOG_CLIENT_SIZE, InfoDialog, TrayIconPointer

START_TIME = "2026-12-15 10:17:05"
SCHEDULE = "10:00 Guten Morgen\r\n"
MAIL = "joerg.mustermann@pendalo.example"
WEB = "http://www.pendalo.example/"

# The dialog's rows as designed: top (client pixels), the caption in German
# and in English (right-aligned, ending at x = 53), and the values as (left,
# German, English). The build tool's name is the build's own: any text will
# do. Where a caption needs more room than the design left it (the English
# "Telephone:"), everything stands further right by as much and the dialog
# is wider by the same.
ROWS = (
    (4, ("Name:", "Name:"), [(60, "Jörg Mustermann", "Joerg Mustermann")]),
    (20, ("Adresse:", "Address:"), [(60, "Beispielstraße 7", "Beispielstrasse 7")]),
    (36, None, [(60, "10115 Berlin", "10115 Berlin")]),
    (56, ("Telefon:", "Telephone:"), [(60, "+49 30", "+49 30"), (100, "23125-470", "23125-470")]),
    (72, ("Telefax:", "Telefax:"), [(100, "23125-471", "23125-471")]),
    (92, ("eMail:", "eMail:"), [(60, MAIL, MAIL)]),
    (108, ("Internet:", "Internet:"), [(60, WEB, WEB)]),
    (128, ("Compiler:", "Compiler:"), [(60, None, None)]),
    (144, ("Stand:", "Release:"), [(60, "18. März 2011", "March 18th 2011")]),
)
CAPTION_RIGHT = 53
# Buttons: left, German and English caption as read without the "&".
CLOSE_BUTTON = (172, "Dialog schließen", "Close dialog")
TERMINATE_BUTTON = (8, "Pendalo beenden", "Terminate Pendalo")
BUTTON_TOP, BUTTON_SIZE = 160, (109, 21)
# No text comes closer to the window's left or right edge (in pixels at
# scale 1).
MARGIN = 4

# (locale, index into the German/English pairs, mouse button, tray corner)
LANGUAGES = (
    ("de_DE.UTF-8", 0, 1, "top left"),
    ("en_US.UTF-8", 1, 3, "bottom right"),
    ("fr_FR.UTF-8", 1, 1, "top left"),  # any language but German is English
)


@unittest.skipUnless(have_xvfb(), "Xvfb is not installed")
class InfoDialogTest(unittest.TestCase):
    def start(self, desktop, lang="de_DE.UTF-8", scale=1):
        folder = HandPictures().write(desktop.tmp / "pictures", schedule=SCHEDULE)
        program = pendalo.start(desktop, folder=folder, lang=lang, fake_time=START_TIME,
                                extra_env={"QT_SCALE_FACTOR": str(scale)})
        return program, TrayIconPointer(desktop, program), InfoDialog(desktop, program, scale)

    def open_dialog(self, pointer, dialog, button=1):
        point = pointer.click(button=button)
        return point, dialog.wait_shown(beside=point)

    def assertShowsTexts(self, dialog, window, language):
        node = dialog.node()
        expected = set()
        shift = window.width - DIALOG_CLIENT_SIZE[0]
        if language == 0:
            self.assertEqual(shift, 0, "the German dialog stays as designed")

        def at(name, left=None, right=None, top=None, size=None):
            found = node.find(name=name)
            x, y, w, h = found.extents
            seen = {"left": x - window.x, "right": x + w - window.x, "top": y - window.y,
                    "size": (w, h)}
            wanted = {"left": left and left + shift, "right": right and right + shift, "top": top,
                      "size": size}
            for key, value in wanted.items():
                if value is not None:
                    self.assertEqual(seen[key], value, f"{key} of {name!r} at {found.extents}")

        for top, caption, values in ROWS:
            if caption:
                expected.add(caption[language])
                at(caption[language], right=CAPTION_RIGHT, top=top)
            for left, *texts in values:
                if texts[language] is None:
                    continue
                expected.add(texts[language])
                at(texts[language], left=left, top=top)
        for left, *texts in (CLOSE_BUTTON, TERMINATE_BUTTON):
            node.find(role="push button", name=texts[language])
            at(texts[language], left=left, top=BUTTON_TOP, size=BUTTON_SIZE)
        # Screen readers meet every label as static text named by its text,
        # and the mail and web addresses as links.
        links = {n.name for n in node.find_all(role="link")}
        self.assertEqual(links, {MAIL, WEB})
        labels = {n.name for n in node.find_all(role="label")} | links
        compiler = [n for n in labels - expected if n]
        self.assertEqual(len(compiler), 1, f"labels beyond the expected ones: {sorted(labels - expected)}")
        self.assertLessEqual(expected, labels)

    def test_click_opens_the_dialog_beside_the_pointer_in_the_user_language(self):
        for lang, language, button, corner in LANGUAGES:
            with self.subTest(lang=lang, button=button), Desktop() as desktop:
                desktop.start_tray("tint2", corner)
                program, pointer, dialog = self.start(desktop, lang)
                pointer.wait_for_tip_text("Guten Morgen")

                point, window = self.open_dialog(pointer, dialog, button)

                self.assertIsNone(pointer.tooltip_window(), "the click must hide the tooltip")
                self.assertEqual(window.height, DIALOG_CLIENT_SIZE[1])
                self.assertShowsTexts(dialog, window, language)

    def test_no_text_touches_the_left_or_right_edge_at_scale_1_and_2(self):
        # Read as pixels: the strips along the client area's left and right
        # edges hold nothing but the dialog's background, in either language
        # with Debian's default fonts, also with twice as large pixels.
        for lang, scale in (("de_DE.UTF-8", 1), ("en_US.UTF-8", 1), ("de_DE.UTF-8", 2),
                            ("en_US.UTF-8", 2)):
            with self.subTest(lang=lang, scale=scale), Desktop(tray="tint2") as desktop:
                program, pointer, dialog = self.start(desktop, lang, scale)
                pointer.click()
                window = dialog.wait_shown()
                strip = MARGIN * scale

                def shot():
                    image = desktop.x.screenshot(window.x, window.y, window.width, window.height)
                    captions = image.crop((strip, 0, 60 * scale, window.height))
                    # Only once the captions are drawn does an empty strip mean anything.
                    return image if captions.getcolors(1) is None else None

                image = program.wait_until(shot, 20, "the dialog's texts to be drawn")
                background = image.getpixel((0, 0))
                for side, box in (("left", (0, 0, strip, window.height)),
                                  ("right", (window.width - strip, 0, window.width, window.height))):
                    colours = image.crop(box).getcolors()
                    self.assertEqual([colour for _, colour in colours], [background],
                                     f"something drawn within {strip} pixels of the {side} edge")

    def test_escape_keeps_the_dialog_a_second_click_moves_it_and_enter_closes_it(self):
        desktop = self.enterContext(Desktop(tray="tint2"))
        program, pointer, dialog = self.start(desktop)
        _, window = self.open_dialog(pointer, dialog)

        desktop.input.key("Escape")
        # The click comes after the key: the dialog moving shows that both
        # were handled, and a dialog that Escape had closed would be shown
        # anew by the click, mapped a second time.
        _, moved = self.open_dialog(pointer, dialog)
        maps = [wid for wid, _ in desktop.map_recorder.mapped() if wid == window.id]

        self.assertEqual(moved.id, window.id)
        self.assertNotEqual((moved.x, moved.y), (window.x, window.y))
        self.assertEqual(len(maps), 1, "the dialog was shown anew")
        self.assertEqual(len([w for w in desktop.x.windows(pid=program.pid, top_level_only=True)
                              if w.title == pendalo.TITLE]), 1)
        desktop.input.key("Return")
        dialog.wait_hidden()
        program.assert_running()

    def test_close_request_closes_the_dialog_and_the_icon_works_again(self):
        desktop = self.enterContext(Desktop(tray="tint2"))
        program, pointer, dialog = self.start(desktop)
        _, window = self.open_dialog(pointer, dialog)

        desktop.x.request_close(window.id)

        dialog.wait_hidden()
        program.assert_running()
        pointer.hover()  # no longer kept away by the open dialog
        # Shown again with its texts (in a new X window: Qt gives up the old
        # one when a window manager's close request closes a window).
        _, again = self.open_dialog(pointer, dialog)
        self.assertShowsTexts(dialog, again, 0)

    def test_terminate_button_ends_with_exit_code_zero_and_the_icon_goes(self):
        for lang, language, _, _ in LANGUAGES[:2]:
            with self.subTest(lang=lang), Desktop(tray="tint2") as desktop:
                program, pointer, dialog = self.start(desktop, lang)
                self.open_dialog(pointer, dialog)

                dialog.click(dialog.button(TERMINATE_BUTTON[1 + language]))

                self.assertEqual(program.wait(20), 0, program.output())
                self.assertEqual(desktop.tray.icons(program.pid), [])
                self.assertEqual(desktop.x.windows(pid=program.pid), [])


if __name__ == "__main__":
    unittest.main()
