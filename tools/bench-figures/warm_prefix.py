"""A prefix whose Wine stays up between runs, and timing until something shows."""

import subprocess
import tempfile
import time

from harness import WINE, WINESERVER, WinePrefix


class WarmPrefix:
    """A prefix of the benchmark's own whose Wine server and services stay up between
    runs, so that every run starts a process the same way, as a user's second program does.
    Programs write into files, never pipes: the services that stay up would hold a pipe open."""

    def __init__(self, name, display=None):
        self.prefix = WinePrefix(name)
        if display:
            self.prefix.show_on(display)
        self.env = self.prefix.env
        subprocess.run([WINESERVER, "-p"], env=self.env, check=True)
        self.run("cmd.exe", ["/c", "exit"])  # starts the services

    def start(self, program, args=(), extra_env=None, output=subprocess.DEVNULL):
        self.prefix.leave_standin_settings(extra_env or {})
        return subprocess.Popen([WINE, str(program), *map(str, args)], cwd=str(self.prefix.work),
                                env=dict(self.env, **(extra_env or {})), stdin=subprocess.DEVNULL,
                                stdout=output, stderr=subprocess.DEVNULL)

    def run(self, program, args=(), extra_env=None, timeout=600):
        """(exit code, standard output) of a program run to its end."""
        with tempfile.TemporaryFile() as output:
            proc = self.start(program, args, extra_env, output)
            try:
                proc.wait(timeout=timeout)
            finally:
                if proc.poll() is None:
                    proc.kill()
                    proc.wait()
            output.seek(0)
            return proc.returncode, output.read().decode(errors="replace")

    def close(self):
        self.prefix.stop()


def time_until(predicate, timeout, started, what):
    """Milliseconds from `started` (perf_counter) until predicate() holds, polled tightly."""
    deadline = started + timeout
    while time.perf_counter() < deadline:
        if predicate():
            return (time.perf_counter() - started) * 1000.0
        time.sleep(0.001)
    raise TimeoutError(f"{what} within {timeout} s")
