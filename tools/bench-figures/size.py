"""The release exe's size, with where its bytes come from (tools/size-breakdown)."""

import subprocess
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
RELEASE_EXE = ROOT / "build" / "win32" / "pdrop2.exe"
SIZE_LIMIT = 174080  # 170 KiB, which the test command checks too


def bench_size(results):
    link_map = RELEASE_EXE.with_name("pdrop2.map")
    if link_map.exists():
        subprocess.run([sys.executable, str(ROOT / "tools" / "size-breakdown"), str(link_map)], check=False)
    else:
        print(f"  no link map at {link_map}: build the win32 preset for the breakdown")
    size = RELEASE_EXE.stat().st_size
    results.add("release exe (win32, stripped)", f"{size:,} bytes = {size / 1024:.1f} KiB",
                f"<= {SIZE_LIMIT:,} bytes = {SIZE_LIMIT / 1024:.0f} KiB", size <= SIZE_LIMIT)
