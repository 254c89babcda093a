"""Hostile input, end to end: broken hand pictures, odd schedule files, a
download page that misbehaves, and peers on the session bus and the X server
that misbehave, each met by the real program in the tray.

For every row of the tables the program keeps running, shows what it is
meant to show (a failure text in its tooltip, the release check's box, its
icon in one tray with the face of the time), opens nothing but the maker's
http address, and its resident memory stays below the row's bound.
"""

import contextlib
import datetime
import gettext
import http.server
import io
import os
import pathlib
import random
import signal
import socketserver
import stat
import struct
import subprocess
import tempfile
import threading
import time
import unittest

from PIL import Image

from gi.repository import Gio, GLib
from Xlib import X
from Xlib.protocol import event as xevent

from rig import Desktop, HandPictures, dial_position, have_xvfb, pendalo, write_bmp
from rig.desktop import start_session_bus
from rig.fakeclock import SettableClock
from rig.sni import StatusNotifierHost, pixmap_differences
from rig.popups import MessageBox
from rig.waiting import hold
from rig.website import proxy_environment

WEB_ADDRESS = "http://www.pendalo.example/"  # CreditWeb, the dialog's web link
MISSING_SCHEDULE = "Kann Pendalo.Txt nicht lesen"
CHECK_FAILED = "Could not check the release of this program!"
NEW_RELEASE = "There is a new release of this program! Would you like to download it now?"

# Memory of an idle clock is about 30 MiB; anything far above means the
# input was taken in whole where it should not have been.
SMALL_MEMORY_MIB = 150


def resident_mib(pid, field="VmRSS"):
    """Resident memory now, or at its highest so far (field "VmHWM")."""
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith(field + ":"):
                return int(line.split()[1]) / 1024
    raise AssertionError(f"no {field} for pid {pid}")


def bmp_bytes(image):
    with tempfile.TemporaryDirectory() as folder:
        path = pathlib.Path(folder) / "picture.bmp"
        write_bmp(path, image)
        return path.read_bytes()


def with_dimensions(data, width, height):
    data = bytearray(data)
    struct.pack_into("<ii", data, 18, width, height)
    return bytes(data)


def png_bytes(image):
    buffer = io.BytesIO()
    image.save(buffer, "PNG")
    return buffer.getvalue()


# How long the pointer rests before it moves again: longer than the tray
# window's hover delay.
HOVER_SECONDS = 1.5


def wait_for_tooltip(desktop, program, icon, text, timeout=20):
    """Rest the pointer on the icon until the tooltip window reads text.

    While the tooltip is hidden the pointer moves by one pixel on the icon
    now and then: the program shows its tooltip only for a pointer position
    it has not shown it at before, and the tray window reports a hover only
    once the pointer has rested there for a moment.
    """
    x, y = icon.center
    moves = [0, -HOVER_SECONDS]
    seen = []

    def probe():
        if not desktop.x.windows(title=pendalo.TOOLTIP_TITLE, pid=program.pid):
            if time.monotonic() - moves[1] >= HOVER_SECONDS:
                moves[0] += 1
                moves[1] = time.monotonic()
                desktop.input.move(x + moves[0] % 2, y)
            return False
        tree = desktop.a11y.read_tree(program.pid)
        seen[:] = [node.name for node in tree.walk()] if tree else []
        return bool(tree and tree.find_all(name=text))

    try:
        program.wait_until(probe, timeout, f"the tooltip to read {text!r}")
    except AssertionError as error:
        raise AssertionError(f"{error}\naccessible names last seen: {seen}") from None


class HostileInputCase(unittest.TestCase):
    def start(self, folder, fake_time, extra_env=None, argv_prefix=()):
        if argv_prefix:
            self.program = self.desktop.launch([*argv_prefix, pendalo.binary()], folder,
                                               fake_time=fake_time, extra_env=extra_env)
        else:
            self.program = pendalo.start(self.desktop, folder=folder, fake_time=fake_time,
                                         extra_env=extra_env)
        self.icon = self.desktop.tray.wait_for_icon(self.program.pid, program=self.program)

    def assertBounded(self, limit_mib):
        self.program.assert_running()
        used = resident_mib(self.program.pid)
        self.assertLess(used, limit_mib, f"resident memory {used:.0f} MiB")

    def assertOpenedNothingBut(self, *addresses):
        calls = self.desktop.xdg_open_calls()
        self.assertEqual(calls, [[a] for a in addresses], "xdg-open calls")


# Hand pictures ---------------------------------------------------------------

# Each clock starts showing 10:00 (h10, m00). Its tick at 10:03 moves it to
# 10:05 and loads m05.bmp, the hostile file, whose report then stays in the
# tooltip until the tick at 10:04. The clocks start ten seconds apart in
# their faked time (10:02:15, 10:02:05, ...), so that their reports come one
# after another, ten seconds apart, and each row is read within its own
# minute, however long the rows before took. (A start closer to 10:02:30
# would race the start-up against the step of the dial.)
PICTURE_START = datetime.datetime(2026, 12, 15, 10, 2, 15)
PICTURE_STAGGER = datetime.timedelta(seconds=10)
GOOD_POSITION = 600
HOSTILE_PICTURE = "m05.bmp"
GREEN = (0, 160, 0)


def _bmp_of(hands):
    return bmp_bytes(hands.images[HOSTILE_PICTURE])


# name, and what makes m05.bmp hostile: make(hands, path)
PICTURE_ROWS = (
    ("truncated", lambda hands, path: path.write_bytes(_bmp_of(hands)[: len(_bmp_of(hands)) // 2])),
    ("zero_size", lambda hands, path: path.write_bytes(b"")),
    ("huge_dimensions",
     lambda hands, path: path.write_bytes(with_dimensions(_bmp_of(hands), 30000, 30000))),
    ("dimensions_beyond_data",
     lambda hands, path: path.write_bytes(with_dimensions(_bmp_of(hands), 4000, 4000))),
    ("png_named_bmp", lambda hands, path: path.write_bytes(png_bytes(hands.images[HOSTILE_PICTURE]))),
    ("folder_named_bmp", lambda hands, path: path.mkdir()),
    # Opening a pipe waits for a writer: the clock would stop for good.
    ("pipe_named_bmp", lambda hands, path: os.mkfifo(path)),
)


@unittest.skipUnless(have_xvfb(), "Xvfb is not installed")
class HostilePictureTest(HostileInputCase):
    def test_broken_picture_is_reported_and_the_last_good_face_stays(self):
        # All rows at once, one clock each in the same tray, so that they
        # wait for the tick at 10:03 together.
        with Desktop(tray="tint2") as self.desktop:
            hands = HandPictures()
            clocks = []
            for row, (name, make) in enumerate(PICTURE_ROWS):
                folder = hands.write(self.desktop.tmp / name, schedule="10:00 Tee\r\n",
                                     omit=(HOSTILE_PICTURE,))
                make(hands, folder / HOSTILE_PICTURE)
                start = PICTURE_START - row * PICTURE_STAGGER
                self.start(folder, start.strftime("%Y-%m-%d %H:%M:%S"))
                clocks.append((name, self.program, self.icon))

            for name, self.program, self.icon in clocks:
                with self.subTest(picture=name):
                    wait_for_tooltip(self.desktop, self.program, self.icon,
                                     f"{HOSTILE_PICTURE} nicht gefunden", timeout=150)
                    pendalo.wait_for_face_in_tray(self.desktop, self.program,
                                                  hands.face(GOOD_POSITION))
                    self.assertBounded(SMALL_MEMORY_MIB)
            self.assertOpenedNothingBut()

    def test_pipe_put_in_place_of_a_picture_as_it_opens_does_not_stop_the_clock(self):
        # m05.bmp is a good picture when the clock looks at it; the moment the
        # clock opens it, a pipe without a writer stands there instead
        # (tests/e2e/pipe-at-open). The load fails without waiting for a
        # writer, the report shows, and the ticks go on. The clock stands at
        # 10:01:59 (dial 10:00), then at 10:03:31 (10:05: m05.bmp is opened;
        # the report stays the 29 s up to the next tick), then at 10:08:59.
        library = os.environ.get("PENDALO_E2E_PIPE_AT_OPEN_LIBRARY")
        self.assertTrue(library, "PENDALO_E2E_PIPE_AT_OPEN_LIBRARY is not set (CTest sets it)")
        with Desktop(tray="tint2") as self.desktop:
            hands = HandPictures()
            folder = hands.write(self.desktop.tmp / "pictures", schedule="10:00 Tee\r\n")
            clock = SettableClock(self.desktop.tmp, "2026-12-15 10:01:59")
            env = clock.environment()
            env["LD_PRELOAD"] = f"{library} {env['LD_PRELOAD']}"
            env["PENDALO_E2E_PIPE_AT_OPEN"] = HOSTILE_PICTURE
            self.start(folder, None, extra_env=env)
            pendalo.wait_for_face_in_tray(self.desktop, self.program, hands.face(GOOD_POSITION))

            clock.set("2026-12-15 10:03:31")
            wait_for_tooltip(self.desktop, self.program, self.icon,
                             f"{HOSTILE_PICTURE} nicht gefunden", timeout=30)
            self.assertTrue(stat.S_ISFIFO((folder / HOSTILE_PICTURE).stat().st_mode),
                            "the pipe came at the opening")
            clock.set("2026-12-15 10:08:59")
            pendalo.wait_for_face_in_tray(self.desktop, self.program, hands.face(610), timeout=60)
            self.assertBounded(SMALL_MEMORY_MIB)
            self.assertOpenedNothingBut()

    def test_large_valid_picture_loads_with_bounded_memory(self):
        # 2000 x 2000 pixels is a valid bitmap of 12 MB. At 10:04 the clock
        # shows 10:05 from the start, so m05.bmp is loaded at once, and the
        # face is composed from it at every tick. Green but for its top-left
        # pixel, it makes the whole icon green where a failed load would
        # leave the tray without a face.
        with Desktop(tray="tint2") as self.desktop:
            folder = HandPictures().write(self.desktop.tmp / "pictures", schedule="10:00 Tee\r\n")
            big = Image.new("RGB", (2000, 2000), GREEN)
            big.putpixel((0, 0), (0, 0, 0))
            write_bmp(folder / HOSTILE_PICTURE, big)

            self.start(folder, "2026-12-15 10:04:00")

            wait_for_tooltip(self.desktop, self.program, self.icon, "Tee")
            # The hour hand points up to the left; the lower right stays green.
            corner = (self.icon.x + self.icon.width - 4, self.icon.y + self.icon.height - 4)
            self.program.wait_until(lambda: self.desktop.x.pixel(*corner) == GREEN, 20,
                                    "the tray icon to show the green face")
            self.assertBounded(160)
            self.assertOpenedNothingBut()


# Schedule files ----------------------------------------------------------------

SCHEDULE_START = "2026-12-15 10:10:00"
POWERLESS_ROOT = ("setpriv", "--bounding-set", "-all", "--inh-caps", "-all", "--ambient-caps", "-all",
                  "--securebits", "+noroot,+noroot_locked", "--")


def _fifty_megabytes():
    filler = b"09:00 Fuellzeile\r\n"
    return filler * (50 * 1024 * 1024 // len(filler)) + b"10:00 Grosse Datei\r\n"


@unittest.skipUnless(have_xvfb(), "Xvfb is not installed")
class HostileScheduleTest(HostileInputCase):
    def run_schedule(self, prepare, expected, limit_mib=SMALL_MEMORY_MIB, without_privileges=False):
        """Start with the schedule file that prepare(path) makes; returns the tooltip window."""
        with Desktop(tray="tint2") as self.desktop:
            folder = HandPictures().write(self.desktop.tmp / "pictures", schedule=None)
            prepare(folder / "Pendalo.Txt")
            # Root reads a file without read permission all the same; without
            # its capabilities (and unable to regain them) it cannot.
            prefix = POWERLESS_ROOT if without_privileges and os.geteuid() == 0 else ()

            self.start(folder, SCHEDULE_START, argv_prefix=prefix)

            wait_for_tooltip(self.desktop, self.program, self.icon, expected, timeout=30)
            self.assertBounded(limit_mib)
            self.assertOpenedNothingBut()
            return self.desktop.x.windows(title=pendalo.TOOLTIP_TITLE, pid=self.program.pid)[0]

    def test_fifty_megabytes_of_lines_are_read_with_bounded_memory(self):
        self.run_schedule(lambda path: path.write_bytes(_fifty_megabytes()), "Grosse Datei",
                          limit_mib=400)

    def test_zero_byte_ends_the_text_as_the_title_reads_it(self):
        # The accessible name ends at the zero byte in any case; the width
        # shows that the two hundred letters behind it are not drawn either.
        tooltip = self.run_schedule(
            lambda path: path.write_bytes(b"10:00 Tee\x00" + b"m" * 200 + b"\r\n"), "Tee")

        self.assertLess(tooltip.width, 100)

    def test_folder_in_place_of_the_file_reads_as_missing(self):
        self.run_schedule(lambda path: path.mkdir(), MISSING_SCHEDULE)

    def test_read_failure_shows_the_error_box_in_the_users_language_and_script(self):
        # A Russian user: the schedule's text is Cyrillic (UTF-8), and the
        # system writes its messages in Russian. The schedule turns into a
        # file whose read fails (/proc/self/mem, with a newer stamp): the error
        # box is captioned with the last text and says what the system said,
        # both as they are, as the tooltip shows the text. The locale is made
        # in a folder of the test's own, so the machine need not have it.
        with Desktop(tray="tint2") as self.desktop:
            locales = self.desktop.tmp / "locales"
            locales.mkdir()
            subprocess.run(["localedef", "-i", "ru_RU", "-f", "UTF-8", locales / "ru_RU.UTF-8"],
                           check=False, capture_output=True)
            self.assertTrue((locales / "ru_RU.UTF-8" / "LC_MESSAGES").is_dir(),
                            "localedef made no ru_RU.UTF-8 (Debian package locales)")
            io_error = gettext.translation("libc", languages=["ru"]).gettext("Input/output error")
            folder = HandPictures().write(self.desktop.tmp / "pictures",
                                          schedule="10:00 Доброе утро\r\n".encode())
            schedule = folder / "Pendalo.Txt"
            an_hour_ago = time.time() - 3600
            os.utime(schedule, (an_hour_ago, an_hour_ago))
            # The clock stands, so that ticks come every second; the files
            # keep their real stamps (a standing clock would give every file
            # its moment).
            clock = SettableClock(self.desktop.tmp, "2026-12-15 10:17:59")
            env = dict(clock.environment(), NO_FAKE_STAT="1", LOCPATH=str(locales))
            self.program = pendalo.start(self.desktop, folder=folder, lang="ru_RU.UTF-8",
                                         extra_env=env)
            self.icon = self.desktop.tray.wait_for_icon(self.program.pid, program=self.program)
            wait_for_tooltip(self.desktop, self.program, self.icon, "Доброе утро")

            schedule.unlink()
            schedule.symlink_to("/proc/self/mem")
            box = MessageBox.wait(self.desktop, self.program, timeout=30)

            self.assertEqual((box.caption, box.text),
                             ("Доброе утро", f"Read error in Pendalo.Txt: {io_error}"))
            self.assertFalse(io_error.isascii(), "the system's message is Russian")
            box.press("OK")
            self.assertBounded(SMALL_MEMORY_MIB)

    def test_file_without_read_permission_reads_as_missing(self):
        def prepare(path):
            path.write_bytes(b"10:00 Geheim\r\n")
            path.chmod(0)

        self.run_schedule(prepare, MISSING_SCHEDULE, without_privileges=True)


# The download page -------------------------------------------------------------

# The program asks for its download page through the proxy that its
# environment names (see rig/website.py); the proxy here is a loopback
# server that answers every request as the row's page misbehaves.

def _page(link, date):
    return (f'<html><body><table><tr><td><a href="{link}">pendalo.exe</a></td>'
            f"<td>{date}</td><td>120 KB</td></tr></table></body></html>").encode("cp1252")


class PageServer(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True

    def __init__(self):
        super().__init__(("127.0.0.1", 0), PageHandler)
        self.mode = None
        self.stopping = threading.Event()
        self.requests = []



class PageHandler(http.server.BaseHTTPRequestHandler):
    # Every answer ends by itself: the endless body after this many bytes,
    # the stalled one after this many seconds.
    ENDLESS_LIMIT = 256 * 1024 * 1024
    STALL_SECONDS = 60

    def log_message(self, *args):
        pass

    def do_GET(self):
        self.server.requests.append(self.path)
        getattr(self, f"answer_{self.server.mode}")()

    def send_page(self, body, status=200, headers=()):
        self.send_response(status)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(body)))
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(body)

    def answer_endless(self):
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        self.end_headers()
        chunk = b"<tr><td>" + b"x" * 1000 + b"</td></tr>\r\n"
        sent = 0
        try:
            while sent < self.ENDLESS_LIMIT and not self.server.stopping.is_set():
                self.wfile.write(chunk)
                sent += len(chunk)
        except OSError:
            pass  # the program has had enough and closed the connection

    def answer_stall(self):
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", "100000")
        self.end_headers()
        self.wfile.write(b"<html><body><table>")
        self.wfile.flush()
        self.server.stopping.wait(self.STALL_SECONDS)

    def answer_binary(self):
        noise = random.Random(7)
        self.send_page(bytes(noise.randrange(256) for _ in range(256 * 1024)))

    def answer_redirect_to_file(self):
        self.send_page(_page("file:///etc/passwd", "1. April 2030"), status=302,
                       headers=(("Location", "file:///etc/passwd"),))

    def answer_file_link(self):
        self.send_page(_page("file:///etc/passwd", "1. April 2030"))

    def answer_javascript_link(self):
        self.send_page(_page("javascript:alert('/')", "1. April 2030"))


# name, the box the user sees, the button pressed in it
PAGE_ROWS = (
    ("endless", CHECK_FAILED, "OK"),
    ("stall", CHECK_FAILED, "OK"),
    ("binary", CHECK_FAILED, "OK"),
    ("redirect_to_file", CHECK_FAILED, "OK"),
    ("file_link", NEW_RELEASE, "Yes"),
    ("javascript_link", NEW_RELEASE, "Yes"),
)


@unittest.skipUnless(have_xvfb(), "Xvfb is not installed")
class HostilePageTest(HostileInputCase):
    def setUp(self):
        self.server = PageServer()
        thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        thread.start()

        def stop():
            self.server.stopping.set()
            self.server.shutdown()
            self.server.server_close()
            thread.join(10)

        self.addCleanup(stop)

    def press(self, role, name, timeout=20):
        node = self.desktop.a11y.wait_for_node(self.program.pid, timeout=timeout, role=role, name=name)
        x, y = node.center
        self.desktop.input.click(x, y)

    def test_misbehaving_page_fails_safely_and_only_the_web_address_opens(self):
        for mode, box_text, button in PAGE_ROWS:
            with self.subTest(page=mode), Desktop(tray="trayer") as self.desktop:
                self.server.mode = mode
                self.server.requests.clear()
                folder = HandPictures().write(self.desktop.tmp / "pictures", schedule="10:00 Tee\r\n")
                self.start(folder, SCHEDULE_START,
                           extra_env=proxy_environment(self.server.server_address[1]))

                self.desktop.input.click(*self.icon.center)
                self.press("link", WEB_ADDRESS)
                # The stalled page takes the fetch's whole time-out of 30 s.
                self.desktop.a11y.wait_for_node(self.program.pid, timeout=60, name=box_text)
                self.press("push button", button)

                self.program.wait_until(self.desktop.xdg_open_calls, 20, "an address to be opened")
                self.assertOpenedNothingBut(WEB_ADDRESS)
                self.assertTrue(self.server.requests, "the page was not asked for")
                self.assertBounded(SMALL_MEMORY_MIB)

    def test_quit_while_the_page_stalls_ends_the_program_and_opens_nothing(self):
        # SIGTERM (a logout) comes while the release check waits for a page
        # that stalls: the program ends at once with exit code 0, and neither
        # the failure box nor the web address that would follow it comes.
        with Desktop(tray="trayer") as self.desktop:
            self.server.mode = "stall"
            folder = HandPictures().write(self.desktop.tmp / "pictures", schedule="10:00 Tee\r\n")
            self.start(folder, SCHEDULE_START,
                       extra_env=proxy_environment(self.server.server_address[1]))
            self.desktop.input.click(*self.icon.center)
            self.press("link", WEB_ADDRESS)
            self.program.wait_until(lambda: self.server.requests, 20, "the page to be asked for")

            os.kill(self.program.pid, signal.SIGTERM)

            self.assertEqual(self.program.wait(20), 0)
            try:
                hold(lambda: not self.desktop.xdg_open_calls(), 3, "no address opened")
            except AssertionError:
                self.assertOpenedNothingBut()
                raise


# Peers -------------------------------------------------------------------------

# The clock stands at hh:mm:59, so that it ticks every second (the same
# face); the next tick of another face comes when the test moves it on.
PEER_START = "2026-12-15 10:17:59"
PEER_NEXT = "2026-12-15 10:22:59"
MANY_IDS = 1_000_000


@unittest.skipUnless(have_xvfb(), "Xvfb is not installed")
class HostilePeerTest(HostileInputCase):
    """Other programs of the session speak to the clock: over the session
    bus to its item and menu, and over the X server to its icon window. Each
    row does what a buggy or hostile peer does; afterwards the clock is
    alive with bounded memory, shows exactly one icon, in one tray, with the
    face of the time, and ticks on to the next face."""

    def start_peer_desktop(self, with_host):
        self.desktop = self.stack.enter_context(Desktop(tray="tint2", accessibility=False))
        self.host = self.stack.enter_context(StatusNotifierHost(self.desktop)) if with_host else None
        self.hands = HandPictures()
        folder = self.hands.write(self.desktop.tmp / "pictures", schedule="10:00 Tee\r\n")
        self.clock = SettableClock(self.desktop.tmp, PEER_START)
        self.program = pendalo.start(self.desktop, folder=folder,
                                     extra_env=self.clock.environment())
        if with_host:
            self.read_item()
        else:
            pendalo.wait_for_face_in_tray(self.desktop, self.program,
                                          self.hands.face(dial_position(10, 17, 59)))

    def read_item(self):
        """A host reads the item as panels do: the clock shows it there."""
        item = self.host.wait_for_item(self.program, timeout=30)
        self.host.icon_pixmaps(item)
        self.program.wait_until(lambda: not self.desktop.tray.icons(self.program.pid), 20,
                                "the clock to leave the XEmbed tray for its item")
        return item

    def icons(self):
        docked = len(self.desktop.tray.icons(self.program.pid))
        items = len(self.host.items_of(self.program)) if self.host else 0
        return docked, items

    def assert_one_icon_with_the_face(self, position):
        face = self.hands.face(position)
        counts = []

        def one():
            counts[:] = [self.icons()]
            return sum(counts[0]) == 1

        try:
            self.program.wait_until(one, 30, "exactly one icon of the clock")
        except AssertionError as error:
            raise AssertionError(f"{error}; (docked, items) seen: {counts}") from None
        docked, _ = counts[0]
        if docked:
            pendalo.wait_for_face_in_tray(self.desktop, self.program, face)
            return
        item = self.host.item_of(self.program)

        def face_shown():
            pixmaps = self.host.icon_pixmaps(item)
            size = (face.colour.width, face.colour.height)
            return size in pixmaps and not pixmap_differences((*size, pixmaps[size]), face)

        self.program.wait_until(face_shown, 20, "the item's picture to show the face")

    def assert_alive_and_ticking(self):
        self.assert_one_icon_with_the_face(dial_position(10, 17, 59))
        self.clock.set(PEER_NEXT)
        self.assert_one_icon_with_the_face(dial_position(10, 22, 59))
        # A picture made at a size another client named is freed again at
        # once: the highest resident memory tells of it.
        self.program.assert_running()
        peak = resident_mib(self.program.pid, "VmHWM")
        self.assertLess(peak, SMALL_MEMORY_MIB, f"resident memory at its highest {peak:.0f} MiB")

    # Rows ---------------------------------------------------------------------

    def ask_for_one_id_a_million_times(self):
        item = self.host.item_of(self.program)
        connection = self.host.connection
        ids = GLib.Variant("(aias)", ([1] * MANY_IDS, []))
        reply = connection.call_sync(item[0], "/MenuBar", "com.canonical.dbusmenu",
                                     "GetGroupProperties", ids, GLib.VariantType("(a(ia{sv}))"),
                                     Gio.DBusCallFlags.NONE, 30_000, None)
        (entries,) = reply.unpack()
        self.assertLessEqual(len(entries), 1)

    def send_sizes(self, width, height):
        x = self.desktop.x
        icon = self.desktop.tray.wait_for_icon(self.program.pid)
        window = x._d.create_resource_object("window", icon.id)
        told = xevent.ConfigureNotify(event=window, window=window, above_sibling=X.NONE, x=0, y=0,
                                      width=width, height=height, border_width=0,
                                      override=False)
        # Without an event mask the server hands the event to the window's
        # own client alone: the tray does not hear of it.
        for _ in range(50):
            window.send_event(told, event_mask=0)
        # The server clears the window and exposes it: the icon draws anew.
        window.clear_area(exposures=True)
        x._d.sync()

    def reparent_to_the_root(self):
        x = self.desktop.x
        icon = self.desktop.tray.wait_for_icon(self.program.pid)
        window = x._d.create_resource_object("window", icon.id)
        window.reparent(x._root, 0, 0)
        x._d.sync()
        self.program.wait_until(
            lambda: all(w.id != icon.id for w in self.desktop.tray.icons(self.program.pid)), 20,
            "the icon window to leave the tray")

    def close_the_bus_under_the_clock(self):
        # The session bus daemon ends, as a crashed or restarted one does:
        # the clock's connection closes, and the watcher's with it.
        (bus,) = [proc for label, proc in self.desktop._procs if label == "dbus"]
        bus.terminate()
        bus.wait(20)
        self.host.proc.wait(20)
        self.host.close()
        # The XEmbed icon shows meanwhile.
        pendalo.wait_for_face_in_tray(self.desktop, self.program,
                                      self.hands.face(dial_position(10, 17, 59)), timeout=30)
        # A new bus at the same address, a watcher on it, and a host that
        # reads the item: the clock connects again and registers anew.
        socket = self.desktop.tmp / "session-bus"
        if socket.exists():
            socket.unlink()
        start_session_bus(self.desktop, "--session", socket)
        self.host = self.stack.enter_context(
            StatusNotifierHost(self.desktop, label="sni-watcher-again"))
        self.read_item()
        self.assertEqual(self.program.output().count("lost the session bus"), 1,
                         self.program.output())

    ROWS = (
        ("repeated_ids", True, ask_for_one_id_a_million_times),
        ("sent_huge_size", False, lambda self: self.send_sizes(10000, 10000)),
        ("sent_zero_size", False, lambda self: self.send_sizes(0, 0)),
        ("reparented_to_the_root", False, reparent_to_the_root),
        ("bus_closed", True, close_the_bus_under_the_clock),
    )

    def test_misbehaving_peer_leaves_one_icon_with_the_face_and_the_ticks(self):
        for name, with_host, act in self.ROWS:
            with self.subTest(peer=name), contextlib.ExitStack() as self.stack:
                self.start_peer_desktop(with_host)
                act(self)
                self.assert_alive_and_ticking()
