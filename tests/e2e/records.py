"""What the stand-in programs record, and waiting for it."""

import time
from pathlib import Path


def wait_for(predicate, timeout, interval=0.1):
    """The first true value of predicate() within `timeout` seconds, else its last value."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(interval)
    return predicate()


class Record:
    """A stand-in's record file: lines "<key> <value>" in GBK."""

    def __init__(self, path):
        self.path = Path(path)

    def lines(self):
        if not self.path.exists():
            return []
        return [line for line in self.path.read_bytes().decode("gbk", "replace").splitlines() if line]

    def values(self, key):
        return [line.split(" ", 1)[1] if " " in line else "" for line in self.lines()
                if line.split(" ", 1)[0] == key]

    def wait_for(self, key, timeout=30):
        return wait_for(lambda: self.values(key), timeout)
