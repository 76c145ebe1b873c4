"""The program's two runs in the demo's prefix, told as they happen: the install path with
its window, then the quiet path without one."""

import time

from common import DOWNLOAD_SECONDS, INSTALLER_PATH, PROGRAM, note, relative, step
from publisher_site import describe_request
from watching import finish, new_log_lines, program_window, screenshot, wait_until


class Runs:
    """`harness` is the e2e harness, imported once the build under test is named."""

    def __init__(self, harness, prefix, server, display, routes, out):
        self.harness, self.prefix, self.server, self.display = harness, prefix, server, display
        self.routes, self.out = routes, out
        self.log_seen = 0

    def install(self, standins, settings, latest, log, background_size, caption):
        step(4, "First run: no main downloader installed")
        env = standins.env(installer_options=f"version={latest or '1.0.0.1'}")
        env["http_proxy"] = self.server.url("/")
        note(f"running: wine {PROGRAM}.exe   (in {self.prefix.windows_path(self.prefix.work)})")
        wine_output_start = self.wine_output_size()
        started = time.monotonic()
        process = self.prefix.start(self.harness.EXE, [], extra_env=env)
        failures = []
        geometry, shot = self.watch_window(process, started, background_size, caption, failures)
        code = finish(process, 150 if geometry else 10)
        elapsed = time.monotonic() - started
        if code is None:
            failures.append("pdrop2.exe did not end in time")

        self.report_requests(self.server.requests())
        failures += self.report_installer(standins.installer)
        failures += self.report_hand_off(standins.main, settings)
        failures += self.report_log(log)
        if code is not None:
            note(f"pdrop2.exe ended after {elapsed:.1f} s with exit code {code}")
        if shot is None and geometry:
            failures.append("no screenshot could be taken during the download")
        if failures:
            self.report_wine_errors(wine_output_start)
        return self.verdict(failures, "Install path taken, as expected: no main downloader was found, so the "
                                      "window showed the download, and the new main downloader got the game")

    def watch_window(self, process, started, background_size, caption, failures):
        """(geometry, screenshot) of the progress window, either None when it did not come;
        what differs from the kit's skin goes into `failures`."""
        geometry = wait_until(lambda: program_window(self.display), 90, process=process)
        if not geometry:
            failures.append("no progress window appeared")
            return None, None
        note(f"the progress window appeared after {time.monotonic() - started:.1f} s: "
             f"{geometry[2]} x {geometry[3]} at ({geometry[0]}, {geometry[1]})")
        if background_size and geometry[2:4] != background_size:
            failures.append("the window does not have the background picture's size %d x %d" % background_size)
        # The program takes the caption only from configuration it accepted.
        note(f"the window's caption: {geometry[4]}")
        if caption and geometry[4] != caption:
            failures.append(f"the window's caption is not the kit's ({caption})")
        shot = None
        download = wait_until(lambda: self.server.requests(INSTALLER_PATH), 30, process=process)
        if download:
            # Midway, so the bar, the speed and the time left have something to show.
            time.sleep(DOWNLOAD_SECONDS * 0.45)
            if process.poll() is None and program_window(self.display):
                self.out.mkdir(parents=True, exist_ok=True)
                shot = screenshot(self.display, geometry, self.out / "screenshot.png")
                note(f"screenshot during the download: {relative(shot)}")
        return geometry, shot

    def quiet(self, standins, settings, log):
        step(5, "Second run: the main downloader is now current")
        record = self.harness.Record(self.prefix.work / "main_downloader.second-run.txt")
        env = standins.env()
        env["PDROP_STANDIN_MAIN_RECORD"] = self.prefix.windows_path(record.path)
        env["http_proxy"] = self.server.url("/")
        before = len(self.server.requests())
        note(f"running: wine {PROGRAM}.exe")
        wine_output_start = self.wine_output_size()
        started = time.monotonic()
        process = self.prefix.start(self.harness.EXE, [], extra_env=env)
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
        self.report_requests(requests)
        if any(r["path"] == INSTALLER_PATH for r in requests):
            failures.append("the installer was downloaded again")
        failures += self.report_hand_off(record, settings)
        failures += self.report_log(log)
        if code is not None:
            note(f"pdrop2.exe ended after {elapsed:.1f} s with exit code {code}")
        if failures:
            self.report_wine_errors(wine_output_start)
        return self.verdict(failures, f"Quiet path taken, as expected: the installed main downloader is "
                                      f"current, so the game was handed over in {elapsed:.1f} s without a window")

    def report_requests(self, requests):
        note("what pdrop2.exe fetched:")
        for entry in requests:
            note("  " + describe_request(entry, self.routes))

    @staticmethod
    def report_installer(record):
        installed = record.values("installed")
        if record.values("args"):
            note(f"the installer was started as: dazarad.exe {record.values('args')[0]}")
        if not installed:
            return ["the installer did not run (or installed nothing)"]
        note(f"it installed the main downloader {record.values('version')[0]} as {installed[0]}")
        return []

    def report_log(self, log):
        """Prints the run log's lines since the last report; returns the refusals among them."""
        lines, self.log_seen = new_log_lines(log, self.log_seen)
        note("run log (pdrop2.log):")
        for line in lines:
            note("  " + line)
        return [f"the program refused what the kit serves: {line}" for line in lines if " refused: " in line]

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

    @staticmethod
    def report_hand_off(record, settings):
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

    @staticmethod
    def verdict(failures, success):
        for failure in failures:
            note(f"FAILED: {failure}")
        if not failures:
            note(success + ".")
        return not failures
