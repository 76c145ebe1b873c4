"""Checks that includes run one way between the source layers:
app -> ui -> install -> config -> net -> platform. A file may include its own layer
and any layer below it, never one above. check/ (the configuration check, a program of
its own) stands beside app/ at the top: the two never include each other.
Usage: check_layers.py SRC_DIR"""
import re
import sys
from pathlib import Path

LAYERS = ["platform", "net", "config", "install", "ui", "app"]
RANK = {**{name: rank for rank, name in enumerate(LAYERS)}, "check": LAYERS.index("app")}
INCLUDE = re.compile(r'^\s*#\s*include\s+"(\w+)/')


def violations(src):
    for path in sorted(src.glob("*/*")):
        layer = path.parent.name
        if layer not in RANK or not path.is_file():
            continue
        for number, line in enumerate(path.read_text(encoding="utf-8", errors="replace").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match or match.group(1) not in RANK:
                continue
            target = match.group(1)
            if RANK[target] > RANK[layer] or (RANK[target] == RANK[layer] and target != layer):
                yield f"{path.relative_to(src)}:{number}: {layer}/ includes {target}/"


def main():
    found = list(violations(Path(sys.argv[1])))
    for line in found:
        print(line)
    print(f"{len(found)} include(s) against the layers")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
