"""A Wine prefix of a scenario's own, copied from a booted template, and the programs run
in it."""

import contextlib
import fcntl
import hashlib
import os
import shutil
import subprocess
from pathlib import Path

from records import Record, wait_for
from signing import signing_dir, tls_dir, trust_roots
from under_test import (BUILD, COMPANY, DEPS, E2E, PLATFORM, PRODUCT, PROGRAM_FILES, PROGRAM_REG_VIEW, UNINSTALL_KEY,
                        WINE, WINE_TOOLS, WINESERVER)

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


def host_windows_path(path):
    """The Windows form of a path outside the prefix: Wine shows the Unix root as Z:."""
    return "Z:" + str(Path(path).resolve()).replace("/", "\\")


class WinePrefix:
    """A Wine prefix of its own for one scenario, copied from a booted template: the
    big system folders are hard-linked (Wine never writes there), the rest is copied.
    `locale` picks the system's ANSI code page and `user` the profile folder's name;
    each pair has a template of its own."""

    SYSTEM_FOLDERS = ("system32", "syswow64")

    def __init__(self, name, locale=LOCALE, user=USER):
        self.path = E2E / "prefixes" / name
        self.locale, self.user = locale, user
        if locale != LOCALE and not locale_exists(locale):
            raise RuntimeError(f"the {locale} locale is missing for {PLATFORM}: run tools/setup")
        self.env = self._environment(locale, user)
        self.started = []
        # The desktop comes up before the first program, as a signed-in user's shell is up
        # before anything they start (see start_desktop); a scenario that takes the display
        # away turns this off.
        self.desktop_first = True
        self.desktop_up = False
        self.stop()
        shutil.rmtree(self.path, ignore_errors=True)
        self.path.parent.mkdir(parents=True, exist_ok=True)
        with self._template(locale, user) as template:
            self._copy_from(template)
        self.work = self.drive_c / "work"
        self.work.mkdir()

    def _environment(self, locale, user):
        env = dict(os.environ)
        env.update({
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
            env.pop(var, None)
        return env

    def _copy_from(self, template):
        shutil.copytree(template, self.path, symlinks=True, ignore=shutil.ignore_patterns(*self.SYSTEM_FOLDERS))
        for folder in self.SYSTEM_FOLDERS:
            if (template / "drive_c" / "windows" / folder).is_dir():
                shutil.copytree(template / "drive_c" / "windows" / folder,
                                self.path / "drive_c" / "windows" / folder,
                                symlinks=True, copy_function=os.link)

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
                WinePrefix._boot(template, locale, user)
                booted.write_text(roots_id)
            fcntl.flock(lock, fcntl.LOCK_SH)
            yield template

    @staticmethod
    def _boot(template, locale, user):
        """Makes a prefix at `template` as every scenario's copy starts."""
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

    @property
    def display_output(self):
        """What the X server the prefix draws on printed (see Display), beside `output`."""
        return self.path / "xvfb-output.txt"

    def start(self, program, args=(), cwd=None, extra_env=None):
        if self.desktop_first and not self.desktop_up:
            self.start_desktop()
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
        user's shell does; a desktop that did not come up is started afresh. A program
        started while Wine brings its desktop and services up meets them half-made under
        load: no desktop within the time Wine waits for it, a drive whose type is not
        known yet."""
        record = Record(self.path / "desktop.record.txt")
        for _ in range(attempts):
            record.path.unlink(missing_ok=True)
            self.desktop_up = True  # before start(), which would otherwise bring it up once more
            self.start(BUILD / "standin_desktop.exe",
                       extra_env={"PDROP_DESKTOP_RECORD": host_windows_path(record.path)})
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
        self.desktop_up = False
