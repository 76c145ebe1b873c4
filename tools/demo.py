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
import fcntl
import os
import shutil
import signal
import subprocess
import sys
import traceback
from pathlib import Path

sys.dont_write_bytecode = True  # leave no caches in the source tree
sys.path.insert(0, str(Path(__file__).resolve().parent / "demo-parts"))
from common import CHECK, DEFAULT_WINE, DEPS, E2E, PROGRAM, ROOT, SITE, STANDINS  # noqa: E402
from common import DOWNLOAD_SECONDS, INSTALLER_PATH, DemoError, note, relative, say, step  # noqa: E402
from publisher_site import ini_entries, make_site, picture_size, served_files  # noqa: E402
from readiness import RUNNER_READY, Platform, build, build_settings, check_wine, ensure_setup  # noqa: E402
from runs import Runs  # noqa: E402
from watching import open_display  # noqa: E402

sys.path.insert(0, str(E2E))
from server import TestServer  # noqa: E402  (stdlib only; the harness comes after the build)


class Interrupted(Exception):
    def __init__(self, signum):
        super().__init__(signum)
        self.signum = signum


class Demo:
    def __init__(self, args):
        self.args = args
        self.out = Path(args.out).resolve()
        self.server = None
        self.display = None
        self.prefix = None
        self.routes = set()
        self.site_hold = None

    def run(self):
        step(1, "Tools, display and build")
        self.start_server()
        platform, settings = self.build_what_is_shown(Platform(self.args.platform))
        import harness  # the build under test is named now
        self.display = open_display(self.args.xvfb)

        step(2, "The publisher's web site")
        self.hold_site()
        latest, background_size, caption = self.serve_site(harness, settings)

        step(3, "A fresh Windows (Wine prefix)")
        log, standins = self.fresh_prefix(harness)
        runs = Runs(harness, self.prefix, self.server, self.display, self.routes, self.out)
        # Each run finds the desktop up, as a player's runs do; the first run's session ends
        # before the second starts, as runs days apart would.
        self.start_desktop()
        ok = runs.install(standins, settings, latest, log, background_size, caption)
        self.prefix.stop()
        self.start_desktop()
        ok = runs.quiet(standins, settings, log) and ok
        shutil.copyfile(log, self.out / "pdrop2.log")
        return ok

    def start_server(self):
        try:
            # Started at once (answering 404 until the site is routed), so that stopping
            # it is always valid.
            self.server = TestServer(self.args.port or 0).start()
        except OSError as error:
            if error.errno == errno.EADDRINUSE:
                raise DemoError(f"Port {self.args.port} on 127.0.0.1 is already in use; choose another with --port, "
                                f"or leave --port out to take a free one.")
            raise DemoError(f"Cannot listen on 127.0.0.1 port {self.args.port}: {error.strerror}.")

    def build_what_is_shown(self, platform):
        """Makes sure the platform's Wine and build are there (or falls back to the 64-bit
        build where WoW64 cannot run) and names them to the harness through the
        environment; returns the platform shown and the build's settings."""
        args = self.args
        wine = os.environ.get("PDROP_WINE") or DEFAULT_WINE
        if not args.no_build:
            ensure_setup("PDROP_WINE" in os.environ, platform)
        if platform.name in RUNNER_READY:
            ready, what = RUNNER_READY[platform.name]
            if not ready():
                raise DemoError(f"{what} is missing: run tools/demo without --no-build "
                                "(or tools/setup) as root to make it.")
        if platform.name == "wow64":
            platform = self.where_wow64_runs(platform)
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
        return platform, settings

    def where_wow64_runs(self, platform):
        """The WoW64 platform, or the 64-bit build where this machine cannot run WoW64."""
        status = subprocess.run([str(ROOT / "tools" / "wine" / "wow64-status")], capture_output=True, text=True,
                                env=dict(os.environ, PDROP_DEPS=str(DEPS)))
        if status.returncode == 0:
            return platform
        note(f"WoW64 cannot run here ({status.stdout.strip()}): showing the 64-bit build under "
             f"64-bit Wine instead (--win32 shows the shipped build in a pure 32-bit prefix)")
        platform = Platform("win64")
        if not self.args.no_build:
            ensure_setup("PDROP_WINE" in os.environ, platform)
        return platform

    def serve_site(self, harness, settings):
        """Writes and serves the kit's site; returns the newest version it names, the
        background picture's size and the caption."""
        installer = harness.signed_installer()
        note(f"the stand-in installer, signed by \"{settings['PDROP_PUBLISHER']}\" (the build's publisher setting) "
             f"under a throwaway test authority")
        written, reports = make_site(settings["PDROP_SERVER"], installer)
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
        note(f"configuration: newest main downloader (latest) is {latest or 'not named'}")
        background_size = picture_size(ui.get("backgroundimg", ""), settings["PDROP_SERVER"], self.routes)
        return latest, background_size, ui.get("caption", "")

    def fresh_prefix(self, harness):
        """A prefix of the demo's own, drawing on its display, with the run log on; returns
        the log and the stand-ins."""
        note("copying a booted Wine prefix (the very first time it is booted, which takes a minute)")
        # Its own prefix per output folder, so a second demo elsewhere does not clash.
        name = "demo" if self.out == ROOT / "build" / "demo" else "demo-" + self.out.name.removeprefix("demo-")
        self.prefix = harness.WinePrefix(name)
        self.prefix.show_on(self.display)
        note(f"prefix {relative(self.prefix.path)}, no main downloader installed")
        log = self.prefix.work / "pdrop2.log"
        log.write_bytes(b"")
        note("an empty pdrop2.log in the program's working folder turns its run log on")
        return log, harness.StandIns(self.prefix)

    def start_desktop(self):
        try:
            self.prefix.start_desktop()
        except RuntimeError as error:
            raise DemoError(f"Wine's desktop did not come up in the prefix: {error}.")

    def hold_site(self):
        """Holds site/ until the demo ends: make-site writes it and the demo serves it, so
        a second demo in the same tree (the test suite runs one per build) waits."""
        self.site_hold = os.open(SITE, os.O_RDONLY)
        try:
            fcntl.flock(self.site_hold, fcntl.LOCK_EX | fcntl.LOCK_NB)
        except BlockingIOError:
            note("another demo writes and serves site/: waiting for it to end")
            fcntl.flock(self.site_hold, fcntl.LOCK_EX)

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
        if self.site_hold is not None:
            os.close(self.site_hold)  # the lock goes with it


def port_number(text):
    if not text.isdigit() or not 1 <= int(text) <= 65535:
        raise argparse.ArgumentTypeError(f"{text!r} is not a port number from 1 to 65535")
    return int(text)


def parse_arguments():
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
    return args


STOP_SIGNALS = (signal.SIGINT, signal.SIGTERM, signal.SIGHUP)


def interrupt(signum, frame):
    raise Interrupted(signum)


def run_and_tell(demo):
    """Runs the demo and says how it ended; returns the exit code."""
    try:
        ok = demo.run()
        say()
        if ok:
            say(f"DEMO SUCCEEDED: install path and quiet path behaved as expected; "
                f"screenshot and run log in {relative(demo.out)}/")
            return 0
        say("DEMO FAILED: see the FAILED lines above.")
    except DemoError as error:
        say()
        say(f"DEMO FAILED: {error}")
    except Interrupted as interruption:
        say()
        say("DEMO INTERRUPTED: stopping everything it started.")
        return 128 + interruption.signum
    except Exception:
        traceback.print_exc()
        say()
        say("DEMO FAILED: an unexpected error, shown above.")
    return 1


def main():
    args = parse_arguments()
    for sig in STOP_SIGNALS:
        signal.signal(sig, interrupt)
    demo = Demo(args)
    Path(args.out).mkdir(parents=True, exist_ok=True)
    try:
        return run_and_tell(demo)
    finally:
        # A second Ctrl-C must not cut the clean-up short.
        for sig in STOP_SIGNALS:
            signal.signal(sig, signal.SIG_IGN)
        demo.stop()


if __name__ == "__main__":
    sys.exit(main())
