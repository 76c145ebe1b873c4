"""Watching the program as a player would: its window on the display, a screenshot of it,
its run log, and waiting for it."""

import os
import re
import subprocess
import time

from common import PROGRAM, DemoError, note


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
