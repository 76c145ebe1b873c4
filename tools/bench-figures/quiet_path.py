"""The quiet path against a bare program that only checks the main downloader's signature,
starts it, waits for its window with the same pauses and sends the message."""

import statistics
import time

from harness import BUILD, EXE, GAME_NUMBER, StandIns, gbk, wait_for
from scene import LATEST
from server import TestServer
from warm_prefix import WarmPrefix, time_until

QUIET_RATIO_LIMIT = 1.10  # the quiet path against its bare program


def bench_quiet_path(results, runs):
    print("quiet path", flush=True)
    warm = WarmPrefix("bench-quiet")
    server = TestServer().start()
    try:
        hand_offs = HandOffs(warm, server)
        for name in hand_offs.programs:  # warm-up: the first process of a prefix starts its services
            hand_offs.time(name)
        times = {name: [] for name in hand_offs.programs}
        for _ in range(runs):
            for name in hand_offs.programs:
                times[name].append(hand_offs.time(name))
    finally:
        server.stop()
        warm.close()
    report(results, *(statistics.median(times[n]) for n in ("pdrop2", "bare", "bare10")))


class HandOffs:
    """The program and the bare one, each started in the warm prefix until the installed,
    current stand-in main downloader has the hand-off message."""

    def __init__(self, warm, server):
        prefix = warm.prefix
        server.route("/pdrop2/pdrop.dat", body=gbk(f"[forceupdate]\nlatest={LATEST}\n"))
        server.route(f"/pdrop2/games/{GAME_NUMBER}.dat", body=gbk("[ui]\ncaption=x\n"))
        server.route("/software2.xml", body=b"<software/>")
        standins = StandIns(prefix)
        varari = standins.install_main_downloader(prefix.install_dir(), LATEST)
        self.env = standins.env()
        self.env["http_proxy"] = server.url("/")
        self.record = standins.main
        self.warm = warm
        self.programs = {
            "pdrop2": (EXE, [server.url("/pdrop2/")]),
            "bare": (BUILD / "bare_handoff.exe", [prefix.windows_path(varari)]),
            "bare10": (BUILD / "bare_handoff.exe", [prefix.windows_path(varari), "10", "10"]),
        }

    def time(self, name):
        """Milliseconds from the start of `name` until the message came."""
        program, args = self.programs[name]
        record = self.record
        record.path.unlink(missing_ok=True)
        started = time.perf_counter()
        proc = self.warm.start(program, args, extra_env=self.env)
        ms = time_until(lambda: record.values("message"), 60, started, f"{name}: no hand-off message")
        proc.wait(timeout=60)
        # The next run must not find this run's window.
        if not wait_for(lambda: record.values("exit"), 30, interval=0.01):
            raise RuntimeError("the stand-in main downloader did not end")
        time.sleep(0.3)  # its process winds down before the next run starts
        if record.values("message") != [f"5108 {GAME_NUMBER} 0"]:
            raise RuntimeError(f"{name}: unexpected hand-off {record.lines()}")
        return ms


def report(results, quiet, bare, bare10):
    ratio = quiet / bare
    results.add("quiet path, start to message 5108 (median)", f"{quiet:.0f} ms", "info", None)
    results.add("bare check-start-wait-send program, same pauses (median)", f"{bare:.0f} ms", "info", None)
    results.add("quiet path / bare program", f"{ratio:.3f}", f"<= {QUIET_RATIO_LIMIT:.2f}",
                ratio <= QUIET_RATIO_LIMIT)
    results.add("bare program polling every 10 ms (median)", f"{bare10:.0f} ms",
                "info: the 100 ms pauses' share", None)
