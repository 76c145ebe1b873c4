#!/usr/bin/env python3
"""Shows pdrop2.exe at work, end to end, on this machine (run through tools/demo).

It builds the shipped 32-bit program (win32 preset) if needed, with the publisher kit's
demo key as its configuration key (pdrop2-keyed.exe), and runs it as players
do, under WoW64 in a 64-bit Wine prefix (Wine 10, made by tools/setup); with --win64 the
64-bit build (win64 preset) under the host's 64-bit Wine, with --win32 the shipped build
in a pure 32-bit prefix (32-bit Wine). It serves the publisher kit in site/ with a signed
stand-in installer from a local web server on 127.0.0.1 (site/make-site signs the
configuration files with the demo key, keys/demo.pem), and runs the real program
under Wine twice in a fresh Wine prefix:

  1. no main downloader installed: the skinned window appears, the installer downloads
     (slowed down so the progress can be watched), installs silently, and the stand-in
     main downloader receives the game's task;
  2. the main downloader is now current: nothing is shown, the task is handed over at once.

The program's built-in addresses (http://update.example.com/...) reach the local server
through Wine's http_proxy. It draws on $DISPLAY when that display answers, else on an Xvfb
server of its own. It leaves a screenshot of the window during the download and the run
log in build/demo/ (build/demo-win64/ with --win64, build/demo-win32/ with --win32), and stops everything it started,
also on Ctrl-C and on failure.

Environment: PDROP_WINE names 64-bit Wine for --win64 (default /usr/lib/wine/wine64);
PDROP_DEPS as for tools/setup.
"""

import argparse
import errno
import os
import re
import shutil
import signal
import subprocess
import sys
import time
import traceback
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
E2E = ROOT / "tests" / "e2e"
SITE = ROOT / "site"
DEPS = Path(os.environ.get("PDROP_DEPS", "/var/cache/pdrop2-deps"))
DEFAULT_WINE = "/usr/lib/wine/wine64"
# The program with the kit's demo key, so it takes only configuration the kit signed.
PROGRAM = "pdrop2-keyed"
STANDINS = ["standin_installer", "standin_main_downloader", "standin_uninstaller", "standin_desktop"]
TARGETS = [PROGRAM, *STANDINS]
# site/make-site checks the kit with the native configuration check.
CHECK = ROOT / "build" / "native" / "pdrop2-check"
INSTALLER_PATH = "/download/dazarad.exe"
# The download should last long enough to watch, not so long that it bores.
DOWNLOAD_SECONDS = 7


class Platform:
    """The build the demo shows, the Wine that runs it (a harness platform) and where its
    parts are built. The shipped 32-bit program (win32 preset) has its stand-ins in the
    win32-tests preset, beside the 32-bit tests."""

    DESCRIPTIONS = {
        "wow64": "the shipped 32-bit build, under WoW64 in a 64-bit prefix (Wine 10)",
        "win64": "the 64-bit build, under 64-bit Wine",
        "win32": "the shipped 32-bit build, in a pure 32-bit prefix (32-bit Wine)",
    }

    def __init__(self, name):
        self.name = name
        shipped = name != "win64"
        self.presets = [("win32", [PROGRAM]), ("win32-tests", STANDINS)] if shipped else [("win64", TARGETS)]
        self.program = ROOT / "build" / self.presets[0][0]  # the program and the build settings it was made with
        self.standins = ROOT / "build" / self.presets[-1][0]
        self.default_out = ROOT / "build" / ("demo" if name == "wow64" else f"demo-{name}")
        self.description = self.DESCRIPTIONS[name]


sys.dont_write_bytecode = True  # leave no caches in the source tree
sys.path.insert(0, str(E2E))
from server import TestServer  # noqa: E402  (stdlib only; the harness comes after the build)


class DemoError(Exception):
    """A failure the demo explains in one sentence."""


class Interrupted(Exception):
    def __init__(self, signum):
        super().__init__(signum)
        self.signum = signum


def say(text=""):
    print(text, flush=True)


def step(number, title):
    say()
    say(f"== {number}. {title}")


def note(text):
    say(f"   {text}")


def relative(path):
    path = Path(path)
    try:
        return str(path.relative_to(Path.cwd()))
    except ValueError:
        return str(path)


# ---- what must be there before anything runs --------------------------------------
def setup_stamp(script="setup", folder=DEPS):
    match = re.search(r"^STAMP_VERSION=(\d+)", (ROOT / "tools" / script).read_text(), re.M)
    return folder / f"ready-{match.group(1) if match else 0}"


def win32_runner_ready():
    """The 32-bit Wine is made, and i386 programs run natively or through its registered
    emulator (the registration ends with a reboot)."""
    runner = DEPS / "win32-runner"
    if not setup_stamp("wine/setup-win32-runner", runner).exists():
        return False
    try:
        registration = Path("/proc/sys/fs/binfmt_misc/qemu-i386").read_text().splitlines()
    except OSError:
        registration = []
    if "enabled" in registration:
        return f"interpreter {runner / 'qemu-i386'}" in registration
    try:  # a kernel that runs no i386 program refuses to start it
        return subprocess.run([str(runner / "i386-probe")], capture_output=True).returncode == 42
    except OSError:
        return False


def wow64_runner_ready():
    """Wine 10's userland, which runs the 32-bit build under WoW64, is made."""
    return setup_stamp("wine/setup-wow64-runner", DEPS / "wow64-runner").exists()


RUNNER_READY = {"win32": (win32_runner_ready, "The 32-bit Wine"), "wow64": (wow64_runner_ready, "The WoW64 Wine")}


def missing_for_setup(wine_chosen, platform):
    """What tools/setup would install or build, by name; empty when all is there."""
    missing = [tool for tool in ("cmake", "ninja", "x86_64-w64-mingw32-g++-posix", "osslsigncode", "openssl",
                                 "Xvfb", "xdpyinfo", "xdotool", "import", "convert", "iconv", "curl-config")
               if shutil.which(tool) is None]
    if platform.name == "win64" and not wine_chosen and not Path(DEFAULT_WINE).exists():
        missing.append("wine64")
    if not Path("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc").exists():
        missing.append("a Chinese font")
    if not (DEPS / "locale" / "zh_CN.UTF-8").is_dir():
        missing.append("the zh_CN.UTF-8 locale")
    if not setup_stamp().exists():
        missing.append(f"the MinGW libraries in {DEPS}")
    if platform.name in RUNNER_READY:
        ready, what = RUNNER_READY[platform.name]
        if not ready():
            missing.append(what[0].lower() + what[1:])
    return missing


def ensure_setup(wine_chosen, platform):
    missing = missing_for_setup(wine_chosen, platform)
    if not missing:
        note("everything the build needs is installed (tools/setup not needed)")
        return
    if os.geteuid() != 0:
        raise DemoError(f"Missing {', '.join(missing)}: run tools/demo (or tools/setup) as root to install them.")
    note(f"missing {', '.join(missing)}: running tools/setup (the first time takes a while)")
    # The pure 32-bit Wine takes ten minutes to make: only its demo waits for it.
    only = [] if platform.name == "win32" else ["--without-win32"]
    if subprocess.run([str(ROOT / "tools" / "setup"), *only]).returncode != 0:
        raise DemoError("tools/setup failed; its messages above say why.")


def check_wine(wine):
    if not (Path(wine).is_file() and os.access(wine, os.X_OK)):
        raise DemoError(f"Wine is missing: {wine} is not there (install the wine64 package with tools/setup, "
                        f"or name 64-bit Wine in PDROP_WINE).")
    server = Path(wine).with_name("wineserver")
    if not server.is_file():
        raise DemoError(f"Wine is incomplete: {server} is not there beside {wine}.")
    return server


class UserDisplay:
    """The display the user already has ($DISPLAY)."""

    def __init__(self, name):
        self.name = name

    def env(self):
        return {"DISPLAY": self.name}

    def stop(self):
        pass


def open_display(force_xvfb):
    name = os.environ.get("DISPLAY", "")
    if name and not force_xvfb:
        try:
            reachable = subprocess.run(["xdpyinfo", "-display", name], stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL, timeout=10).returncode == 0
        except (OSError, subprocess.TimeoutExpired):
            reachable = False
        if not reachable:
            raise DemoError(f"The display {name} named by DISPLAY does not answer; "
                            f"run with --xvfb to use a virtual display instead.")
        note(f"drawing on your display {name}")
        return UserDisplay(name)
    from harness import Display
    try:
        display = Display()
    except (OSError, RuntimeError) as error:
        raise DemoError(f"No display: DISPLAY is not set and Xvfb could not start ({error}).")
    note(f"drawing on a virtual display of its own (Xvfb {display.name})")
    return display


def build(jobs, platform):
    # site/make-site checks the kit it writes with the native configuration check.
    for preset, targets in [*platform.presets, ("native", ["pdrop2-check"])]:
        if not (ROOT / "build" / preset / "build.ninja").exists():
            note(f"configuring the {preset} preset")
            result = subprocess.run(["cmake", "--preset", preset], cwd=ROOT, capture_output=True, text=True)
            if result.returncode != 0:
                say(result.stdout[-4000:] + result.stderr[-4000:])
                raise DemoError(f"Configuring the {preset} preset failed; cmake's messages are above.")
        if PROGRAM in targets and cache_entry(ROOT / "build" / preset, "PDROP_KEYED_TEST_PROGRAM").upper() == "OFF":
            raise DemoError(f"The {preset} preset is configured with PDROP_KEYED_TEST_PROGRAM=OFF, so it makes no "
                            f"{PROGRAM}.exe: configure it with -DPDROP_KEYED_TEST_PROGRAM=ON.")
        note(f"building {', '.join(targets)} ({preset} preset, -j{jobs}; the first build takes a few minutes)")
        if subprocess.run(["cmake", "--build", "--preset", preset, "-j", str(jobs), "--target", *targets],
                          cwd=ROOT).returncode != 0:
            raise DemoError("The build failed; the compiler's messages are above.")


def cache_entry(folder, key):
    cache = (folder / "CMakeCache.txt").read_text(encoding="utf-8", errors="replace")
    match = re.search(rf"^{key}:\w+=(.*)$", cache, re.M)
    return match.group(1) if match else ""


def build_settings(folder):
    return {key: cache_entry(folder, key)
            for key in ("PDROP_SERVER", "PDROP_GAME_NUMBER", "PDROP_GAME_SUFFIX", "PDROP_PUBLISHER")}


# ---- the publisher site -------------------------------------------------------------
def ini_entries(data, section):
    """The entries of one section of a GBK INI text, names in lower case."""
    entries, current = {}, None
    for line in data.decode("gbk", "replace").splitlines():
        line = line.strip()
        if not line or line.startswith(";"):
            continue
        if line.startswith("["):
            current = line[1:line.rfind("]")].strip().lower()
        elif current == section and "=" in line:
            name, value = line.split("=", 1)
            entries.setdefault(name.strip().lower(), value.strip())
    return entries


def served_files(root):
    """(URL path, file) of every file a static web server would hand out; folders are
    also reached by their index.html."""
    for path in sorted(root.rglob("*")):
        rel = path.relative_to(root)
        if not path.is_file() or rel.parts[0] in ("art", "__pycache__") or path.suffix in (".in", ".md", ".py", ".ini") \
                or rel.name in ("make-site", "sign-config", "release", "tag", "preview", "serve", ".gitignore"):
            continue
        url = "/" + rel.as_posix()
        yield url, path
        if rel.name == "index.html":
            yield url[:-len("index.html")], path


def describe_request(entry, routes):
    status = 200 if entry["path"] in routes else 404
    return f"GET http://{entry['host']}{entry['target'] if entry['target'].startswith('/') else entry['path']}" \
           f"  ->  {status}{'' if status == 200 else ' (not on the site)'}"


# ---- watching the program -----------------------------------------------------------
def xdotool(display, *args):
    return subprocess.run(["xdotool", *args], env=dict(os.environ, DISPLAY=display.name),
                          capture_output=True, encoding="utf-8", errors="replace", timeout=30).stdout


def program_window(display):
    """(x, y, width, height, title) of the program's largest visible window, or None.
    Wine also maps tiny helper windows of the program; they do not count."""
    best = None
    for window in xdotool(display, "search", "--onlyvisible", "--class", re.escape(PROGRAM + ".exe")).split():
        values = dict(line.split("=", 1) for line in xdotool(display, "getwindowgeometry", "--shell", window).split()
                      if "=" in line)
        try:
            geometry = tuple(int(values[key]) for key in ("X", "Y", "WIDTH", "HEIGHT"))
        except (KeyError, ValueError):
            continue
        if geometry[2] > 16 and geometry[3] > 16 and (best is None or geometry[2] * geometry[3] > best[2] * best[3]):
            best = geometry + (xdotool(display, "getwindowname", window).rstrip("\n"),)
    return best


def screenshot(display, geometry, path):
    """The window's part of the screen (nothing else of the user's desktop)."""
    x, y, width, height = geometry[:4]
    subprocess.run(["import", "-display", display.name, "-window", "root",
                    "-crop", f"{width}x{height}+{x}+{y}", "+repage", str(path)],
                   check=True, capture_output=True, timeout=60)
    return path


def wait_until(predicate, timeout, interval=0.2, process=None):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        if process is not None and process.poll() is not None:
            return predicate()
        time.sleep(interval)
    return predicate()


def finish(process, timeout):
    try:
        process.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        process.kill()
        process.communicate()
        return None
    return process.returncode


def new_log_lines(log, seen):
    data = log.read_bytes() if log.exists() else b""
    lines = [line.decode("gbk", "replace") for line in data.split(b"\r\n") if line]
    return lines[seen:], len(lines)


# ---- the demo -----------------------------------------------------------------------
class Demo:
    def __init__(self, args):
        self.args = args
        self.out = Path(args.out).resolve()
        self.server = None
        self.display = None
        self.prefix = None
        self.routes = set()
        self.background_size = None
        self.caption = ""

    def run(self):
        args = self.args
        platform = Platform(args.platform)
        wine = os.environ.get("PDROP_WINE") or DEFAULT_WINE

        step(1, "Tools, display and build")
        try:
            # Started at once (answering 404 until the site is routed), so that stopping
            # it is always valid.
            self.server = TestServer(args.port or 0).start()
        except OSError as error:
            if error.errno == errno.EADDRINUSE:
                raise DemoError(f"Port {args.port} on 127.0.0.1 is already in use; choose another with --port, "
                                f"or leave --port out to take a free one.")
            raise DemoError(f"Cannot listen on 127.0.0.1 port {args.port}: {error.strerror}.")
        if not args.no_build:
            ensure_setup("PDROP_WINE" in os.environ, platform)
        if platform.name in RUNNER_READY:
            ready, what = RUNNER_READY[platform.name]
            if not ready():
                raise DemoError(f"{what} is missing: run tools/demo without --no-build "
                                "(or tools/setup) as root to make it.")
        if platform.name == "wow64":
            status = subprocess.run([str(ROOT / "tools" / "wine" / "wow64-status")], capture_output=True, text=True,
                                    env=dict(os.environ, PDROP_DEPS=str(DEPS)))
            if status.returncode != 0:
                note(f"WoW64 cannot run here ({status.stdout.strip()}): showing the 64-bit build under "
                     f"64-bit Wine instead (--win32 shows the shipped build in a pure 32-bit prefix)")
                platform = Platform("win64")
                if not args.no_build:
                    ensure_setup("PDROP_WINE" in os.environ, platform)
        if platform.name == "win64":
            wineserver = check_wine(wine)
        if not args.no_build:
            build(args.jobs, platform)
        program = platform.program / (PROGRAM + ".exe")
        for exe in [program, *(platform.standins / (t + ".exe") for t in STANDINS), CHECK]:
            if not exe.exists():
                raise DemoError(f"{relative(exe)} is not built; run tools/demo without --no-build.")
        note(f"the program: {relative(program)}, {platform.description}")
        settings = build_settings(platform.program)
        os.environ.update({"PDROP_PLATFORM": platform.name, "PDROP_BUILD": str(platform.standins),
                           "PDROP_EXE": str(program), "PDROP_DEPS": str(DEPS),
                           "PDROP_SERVER": settings["PDROP_SERVER"], "PDROP_PUBLISHER": settings["PDROP_PUBLISHER"],
                           "PDROP_GAME_NUMBER": settings["PDROP_GAME_NUMBER"]})
        if platform.name == "win64":
            # Named before the harness is imported, so that it keeps this Wine's prefixes
            # apart: another Wine brings a prefix of the suite's Wine up to its own version,
            # which would rewrite the system files its copies share with the template.
            os.environ.update({"PDROP_WINE": wine, "PDROP_WINESERVER": str(wineserver)})
        import harness
        self.display = open_display(args.xvfb)

        step(2, "The publisher's web site")
        installer = harness.signed_installer()
        note(f"the stand-in installer, signed by \"{settings['PDROP_PUBLISHER']}\" (the build's publisher setting) "
             f"under a throwaway test authority")
        written, reports = self.make_site(settings["PDROP_SERVER"], installer)
        note(f"site/make-site wrote {', '.join('site/' + str(p.relative_to(SITE)) for p in written)}")
        for report in reports:
            note(f"the configuration check (pdrop2-check) says: {report.strip().splitlines()[-1]}")
        note(f"the program checks each configuration file's signature with the kit's key "
             f"(keys/demo.pem) and ignores a file signed with any other")
        game_file = f"/pdrop2/games/{settings['PDROP_GAME_NUMBER']}{settings['PDROP_GAME_SUFFIX']}.dat"
        size = installer.stat().st_size
        throttle = max(1, size // DOWNLOAD_SECONDS)
        for url, path in served_files(SITE):
            self.server.route(url, file=str(path), throttle=throttle if url == INSTALLER_PATH else None)
            self.routes.add(url)
        note(f"serving site/ at {self.server.url('/')}; Wine's http_proxy sends the program's "
             f"{settings['PDROP_SERVER']}/... requests there")
        note(f"the installer ({size / 1048576:.1f} MB) is sent at {throttle // 1024} KB/s, "
             f"so its download takes about {DOWNLOAD_SECONDS} s")
        if game_file not in self.routes:
            note(f"(the site has no {game_file[1:]}: the general configuration alone applies)")
        config_files = [SITE / "pdrop2" / "pdrop.dat"] + ([SITE / game_file[1:]] if game_file in self.routes else [])
        forceupdate, ui = {}, {}
        for path in config_files:
            forceupdate.update(ini_entries(path.read_bytes(), "forceupdate"))
            ui.update(ini_entries(path.read_bytes(), "ui"))
        latest = forceupdate.get("latest", "")
        self.caption = ui.get("caption", "")
        note(f"configuration: newest main downloader (latest) is {latest or 'not named'}")
        self.background_size = self.picture_size(ui.get("backgroundimg", ""), settings["PDROP_SERVER"])

        step(3, "A fresh Windows (Wine prefix)")
        note("copying a booted Wine prefix (the very first time it is booted, which takes a minute)")
        # Its own prefix per output folder, so a second demo elsewhere does not clash.
        name = "demo" if self.out == ROOT / "build" / "demo" else "demo-" + self.out.name.removeprefix("demo-")
        self.prefix = harness.WinePrefix(name)
        self.prefix.show_on(self.display)
        note(f"prefix {relative(self.prefix.path)}, no main downloader installed")
        log = self.prefix.work / "pdrop2.log"
        log.write_bytes(b"")
        note("an empty pdrop2.log in the program's working folder turns its run log on")
        standins = harness.StandIns(self.prefix)

        # Each run finds the desktop up, as a player's runs do; the first run's session ends
        # before the second starts, as runs days apart would.
        self.start_desktop()
        ok = self.install_run(harness, standins, settings, latest, log)
        self.prefix.stop()
        self.start_desktop()
        ok = self.quiet_run(harness, standins, settings, latest, log) and ok
        shutil.copyfile(log, self.out / "pdrop2.log")
        return ok

    def start_desktop(self):
        try:
            self.prefix.start_desktop()
        except RuntimeError as error:
            raise DemoError(f"Wine's desktop did not come up in the prefix: {error}.")

    def picture_size(self, address, server):
        """(width, height) of a picture on the site named by its address, or None."""
        path = address[len(server):] if address.startswith(server + "/") else ""
        if path not in self.routes:
            return None
        result = subprocess.run(["identify", "-format", "%w %h", str(SITE / path[1:])],
                                capture_output=True, text=True, timeout=60)
        size = tuple(int(n) for n in result.stdout.split()) if result.returncode == 0 else ()
        return size if len(size) == 2 else None

    def make_site(self, server, installer):
        import importlib.machinery
        import importlib.util
        loader = importlib.machinery.SourceFileLoader("make_site", str(SITE / "make-site"))
        module = importlib.util.module_from_spec(importlib.util.spec_from_loader("make_site", loader))
        loader.exec_module(module)
        try:
            return module.make_site(server, installer, check=CHECK)
        except module.SiteError as error:
            say(str(error))
            raise DemoError("The publisher kit in site/ does not pass the configuration check; its report is above.")

    def install_run(self, harness, standins, settings, latest, log):
        step(4, "First run: no main downloader installed")
        env = standins.env(installer_options=f"version={latest or '1.0.0.1'}")
        env["http_proxy"] = self.server.url("/")
        note(f"running: wine {PROGRAM}.exe   (in {self.prefix.windows_path(self.prefix.work)})")
        wine_output_start = self.wine_output_size()
        started = time.monotonic()
        process = self.prefix.start(harness.EXE, [], extra_env=env)
        geometry = wait_until(lambda: program_window(self.display), 90, process=process)
        failures = []
        shot = None
        if geometry:
            note(f"the progress window appeared after {time.monotonic() - started:.1f} s: "
                 f"{geometry[2]} x {geometry[3]} at ({geometry[0]}, {geometry[1]})")
            if self.background_size and geometry[2:4] != self.background_size:
                failures.append("the window does not have the background picture's size %d x %d"
                                % self.background_size)
            # The program takes the caption only from configuration it accepted.
            note(f"the window's caption: {geometry[4]}")
            if self.caption and geometry[4] != self.caption:
                failures.append(f"the window's caption is not the kit's ({self.caption})")
            download = wait_until(lambda: self.server.requests(INSTALLER_PATH), 30, process=process)
            if download:
                # Midway, so the bar, the speed and the time left have something to show.
                time.sleep(DOWNLOAD_SECONDS * 0.45)
                if process.poll() is None and program_window(self.display):
                    self.out.mkdir(parents=True, exist_ok=True)
                    shot = screenshot(self.display, geometry, self.out / "screenshot.png")
                    note(f"screenshot during the download: {relative(shot)}")
        else:
            failures.append("no progress window appeared")
        code = finish(process, 150 if geometry else 10)
        elapsed = time.monotonic() - started
        if code is None:
            failures.append("pdrop2.exe did not end in time")

        note("what pdrop2.exe fetched:")
        for entry in self.server.requests():
            note("  " + describe_request(entry, self.routes))
        installed = standins.installer.values("installed")
        if standins.installer.values("args"):
            note(f"the installer was started as: dazarad.exe {standins.installer.values('args')[0]}")
        if installed:
            note(f"it installed the main downloader {standins.installer.values('version')[0]} as {installed[0]}")
        else:
            failures.append("the installer did not run (or installed nothing)")
        failures += self.report_hand_off(standins.main, settings)
        lines, self.log_seen = new_log_lines(log, 0)
        note("run log (pdrop2.log):")
        for line in lines:
            note("  " + line)
        failures += [f"the program refused what the kit serves: {line}" for line in lines if " refused: " in line]
        if code is not None:
            note(f"pdrop2.exe ended after {elapsed:.1f} s with exit code {code}")
        if shot is None and geometry:
            failures.append("no screenshot could be taken during the download")
        if failures:
            self.report_wine_errors(wine_output_start)
        return self.verdict(failures, "Install path taken, as expected: no main downloader was found, so the "
                                      "window showed the download, and the new main downloader got the game")

    def quiet_run(self, harness, standins, settings, latest, log):
        step(5, "Second run: the main downloader is now current")
        record = harness.Record(self.prefix.work / "main_downloader.second-run.txt")
        env = standins.env()
        env["PDROP_STANDIN_MAIN_RECORD"] = self.prefix.windows_path(record.path)
        env["http_proxy"] = self.server.url("/")
        before = len(self.server.requests())
        note(f"running: wine {PROGRAM}.exe")
        wine_output_start = self.wine_output_size()
        started = time.monotonic()
        process = self.prefix.start(harness.EXE, [], extra_env=env)
        # The main downloader's own failure (it could not open its window) ends the
        # wait: the program would wait minutes for that window.
        shown = wait_until(lambda: program_window(self.display) or record.values("error"), 120, process=process)
        standin_error = record.values("error")
        # Ended by now unless it hangs: the quiet path takes seconds.
        code = finish(process, 10)
        elapsed = time.monotonic() - started
        failures = [f"the main downloader failed: {error}" for error in standin_error]
        shown = shown and not standin_error
        if code is None:
            failures.append("pdrop2.exe did not end in time")
        if shown:
            failures.append("a window was shown although the installed copy is current")
        else:
            note("no window was shown")
        requests = self.server.requests()[before:]
        note("what pdrop2.exe fetched:")
        for entry in requests:
            note("  " + describe_request(entry, self.routes))
        if any(r["path"] == INSTALLER_PATH for r in requests):
            failures.append("the installer was downloaded again")
        failures += self.report_hand_off(record, settings)
        lines, self.log_seen = new_log_lines(log, self.log_seen)
        note("run log (pdrop2.log):")
        for line in lines:
            note("  " + line)
        failures += [f"the program refused what the kit serves: {line}" for line in lines if " refused: " in line]
        if code is not None:
            note(f"pdrop2.exe ended after {elapsed:.1f} s with exit code {code}")
        if failures:
            self.report_wine_errors(wine_output_start)
        return self.verdict(failures, f"Quiet path taken, as expected: the installed main downloader is "
                                      f"current, so the game was handed over in {elapsed:.1f} s without a window")

    def wine_output_size(self):
        return self.prefix.output.stat().st_size if self.prefix.output.exists() else 0

    def report_wine_errors(self, start):
        """What Wine itself reported during a failed run, so that a failure of Wine (say, no
        display driver for a program's window) is told from the program's own."""
        if not self.prefix.output.exists():
            return
        with open(self.prefix.output, "rb") as stream:
            stream.seek(start)
            text = stream.read().decode("utf-8", "replace")
        lines = [line for line in text.splitlines() if ":err:" in line and "getaddrinfo" not in line]
        if lines:
            note("Wine reported:")
            for line in lines[-10:]:
                note("  " + line)

    def report_hand_off(self, record, settings):
        messages = record.wait_for("message", timeout=5)
        exe = record.values("exe")
        if exe:
            note(f"the main downloader was started as: {exe[0]} {' '.join(record.values('args'))}".rstrip())
        if not messages:
            return ["the main downloader received no task"]
        number, wparam, lparam = (messages[0].split() + ["", "", ""])[:3]
        note(f"the main downloader received window message {number} with game number {wparam} (lParam {lparam})")
        if wparam != settings["PDROP_GAME_NUMBER"]:
            return [f"the main downloader received game {wparam}, not {settings['PDROP_GAME_NUMBER']}"]
        return []

    def verdict(self, failures, success):
        for failure in failures:
            note(f"FAILED: {failure}")
        if not failures:
            note(success + ".")
        return not failures

    def stop(self):
        """Stops what the demo started; safe to call in any state."""
        if self.prefix is not None:
            self.prefix.stop()
        if self.server is not None:
            try:
                self.server.stop()
            except OSError:
                pass
        if self.display is not None:
            self.display.stop()


def port_number(text):
    if not text.isdigit() or not 1 <= int(text) <= 65535:
        raise argparse.ArgumentTypeError(f"{text!r} is not a port number from 1 to 65535")
    return int(text)


def main():
    parser = argparse.ArgumentParser(
        prog="tools/demo",
        description="Run pdrop2.exe under Wine against a local publisher site: first the install path "
                    "with its window, then the quiet path.",
        epilog=f"PDROP_WINE names 64-bit Wine for --win64 (default {DEFAULT_WINE}).")
    parser.add_argument("--port", type=port_number, metavar="N",
                        help="port of the local web server on 127.0.0.1 (default: a free one)")
    parser.add_argument("--xvfb", action="store_true", help="draw on a virtual display even when DISPLAY is set")
    parser.add_argument("--no-build", action="store_true", help="use what is built, run neither setup nor the build")
    parser.add_argument("--jobs", type=int, default=2, metavar="N", help="parallel build jobs (default 2)")
    which = parser.add_mutually_exclusive_group()
    which.add_argument("--win64", dest="platform", action="store_const", const="win64", default="wow64",
                       help="show the 64-bit build (win64 preset) under the host's 64-bit Wine instead of the "
                            "shipped 32-bit build under WoW64")
    which.add_argument("--win32", dest="platform", action="store_const", const="win32",
                       help="show the shipped 32-bit build in a pure 32-bit prefix (32-bit Wine)")
    parser.add_argument("--out", metavar="DIR",
                        help="where the screenshot and the run log go (default build/demo, build/demo-win64 "
                             "or build/demo-win32)")
    args = parser.parse_args()
    args.out = args.out or str(Platform(args.platform).default_out)

    def interrupt(signum, frame):
        raise Interrupted(signum)
    signal.signal(signal.SIGTERM, interrupt)
    signal.signal(signal.SIGHUP, interrupt)
    signal.signal(signal.SIGINT, interrupt)

    demo = Demo(args)
    Path(args.out).mkdir(parents=True, exist_ok=True)
    code = 1
    try:
        ok = demo.run()
        say()
        if ok:
            say(f"DEMO SUCCEEDED: install path and quiet path behaved as expected; "
                f"screenshot and run log in {relative(demo.out)}/")
            code = 0
        else:
            say("DEMO FAILED: see the FAILED lines above.")
    except DemoError as error:
        say()
        say(f"DEMO FAILED: {error}")
    except Interrupted as interruption:
        say()
        say("DEMO INTERRUPTED: stopping everything it started.")
        code = 128 + interruption.signum
    except Exception:
        traceback.print_exc()
        say()
        say("DEMO FAILED: an unexpected error, shown above.")
    finally:
        # A second Ctrl-C must not cut the clean-up short.
        for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
            signal.signal(sig, signal.SIG_IGN)
        demo.stop()
    return code


if __name__ == "__main__":
    sys.exit(main())
