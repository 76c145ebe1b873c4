"""What must be there before the demo runs: the platform it shows, what tools/setup
installs, the Wine, and the build."""

import os
import re
import shutil
import subprocess
from pathlib import Path

from common import DEFAULT_WINE, DEPS, PROGRAM, ROOT, STANDINS, TARGETS, DemoError, note, say


class Platform:
    """The build the demo shows, the Wine that runs it (a harness platform) and where its
    parts are built. The shipped 32-bit program (win32 preset) has its stand-ins in the
    win32-tests preset, beside the 32-bit tests."""

    DESCRIPTIONS = {
        "wow64": "the shipped 32-bit build, under WoW64 in a 64-bit prefix (Wine 10)",
        "win64": "the 64-bit build, under 64-bit Wine",
        "win32": "the shipped 32-bit build, in a pure 32-bit prefix (32-bit Wine)",
    }

    def __init__(self, name):
        self.name = name
        shipped = name != "win64"
        self.presets = [("win32", [PROGRAM]), ("win32-tests", STANDINS)] if shipped else [("win64", TARGETS)]
        self.program = ROOT / "build" / self.presets[0][0]  # the program and the build settings it was made with
        self.standins = ROOT / "build" / self.presets[-1][0]
        self.default_out = ROOT / "build" / ("demo" if name == "wow64" else f"demo-{name}")
        self.description = self.DESCRIPTIONS[name]


def setup_stamp(script="setup", folder=DEPS):
    match = re.search(r"^STAMP_VERSION=(\d+)", (ROOT / "tools" / script).read_text(), re.M)
    return folder / f"ready-{match.group(1) if match else 0}"


def win32_runner_ready():
    """The 32-bit Wine is made, and i386 programs run natively or through its registered
    emulator (the registration ends with a reboot)."""
    runner = DEPS / "win32-runner"
    if not setup_stamp("wine/setup-win32-runner", runner).exists():
        return False
    try:
        registration = Path("/proc/sys/fs/binfmt_misc/qemu-i386").read_text().splitlines()
    except OSError:
        registration = []
    if "enabled" in registration:
        return f"interpreter {runner / 'qemu-i386'}" in registration
    try:  # a kernel that runs no i386 program refuses to start it
        return subprocess.run([str(runner / "i386-probe")], capture_output=True).returncode == 42
    except OSError:
        return False


def wow64_runner_ready():
    """Wine 10's userland, which runs the 32-bit build under WoW64, is made."""
    return setup_stamp("wine/setup-wow64-runner", DEPS / "wow64-runner").exists()


RUNNER_READY = {"win32": (win32_runner_ready, "The 32-bit Wine"), "wow64": (wow64_runner_ready, "The WoW64 Wine")}


def missing_for_setup(wine_chosen, platform):
    """What tools/setup would install or build, by name; empty when all is there."""
    missing = [tool for tool in ("cmake", "ninja", "x86_64-w64-mingw32-g++-posix", "osslsigncode", "openssl",
                                 "Xvfb", "xdpyinfo", "xdotool", "import", "convert", "iconv", "curl-config")
               if shutil.which(tool) is None]
    if platform.name == "win64" and not wine_chosen and not Path(DEFAULT_WINE).exists():
        missing.append("wine64")
    if not Path("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc").exists():
        missing.append("a Chinese font")
    if not (DEPS / "locale" / "zh_CN.UTF-8").is_dir():
        missing.append("the zh_CN.UTF-8 locale")
    if not setup_stamp().exists():
        missing.append(f"the MinGW libraries in {DEPS}")
    if platform.name in RUNNER_READY:
        ready, what = RUNNER_READY[platform.name]
        if not ready():
            missing.append(what[0].lower() + what[1:])
    return missing


def ensure_setup(wine_chosen, platform):
    missing = missing_for_setup(wine_chosen, platform)
    if not missing:
        note("everything the build needs is installed (tools/setup not needed)")
        return
    if os.geteuid() != 0:
        raise DemoError(f"Missing {', '.join(missing)}: run tools/demo (or tools/setup) as root to install them.")
    note(f"missing {', '.join(missing)}: running tools/setup (the first time takes a while)")
    # The pure 32-bit Wine takes ten minutes to make: only its demo waits for it.
    only = [] if platform.name == "win32" else ["--without-win32"]
    if subprocess.run([str(ROOT / "tools" / "setup"), *only]).returncode != 0:
        raise DemoError("tools/setup failed; its messages above say why.")


def check_wine(wine):
    if not (Path(wine).is_file() and os.access(wine, os.X_OK)):
        raise DemoError(f"Wine is missing: {wine} is not there (install the wine64 package with tools/setup, "
                        f"or name 64-bit Wine in PDROP_WINE).")
    server = Path(wine).with_name("wineserver")
    if not server.is_file():
        raise DemoError(f"Wine is incomplete: {server} is not there beside {wine}.")
    return server


def build(jobs, platform):
    # site/make-site checks the kit it writes with the native configuration check.
    for preset, targets in [*platform.presets, ("native", ["pdrop2-check"])]:
        if not (ROOT / "build" / preset / "build.ninja").exists():
            note(f"configuring the {preset} preset")
            result = subprocess.run(["cmake", "--preset", preset], cwd=ROOT, capture_output=True, text=True)
            if result.returncode != 0:
                say(result.stdout[-4000:] + result.stderr[-4000:])
                raise DemoError(f"Configuring the {preset} preset failed; cmake's messages are above.")
        if PROGRAM in targets and cache_entry(ROOT / "build" / preset, "PDROP_KEYED_TEST_PROGRAM").upper() == "OFF":
            raise DemoError(f"The {preset} preset is configured with PDROP_KEYED_TEST_PROGRAM=OFF, so it makes no "
                            f"{PROGRAM}.exe: configure it with -DPDROP_KEYED_TEST_PROGRAM=ON.")
        note(f"building {', '.join(targets)} ({preset} preset, -j{jobs}; the first build takes a few minutes)")
        if subprocess.run(["cmake", "--build", "--preset", preset, "-j", str(jobs), "--target", *targets],
                          cwd=ROOT).returncode != 0:
            raise DemoError("The build failed; the compiler's messages are above.")


def cache_entry(folder, key):
    cache = (folder / "CMakeCache.txt").read_text(encoding="utf-8", errors="replace")
    match = re.search(rf"^{key}:\w+=(.*)$", cache, re.M)
    return match.group(1) if match else ""


def build_settings(folder):
    return {key: cache_entry(folder, key)
            for key in ("PDROP_SERVER", "PDROP_GAME_NUMBER", "PDROP_GAME_SUFFIX", "PDROP_PUBLISHER")}
