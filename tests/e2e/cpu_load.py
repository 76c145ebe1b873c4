"""Busy cores beside a run, as another program working beside the player's start."""

import os
import subprocess
import sys


class CpuLoad:
    """Keeps every core busy while it is entered, as another program working beside the
    player's start does; each busy process ends by itself after `limit` seconds should its
    caller be stopped without cleaning up."""

    def __init__(self, every_core=True, limit=900):
        self.count = os.cpu_count() if every_core else 0
        self.code = f"import time\nend = time.monotonic() + {limit}\nwhile time.monotonic() < end: pass\n"
        self.procs = []

    def __enter__(self):
        self.procs = [subprocess.Popen([sys.executable, "-c", self.code]) for _ in range(self.count)]
        return self

    def __exit__(self, *_):
        for proc in self.procs:
            proc.kill()
            proc.wait()
