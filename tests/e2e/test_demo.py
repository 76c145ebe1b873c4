"""The demo (tools/demo) as a newcomer runs it: the whole story ends in success with a
screenshot of the skinned window, bad input ends at once in one sentence, and an
interrupted demo leaves nothing running."""

import os
import re
import signal
import socket
import subprocess
import sys
import time
import unittest
from pathlib import Path

from harness import BUILD, PLATFORM

ROOT = Path(__file__).resolve().parents[2]
DEMO = ROOT / "tools" / "demo"
# The demo of the build under test: by default the shipped 32-bit one under WoW64.
DEMO_ARGS = ["--no-build"] + {"win64": ["--win64"], "win32": ["--win32"], "wow64": []}[PLATFORM]


def run_demo(*args, env=None, timeout=300):
    return subprocess.run([str(DEMO), *DEMO_ARGS, *args], capture_output=True, text=True, timeout=timeout,
                          env=dict(os.environ, **(env or {})))


def run_whole_demo(out):
    """The whole story. In the emulated pure 32-bit prefix a failed run is run once more, its
    output printed first, as a failed scenario is (harness.Scenario)."""
    result = run_demo("--xvfb", "--out", str(out), timeout=600)
    if PLATFORM == "win32" and result.returncode != 0:
        print(f"\nthe demo failed under 32-bit Wine, run once more:\n{result.stdout}{result.stderr}",
              file=sys.stderr, flush=True)
        result = run_demo("--xvfb", "--out", str(out), timeout=600)
    return result


def last_line(text):
    lines = [line for line in text.splitlines() if line.strip()]
    return lines[-1] if lines else ""


def pixel(picture, x, y):
    rgb = subprocess.run(["convert", str(picture), "-crop", f"1x1+{x}+{y}", "-depth", "8", "rgb:-"],
                         check=True, capture_output=True, timeout=60).stdout
    return tuple(rgb[:3])


def processes_with(text):
    """Process ids whose command line or environment mentions `text`."""
    found = []
    for proc in Path("/proc").iterdir():
        if not proc.name.isdigit() or int(proc.name) == os.getpid():
            continue
        try:
            data = (proc / "cmdline").read_bytes() + b"\0" + (proc / "environ").read_bytes()
        except OSError:
            continue
        if text.encode() in data:
            found.append(int(proc.name))
    return found


class Demo(unittest.TestCase):
    def test_install_then_quiet_path_with_a_screenshot_of_the_skinned_window(self):
        out = BUILD / "demo-smoke"
        result = run_whole_demo(out)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertTrue(last_line(result.stdout).startswith("DEMO SUCCEEDED"), result.stdout)
        self.assertIn("the main downloader received window message 5108 with game number 18", result.stdout)
        self.assertIn("no window was shown", result.stdout)
        shot = out / "screenshot.png"
        size = subprocess.run(["identify", "-format", "%w %h", str(shot)], check=True, capture_output=True,
                              text=True, timeout=60).stdout
        self.assertEqual(size, "390 200")
        # The site's background (dark title band), the game's header below it, and the
        # bar partly filled: the skin was applied and the download was under way.
        self.assertLess(sum(pixel(shot, 200, 4)), 200)
        self.assertNotEqual(pixel(shot, 200, 60), pixel(site_background(), 200, 60))
        bar = [pixel(shot, x, 155) for x in (20, 370)]
        self.assertNotEqual(bar[0], bar[1], "the progress bar shows no progress")
        log = (out / "pdrop2.log").read_bytes().decode("gbk")
        self.assertEqual(log.count("SendMessage"), 2, log)
        # The program that checks signatures with the kit's key took the kit's signed
        # files: nothing refused, and the window's caption is the one they set.
        self.assertIn("running: wine pdrop2-keyed.exe", result.stdout)
        self.assertIn("checks each configuration file's signature with the kit's key", result.stdout)
        self.assertNotIn("refused", log)
        self.assertIn(f"the window's caption: {kit_caption()}\n", result.stdout)

    def test_bad_input_ends_at_once_in_one_sentence(self):
        with socket.socket() as taken:
            taken.bind(("127.0.0.1", 0))
            taken.listen()
            port = taken.getsockname()[1]
            # Only 64-bit Wine is named by PDROP_WINE: tools/setup makes the others in the dependency cache.
            no_wine = {
                "win64": (["--xvfb"], {"PDROP_WINE": "/nonexistent/wine64"}, "Wine is missing: /nonexistent/wine64"),
                "wow64": (["--xvfb"], {"PDROP_DEPS": "/nonexistent"}, "The WoW64 Wine is missing"),
                "win32": (["--xvfb"], {"PDROP_DEPS": "/nonexistent"}, "The 32-bit Wine is missing"),
            }[PLATFORM]
            cases = [
                (["--port", str(port)], {}, f"Port {port} on 127.0.0.1 is already in use"),
                ([], {"DISPLAY": ":93517"}, "The display :93517 named by DISPLAY does not answer"),
                no_wine,
            ]
            for args, env, sentence in cases:
                with self.subTest(sentence):
                    started = time.monotonic()
                    result = run_demo(*args, env=env, timeout=60)
                    self.assertNotEqual(result.returncode, 0)
                    self.assertTrue(last_line(result.stdout).startswith("DEMO FAILED: " + sentence), result.stdout)
                    self.assertLess(time.monotonic() - started, 30)
        for bad in ("0", "65536", "x"):
            with self.subTest(port=bad):
                result = run_demo("--port", bad, timeout=60)
                self.assertEqual(result.returncode, 2)
                self.assertIn("is not a port number", result.stderr)

    def test_interrupt_leaves_nothing_running(self):
        out = BUILD / "demo-interrupted"
        # The signal goes to the demo alone (not to its whole group, as a terminal's
        # Ctrl-C would), so only the demo's own clean-up can stop what it started.
        demo = subprocess.Popen([str(DEMO), *DEMO_ARGS, "--xvfb", "--out", str(out)], stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, text=True, start_new_session=True)
        lines = []
        try:
            for line in demo.stdout:
                lines.append(line)
                if "the progress window appeared" in line:
                    break
            self.assertIn("the progress window appeared", "".join(lines))
            xvfb = children(demo.pid, "Xvfb")
            self.assertEqual(len(xvfb), 1)
            demo.send_signal(signal.SIGTERM)
            rest, _ = demo.communicate(timeout=120)
        finally:
            if demo.poll() is None:
                os.killpg(demo.pid, signal.SIGKILL)
                demo.communicate()
        text = "".join(lines) + rest
        self.assertEqual(demo.returncode, 128 + signal.SIGTERM, text)
        self.assertTrue(last_line(text).startswith("DEMO INTERRUPTED"), text)
        self.assertFalse(Path(f"/proc/{xvfb[0]}").exists(), "the demo's Xvfb still runs")
        # The prefix as the demo names it: each Wine keeps prefixes of its own.
        prefix = re.search(r"prefix (\S+), no main downloader installed", text)
        self.assertTrue(prefix, text)
        self.assertEqual(processes_with(str(Path.cwd() / prefix.group(1))), [],
                         "Wine processes of the demo's prefix still run")
        port = int(re.search(r"http://127\.0\.0\.1:(\d+)/", text).group(1))
        with socket.socket() as probe:
            self.assertNotEqual(probe.connect_ex(("127.0.0.1", port)), 0, "the site is still served")


def children(pid, name):
    """Ids of the direct child processes of `pid` called `name`."""
    found = []
    for proc in Path("/proc").iterdir():
        try:
            stat = (proc / "stat").read_text()
        except (OSError, NotADirectoryError):
            continue
        comm = stat[stat.index("(") + 1:stat.rindex(")")]
        parent = int(stat[stat.rindex(")") + 2:].split()[1])
        if parent == pid and comm == name:
            found.append(int(proc.name))
    return found


def kit_caption():
    template = (ROOT / "site" / "pdrop2" / "pdrop.dat.in").read_text(encoding="utf-8")
    return re.search(r"^caption=(.*)$", template, re.M).group(1)


def site_background():
    return ROOT / "site" / "pdrop2" / "background.png"


if __name__ == "__main__":
    unittest.main()
