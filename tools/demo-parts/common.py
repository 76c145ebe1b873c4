"""What every part of the demo shares: where things are, what it builds and runs, and how
it tells its story."""

import os
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
E2E = ROOT / "tests" / "e2e"
SITE = ROOT / "site"
DEPS = Path(os.environ.get("PDROP_DEPS", "/var/cache/pdrop2-deps"))
DEFAULT_WINE = "/usr/lib/wine/wine64"
# The program with the kit's demo key, so it takes only configuration the kit signed.
PROGRAM = "pdrop2-keyed"
STANDINS = ["standin_installer", "standin_main_downloader", "standin_uninstaller", "standin_desktop"]
TARGETS = [PROGRAM, *STANDINS]
# site/make-site checks the kit with the native configuration check.
CHECK = ROOT / "build" / "native" / "pdrop2-check"
INSTALLER_PATH = "/download/dazarad.exe"
# The download should last long enough to watch, not so long that it bores.
DOWNLOAD_SECONDS = 7


class DemoError(Exception):
    """A failure the demo explains in one sentence."""


def say(text=""):
    print(text, flush=True)


def step(number, title):
    say()
    say(f"== {number}. {title}")


def note(text):
    say(f"   {text}")


def relative(path):
    path = Path(path)
    try:
        return str(path.relative_to(Path.cwd()))
    except ValueError:
        return str(path)
