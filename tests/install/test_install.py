"""Pendalo as installed: `cmake --install` into a private prefix, the menu
entry's launcher on a private desktop with a tray host, and the Debian package.

Run through ctest (label install); it passes the build folder and the CMake
tools in the environment:

    PENDALO_BUILD_DIR   the configured and built build folder
    PENDALO_CMAKE       cmake
    PENDALO_CPACK       cpack
    PENDALO_VERSION     the project's version
    PENDALO_FETCH_MODULE the fetch module's path under the prefix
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

from rig import Desktop, have_xvfb, pendalo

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
# The release check's module, loaded by the program from beside itself; its
# place under the prefix follows the library folder the build was set up with.
FETCH_MODULE = os.environ.get("PENDALO_FETCH_MODULE", "lib/pendalo/pendalo-fetch.so")
# Every file an installation holds, relative to its prefix.
INSTALLED_FILES = {
    "bin/pendalo",
    FETCH_MODULE,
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


# The ELF files an installation holds, and the checks of hardening-check
# (devscripts) each is exempt from. Control-flow protection: the code is
# built with -fcf-protection, but Debian 12's C library start files
# (Scrt1.o, crti.o, crtn.o) carry no IBT and SHSTK marks, so the linker gives
# no program the mark that the check reads; main's first instruction shows
# it instead. Fortify: the module calls memcpy only with sizes that are not
# known when it is compiled, so none of its calls can be a checked one.
HARDENED = {"bin/pendalo": (), "bin/pendalo-facegen": (), FETCH_MODULE: ("--nofortify",)}


def hardening_check(path, exemptions):
    result = run(["hardening-check", "--nocfprotection", *exemptions, path])
    return result.returncode, result.stdout + result.stderr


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
        self.assertEqual((self.prefix / FETCH_MODULE).stat().st_mode & 0o777, 0o644)
        for page in ("pendalo-launch.1.gz", "pendalo-facegen.1.gz"):
            link = self.prefix / "share/man/man1" / page
            self.assertEqual(os.readlink(link), "pendalo.1.gz", page)

    def test_only_the_fetch_module_links_the_network_stack(self):
        def needed(name):
            dynamic = run(["readelf", "-d", self.prefix / name]).stdout
            return re.findall(r"\(NEEDED\)\s+Shared library: \[(.+?)\]", dynamic)

        self.assertNotIn("libQt6Network.so.6", needed("bin/pendalo"))
        self.assertIn("libQt6Network.so.6", needed(FETCH_MODULE))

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

    def test_programs_are_hardened(self):
        for name, exemptions in HARDENED.items():
            with self.subTest(name):
                code, report = hardening_check(self.prefix / name, exemptions)
                self.assertEqual(code, 0, report)
        for name in ("bin/pendalo", "bin/pendalo-facegen"):
            with self.subTest(name, check="control-flow protection"):
                code = run(["objdump", "-d", "--no-show-raw-insn", "--disassemble=main",
                            self.prefix / name]).stdout
                first = re.search(r"<main>:\n\s*[0-9a-f]+:\s*(\S+)", code)
                self.assertIsNotNone(first, code[-2000:])
                self.assertEqual(first.group(1), "endbr64")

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
                        "START AT LOGIN", "LANGUAGE", "RELEASE CHECK", "EXIT STATUS",
                        "EXAMPLES"):
            self.assertRegex(text, rf"(?m)^{section}$")
        examples = text[text.index("\nEXAMPLES\n"):]
        for command in (r"pendalo-facegen ~/my-faces", r"cd ~/my-faces && pendalo",
                        r"\d\d:\d\d \S.*", r"pendalo-launch --autostart"):
            self.assertRegex(examples, rf"(?m)^ +{command}$", "an example is missing")
        self.assertNotIn("XEmbed system tray protocol is needed", " ".join(text.split()))
        self.assertNotIn("@PENDALO", gzip.decompress(page.read_bytes()).decode())
        for option in ("--autostart", "--no-autostart"):
            self.assertRegex(text, rf"(?m)^ *pendalo-launch {option}$", "launcher option undocumented")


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

    def start(self, *args, xdg_data_home=None, bindir=None):
        bindir = bindir or self.prefix / "bin"
        env = {"HOME": str(self.home), "XDG_DATA_HOME": xdg_data_home,
               "PATH": f"{bindir}:{self.desktop.env['PATH']}"}
        return self.desktop.launch([*self.command, *args], self.home, extra_env=env,
                                   label=f"menu-entry-{len(self.desktop._procs)}")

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

    def test_other_arguments_go_to_the_program(self):
        # Only the exact options act on the autostart entry; any other
        # argument shows the preview as before, and behind "--" an
        # option-like word too.
        for arguments in (("x",), ("--", "--autostart=yes"), ("x", "--autostart")):
            with self.subTest(arguments=arguments):
                program = self.start(*arguments)
                self.assertEqual(pendalo.Preview(self.desktop, program).close(), 0, program.output())
                config = pathlib.Path(self.desktop.env["XDG_CONFIG_HOME"])
                self.assertFalse((config / "autostart").exists())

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


# An installation prefix with every character that the Exec key of a desktop
# entry must quote or escape.
ODD_PREFIX = "odd prefix $HOME `id` \"q\" 'a' back\\slash ~&|<>*?#()=[]{}^!"
AUTOSTART_SHOWN_KEYS = ("Type", "Name", "GenericName", "GenericName[de]", "Comment",
                        "Comment[de]", "Icon", "Terminal")


def unescape_string(value):
    """A desktop entry string value as read: \\s, \\n, \\t, \\r and \\\\ escapes."""
    return re.sub(r"\\(.)", lambda m: {"s": " ", "n": "\n", "t": "\t", "r": "\r"}.get(
        m.group(1), m.group(1)), value)


def exec_argv(value):
    """The arguments of an Exec value, read by the desktop entry rules: string
    escapes first, then blanks separate arguments, double quotes group them
    with \\ escaping ", `, $ and \\ inside, and %% stands for %."""
    text = unescape_string(value)
    argv, current, quoted, i = [], None, False, 0
    while i < len(text):
        c = text[i]
        if c == "%" and text[i + 1:i + 2] == "%":
            current = (current or "") + "%"
            i += 1
        elif quoted:
            if c == "\\" and i + 1 < len(text) and text[i + 1] in '"`$\\':
                current += text[i + 1]
                i += 1
            elif c == '"':
                quoted = False
            else:
                current += c
        elif c == " ":
            if current is not None:
                argv.append(current)
            current = None
        elif c == '"':
            current, quoted = current or "", True
        else:
            current = (current or "") + c
        i += 1
    if current is not None:
        argv.append(current)
    return argv


def glib_reading(entry):
    """(TryExec found, Exec arguments) as GLib, which most desktops use, reads them."""
    script = (
        "import sys, gi\n"
        "gi.require_version('Gio', '2.0')\n"
        "from gi.repository import Gio, GLib\n"
        "info = Gio.DesktopAppInfo.new_from_filename(sys.argv[1])\n"
        "if info is None:\n"
        "    print('None')\n"
        "else:\n"
        "    ok, argv = GLib.shell_parse_argv(info.get_commandline().replace('%%', '%'))\n"
        "    print(repr(argv))\n")
    result = run(["/usr/bin/python3", "-c", script, entry])
    if result.returncode != 0:
        raise AssertionError(result.stderr)
    return None if result.stdout.strip() == "None" else eval(result.stdout)  # noqa: S307


class AutostartTest(unittest.TestCase):
    """`pendalo-launch --autostart` and `--no-autostart` with a private
    configuration folder, for an ordinary and an odd installation prefix."""

    @classmethod
    def setUpClass(cls):
        cls.tmp = pathlib.Path(tempfile.mkdtemp(prefix="pendalo-autostart-"))
        cls.prefix = cls.tmp / "prefix"
        install(cls.prefix)
        # CMake cannot install to every path; the installation is relocatable,
        # so the odd prefix gets a copy.
        cls.odd = cls.tmp / ODD_PREFIX
        shutil.copytree(cls.prefix, cls.odd, symlinks=True)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def setUp(self):
        self.home = pathlib.Path(tempfile.mkdtemp(dir=self.tmp, prefix="home-"))
        self.config = self.home / "config"

    def launch(self, argv, cwd=None, xdg_config_home="default", path=None):
        env = {k: v for k, v in os.environ.items() if not k.startswith("XDG_")}
        env.update(HOME=str(self.home), PATH=f"{path}:/usr/bin:/bin" if path else "/usr/bin:/bin")
        if xdg_config_home == "default":
            env["XDG_CONFIG_HOME"] = str(self.config)
        elif xdg_config_home is not None:
            env["XDG_CONFIG_HOME"] = xdg_config_home
        return subprocess.run([str(a) for a in argv], cwd=cwd or self.home, env=env,
                              capture_output=True, text=True, timeout=60)

    def assertSays(self, result, *words):
        self.assertEqual((result.returncode, result.stderr), (0, ""), result.stdout)
        self.assertEqual(len(result.stdout.splitlines()), 1, result.stdout)
        for word in words:
            self.assertIn(str(word), result.stdout)

    def test_written_entry_is_valid_and_runs_the_installed_launcher(self):
        links = self.tmp / "links"
        links.mkdir(exist_ok=True)
        if not (links / "pendalo-launch").exists():
            (links / "pendalo-launch").symlink_to(self.prefix / "bin/pendalo-launch")
        menu = desktop_entry_keys(self.prefix / DESKTOP_ENTRY)
        cases = (
            # name, prefix, command line, working folder, PATH
            ("full path", self.prefix, [self.prefix / "bin/pendalo-launch"], None, None),
            ("by name from PATH", self.prefix, ["pendalo-launch"], None, self.prefix / "bin"),
            ("relative path", self.prefix, ["./bin/pendalo-launch"], self.prefix, None),
            ("through a link", self.prefix, [links / "pendalo-launch"], None, None),
            ("odd prefix", self.odd, [self.odd / "bin/pendalo-launch"], None, None),
            ("odd prefix from PATH", self.odd, ["pendalo-launch"], None, self.odd / "bin"),
        )
        entry = self.config / "autostart/pendalo.desktop"
        for name, prefix, argv, cwd, path in cases:
            with self.subTest(name):
                launcher = str((prefix / "bin/pendalo-launch").resolve())

                self.assertSays(self.launch([*argv, "--autostart"], cwd=cwd, path=path), entry)

                result = run(["desktop-file-validate", entry])
                self.assertEqual((result.returncode, result.stdout + result.stderr), (0, ""))
                keys = desktop_entry_keys(entry)
                self.assertEqual(exec_argv(keys["Exec"]), [launcher], keys["Exec"])
                self.assertEqual(unescape_string(keys["TryExec"]), launcher)
                self.assertEqual(glib_reading(entry), [launcher])
                self.assertEqual({k: keys.get(k) for k in AUTOSTART_SHOWN_KEYS},
                                 {k: menu.get(k) for k in AUTOSTART_SHOWN_KEYS})
                self.assertEqual(os.listdir(entry.parent), [entry.name])

                # The entry's own command removes it again.
                self.assertSays(self.launch([*exec_argv(keys["Exec"]), "--no-autostart"]),
                                "removed", entry)
                self.assertFalse(entry.exists())

    def test_entry_goes_to_the_configuration_folder(self):
        launcher = self.prefix / "bin/pendalo-launch"
        cases = (
            ("XDG_CONFIG_HOME", str(self.config), self.config),
            ("unset: ~/.config", None, self.home / ".config"),
            ("relative: ignored", "config", self.home / ".config"),
        )
        for name, value, config in cases:
            with self.subTest(name):
                entry = config / "autostart/pendalo.desktop"

                self.assertSays(self.launch([launcher, "--autostart"], xdg_config_home=value), entry)
                self.assertTrue(entry.is_file())
                self.assertSays(self.launch([launcher, "--no-autostart"], xdg_config_home=value),
                                "removed", entry)
                self.assertFalse(entry.exists())
                self.assertSays(self.launch([launcher, "--no-autostart"], xdg_config_home=value),
                                "there is no", entry)

    def test_entry_there_already_is_replaced_not_written_through(self):
        launcher = self.prefix / "bin/pendalo-launch"
        menu_entry = self.prefix / DESKTOP_ENTRY
        before = menu_entry.read_bytes()
        entry = self.config / "autostart/pendalo.desktop"
        entry.parent.mkdir(parents=True)
        entry.symlink_to(menu_entry)  # as a user may have linked it before

        self.assertSays(self.launch([launcher, "--autostart"]), entry)

        self.assertFalse(entry.is_symlink())
        self.assertEqual(exec_argv(desktop_entry_keys(entry)["Exec"]), [str(launcher)])
        self.assertEqual(menu_entry.read_bytes(), before)

    def test_launcher_path_that_no_entry_can_name_is_refused(self):
        # A line break cannot stand in an Exec value; a % sign can (as %%),
        # but GLib then takes the entry for broken and never starts it.
        for name, prefix in (("line break", "line\nbreak"), ("percent sign", "100% sure")):
            with self.subTest(name):
                copy = self.tmp / prefix
                if not copy.exists():
                    shutil.copytree(self.prefix, copy, symlinks=True)

                result = self.launch([copy / "bin/pendalo-launch", "--autostart"])

                self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
                self.assertIn("cannot write an autostart entry", result.stderr)
                self.assertFalse((self.config / "autostart/pendalo.desktop").exists())

    def test_further_arguments_after_the_option_are_refused(self):
        launcher = self.prefix / "bin/pendalo-launch"
        for option in ("--autostart", "--no-autostart"):
            with self.subTest(option):
                result = self.launch([launcher, option, "x"])
                self.assertEqual(result.returncode, 2, result.stdout + result.stderr)
                self.assertIn(option, result.stderr)
                self.assertFalse((self.config / "autostart").exists())


def bmp_size(path):
    """(width, height) from a BMP file's header."""
    header = path.read_bytes()[:26]
    assert header[:2] == b"BM", f"{path} is not a bitmap"
    width, height = struct.unpack("<ii", header[18:26])
    return width, abs(height)


class CommandLineTest(unittest.TestCase):
    """The installed tools as commands: pendalo-facegen and pendalo-launch
    with their own options, the usage line for any other, and the face
    generator's refusals (sizes the clock cannot show, pictures there
    already). Needs no display."""

    @classmethod
    def setUpClass(cls):
        cls.tmp = pathlib.Path(tempfile.mkdtemp(prefix="pendalo-commands-"))
        cls.prefix = cls.tmp / "prefix"
        install(cls.prefix)
        cls.facegen = cls.prefix / "bin/pendalo-facegen"
        cls.launcher = cls.prefix / "bin/pendalo-launch"

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def setUp(self):
        self.home = pathlib.Path(tempfile.mkdtemp(dir=self.tmp, prefix="home-"))

    def run_tool(self, *argv):
        env = {k: v for k, v in os.environ.items() if not k.startswith(("XDG_", "DISPLAY",
                                                                        "WAYLAND_"))}
        env.update(HOME=str(self.home), LANG="C.UTF-8", QT_QPA_PLATFORM="offscreen")
        return subprocess.run([str(a) for a in argv], cwd=self.home, env=env,
                              capture_output=True, text=True, timeout=60)

    def test_help_version_and_unknown_options(self):
        version = setting("PENDALO_VERSION")
        for tool in (self.facegen, self.launcher):
            name = tool.name
            with self.subTest(tool=name, option="--help"):
                result = self.run_tool(tool, "--help")
                self.assertEqual((result.returncode, result.stderr), (0, ""))
                self.assertTrue(result.stdout.startswith(f"usage: {name} "), result.stdout)
                self.assertGreater(len(result.stdout.splitlines()), 5, "help says what it does")
            with self.subTest(tool=name, option="--version"):
                result = self.run_tool(tool, "--version")
                self.assertEqual((result.returncode, result.stdout, result.stderr),
                                 (0, f"{name} (Pendalo) {version}\n", ""))
            for option in ("--bogus", "-x", "--autostart=yes", "--help=me"):
                with self.subTest(tool=name, option=option):
                    result = self.run_tool(tool, option, "folder")
                    self.assertEqual((result.returncode, result.stdout), (2, ""), result.stderr)
                    self.assertIn(f"{name}: unknown option {option}", result.stderr)
                    self.assertRegex(result.stderr, rf"(?m)^usage: {name} ")
        self.assertEqual(sorted(p.name for p in self.home.iterdir()), [],
                         "a refused command left something behind")

    def test_face_generator_draws_only_sizes_the_clock_shows_whole(self):
        # name, SIZE (None: the default), the pictures' size or None when refused
        cases = (
            ("default", None, 32),
            ("largest", "32", 32),
            ("smaller", "20", 20),
            ("smallest", "16", 16),
            ("one pixel larger than the composed square", "33", None),
            ("the size that shows cut", "48", None),
            ("large", "1024", None),
            ("too small to draw", "15", None),
            ("not a number", "32px", None),
            ("zero", "0", None),
        )
        for name, size, drawn in cases:
            with self.subTest(name, size=size):
                folder = self.home / f"faces-{name.replace(' ', '-')}"
                result = self.run_tool(self.facegen, folder, *([size] if size else []))
                if drawn:
                    self.assertEqual((result.returncode, result.stderr), (0, ""))
                    self.assertEqual(sorted(p.name for p in folder.iterdir()),
                                     sorted(FACE_FILES[:-1]))
                    for picture in folder.iterdir():
                        self.assertEqual(bmp_size(picture), (drawn, drawn), picture.name)
                else:
                    self.assertEqual(result.returncode, 2, result.stdout + result.stderr)
                    self.assertRegex(result.stderr, r"16 to 32")
                    self.assertFalse(folder.exists(), "a refused size made the folder")
        result = self.run_tool(self.facegen, self.home / "faces-48", "48")
        self.assertIn("top-left 32 x 32 pixels", result.stderr, "the refusal says why")

    def test_face_generator_replaces_pictures_only_with_force(self):
        folder = self.home / "faces"
        self.assertEqual(self.run_tool(self.facegen, folder, "20").returncode, 0)
        before = snapshot(folder)
        mine = self.home / "mine"
        mine.mkdir()
        (mine / "h03.bmp").write_bytes(b"my own picture")

        for target, there in ((folder, "h00.bmp and 23 more"), (mine, "h03.bmp")):
            with self.subTest(folder=target.name):
                result = self.run_tool(self.facegen, target)
                self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
                self.assertIn(f"({there})", result.stderr)
                self.assertIn("--force", result.stderr)
        self.assertEqual(snapshot(folder), before, "pictures were replaced without --force")
        self.assertEqual(os.listdir(mine), ["h03.bmp"], "pictures were added beside the user's")

        result = self.run_tool(self.facegen, "--force", folder)
        self.assertEqual((result.returncode, result.stderr), (0, ""))
        self.assertEqual(bmp_size(folder / "h00.bmp"), (32, 32))

    def test_icon_sizes(self):
        for size, refused in (("16", False), ("32", False), ("128", False), ("1024", False),
                              ("1025", True), ("8", True)):
            with self.subTest(size=size):
                icon = self.home / f"icon-{size}.png"
                result = self.run_tool(self.facegen, "--icon", icon, size)
                self.assertEqual(result.returncode, 2 if refused else 0, result.stderr)
                self.assertEqual(icon.exists(), not refused)
                if not refused:
                    self.assertEqual(png_size_and_colour_type(icon)[0], (int(size), int(size)))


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

    def test_recommends_the_opener_of_the_dialogs_links(self):
        recommends = {re.split(r"[ (]", d.strip())[0] for d in self.field("Recommends").split(",")}
        self.assertIn("xdg-utils", recommends)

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

    def test_lintian_notes_nothing_on_hardening(self):
        # The hardening tags are of the informational kind (-I).
        result = run(["lintian", "--pedantic", "--display-info", self.deb], timeout=300)
        notes = [line for line in result.stdout.splitlines() if "hardening-" in line]
        self.assertEqual(notes, [], result.stdout)

    def test_packaged_programs_are_hardened(self):
        root = self.tmp / "hardened"
        run(["dpkg-deb", "--extract", self.deb, root]).check_returncode()
        for name, exemptions in HARDENED.items():
            with self.subTest(name):
                code, report = hardening_check(root / "usr" / name, exemptions)
                self.assertEqual(code, 0, report)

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
