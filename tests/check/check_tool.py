"""What the check tool's tests share: the built pdrop2-check, a copy of the kit of each
test's own, a publisher's settings file, and the report read back as findings and
effective values."""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

sys.dont_write_bytecode = True
ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tests" / "e2e"))  # the local test server lives beside the scenarios

CHECK = Path(os.environ.get("PDROP_CHECK", ROOT / "build" / "native" / "pdrop2-check"))
FINDING = re.compile(r"^  (error|warning) +(\S+) +(\S+) +(.*)$")


# The local server is asked directly, never through a proxy of the machine's.
ENV = {name: value for name, value in os.environ.items() if not name.lower().endswith("_proxy")}
PUBLISHER = os.environ.get("PDROP_PUBLISHER", "Example Game Publisher")
INSTALLER_PATH = "/download/dazarad.exe"


def run_check(*args, timeout=120, env=None):
    return subprocess.run([str(CHECK), *map(str, args)], capture_output=True, timeout=timeout,
                          env=dict(ENV, **(env or {})))


def signed_programs():
    """A tiny Windows program, signed by the build's publisher and by a certificate that
    chains to nothing, with the test root the first chains to; made once per build."""
    folder = CHECK.parent / "check-installers"
    signed = {who: folder / f"{who}.exe" for who in ("publisher", "untrusted")}
    if not all(path.exists() for path in signed.values()):
        folder.mkdir(parents=True, exist_ok=True)
        source = folder / "program.c"
        source.write_text("int main(void) { return 0; }\n")
        subprocess.run(["x86_64-w64-mingw32-gcc", "-s", "-o", str(folder / "unsigned.exe"), str(source)], check=True)
        tool = ROOT / "tools" / "make-test-signing"
        subprocess.run([str(tool), "certs", str(folder), PUBLISHER], check=True, capture_output=True)
        for who, path in signed.items():
            subprocess.run([str(tool), "sign", str(folder), who, str(folder / "unsigned.exe"), str(path)], check=True)
    return signed, folder / "ca.crt"


def findings(stdout):
    """(severity, place, kind) of each finding line."""
    lines = stdout.decode("utf-8").split("\nfindings\n", 1)[1].splitlines()
    return [match.groups()[:3] for match in map(FINDING.match, lines) if match]


def effective(stdout):
    """{key: (origin, value)} of the effective configuration."""
    text = stdout.decode("utf-8").split("\neffective configuration", 1)[1].split("\n\n", 1)[0]
    values = {}
    for line in text.splitlines()[1:]:
        parts = line.split(None, 2)
        if len(parts) >= 2 and not parts[0].startswith("["):
            values[parts[0]] = (parts[1], parts[2] if len(parts) > 2 else "")
    return values



class KitCopy(unittest.TestCase):
    """A copy of site/ of the test's own, so the source tree stays as it is."""

    def setUp(self):
        work = tempfile.TemporaryDirectory(prefix="pdrop2-check-")
        self.addCleanup(work.cleanup)
        self.site = Path(work.name) / "site"
        shutil.copytree(ROOT / "site", self.site, ignore=shutil.ignore_patterns("*.dat", "download", "keys"))

    def make_site(self, *args):
        return subprocess.run([sys.executable, str(self.site / "make-site"), "--check", str(CHECK), *args],
                              capture_output=True, timeout=300, env=ENV)

    def edit(self, relative, old, new):
        path = self.site / relative
        text = path.read_text(encoding="utf-8")
        self.assertIn(old, text)
        path.write_text(text.replace(old, new, 1), encoding="utf-8")

    def line_of(self, relative, text):
        lines = (self.site / relative).read_text(encoding="utf-8").splitlines()
        return next(number for number, line in enumerate(lines, 1) if line.startswith(text))


def write_settings(folder, **values):
    """A publisher's settings file in `folder` with `values` in its [release] section."""
    path = Path(folder) / "settings.ini"
    path.write_text("[release]\n" + "".join(f"{name} = {value}\n" for name, value in values.items()), encoding="utf-8")
    return path
