"""The built pdrop2-check as a publisher runs it: on the kit's folder, through
site/make-site, and over HTTP against the local test server."""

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
sys.path.insert(0, str(ROOT / "tests" / "e2e"))
from server import TestServer  # noqa: E402

CHECK = Path(os.environ.get("PDROP_CHECK", ROOT / "build" / "native" / "pdrop2-check"))
FINDING = re.compile(r"^  (error|warning) +(\S+) +(\S+) +(.*)$")


# The local server is asked directly, never through a proxy of the machine's.
ENV = {name: value for name, value in os.environ.items() if not name.lower().endswith("_proxy")}


def run_check(*args, timeout=120):
    return subprocess.run([str(CHECK), *map(str, args)], capture_output=True, timeout=timeout, env=ENV)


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
        shutil.copytree(ROOT / "site", self.site, ignore=shutil.ignore_patterns("*.dat", "download"))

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


class Folder(KitCopy):
    def test_the_kit_checks_clean_and_make_site_shows_the_report(self):
        made = self.make_site()
        self.assertEqual(made.returncode, 0, made.stderr.decode())
        self.assertIn(b"0 errors, 0 warnings", made.stdout)

        result = run_check(self.site / "pdrop2")
        self.assertEqual(result.returncode, 0, result.stdout.decode())
        self.assertEqual(findings(result.stdout), [])
        values = effective(result.stdout)
        self.assertEqual(values["caption"], (f"pdrop.dat:{self.line_of('pdrop2/pdrop.dat.in', 'caption=')}",
                                             "澜川下载器 2010"))
        self.assertEqual(values["headerImg"][0], f"games/18.dat:{self.line_of('pdrop2/games/18.dat.in', 'headerImg=')}")
        self.assertEqual(values["cancel"][0], f"pdrop.dat:{self.line_of('pdrop2/pdrop.dat.in', 'cancel=')}")
        out = result.stdout.decode()
        self.assertIn("372 x 80 JPEG", out)
        self.assertIn("390 x 200 without a frame", out)

    def test_make_site_stops_on_an_error_and_says_where(self):
        self.edit("pdrop2/pdrop.dat.in", "latest=1.6.5.2288", "latest=1.7")
        made = self.make_site()
        self.assertEqual(made.returncode, 1)
        line = self.line_of("pdrop2/pdrop.dat.in", "latest=")
        self.assertIn(("error", f"pdrop.dat:{line}", "version"), findings(made.stderr))
        self.assertIn(b"stops the site for game 18", made.stderr)

    def test_a_warning_does_not_stop_make_site(self):
        self.edit("pdrop2/games/18.dat.in", "webLink2X=300", "webLink2X=300\ncaptionColor=#fff")
        made = self.make_site()
        self.assertEqual(made.returncode, 0, made.stderr.decode())
        line = self.line_of("pdrop2/games/18.dat.in", "captionColor=")
        self.assertIn(("warning", f"games/18.dat:{line}", "color"), findings(made.stdout))

    def test_a_folder_without_the_general_file_cannot_be_read(self):
        result = run_check(self.site / "nothing-here")
        self.assertEqual(result.returncode, 2)
        self.assertEqual(result.stdout, b"")
        self.assertIn(b"pdrop.dat: there is no such file", result.stderr)
        self.assertEqual(run_check().returncode, 2, "no site named")


class OverHttp(KitCopy):
    """The kit written for the local server's address and served by it, as a publisher's
    web server would."""

    def setUp(self):
        super().setUp()
        self.server = TestServer()
        self.server.start()
        self.addCleanup(self.server.stop)
        self.base = self.server.url("/pdrop2/")
        made = self.make_site("--server", self.server.url("/").rstrip("/"))
        self.assertEqual(made.returncode, 0, made.stderr.decode())
        for path in sorted((self.site / "pdrop2").rglob("*")):
            if path.is_file() and path.suffix != ".in":
                self.server.route("/" + path.relative_to(self.site).as_posix(), file=str(path))

    def test_the_served_kit_checks_clean_with_its_pictures_fetched(self):
        result = run_check(self.base)
        self.assertEqual(result.returncode, 0, result.stdout.decode() + result.stderr.decode())
        self.assertIn("372 x 80 JPEG", result.stdout.decode())
        fetched = [request["path"] for request in self.server.requests()]
        self.assertEqual(fetched, ["/pdrop2/pdrop.dat", "/pdrop2/games/18.dat", "/pdrop2/games/18-header.jpg",
                                   "/pdrop2/background.png"])

    def test_errors_on_the_server_are_found_where_they_are(self):
        self.server.route("/pdrop2/games/18.dat", body="[ui]\r\nprogress=%s/s %s\r\n".encode("gbk"))
        self.server.route("/pdrop2/background.png", body=b"not a picture")
        result = run_check(self.base)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(findings(result.stdout), [
            ("error", f"pdrop.dat:{self.line_of('pdrop2/pdrop.dat.in', 'backgroundImg=')}", "picture"),
            ("error", "games/18.dat:2", "template"),
        ])

    def test_files_the_server_does_not_give_end_the_check(self):
        self.server.route("/pdrop2/games/18.dat", status=503)
        result = run_check(self.base)
        self.assertEqual(result.returncode, 2)
        self.assertIn(b"games/18.dat: the server answered HTTP 503", result.stderr)
        self.server.route("/pdrop2/pdrop.dat", status=404)
        self.assertEqual(run_check(self.base).returncode, 2)

    def test_a_body_past_the_limit_is_cut_off(self):
        self.server.route("/pdrop2/background.png", size=16 * 1024 * 1024 + 100)
        result = run_check(self.base)
        self.assertEqual(result.returncode, 1)
        self.assertIn("more than 16777216 bytes", result.stdout.decode())


if __name__ == "__main__":
    unittest.main()
