"""Checks that includes run one way between the source layers:
app -> ui -> install -> config -> net -> platform. A file may include its own layer
and any layer below it, never one above. check/ (the configuration check, a program of
its own) stands beside app/ at the top: the two never include each other.
install/ keeps its files in rooms, one folder each, which run one way too:
copy -> browser -> process -> staging -> rights -> trust. A room may include itself and
the rooms after it; any layer above install/ may include any room.
Usage: check_layers.py SRC_DIR"""
import re
import sys
from pathlib import Path

LAYERS = ["platform", "net", "config", "install", "ui", "app"]
RANK = {**{name: rank for rank, name in enumerate(LAYERS)}, "check": LAYERS.index("app")}
ROOMS = ["trust", "rights", "staging", "process", "browser", "copy"]
ROOM_RANK = {name: rank for rank, name in enumerate(ROOMS)}
INCLUDE = re.compile(r'^\s*#\s*include\s+"(\w+)/(?:(\w+)/)?')


def place_problem(parts):
    """Why a file at `parts` (its path below src, split) lies outside the layout; None if not."""
    if parts[0] != "install":
        return None
    if len(parts) != 3 or parts[1] not in ROOM_RANK:
        return "install/ keeps its files in its rooms: " + ", ".join(reversed(ROOMS))
    return None


def include_problem(layer, room, target, target_room):
    """Why a file of `layer` (and `room` in install/) may not include `target`/`target_room`."""
    if RANK[target] > RANK[layer] or (RANK[target] == RANK[layer] and target != layer):
        return f"{layer}/ includes {target}/"
    if target == "install" and target_room not in ROOM_RANK:
        return f"{layer}/ includes install/ outside its rooms"
    if layer == "install" and room in ROOM_RANK and target == "install" and ROOM_RANK[target_room] > ROOM_RANK[room]:
        return f"install/{room}/ includes install/{target_room}/"
    return None


def violations(src):
    for path in sorted(src.rglob("*")):
        parts = path.relative_to(src).parts
        if len(parts) < 2 or parts[0] not in RANK or not path.is_file():
            continue
        problem = place_problem(parts)
        if problem:
            yield f"{path.relative_to(src)}: {problem}"
            continue
        room = parts[1] if parts[0] == "install" else None
        for number, line in enumerate(path.read_text(encoding="utf-8", errors="replace").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match or match.group(1) not in RANK:
                continue
            problem = include_problem(parts[0], room, match.group(1), match.group(2))
            if problem:
                yield f"{path.relative_to(src)}:{number}: {problem}"


def main():
    found = list(violations(Path(sys.argv[1])))
    for line in found:
        print(line)
    print(f"{len(found)} include(s) or file(s) against the layers")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
