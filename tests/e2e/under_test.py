"""The build under test and the Wine that runs it, picked by PDROP_PLATFORM when this is
first imported, and the names the program and its peers use."""

import os
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
TOOLS = ROOT / "tools"
WINE_TOOLS = TOOLS / "wine"
# The one setting that picks the build under test and the Wine that runs it:
#   win64: build/win64 under Wine 10 in a 64-bit prefix, the Wine that also runs the shipped
#          build under WoW64, so that what differs between Wines shows on every machine (the
#          build every scenario is written against);
#   wow64: the shipped pdrop2.exe of build/win32 under Wine 10's WoW64 in a 64-bit prefix,
#          as players run it, with the stand-ins and test programs of build/win32-tests;
#   win32: the same in a pure 32-bit prefix (32-bit Wine), the Windows without WoW64.
# PDROP_BUILD and PDROP_EXE only move those folders (a build tree elsewhere).
PLATFORM = os.environ.get("PDROP_PLATFORM", "win64")
if PLATFORM in ("wow64", "win32"):
    BUILD = Path(os.environ.get("PDROP_BUILD", ROOT / "build" / "win32-tests"))
    EXE = Path(os.environ.get("PDROP_EXE", ROOT / "build" / "win32" / "pdrop2.exe"))
    KEYED_EXE = Path(os.environ.get("PDROP_KEYED_EXE", ROOT / "build" / "win32" / "pdrop2-keyed.exe"))
    WINE = str(WINE_TOOLS / ("wine-wow64" if PLATFORM == "wow64" else "wine32"))
    WINESERVER = str(WINE_TOOLS / ("wineserver-wow64" if PLATFORM == "wow64" else "wineserver32"))
elif PLATFORM == "win64":
    BUILD = Path(os.environ.get("PDROP_BUILD", ROOT / "build" / "win64"))
    EXE = Path(os.environ.get("PDROP_EXE", BUILD / "pdrop2.exe"))
    KEYED_EXE = Path(os.environ.get("PDROP_KEYED_EXE", BUILD / "pdrop2-keyed.exe"))
    # PDROP_WINE and PDROP_WINESERVER run it under another 64-bit Wine (the host's,
    # /usr/lib/wine/wine64), with prefixes of their own.
    WINE = os.environ.get("PDROP_WINE", str(WINE_TOOLS / "wine-wow64"))
    WINESERVER = os.environ.get("PDROP_WINESERVER", str(WINE_TOOLS / "wineserver-wow64")
                                if "PDROP_WINE" not in os.environ else str(Path(WINE).with_name("wineserver")))
else:
    raise SystemExit(f"PDROP_PLATFORM must be win64, wow64 or win32, not {PLATFORM!r}")
# The scenarios' files and prefixes; both 32-bit platforms test one build tree.
E2E = BUILD / ("e2e-pure32" if PLATFORM == "win32" else f"e2e-{Path(WINE).name}" if "PDROP_WINE" in os.environ
               else "e2e")
# The same program built to accept only configuration files signed with the test keys
# (signing.py). An empty PDROP_KEYED_EXE: a build made without it (PDROP_KEYED_TEST_PROGRAM=OFF).
if os.environ.get("PDROP_KEYED_EXE") == "":
    KEYED_EXE = None
# Where a plain 32-bit Windows differs, for the one line a scenario gives it: no second
# registry view (/reg:32 and /reg:64 reach the same keys), and 32-bit programs install
# into Program Files itself.
ONE_REGISTRY_VIEW = PLATFORM == "win32"
PROGRAM_FILES_32 = "Program Files" if PLATFORM == "win32" else "Program Files (x86)"
# What the program under test sees as its own: a 32-bit program under WoW64 is given the
# 32-bit registry view and Program Files (x86); the 64-bit test build the 64-bit ones.
PROGRAM_REG_VIEW = "/reg:64" if PLATFORM == "win64" else "/reg:32"
PROGRAM_FILES = PROGRAM_FILES_32 if PLATFORM == "wow64" else "Program Files"
DEPS = Path(os.environ.get("PDROP_DEPS", "/var/cache/pdrop2-deps"))
SERVER_ROOT = os.environ.get("PDROP_SERVER", "http://update.example.com")
GAME_NUMBER = int(os.environ.get("PDROP_GAME_NUMBER", "18"))

PRODUCT = "澜川下载器"
PRODUCT_2010 = "澜川下载器 2010"
COMPANY = "澜川网络"
UNINSTALL_KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall"
MSG_WINDOW_CLASS = "Tkvna_downloader_MsgWin"
PUBLISHER = os.environ.get("PDROP_PUBLISHER", "Example Game Publisher")


def gbk(text):
    """A text as the program and its peers hold it: GBK bytes."""
    return text.encode("gbk")
