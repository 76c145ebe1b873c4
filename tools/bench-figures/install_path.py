"""The install path: start until the skinned window with its three pictures is on the
screen, idle and with every core busy, and the GUI thread's CPU time per progress update."""

import re
import statistics
import time
from pathlib import Path

from download import CHUNK, parse_fields
from harness import (BUILD, EXE, GAME_NUMBER, CpuLoad, Display, Screenshot, StandIns, close_to, gbk, make_picture,
                     wait_for)
from scene import BACKGROUND, CAPTION, CLOSE, HEADER, LATEST, SCREEN
from server import TestServer
from warm_prefix import WarmPrefix, time_until

INSTALLER = "/download/dazarad.exe"
# Progress: every read of a throttled body waits for a whole chunk, so chunks come at
# throttle / 16,184 a second (download_bench confirms it), and each chunk moves the bar
# by more than a hundredth of a percent, so each sends one update.
THROTTLED_SIZE, THROTTLE = 2_000_000, 200_000
# The GUI thread's CPU is read over SPAN seconds, MARGIN seconds after the download began.
MARGIN, SPAN = 1.0, 7.0


def thread_cpu_ns(pid, tid):
    """Time the thread has run on a CPU, in nanoseconds (the scheduler's own account)."""
    return int(Path(f"/proc/{pid}/task/{tid}/schedstat").read_text().split()[0])


def serve_skin(server, pictures):
    """The skinned configuration and its three pictures; the per-game file answers 404."""
    pictures.mkdir(parents=True, exist_ok=True)
    for name, size, color in (("header.jpg", (372, 80), HEADER), ("background.png", (390, 200), BACKGROUND),
                              ("close.png", (48, 21), CLOSE)):
        server.route(f"/pdrop2/{name}", file=str(make_picture(pictures / name, *size, color)))
    server.route("/pdrop2/pdrop.dat", body=gbk(f"""[forceupdate]
latest={LATEST}
url={server.url(INSTALLER)}
[ui]
headerImg={server.url('/pdrop2/header.jpg')}
backgroundImg={server.url('/pdrop2/background.png')}
closeImg={server.url('/pdrop2/close.png')}
caption={CAPTION}
imgHeaderX=9
imgHeaderY=35
closeX=341
closeY=0
closeW=48
closeH=21
progress=%s/s, %d s
"""))
    server.route(f"/pdrop2/games/{GAME_NUMBER}.dat", status=404)


class SkinnedWindow:
    """The program started in the warm prefix against the bench's server, and its window
    on the bench's display."""

    def __init__(self, warm, display, server, env):
        self.warm, self.display, self.server, self.env = warm, display, server, env

    def visible(self):
        found = self.display.xdotool("search", "--onlyvisible", "--name", f"^{CAPTION}$").stdout.split()
        return found[0] if found else None

    def origin(self, window):
        shown = self.display.xdotool("getwindowgeometry", window).stdout
        x, y = re.search(r"Position: (\d+),(\d+)", shown).groups()
        return int(x), int(y)

    def start(self):
        return self.warm.start(EXE, [self.server.url("/pdrop2/")], extra_env=self.env)

    def end(self, proc):
        proc.kill()
        proc.wait()
        wait_for(lambda: not self.visible(), 10, interval=0.05)

    def timed_start(self):
        """(process, milliseconds until its window showed)."""
        started = time.perf_counter()
        proc = self.start()
        ms = time_until(self.visible, 120, started, "the window did not show")
        return proc, ms


def bench_install_path(results, runs, window_only=False):
    print("install path", flush=True)
    display = Display(f"{SCREEN[0]}x{SCREEN[1]}x24")
    warm = WarmPrefix("bench-install", display)
    server = TestServer().start()
    try:
        serve_skin(server, BUILD / "bench" / "pictures")
        env = StandIns(warm.prefix).env()
        env["http_proxy"] = server.url("/")
        window = SkinnedWindow(warm, display, server, env)
        measure_window_start(results, window, warm.prefix, runs)
        if window_only:
            return
        busy, idle, counted = measure_gui_cpu(window, warm)
    finally:
        server.stop()
        warm.close()
        display.stop()
    report_gui_cpu(results, busy, idle, counted)


def measure_window_start(results, window, prefix, runs):
    """The window's start, idle and with every core busy; and once, that what shows is the skin."""
    server, display = window.server, window.display
    # The installer's answer never comes, so nothing moves on meanwhile.
    server.route(INSTALLER, hang=True)
    proc, _ = window.timed_start()  # warm-up
    time.sleep(0.5)
    shot = Screenshot(display.screenshot(prefix.work / "window.png"))
    left, top = window.origin(window.visible())
    # The close picture only sizes the close button; it is fetched, never drawn.
    pictures_seen = (close_to(BACKGROUND)(shot.pixel(left + 200, top + 190))
                     and close_to(HEADER)(shot.pixel(left + 9 + 186, top + 35 + 40))
                     and len(server.requests("/pdrop2/close.png")) == 1)
    window.end(proc)
    idle, loaded = [], []
    for times, busy in ((idle, False), (loaded, True)):
        with CpuLoad(every_core=busy):
            for _ in range(runs):
                proc, ms = window.timed_start()
                times.append(ms)
                window.end(proc)
    results.add("start to skinned window visible, 3 pictures fetched (median)",
                f"{statistics.median(idle):.0f} ms", "info", None)
    results.add("  the same with both cores busy (median, slowest)",
                f"{statistics.median(loaded):.0f} ms, {max(loaded):.0f} ms", "info", None)
    results.add("  header and background shown, close picture fetched", "yes" if pictures_seen else "NO", "yes",
                pictures_seen)


def measure_gui_cpu(window, warm):
    """(GUI thread CPU ms during a throttled download, the same with the window idle, the
    engine's own chunk count of that body). The GUI thread is the process's first thread."""
    server = window.server
    server.route(INSTALLER, size=THROTTLED_SIZE, throttle=THROTTLE)
    proc = window.start()
    asked = wait_for(lambda: server.requests(INSTALLER), 60, interval=0.01)
    if not asked:
        raise RuntimeError("the installer was never asked for")
    time.sleep(max(0.0, asked[0]["time"] + MARGIN - time.time()))
    busy = cpu_ms_over_span(proc.pid)
    window.end(proc)

    # A stretch of the same length with the window up and no download, for scale.
    server.route(INSTALLER, hang=True)
    proc = window.start()
    time_until(window.visible, 60, time.perf_counter(), "the window did not show")
    time.sleep(MARGIN)
    idle = cpu_ms_over_span(proc.pid)
    window.end(proc)

    # The chunk rate of the same throttled body through the engine alone.
    server.route("/throttled", size=THROTTLED_SIZE, throttle=THROTTLE)
    counted = parse_fields(warm.run(BUILD / "download_bench.exe",
                                    [server.url("/throttled"), "C:\\work\\throttled.bin"])[1])
    return busy, idle, counted


def cpu_ms_over_span(pid):
    before = thread_cpu_ns(pid, pid)
    time.sleep(SPAN)
    return (thread_cpu_ns(pid, pid) - before) / 1e6


def report_gui_cpu(results, busy, idle, counted):
    chunk_rate = counted["callbacks"] / (counted["ms"] / 1000.0)
    updates = SPAN * chunk_rate
    per_update = max(0.0, busy - idle) / updates
    results.add("GUI thread CPU per progress update", f"{per_update:.2f} ms ({busy:.0f} ms in {SPAN:.0f} s "
                f"with ~{updates:.0f} updates; {idle:.0f} ms in as long idle)", "info", None)
    whole = -(-THROTTLED_SIZE // CHUNK)
    results.add("  check: chunks of the throttled body (engine alone)", f"{counted['callbacks']:.0f} in "
                f"{counted['ms'] / 1000:.1f} s", f"{whole} whole chunks", counted["callbacks"] == whole)
