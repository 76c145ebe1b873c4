"""Fails when an exe is larger than its limit: the program is the first thing a player
downloads, so what a change adds to it must be paid for elsewhere.
Usage: check_exe_size.py EXE LIMIT_BYTES"""
import sys
from pathlib import Path


def main():
    exe, limit = Path(sys.argv[1]), int(sys.argv[2])
    size = exe.stat().st_size
    verdict = "within" if size <= limit else f"{size - limit:,} bytes over"
    print(f"{exe.name}: {size:,} bytes; limit {limit:,} bytes ({limit / 1024:.0f} KiB): {verdict}")
    return 0 if size <= limit else 1


if __name__ == "__main__":
    sys.exit(main())
