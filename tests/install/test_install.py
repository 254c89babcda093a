"""Pendalo as installed: `cmake --install` into a private prefix, the menu
entry's launcher on a private desktop with a tray host, and the Debian package.

Run through ctest (label install); it passes the build folder and the CMake
tools in the environment:

    PENDALO_BUILD_DIR   the configured and built build folder
    PENDALO_CMAKE       cmake
    PENDALO_CPACK       cpack
    PENDALO_VERSION     the project's version
"""

import gzip
import os
import pathlib
import re
import shutil
import signal
import struct
import subprocess
import tempfile
import unittest

from rig import Desktop, have_xvfb

FACE_FILES = (
    [f"h{n:02d}.bmp" for n in range(12)]
    + [f"m{n:02d}.bmp" for n in range(0, 60, 5)]
    + ["Pendalo.Txt"]
)
DESKTOP_ENTRY = "share/applications/pendalo.desktop"
METAINFO = "share/metainfo/example.pendalo.Pendalo.metainfo.xml"
MANUAL_PAGE = "share/man/man1/pendalo.1.gz"
ICONS = {32: "share/icons/hicolor/32x32/apps/pendalo.png",
         128: "share/icons/hicolor/128x128/apps/pendalo.png"}
# Every file an installation holds, relative to its prefix.
INSTALLED_FILES = {
    "bin/pendalo",
    "bin/pendalo-launch",
    "bin/pendalo-facegen",
    DESKTOP_ENTRY,
    METAINFO,
    *ICONS.values(),
    MANUAL_PAGE,
    "share/man/man1/pendalo-launch.1.gz",
    "share/man/man1/pendalo-facegen.1.gz",
    "share/doc/pendalo/copyright",
    "share/doc/pendalo/changelog.gz",
    *(f"share/pendalo/faces/default/{name}" for name in FACE_FILES),
}
EXECUTABLES = {"bin/pendalo", "bin/pendalo-launch", "bin/pendalo-facegen"}
# Run-time needs that no linked library brings in, and libraries the
# program links; dpkg-shlibdeps must have found the latter.
PACKAGE_DEPENDS = ("fonts-liberation2", "qt6-qpa-plugins", "libqt6core6", "libqt6gui6",
                   "libqt6widgets6", "libqt6network6", "libc6", "libstdc++6")


def setting(name):
    value = os.environ.get(name)
    if not value:
        raise AssertionError(f"{name} is not set; run this test through ctest (label install)")
    return value


def run(argv, timeout=120, **kwargs):
    """Run a tool and return its result; a tool that is not installed fails the test."""
    if shutil.which(argv[0]) is None:
        raise AssertionError(f"{argv[0]} is not installed (see the README's test packages)")
    return subprocess.run([str(a) for a in argv], capture_output=True, text=True,
                          timeout=timeout, **kwargs)


def files_under(root):
    """Relative paths of the files and links below root."""
    return {p.relative_to(root).as_posix() for p in root.rglob("*") if not p.is_dir() or p.is_symlink()}


def install(prefix):
    result = run([setting("PENDALO_CMAKE"), "--install", setting("PENDALO_BUILD_DIR"),
                  "--prefix", prefix])
    if result.returncode != 0:
        raise AssertionError(f"cmake --install failed:\n{result.stdout}{result.stderr}")


def desktop_entry_keys(path):
    keys = {}
    for line in path.read_text().splitlines():
        if "=" in line and not line.startswith("#"):
            key, value = line.split("=", 1)
            keys[key] = value
    return keys


def png_size_and_colour_type(path):
    data = path.read_bytes()[:26]
    assert data[:8] == b"\x89PNG\r\n\x1a\n", f"{path} is not a PNG file"
    width, height, _, colour_type = struct.unpack(">IIBB", data[16:26])
    return (width, height), colour_type


def snapshot(folder):
    """Content and identity of every entry of a folder, links as links."""
    shot = {}
    for entry in folder.iterdir():
        st = entry.lstat()
        content = os.readlink(entry) if entry.is_symlink() else entry.read_bytes()
        shot[entry.name] = (content, st.st_ino, st.st_mtime_ns)
    return shot


class InstalledFilesTest(unittest.TestCase):
    """What `cmake --install` puts under its prefix, and how the pieces fit."""

    @classmethod
    def setUpClass(cls):
        cls.tmp = pathlib.Path(tempfile.mkdtemp(prefix="pendalo-install-"))
        cls.prefix = cls.tmp / "prefix"
        install(cls.prefix)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def test_install_puts_exactly_the_expected_files_in_place(self):
        self.assertEqual(files_under(self.prefix), INSTALLED_FILES)
        for name in EXECUTABLES:
            self.assertTrue(os.access(self.prefix / name, os.X_OK), name)
        for page in ("pendalo-launch.1.gz", "pendalo-facegen.1.gz"):
            link = self.prefix / "share/man/man1" / page
            self.assertEqual(os.readlink(link), "pendalo.1.gz", page)

    def test_default_face_set_is_the_one_drawn_by_the_build(self):
        built = pathlib.Path(setting("PENDALO_BUILD_DIR")) / "faces/default"
        installed = self.prefix / "share/pendalo/faces/default"
        for name in FACE_FILES:
            with self.subTest(file=name):
                self.assertEqual((installed / name).read_bytes(), (built / name).read_bytes())

    def test_icons_have_their_directory_size_and_an_alpha_channel(self):
        for size, name in ICONS.items():
            with self.subTest(icon=name):
                dimensions, colour_type = png_size_and_colour_type(self.prefix / name)
                self.assertEqual(dimensions, (size, size))
                self.assertEqual(colour_type, 6, "RGBA expected: the dial's outside is transparent")

    def test_desktop_entry_is_valid_and_names_installed_command_and_icon(self):
        entry = self.prefix / DESKTOP_ENTRY
        result = run(["desktop-file-validate", entry])
        self.assertEqual((result.returncode, result.stdout + result.stderr), (0, ""))

        keys = desktop_entry_keys(entry)
        self.assertEqual(keys["Exec"], "pendalo-launch")
        self.assertIn(f"bin/{keys['Exec']}", EXECUTABLES)
        self.assertIn(f"share/icons/hicolor/32x32/apps/{keys['Icon']}.png", INSTALLED_FILES)

    def test_metainfo_is_valid_and_launches_the_installed_entry(self):
        metainfo = self.prefix / METAINFO
        result = run(["appstreamcli", "validate", "--no-net", "--explain", metainfo])
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertNotRegex(result.stdout, r"(?m)^[EW]: ", result.stdout)

        text = metainfo.read_text()
        launchable = re.search(r'<launchable type="desktop-id">([^<]+)</launchable>', text)
        self.assertEqual(f"share/applications/{launchable.group(1)}", DESKTOP_ENTRY)
        self.assertIn(f'<release version="{setting("PENDALO_VERSION")}"', text)
        self.assertNotIn("@", re.sub(r"\S+@pendalo\.example", "", text), "unfilled placeholder")

    def test_manual_page_formats_without_warnings_and_shows_working_commands(self):
        page = self.prefix / MANUAL_PAGE
        env = dict(os.environ, LC_ALL="C.UTF-8", MANROFFSEQ="", MANWIDTH="80")
        checked = run(["man", "--warnings", "-E", "UTF-8", "-l", "-Tutf8", "-Z", page], env=env)
        self.assertEqual((checked.returncode, checked.stderr), (0, ""))

        text = run(["man", "-l", page], env=env).stdout
        for section in ("MODES", "FILES IN THE CURRENT DIRECTORY", "THE FACE FOLDER",
                        "START AT LOGIN", "LANGUAGE", "RELEASE CHECK", "EXIT STATUS"):
            self.assertRegex(text, rf"(?m)^{section}$")
        self.assertNotIn("@PENDALO", gzip.decompress(page.read_bytes()).decode())
        # The autostart commands copy and remove the entry this installation has.
        copied = re.search(r"cp /usr/(share/applications/\S+) ~/\.config/autostart/", text)
        self.assertIsNotNone(copied, "no autostart command")
        self.assertEqual(copied.group(1), DESKTOP_ENTRY)
        self.assertIn(f"rm ~/.config/autostart/{pathlib.Path(DESKTOP_ENTRY).name}", text)


class MenuEntryTest(unittest.TestCase):
    """The menu entry's command, run as a desktop runs it: by name from PATH,
    in the home folder, on a desktop with a tray host."""

    @classmethod
    def setUpClass(cls):
        if not have_xvfb():
            raise unittest.SkipTest("Xvfb is not installed")
        cls.tmp = pathlib.Path(tempfile.mkdtemp(prefix="pendalo-menu-"))
        cls.prefix = cls.tmp / "prefix"
        install(cls.prefix)
        cls.defaults = cls.prefix / "share/pendalo/faces/default"
        cls.command = desktop_entry_keys(cls.prefix / DESKTOP_ENTRY)["Exec"].split()

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def setUp(self):
        self.desktop = self.enterContext(Desktop(tray="trayer", accessibility=False))
        self.home = self.desktop.tmp / "user"
        self.home.mkdir()

    def start(self, xdg_data_home=None, bindir=None):
        bindir = bindir or self.prefix / "bin"
        env = {"HOME": str(self.home), "XDG_DATA_HOME": xdg_data_home,
               "PATH": f"{bindir}:{self.desktop.env['PATH']}"}
        return self.desktop.launch(self.command, self.home, extra_env=env, label="menu-entry")

    def wait_docked_in(self, program, folder, bindir=None):
        """Wait for the icon; then the launcher must have become the program,
        running in the face folder."""
        self.desktop.tray.wait_for_icon(program.pid, program=program)
        exe = pathlib.Path(os.readlink(f"/proc/{program.pid}/exe"))
        self.assertEqual(exe, ((bindir or self.prefix / "bin") / "pendalo").resolve())
        self.assertEqual(pathlib.Path(os.readlink(f"/proc/{program.pid}/cwd")), folder.resolve())

    def stop(self, program):
        os.kill(program.pid, signal.SIGTERM)
        self.assertEqual(program.wait(20), 0, program.output())

    def assertHoldsDefaults(self, folder):
        self.assertEqual(sorted(p.name for p in folder.iterdir()), sorted(FACE_FILES))
        for name in FACE_FILES:
            self.assertEqual((folder / name).read_bytes(), (self.defaults / name).read_bytes(), name)
            self.assertTrue(os.access(folder / name, os.W_OK), f"{name} must be the user's to edit")

    def test_first_start_fills_the_face_folder_and_later_starts_keep_the_users_files(self):
        folder = self.home / ".local/share/pendalo"

        first = self.start()
        self.wait_docked_in(first, folder)
        self.assertHoldsDefaults(folder)
        self.stop(first)

        # The user edits the text, swaps a picture, deletes one and leaves a
        # link to a picture that is not there (yet).
        (folder / "Pendalo.Txt").write_text("08:00 Meine eigene Zeit\n")
        shutil.copyfile(self.defaults / "m30.bmp", folder / "h03.bmp")
        (folder / "m55.bmp").unlink()
        (folder / "m50.bmp").unlink()
        (self.home / "elsewhere").mkdir()
        (folder / "m50.bmp").symlink_to(self.home / "elsewhere" / "m50.bmp")
        before = snapshot(folder)

        second = self.start()
        self.wait_docked_in(second, folder)
        after = snapshot(folder)
        self.stop(second)

        # Everything that was there is untouched (not even rewritten); only
        # the missing picture came back from the default set.
        self.assertEqual({k: v for k, v in after.items() if k != "m55.bmp"}, before)
        self.assertEqual((folder / "m55.bmp").read_bytes(), (self.defaults / "m55.bmp").read_bytes())
        self.assertEqual(list((self.home / "elsewhere").iterdir()), [],
                         "the launcher wrote through the user's link")

    def test_face_folder_follows_xdg_data_home(self):
        cases = (
            ("absolute", str(self.home / "data"), self.home / "data/pendalo"),
            ("relative: ignored", "data", self.home / ".local/share/pendalo"),
            ("empty: ignored", "", self.home / ".local/share/pendalo"),
        )
        for name, value, folder in cases:
            with self.subTest(name, XDG_DATA_HOME=value):
                program = self.start(xdg_data_home=value)
                self.wait_docked_in(program, folder)
                self.assertHoldsDefaults(folder)
                self.stop(program)


class DebianPackageTest(unittest.TestCase):
    """`cpack -G DEB`: the package's name, fields, files, lintian's verdict,
    and the packaged menu entry starting the clock."""

    @classmethod
    def setUpClass(cls):
        cls.tmp = pathlib.Path(tempfile.mkdtemp(prefix="pendalo-deb-"))
        result = run([setting("PENDALO_CPACK"), "-G", "DEB", "-B", cls.tmp / "out",
                      "--config", pathlib.Path(setting("PENDALO_BUILD_DIR")) / "CPackConfig.cmake"],
                     timeout=600)
        if result.returncode != 0:
            shutil.rmtree(cls.tmp, ignore_errors=True)
            raise AssertionError(f"cpack failed:\n{result.stdout}{result.stderr}")
        arch = run(["dpkg", "--print-architecture"]).stdout.strip()
        cls.deb = cls.tmp / "out" / f"pendalo_{setting('PENDALO_VERSION')}_{arch}.deb"

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def field(self, name):
        return run(["dpkg-deb", "--field", self.deb, name]).stdout.strip()

    def test_package_is_named_by_version_and_architecture(self):
        self.assertTrue(self.deb.is_file(), f"{self.deb.name} not among {os.listdir(self.deb.parent)}")
        self.assertEqual(self.field("Package"), "pendalo")
        self.assertEqual(self.field("Version"), setting("PENDALO_VERSION"))

    def test_depends_on_linked_libraries_fonts_and_the_xcb_plugin(self):
        depends = {re.split(r"[ (]", d.strip())[0] for d in self.field("Depends").split(",")}
        for package in PACKAGE_DEPENDS:
            self.assertIn(package, depends)

    def test_holds_the_installed_files_under_usr(self):
        listing = run(["dpkg-deb", "--contents", self.deb]).stdout.splitlines()
        files = set()
        for line in listing:
            mode, path = line.split()[0], line.split()[5]
            if not mode.startswith("d"):
                files.add(path.removeprefix("./"))
        self.assertEqual(files, {f"usr/{name}" for name in INSTALLED_FILES})

    def test_lintian_finds_no_errors(self):
        result = run(["lintian", "--fail-on", "error", self.deb], timeout=300)
        errors = [line for line in result.stdout.splitlines() if line.startswith("E:")]
        self.assertEqual(errors, [], result.stdout)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    @unittest.skipUnless(have_xvfb(), "Xvfb is not installed")
    def test_packaged_menu_entry_docks_the_clock(self):
        root = self.tmp / "root"
        run(["dpkg-deb", "--extract", self.deb, root]).check_returncode()
        bindir = root / "usr/bin"
        with Desktop(tray="trayer", accessibility=False) as desktop:
            home = desktop.tmp / "user"
            home.mkdir()
            program = desktop.launch(
                ["pendalo-launch"], home,
                extra_env={"HOME": str(home), "XDG_DATA_HOME": None,
                           "PATH": f"{bindir}:{desktop.env['PATH']}"})
            desktop.tray.wait_for_icon(program.pid, program=program)
            folder = home / ".local/share/pendalo"
            self.assertEqual(pathlib.Path(os.readlink(f"/proc/{program.pid}/cwd")), folder)
            self.assertEqual(sorted(p.name for p in folder.iterdir()), sorted(FACE_FILES))
            os.kill(program.pid, signal.SIGTERM)
            self.assertEqual(program.wait(20), 0, program.output())


if __name__ == "__main__":
    unittest.main()
