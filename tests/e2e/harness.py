"""What the end-to-end scenarios share: a fresh Wine prefix per scenario, the real
pdrop2.exe run in it, the stand-in programs put in place, and readers for what a
person or a peer would see afterwards (exit code, run log, records, registry, files)."""

import contextlib
import fcntl
import hashlib
import os
import shutil
import socket
import struct
import subprocess
import sys
import time
import unittest
from pathlib import Path

from server import TestServer

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tools" / "standins"))
from set_file_version import set_file_version  # noqa: E402

ROOT = Path(__file__).resolve().parents[2]
TOOLS = ROOT / "tools"
WINE_TOOLS = TOOLS / "wine"
# The one setting that picks the build under test and the Wine that runs it:
#   win64: build/win64 under Wine 10 in a 64-bit prefix, the Wine that also runs the shipped
#          build under WoW64, so that what differs between Wines shows on every machine (the
#          build every scenario is written against);
#   wow64: the shipped pdrop2.exe of build/win32 under Wine 10's WoW64 in a 64-bit prefix,
#          as players run it, with the stand-ins and test programs of build/win32-tests;
#   win32: the same in a pure 32-bit prefix (32-bit Wine), the Windows without WoW64.
# PDROP_BUILD and PDROP_EXE only move those folders (a build tree elsewhere).
PLATFORM = os.environ.get("PDROP_PLATFORM", "win64")
if PLATFORM in ("wow64", "win32"):
    BUILD = Path(os.environ.get("PDROP_BUILD", ROOT / "build" / "win32-tests"))
    EXE = Path(os.environ.get("PDROP_EXE", ROOT / "build" / "win32" / "pdrop2.exe"))
    KEYED_EXE = Path(os.environ.get("PDROP_KEYED_EXE", ROOT / "build" / "win32" / "pdrop2-keyed.exe"))
    WINE = str(WINE_TOOLS / ("wine-wow64" if PLATFORM == "wow64" else "wine32"))
    WINESERVER = str(WINE_TOOLS / ("wineserver-wow64" if PLATFORM == "wow64" else "wineserver32"))
elif PLATFORM == "win64":
    BUILD = Path(os.environ.get("PDROP_BUILD", ROOT / "build" / "win64"))
    EXE = Path(os.environ.get("PDROP_EXE", BUILD / "pdrop2.exe"))
    KEYED_EXE = Path(os.environ.get("PDROP_KEYED_EXE", BUILD / "pdrop2-keyed.exe"))
    # PDROP_WINE and PDROP_WINESERVER run it under another 64-bit Wine (the host's,
    # /usr/lib/wine/wine64), with prefixes of their own.
    WINE = os.environ.get("PDROP_WINE", str(WINE_TOOLS / "wine-wow64"))
    WINESERVER = os.environ.get("PDROP_WINESERVER", str(WINE_TOOLS / "wineserver-wow64") if "PDROP_WINE" not in os.environ
                                else str(Path(WINE).with_name("wineserver")))
else:
    raise SystemExit(f"PDROP_PLATFORM must be win64, wow64 or win32, not {PLATFORM!r}")
# The scenarios' files and prefixes; both 32-bit platforms test one build tree.
E2E = BUILD / ("e2e-pure32" if PLATFORM == "win32" else f"e2e-{Path(WINE).name}" if "PDROP_WINE" in os.environ
               else "e2e")
# Where a plain 32-bit Windows differs, for the one line a scenario gives it: no second
# registry view (/reg:32 and /reg:64 reach the same keys), and 32-bit programs install
# into Program Files itself.
ONE_REGISTRY_VIEW = PLATFORM == "win32"
PROGRAM_FILES_32 = "Program Files" if PLATFORM == "win32" else "Program Files (x86)"
# What the program under test sees as its own: a 32-bit program under WoW64 is given the
# 32-bit registry view and Program Files (x86); the 64-bit test build the 64-bit ones.
PROGRAM_REG_VIEW = "/reg:64" if PLATFORM == "win64" else "/reg:32"
PROGRAM_FILES = PROGRAM_FILES_32 if PLATFORM == "wow64" else "Program Files"
DEPS = Path(os.environ.get("PDROP_DEPS", "/var/cache/pdrop2-deps"))
SERVER_ROOT = os.environ.get("PDROP_SERVER", "http://update.example.com")
GAME_NUMBER = int(os.environ.get("PDROP_GAME_NUMBER", "18"))

PRODUCT = "澜川下载器"
PRODUCT_2010 = "澜川下载器 2010"
COMPANY = "澜川网络"
UNINSTALL_KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall"
MSG_WINDOW_CLASS = "Tkvna_downloader_MsgWin"
PUBLISHER = os.environ.get("PDROP_PUBLISHER", "Example Game Publisher")


def make_test_signing(*args, env=None):
    """Runs tools/make-test-signing; a failure says what the tool said."""
    done = subprocess.run([str(TOOLS / "make-test-signing"), *map(str, args)], env=env, capture_output=True,
                          text=True, timeout=300)
    if done.returncode != 0:
        raise RuntimeError(f"make-test-signing {args[0]} failed (exit {done.returncode}): "
                           f"{(done.stderr or done.stdout).strip()}")


def signing_dir():
    """The test code-signing authorities and leaves of the build (tools/make-test-signing
    certs): made when the build is configured, as the keyed program pins the test CA."""
    path = Path(os.environ.get("PDROP_TEST_SIGNING") or (KEYED_EXE or EXE).parent / "test-signing")
    make_test_signing("certs", path, PUBLISHER)
    return path


def tls_dir():
    """The test web authority and the server certificates, made once per build:
    tls-server.crt/.key chain to the authority, tls-untrusted.crt/.key to nothing."""
    path = BUILD / "e2e" / "tls"
    make_test_signing("tls", path)
    return path


def tls_files(trusted=True):
    """(certificate, key) for an https TestServer."""
    stem = tls_dir() / ("tls-server" if trusted else "tls-untrusted")
    return str(stem.with_suffix(".crt")), str(stem.with_suffix(".key"))


def trust_roots(prefix_path, env, roots):
    """Makes the root certificates (DER files) trusted machine-wide in a prefix."""
    make_test_signing("trust", *roots, env=dict(env, PDROP_WINEPREFIX=str(prefix_path), PDROP_PLATFORM=PLATFORM))


def trust_user_root(prefix_path, env):
    """Makes the test authority "user-ca" a root of the current user's store only."""
    make_test_signing("trust-user", signing_dir(),
                      env=dict(env, PDROP_WINEPREFIX=str(prefix_path), PDROP_PLATFORM=PLATFORM))


def signed_after(made, source):
    """Whether `made` was signed from `source` as it is, with the test authorities as
    they are: a set made anew (ca.der is its last file) signs everything again."""
    if not made.exists():
        return False
    return made.stat().st_mtime >= max(source.stat().st_mtime, (signing_dir() / "ca.der").stat().st_mtime)


def signed_installer(who="publisher"):
    """The stand-in installer as served: signed by "publisher", "foreign", "untrusted",
    "impostor" (the publisher's name from another authority the machine trusts) or
    "userroot" (the publisher's name from an authority only the user trusts),
    "unsigned", "tampered" (the publisher's signed copy with one code byte flipped), or
    "unstartable" (made for another processor, then signed by the publisher)."""
    final = E2E / f"installer-{who}.exe"
    source = BUILD / "standin_installer.exe"
    if signed_after(final, source):
        return final
    E2E.mkdir(parents=True, exist_ok=True)  # the demo may sign before any scenario ran
    # Made aside and moved in whole: scenarios running side by side may ask for it too.
    out = final.with_name(f"installer-{who}.{os.getpid()}.exe")
    if who == "unsigned":
        shutil.copyfile(source, out)
    elif who == "unstartable":
        data = bytearray(source.read_bytes())
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        struct.pack_into("<H", data, pe + 4, 0x01C4)  # ARM Thumb-2: no x86 system starts it
        unsigned = out.with_suffix(".unsigned")
        unsigned.write_bytes(bytes(data))
        make_test_signing("sign", signing_dir(), "publisher", unsigned, out)
        unsigned.unlink()
    elif who == "tampered":
        data = bytearray(signed_installer("publisher").read_bytes())
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        first_section = pe + 24 + struct.unpack_from("<H", data, pe + 20)[0]
        raw_size, raw_pointer = struct.unpack_from("<II", data, first_section + 16)
        data[raw_pointer + raw_size // 2] ^= 0xFF
        out.write_bytes(bytes(data))
    else:
        make_test_signing("sign", signing_dir(), who, source, out)
    out.replace(final)
    return final


def signed_standin(name, version=None, who="publisher"):
    """A stand-in program ("main_downloader", "uninstaller"...) given a file version when
    one is named, then signed by `who` (or left "unsigned"): the version must go in before
    the signature, which any later change would break."""
    source = BUILD / f"standin_{name}.exe"
    out = E2E / "signed" / f"{name}-{version or 'as-built'}-{who}.exe"
    if signed_after(out, source):
        return out
    out.parent.mkdir(parents=True, exist_ok=True)
    image = source.read_bytes()
    if version:
        image = set_file_version(image, version)
    # Made aside and moved in whole: scenarios running side by side may ask for it too.
    unsigned = out.with_suffix(f".{os.getpid()}.unsigned")
    made = out.with_suffix(f".{os.getpid()}.exe")
    unsigned.write_bytes(image)
    if who == "unsigned":
        unsigned.replace(made)
    else:
        make_test_signing("sign", signing_dir(), who, unsigned, made)
        unsigned.unlink()
    made.replace(out)
    return out


# The same program built to accept configuration files signed with key1, the publisher
# kit's demo key, or key2 of the folder CONFIG_TEST_KEYS; other.pem there is a key it does
# not know. An empty PDROP_KEYED_EXE: a build made without it (PDROP_KEYED_TEST_PROGRAM=OFF).
if os.environ.get("PDROP_KEYED_EXE") == "":
    KEYED_EXE = None
CONFIG_TEST_KEYS = Path(os.environ.get("PDROP_CONFIG_TEST_KEYS") or (KEYED_EXE or EXE).parent / "config-test-keys")
DEMO_KEY = Path(os.environ.get("PDROP_DEMO_KEY") or ROOT / "keys" / "demo.pem")


def config_test_key(name):
    return DEMO_KEY if name == "key1" else CONFIG_TEST_KEYS / f"{name}.pem"


def sign_config(text, name, serial, key="key1", expires=None, pictures=None):
    """A configuration file (UTF-8 text in the test) as the publisher serves it signed:
    GBK with CR LF, signed by site/sign-config with the test key `key`; with `pictures`
    (folder, address it is served at), vouching for the pictures it names."""
    folder = BUILD / "e2e" / "signing-config"
    folder.mkdir(parents=True, exist_ok=True)
    plain = folder / f"{os.getpid()}-{time.monotonic_ns()}.dat"
    plain.write_bytes("".join(line + "\r\n" for line in text.splitlines()).encode("gbk"))
    command = [sys.executable, str(ROOT / "site" / "sign-config"), "sign", "--key", str(config_test_key(key)),
               "--name", name, "--serial", str(serial), str(plain)]
    if expires:
        command[-1:-1] = ["--expires", expires]
    if pictures:
        command[-1:-1] = ["--pictures", str(pictures[0]), "--served-at", pictures[1]]
    subprocess.run(command, check=True, capture_output=True, timeout=60)
    data = plain.read_bytes()
    plain.unlink()
    return data


def host_windows_path(path):
    """The Windows form of a path outside the prefix: Wine shows the Unix root as Z:."""
    return "Z:" + str(Path(path).resolve()).replace("/", "\\")


def gbk(text):
    return text.encode("gbk")


# The locale every scenario runs in unless it names another: Wine takes the ANSI code page
# from it (zh_CN: 936; en_US: 1252; zh_TW: 950).
LOCALE = "zh_CN.UTF-8"
# The user Wine runs as, whose name the profile folder takes: the tests run as root.
USER = "root"


def locale_exists(locale):
    """Whether the Wine that runs the scenarios has the locale (tools/setup makes it)."""
    if PLATFORM == "win64" and "PDROP_WINE" in os.environ:
        return (DEPS / "locale" / locale).is_dir()
    runner = WINE_TOOLS / ("i386-root" if PLATFORM == "win32" else "wow64-root")
    listed = subprocess.run([str(runner), "locale", "-a"], capture_output=True, text=True, timeout=60)
    return locale.replace("UTF-8", "utf8") in listed.stdout.split()


class WinePrefix:
    """A Wine prefix of its own for one scenario, copied from a booted template: the
    big system folders are hard-linked (Wine never writes there), the rest is copied.
    `locale` picks the system's ANSI code page and `user` the profile folder's name;
    each pair has a template of its own."""

    def __init__(self, name, locale=LOCALE, user=USER):
        self.path = E2E / "prefixes" / name
        self.locale, self.user = locale, user
        if locale != LOCALE and not locale_exists(locale):
            raise RuntimeError(f"the {locale} locale is missing for {PLATFORM}: run tools/setup")
        self.env = dict(os.environ)
        self.env.update({
            "WINEPREFIX": str(self.path),
            "LOCPATH": str(DEPS / "locale"),
            "LC_ALL": locale,
            "USER": user,  # Wine names the profile folder, and WINEUSERNAME, after it
            # Only Wine's diagnostics of its own failures (no display driver, say), into
            # the prefix's output file; PDROP_WINEDEBUG asks for more.
            "WINEDEBUG": os.environ.get("PDROP_WINEDEBUG", "-all,err+winediag"),
            "WINEDLLOVERRIDES": "mscoree,mshtml=",
        })
        for var in ("http_proxy", "HTTP_PROXY", "https_proxy", "no_proxy"):
            self.env.pop(var, None)
        self.started = []
        self.stop()
        shutil.rmtree(self.path, ignore_errors=True)
        self.path.parent.mkdir(parents=True, exist_ok=True)
        system_folders = ("system32", "syswow64")
        with self._template(locale, user) as template:
            shutil.copytree(template, self.path, symlinks=True,
                            ignore=shutil.ignore_patterns(*system_folders))
            for folder in system_folders:
                if (template / "drive_c" / "windows" / folder).is_dir():
                    shutil.copytree(template / "drive_c" / "windows" / folder,
                                    self.path / "drive_c" / "windows" / folder,
                                    symlinks=True, copy_function=os.link)
        self.work = self.drive_c / "work"
        self.work.mkdir()

    @staticmethod
    @contextlib.contextmanager
    def _template(locale=LOCALE, user=USER):
        """The booted template, made first when missing or stale, held under a shared lock
        while it is copied: it is never made anew under a scenario copying from it."""
        suffix = "" if (locale, user) == (LOCALE, USER) else \
            f"-{locale.split('.')[0]}-{hashlib.sha256(user.encode()).hexdigest()[:8]}"
        template = E2E / f"template{suffix}"
        template.parent.mkdir(parents=True, exist_ok=True)
        with open(str(template) + ".making.lock", "w") as lock:
            fcntl.flock(lock, fcntl.LOCK_EX)
            # Named after what the template holds, and holding the roots it trusts, so a
            # template made before a change, or before the test authorities were made anew,
            # is made anew.
            roots = [signing_dir() / "ca.der", signing_dir() / "other-ca.der", tls_dir() / "tls-ca.der"]
            roots_id = hashlib.sha256(b"".join(root.read_bytes() for root in roots)).hexdigest()
            booted = template / ".booted-unmanaged"
            if not booted.exists() or booted.read_text() != roots_id:
                shutil.rmtree(template, ignore_errors=True)
                env = dict(os.environ, WINEPREFIX=str(template), LOCPATH=str(DEPS / "locale"),
                           LC_ALL=locale, USER=user, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=")
                subprocess.run([WINE, "wineboot", "-i"], env=env, check=True,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
                # Scenarios without a window run on Wine's null graphics driver; those
                # with one switch their copy to X11 (see show_on).
                subprocess.run([WINE, "reg", "add", r"HKCU\Software\Wine\Drivers", "/v", "Graphics",
                                "/d", "null", "/f"], env=env, check=True, capture_output=True, timeout=300)
                # The test displays run no window manager, and Wine 10 leaves a window that
                # one would manage on the screen after the program has hidden it (Windows
                # says it is hidden): Wine maps and unmaps every window itself.
                subprocess.run([WINE, "reg", "add", r"HKCU\Software\Wine\X11 Driver", "/v", "Managed",
                                "/d", "N", "/f"], env=env, check=True, capture_output=True, timeout=300)
                subprocess.run([WINESERVER, "-w"], env=env, check=True, timeout=300)
                # Installers are run only when signed by the publisher, and https
                # answers are read only from a server the machine trusts: both test
                # authorities are roots in every scenario's prefix.
                trust_roots(template, env, [signing_dir(), tls_dir() / "tls-ca.der"])
                subprocess.run([WINESERVER, "-w"], env=env, check=True, timeout=300)
                booted.write_text(roots_id)
            fcntl.flock(lock, fcntl.LOCK_SH)
            yield template

    def show_on(self, display):
        """Makes the prefix's programs draw on `display` (before any of them runs)."""
        user_reg = self.path / "user.reg"
        text = user_reg.read_text(encoding="latin-1")
        assert '"Graphics"="null"' in text
        user_reg.write_text(text.replace('"Graphics"="null"', '"Graphics"="x11"'), encoding="latin-1")
        self.env.update(display.env())

    BROWSER = f"C:\\{PROGRAM_FILES}\\Pdrop Test Browser\\browser.exe"

    def use_standin_browser(self):
        """Makes the stand-in browser, which records what it was asked to open, the one the
        machine registers: below the program's Program Files, named by the App Paths entry
        of "iexplore.exe" in HKLM, in the program's registry view."""
        target = self.drive_c / PROGRAM_FILES / "Pdrop Test Browser" / "browser.exe"
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(BUILD / "standin_browser.exe", target)
        key = r"HKLM\Software\Microsoft\Windows\CurrentVersion\App Paths\iexplore.exe"
        r = self.reg("add", key, "/ve", "/d", self.BROWSER, "/f", PROGRAM_REG_VIEW)
        assert r.returncode == 0, r.stderr

    @property
    def drive_c(self):
        return self.path / "drive_c"

    @property
    def local_appdata(self):
        return self.drive_c / "users" / self.user / "AppData" / "Local"

    @property
    def temp(self):
        return self.drive_c / "users" / self.user / "Temp"

    def install_dir(self, product=PRODUCT):
        return self.local_appdata / COMPANY / product

    def windows_path(self, path):
        """The Windows form of a path inside this prefix's drive C."""
        rel = Path(path).relative_to(self.drive_c)
        return "C:\\" + str(rel).replace("/", "\\")

    @property
    def output(self):
        """What the prefix's programs and Wine printed, all runs in one file."""
        return self.path / "wine-output.txt"

    def start(self, program, args=(), cwd=None, extra_env=None):
        env = dict(self.env)
        env.update(extra_env or {})
        self.leave_standin_settings(env)
        # Output goes to a file, not a pipe: programs the program starts inherit it and
        # may outlive it, and a pipe would keep the caller waiting for them.
        with open(self.output, "ab") as output:
            proc = subprocess.Popen([WINE, str(program), *args], cwd=str(cwd or self.work), env=env,
                                    stdout=output, stderr=subprocess.STDOUT)
        self.started.append(proc)
        return proc

    def start_desktop(self, attempts=3):
        """Brings the prefix's desktop up and keeps it up until stop(), as a signed-in
        user's shell does; a desktop that did not come up is started afresh."""
        record = Record(self.work / "desktop.record.txt")
        for _ in range(attempts):
            record.path.unlink(missing_ok=True)
            self.start(BUILD / "standin_desktop.exe",
                       extra_env={"PDROP_DESKTOP_RECORD": self.windows_path(record.path)})
            wait_for(lambda: record.values("window") or record.values("error"), 120)
            if record.values("window"):
                return
            self.stop()
        raise RuntimeError(f"the prefix's desktop did not come up: {record.lines()[-1:]}")

    def leave_standin_settings(self, env):
        """The program starts installers and uninstallers with a short list of allowed
        variables, so the stand-ins' settings also go into a file in the Windows folder,
        where a stand-in looks for what its environment lacks (tools/standins)."""
        settings = {name: value for name, value in env.items() if name.startswith("PDROP_STANDIN_")}
        if settings:
            path = self.drive_c / "windows" / "pdrop-standins.txt"
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text("".join(f"{name}={value}\n" for name, value in settings.items()), encoding="utf-8")

    def run(self, program, args=(), cwd=None, extra_env=None, timeout=120):
        proc = self.start(program, args, cwd, extra_env)
        try:
            proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
            raise
        return subprocess.CompletedProcess(proc.args, proc.returncode)

    def reg(self, *args):
        return subprocess.run([WINE, "reg", *args], env=self.env, capture_output=True, timeout=60)

    def set_install_location(self, product, location, view="/reg:32"):
        """Registers an uninstall entry in the 32-bit registry view, as an installer would
        (or in the one `view` names)."""
        r = self.reg("add", f"{UNINSTALL_KEY}\\{product}", "/v", "InstallLocation", "/d", location,
                     "/f", view)
        assert r.returncode == 0, r.stderr

    def uninstall_key_exists(self, product):
        return self.reg("query", f"{UNINSTALL_KEY}\\{product}", "/reg:32").returncode == 0

    def stop(self):
        """Ends every process of the prefix (stand-ins left running included)."""
        if self.path.exists():
            subprocess.run([WINESERVER, "-k"], env=self.env, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, timeout=60)
            subprocess.run([WINESERVER, "-w"], env=self.env, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, timeout=60)
        for proc in self.started:
            if proc.poll() is None:
                proc.kill()
            proc.wait()
        self.started.clear()


# The run log's last line while the window waits, after a failed round, for the player to
# try again or close it.
WAITING_FOR_THE_PLAYER = "Waiting for the player to try again"


def wait_closing_a_failed_window(prefix, proc, log, timeout):
    """Waits for `proc` to end; when a failed round leaves its window waiting for the
    player, closes it as the player would, from the taskbar button. Returns the exit code."""
    deadline = time.monotonic() + timeout
    closed = False
    while time.monotonic() < deadline:
        try:
            return proc.wait(timeout=0.5)
        except subprocess.TimeoutExpired:
            pass
        if not closed and log.exists() and log.read_bytes().rstrip(b"\r\n").endswith(WAITING_FOR_THE_PLAYER.encode()):
            prefix.run(BUILD / "standin_taskbar.exe", ["PdropApplication", "close"])
            closed = True
    raise subprocess.TimeoutExpired(proc.args, timeout)


def wait_for(predicate, timeout, interval=0.1):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(interval)
    return predicate()


class Scenario(unittest.TestCase):
    """A scenario with its own prefix and its own local server; `locale` and `user` set
    the prefix's code page and profile folder (see WinePrefix)."""

    locale = LOCALE
    user = USER

    def run(self, result=None):
        """A scenario that passed leaves no prefix behind (each holds a few hundred MB that
        its system folders do not share); a failed one keeps its prefix for inspection."""
        result = result if result is not None else self.defaultTestResult()
        failed_before = len(result.failures) + len(result.errors)
        self._run_once_more_where_emulated(result)
        prefix = getattr(self, "prefix", None)
        if prefix is not None and len(result.failures) + len(result.errors) == failed_before:
            shutil.rmtree(prefix.path, ignore_errors=True)
        return result

    def _run_once_more_where_emulated(self, result):
        """In the emulated pure 32-bit prefix a failed scenario is run once more, with the
        first failure printed: the emulator has stalled a prefix's programs for minutes
        (no window) in a scenario that passes in every other run. A scenario that fails
        twice fails; under WoW64 and the host's Wine every scenario runs once."""
        if PLATFORM != "win32":
            return super().run(result)
        first = unittest.TestResult()
        super().run(first)
        if first.wasSuccessful():
            result.startTest(self)
            for test, reason in first.skipped:
                result.addSkip(test, reason)
            if all(test is not self for test, _ in first.skipped):  # skipped subtests still pass
                result.addSuccess(self)
            result.stopTest(self)
            return result
        for test, trace in first.failures + first.errors:
            print(f"\n{test.id()} failed under 32-bit Wine, run once more:\n{trace}", file=sys.stderr, flush=True)
        return super().run(result)

    def setUp(self):
        self.prefix = WinePrefix(self.id().split(".", 1)[-1].replace(".", "-"), self.locale, self.user)
        self.server = TestServer()
        self.server.start()
        self.addCleanup(self.server.stop)
        self.addCleanup(self.prefix.stop)

    def https_server(self, trusted=True):
        """A second local server, speaking https with a certificate that chains to the
        prefix's test web authority, or (trusted=False) to nothing."""
        server = TestServer(tls=tls_files(trusted))
        server.start()
        self.addCleanup(server.stop)
        return server

    # ---- what the scenario sets up ---------------------------------------------------
    def base_url(self):
        return self.server.url("/pdrop2/")

    def serve_config(self, general=None, game=None):
        """Serves the general and per-game configuration files (UTF-8 text in the test,
        GBK on the wire as the publisher writes them); None answers 404."""
        for path, text in (("/pdrop2/pdrop.dat", general), (f"/pdrop2/games/{GAME_NUMBER}.dat", game)):
            if text is None:
                self.server.route(path, status=404)
            else:
                self.server.route(path, body=gbk(text))

    def enable_log(self, cwd=None):
        log = Path(cwd or self.prefix.work) / "pdrop2.log"
        log.write_bytes(b"")
        return log

    def run_pdrop(self, args=None, timeout=120, extra_env=None):
        args = [self.base_url()] if args is None else args
        return self.prefix.run(EXE, args, extra_env=extra_env, timeout=timeout)

    def run_pdrop_to_the_end(self, extra_env, timeout=120):
        """The program run until it ends, in the working folder with the run log, where no
        copy may be found: the install path then runs, and the window a failed round leaves
        waiting for the player is closed as the player would. Returns the exit code."""
        proc = self.prefix.start(EXE, [self.base_url()], extra_env=extra_env)
        self.addCleanup(lambda: proc.poll() is None and proc.kill())
        return wait_closing_a_failed_window(self.prefix, proc, self.prefix.work / "pdrop2.log", timeout)

    def log_lines(self):
        data = (self.prefix.work / "pdrop2.log").read_bytes()
        self.assertTrue(data == b"" or data.endswith(b"\r\n"), data)
        return [line.decode("gbk") for line in data.split(b"\r\n")[:-1]]


class Record:
    """A stand-in's record file: lines "<key> <value>" in GBK."""

    def __init__(self, path):
        self.path = Path(path)

    def lines(self):
        if not self.path.exists():
            return []
        return [line for line in self.path.read_bytes().decode("gbk", "replace").splitlines() if line]

    def values(self, key):
        return [line.split(" ", 1)[1] if " " in line else "" for line in self.lines()
                if line.split(" ", 1)[0] == key]

    def wait_for(self, key, timeout=30):
        return wait_for(lambda: self.values(key), timeout)


class StandIns:
    """Puts the stand-in programs where the scenario wants them, each recording into
    its own file in the scenario's work folder."""

    def __init__(self, prefix):
        self.prefix = prefix
        self.main = Record(prefix.work / "main_downloader.record.txt")
        self.uninstaller = Record(prefix.work / "uninstaller.record.txt")
        self.installer = Record(prefix.work / "installer.record.txt")
        self.browser = Record(prefix.work / "browser.record.txt")
        self.taskbar = Record(prefix.work / "taskbar.record.txt")

    def env(self, main_options="", installer_options=""):
        """The stand-ins' settings. The stand-in installer puts a copy of the main
        downloader and uninstaller in place that is signed for the publisher, at the
        version its options name, unless they name other files."""
        if "main=" not in installer_options:
            version = dict(item.split("=", 1) for item in installer_options.split(";") if "=" in item).get(
                "version", "1.0.0.1")
            payload = (f"main={host_windows_path(signed_standin('main_downloader', version))};"
                       f"uninst={host_windows_path(signed_standin('uninstaller'))}")
            installer_options = f"{installer_options};{payload}" if installer_options else payload
        return {
            "PDROP_STANDIN_MAIN": main_options,
            "PDROP_STANDIN_MAIN_RECORD": self.prefix.windows_path(self.main.path),
            "PDROP_STANDIN_UNINSTALLER_RECORD": self.prefix.windows_path(self.uninstaller.path),
            "PDROP_STANDIN_INSTALLER": installer_options,
            "PDROP_STANDIN_INSTALLER_RECORD": self.prefix.windows_path(self.installer.path),
            "PDROP_STANDIN_BROWSER_RECORD": self.prefix.windows_path(self.browser.path),
            "PDROP_STANDIN_TASKBAR_RECORD": self.prefix.windows_path(self.taskbar.path),
        }

    TASKBAR_LIST = r"HKLM\Software\Classes\CLSID\{56FDF344-FD6D-11d0-958A-006097C9A090}\InprocServer32"

    def use_taskbar_list(self):
        """Makes the stand-in taskbar list, which records the progress a program shows on
        its taskbar button, the one the prefix registers for CLSID_TaskbarList, in the
        program's registry view."""
        target = self.prefix.drive_c / "standin" / "standin_taskbar_list.dll"
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(BUILD / "standin_taskbar_list.dll", target)
        for value in (("/ve", "/d", self.prefix.windows_path(target)), ("/v", "ThreadingModel", "/d", "Apartment")):
            r = self.prefix.reg("add", self.TASKBAR_LIST, *value, "/f", PROGRAM_REG_VIEW)
            assert r.returncode == 0, r.stderr

    def install_main_downloader(self, folder, version, with_uninstaller=True, who="publisher",
                                uninstaller_by=None):
        """Puts a "varari.exe" of the given file version (and "uninst.exe") into `folder`,
        signed by `who` (the uninstaller by `uninstaller_by`, else the same), or "unsigned"."""
        folder = Path(folder)
        folder.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(signed_standin("main_downloader", version, who), folder / "varari.exe")
        if with_uninstaller:
            shutil.copyfile(signed_standin("uninstaller", who=uninstaller_by or who), folder / "uninst.exe")
        return folder / "varari.exe"

    def start_running_main_downloader(self, version="1.0.0.1", options="exit_after_message=1;lifetime=120000"):
        """A main downloader that is already running (from a folder of its own) before
        the program starts; returns once its message window exists."""
        exe = self.install_main_downloader(self.prefix.drive_c / "running", version, with_uninstaller=False)
        record = Record(self.prefix.work / "running.record.txt")
        env = self.env(main_options=options)
        env["PDROP_STANDIN_MAIN_RECORD"] = self.prefix.windows_path(record.path)
        self.prefix.start(exe, extra_env=env)
        assert record.wait_for("window", timeout=60), "the running main downloader has no window"
        return record


class Display:
    """An Xvfb server of the scenario's own on a free display number."""

    def __init__(self, size="1024x768x24"):
        read_fd, write_fd = os.pipe()
        self.proc = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", size, "-nolisten", "tcp"],
                                     pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        with os.fdopen(read_fd) as reader:
            number = reader.readline().strip()
        if not number:
            self.proc.kill()
            raise RuntimeError("Xvfb did not start")
        self.name = f":{number}"

    def env(self):
        return {"DISPLAY": self.name}

    def screenshot(self, path, window="root"):
        subprocess.run(["import", "-display", self.name, "-window", window, str(path)], check=True, timeout=60)
        return Path(path)

    def xdotool(self, *args):
        return subprocess.run(["xdotool", *args], env=dict(os.environ, DISPLAY=self.name),
                              capture_output=True, text=True, timeout=60)

    def stop(self):
        self.proc.terminate()
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
        self.proc.wait()

    def stop_for_good(self):
        """Stops the server, and returns a display name where no server can answer, to use
        in its place: the freed number could be taken over by a server started beside it,
        so the name is a port of 127.0.0.1 that this process holds bound but does not
        listen on (every connection is refused). Close the returned socket to free it."""
        self.stop()
        holder = socket.socket()
        holder.bind(("127.0.0.1", 0))
        return f"127.0.0.1:{holder.getsockname()[1] - 6000}", holder


class Screenshot:
    """The pixels of a screenshot, read through ImageMagick as raw RGB."""

    def __init__(self, path):
        self.path = Path(path)
        size = subprocess.run(["identify", "-format", "%w %h", str(path)], check=True, capture_output=True,
                              text=True, timeout=60).stdout.split()
        self.width, self.height = int(size[0]), int(size[1])
        self.rgb = subprocess.run(["convert", str(path), "-depth", "8", "rgb:-"], check=True,
                                  capture_output=True, timeout=60).stdout

    def pixel(self, x, y):
        at = (y * self.width + x) * 3
        return tuple(self.rgb[at:at + 3])

    def count(self, x0, y0, x1, y1, predicate):
        """How many pixels of the rectangle [x0, x1) x [y0, y1) match."""
        return sum(1 for y in range(y0, y1) for x in range(x0, x1) if predicate(self.pixel(x, y)))


def close_to(expected, tolerance=12):
    return lambda rgb: all(abs(a - b) <= tolerance for a, b in zip(rgb, expected))


def make_picture(path, width, height, color):
    """A plain picture of one colour, in the format its extension names; made aside and
    moved in whole, as scenarios running side by side may serve the same one. The same
    picture is always the same bytes (no time stamps): a scenario that signed its hash
    may serve it after another scenario made it again."""
    path = Path(path)
    made = path.with_name(f".{os.getpid()}.{path.name}")
    subprocess.run(["convert", "-size", f"{width}x{height}", f"xc:rgb{tuple(color)}",
                    "-define", "png:exclude-chunk=date,time", str(made)], check=True, timeout=60)
    made.replace(path)
    return path


class CpuLoad:
    """Keeps every core busy while it is entered, as another program working beside the
    player's start does; each busy process ends by itself after `limit` seconds should its
    caller be stopped without cleaning up."""

    def __init__(self, every_core=True, limit=900):
        self.count = os.cpu_count() if every_core else 0
        self.code = f"import time\nend = time.monotonic() + {limit}\nwhile time.monotonic() < end: pass\n"
        self.procs = []

    def __enter__(self):
        self.procs = [subprocess.Popen([sys.executable, "-c", self.code]) for _ in range(self.count)]
        return self

    def __exit__(self, *_):
        for proc in self.procs:
            proc.kill()
            proc.wait()
