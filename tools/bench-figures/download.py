"""HttpDownload alone (the download_bench program): throughput against the engine's pace
and the peak working set."""

import re
import statistics

from harness import BUILD
from server import TestServer
from warm_prefix import WarmPrefix

CHUNK = 16184
CHUNK_PAUSE_MS = 10
CEILING = CHUNK * 1000 // CHUNK_PAUSE_MS  # bytes a second
MIB = 1024 * 1024


def parse_fields(text):
    return {k: float(v) for k, v in re.findall(r"(\w+)=([\d.]+)", text)}


def bench_download(results, runs):
    print("HttpDownload", flush=True)
    warm = WarmPrefix("bench-download")
    server = TestServer().start()
    target = "C:\\work\\download.bin"
    try:
        for size in (1, 16, 64):
            server.route(f"/{size}m", size=size * MIB)

        def download(path):
            code, output = warm.run(BUILD / "download_bench.exe", [server.url(path), target])
            fields = parse_fields(output)
            if code != 0 or fields.get("status") != 200:
                raise RuntimeError(f"download of {path} failed: {output!r}")
            return fields

        download("/1m")  # warm-up
        sixteen = [download("/16m") for _ in range(runs)]
        one, sixty_four = download("/1m"), download("/64m")
        sleep = parse_fields(warm.run(BUILD / "download_bench.exe", ["sleep"])[1])
    finally:
        server.stop()
        warm.close()

    rates = sorted(16 * MIB / (f["ms"] / 1000.0) for f in sixteen)
    rate = statistics.median(rates)
    chunks = sixteen[0]["callbacks"]
    # The reads keep to a schedule of one chunk per 10 ms from the first read, so the
    # ceiling is reached but never passed (one chunk of the 1,037 may come early).
    share = rate / CEILING
    results.add("16 MiB download (median)", f"{rate:,.0f} B/s = {100.0 * share:.1f} % of {CEILING:,}",
                "98 % to 100.1 %", 0.98 <= share <= 1.001)
    # What a pause after each chunk would give instead: Sleep(10) takes longer than 10 ms,
    # and each chunk's read, write and callback would come on top of it.
    pause = sleep["sleep10"]
    per_chunk = statistics.median(f["ms"] for f in sixteen) / chunks
    results.add("  one Sleep(10) under this Wine", f"{pause:.2f} ms: a pause after each chunk would reach at most "
                f"{100.0 * CHUNK / pause / (CEILING / 1000):.1f} %", "info", None)
    results.add("  one chunk, all told", f"{per_chunk:.2f} ms ({chunks:.0f} chunks)", "info", None)
    growth = sixty_four["peak_ws"] - one["peak_ws"]
    results.add("peak working set, 1 MiB download", f"{one['peak_ws'] / MIB:.1f} MiB", "info", None)
    results.add("peak working set, 64 MiB download", f"{sixty_four['peak_ws'] / MIB:.1f} MiB", "info", None)
    results.add("working set growth 1 MiB -> 64 MiB", f"{growth / MIB:+.2f} MiB", "< 4 MiB", growth < 4 * MIB)
