"""A scenario: a test case with a Wine prefix and a local server of its own, and the
program run in it as a player runs it."""

import shutil
import subprocess
import sys
import time
import unittest
from pathlib import Path

from prefix import LOCALE, USER, WinePrefix
from server import TestServer
from signing import tls_files
from under_test import BUILD, EXE, GAME_NUMBER, PLATFORM, gbk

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
