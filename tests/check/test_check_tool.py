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

    def test_make_site_signs_with_a_key_of_its_own_and_the_check_verifies_with_keys(self):
        made = self.make_site("--serial", "42")
        self.assertEqual(made.returncode, 0, made.stderr.decode())
        # Valid for a year, and vouching for the kit's pictures.
        self.assertRegex(made.stdout.decode(), r"pdrop.dat     key 1, for pdrop.dat, serial 42, expires \S+ \(in 36[45] days\)")
        self.assertIn("372 x 80 JPEG, signed hash matches", made.stdout.decode())
        self.assertIn("390 x 200 PNG, signed hash matches", made.stdout.decode())
        self.assertEqual((self.site.parent / "keys" / "demo.pem").stat().st_mode & 0o077, 0)
        folder = self.site / "pdrop2"

        sign = [sys.executable, str(self.site / "sign-config")]
        other = self.site / "other.pem"
        subprocess.run([*sign, "new-key", str(other)], check=True, timeout=60)
        keys = [subprocess.run([*sign, "public-key", str(key)], check=True, capture_output=True, timeout=60)
                .stdout.decode().strip() for key in (other, self.site.parent / "keys" / "demo.pem")]
        result = run_check("--keys", keys[0], folder)
        self.assertEqual(result.returncode, 1)
        found = findings(result.stdout)
        self.assertIn(("error", "pdrop.dat", "bad-signature"), found)
        self.assertIn(("error", "games/18.dat", "bad-signature"), found)
        # Both files refused: the program runs on its built-in values, as after two 404s.
        self.assertIn(b"refused by its signature", result.stdout)
        self.assertIn(("error", "pdrop.dat", "version"), found)
        # The second of two keys verifies: a key roll-over.
        self.assertEqual(run_check("--keys", ";".join(keys), folder).returncode, 0)
        # Without keys (this build's setting) the signature lines are comments.
        result = run_check(folder)
        self.assertEqual(result.returncode, 0, result.stdout.decode())
        self.assertNotIn(b"\nsignatures", result.stdout)
        result = run_check("--keys", "MFkw", folder)
        self.assertEqual((result.returncode, result.stderr.decode().strip()),
                         (2, "pdrop2-check: --keys: key 1 is not the base64 of a P-256 SubjectPublicKeyInfo"))

        # The build's floor, and a picture changed after signing: both what a keyed program refuses.
        result = run_check("--keys", keys[1], "--min-serial", "43", folder)
        self.assertEqual(result.returncode, 1)
        self.assertIn(("error", "pdrop.dat", "below-minimum"), findings(result.stdout))
        background = folder / "background.png"
        background.write_bytes(background.read_bytes() + b"\0")
        result = run_check("--keys", keys[1], folder)
        self.assertEqual(result.returncode, 1)
        line = self.line_of("pdrop2/pdrop.dat.in", "backgroundImg=")
        self.assertIn(("error", f"pdrop.dat:{line}", "picture-hash"), findings(result.stdout))
        self.assertIn(b"refused: its bytes do not match the signed hash", result.stdout)

    def test_a_folder_without_either_file_cannot_be_read(self):
        result = run_check(self.site / "nothing-here")
        self.assertEqual(result.returncode, 2)
        self.assertEqual(result.stdout, b"")
        self.assertIn(b"games/18.dat: there are no such files", result.stderr)
        self.assertEqual(run_check().returncode, 2, "no site named")


def write_settings(folder, **values):
    """A publisher's settings file in `folder` with `values` in its [release] section."""
    path = Path(folder) / "settings.ini"
    path.write_text("[release]\n" + "".join(f"{name} = {value}\n" for name, value in values.items()), encoding="utf-8")
    return path


class Settings(KitCopy):
    """The check standing in for the build of a publisher's settings file."""

    def setUp(self):
        super().setUp()
        self.sign = [sys.executable, str(self.site / "sign-config")]
        self.key = self.site.parent / "cfg.pem"
        subprocess.run([*self.sign, "new-key", str(self.key)], check=True, timeout=60)

    def public_key(self, key):
        return subprocess.run([*self.sign, "public-key", str(key)], check=True, capture_output=True,
                              timeout=60).stdout.decode().strip()

    def test_the_check_reads_the_game_server_and_keys_of_the_settings(self):
        # Game 42 on a server of its own, with a file that says so.
        game = self.site / "pdrop2" / "games" / "42.dat.in"
        game.write_text((self.site / "pdrop2" / "games" / "18.dat.in").read_text(encoding="utf-8")
                        .replace("webLink2X=300", "webLink2X=301"), encoding="utf-8")
        settings = write_settings(self.site.parent, server="http://games.example.net/", game=42,
                                  config_keys="cfg.pem", signing_key="cfg.pem", allow_unpinned_publisher="yes")
        made = self.make_site("--settings", str(settings))
        self.assertEqual(made.returncode, 0, made.stderr.decode())
        folder = self.site / "pdrop2"
        result = run_check("--settings", settings, folder)
        out = result.stdout.decode()
        self.assertEqual(result.returncode, 0, out + result.stderr.decode())
        line = self.line_of("pdrop2/games/42.dat.in", "webLink2X=")
        self.assertEqual(effective(result.stdout)["webLink2X"], (f"games/42.dat:{line}", "301"))
        self.assertRegex(out, r"games/42\.dat +key 1, for games/42\.dat")
        # The pictures lie below the settings' server, so they are read from the folder.
        self.assertIn("372 x 80 JPEG, signed hash matches", out)
        self.assertNotIn("games/18.dat", out)
        # Another build's key refuses both files; an option after the file replaces its value.
        other = self.site.parent / "other.pem"
        subprocess.run([*self.sign, "new-key", str(other)], check=True, timeout=60)
        result = run_check("--settings", write_settings(self.site.parent, server="http://games.example.net", game=42,
                                                         config_keys=self.public_key(other)), folder)
        self.assertEqual(result.returncode, 1)
        self.assertIn(("error", "games/42.dat", "bad-signature"), findings(result.stdout))
        self.assertEqual(run_check("--settings", settings, "--keys", self.public_key(other), "--game", "42",
                                   folder).returncode, 1)
        self.assertEqual(run_check("--keys", self.public_key(self.key), "--settings", settings, folder).returncode, 0)
        # A file that leaves the game out means the kit's default game, as the release builds it;
        # every setting the kit knows is one the check knows.
        sys.path.insert(0, str(ROOT / "site"))
        from publisher_settings import DEFAULTS, KNOWN
        every = write_settings(self.site.parent, **({name: "" for name in KNOWN}
                                                    | {"server": "http://games.example.net", "game": 18, "min_serial": 0}))
        self.assertNotEqual(run_check("--settings", every, folder).returncode, 2)
        bare = write_settings(self.site.parent, server="http://games.example.net")
        self.assertTrue(run_check("--settings", bare, folder).stdout.startswith(
            f"pdrop2-check: game {DEFAULTS['game']}, ".encode()))
        # The same key written as SEC 1 ("EC PRIVATE KEY") is the same key.
        subprocess.run(["openssl", "ec", "-in", str(self.key), "-out", str(self.site.parent / "sec1.pem")],
                       check=True, capture_output=True)
        sec1 = write_settings(self.site.parent, server="http://games.example.net", game=42, config_keys="sec1.pem")
        self.assertEqual(run_check("--settings", sec1, folder).returncode, 0)

    def test_a_settings_file_that_cannot_be_used_is_a_clear_error(self):
        folder = self.site.parent
        (folder / "junk.pem").write_bytes(b"\x00\xff binary")
        (folder / "public.pem").write_bytes(subprocess.run(["openssl", "pkey", "-in", str(self.key), "-pubout"],
                                                           check=True, capture_output=True).stdout)
        subprocess.run(["openssl", "ec", "-in", str(self.key), "-no_public", "-out", str(folder / "bare.pem")],
                       check=True, capture_output=True)
        pin = "ab" * 32
        cases = [
            (None, "there is no such file"),
            (b"\x00\x01\xfe\xff garbage\n", "line 1: neither a setting nor a [section]"),
            (b"server = http://a.example\n", "line 1: a setting before any [section]"),
            (b"[other]\nserver = http://a.example\n", "no [release] section"),
            (b"[release]\ngame = 42\n", "no server"),
            (b"[release]\nserver = http://a.example\nserver = http://b.example\n", "line 3: server is set twice"),
            (b"[release]\nserver = ftp://a.example\n", "server \"ftp://a.example\" is not an http:// or https://"),
            (b"[release]\nserver = http://a.example\ngame = 4x2\n", "game \"4x2\" is not a number"),
            (b"[release]\nserver = http://a.example\ngmae = 42\n", "line 3: unknown setting gmae"),
            (b"[release]\nserver = http://a.example\nmin_serial = -1\n", "min_serial \"-1\" is not a number"),
            (b"[release]\nserver = http://a.example\nconfig_keys = gone.pem\n", "config_keys: no key file"),
            (b"[release]\nserver = http://a.example\nconfig_keys = junk.pem\n", "junk.pem holds no PEM key"),
            (b"[release]\nserver = http://a.example\nconfig_keys = bare.pem\n", "written without its public key"),
            (b"[release]\nserver = http://a.example\nconfig_keys = MFkw\n", "config_keys: key 1 is not the base64"),
            (b"[release]\nserver = http://a.example\npublisher_pins = abc\n", "publisher_pins: pin 1 is not 64"),
            (f"[release]\nserver = http://a.example\npublisher_pins = {pin};{pin};{pin};{pin};{pin}\n".encode(),
             "publisher_pins: more than 4 pins"),
            (b"[release]\nserver = http://a.example\npublisher = \xff\xfe\n", "is not UTF-8 text that GBK can write"),
        ]
        for text, saying in cases:
            with self.subTest(saying=saying):
                path = folder / "settings.ini"
                path.unlink(missing_ok=True)
                if text is not None:
                    path.write_bytes(text)
                result = run_check("--settings", path, self.site / "pdrop2")
                self.assertEqual(result.returncode, 2, result.stderr.decode())
                self.assertEqual(result.stdout, b"")
                self.assertIn(saying, result.stderr.decode())
        # Comments, continued values and a public key file are read as the kit reads them:
        # that key did not sign the files make-site signs with the demo's.
        self.assertEqual(self.make_site().returncode, 0)
        path = write_settings(folder, server="http://a.example", config_keys=f"\n    public.pem;\n    ; a comment")
        result = run_check("--settings", path, self.site / "pdrop2")
        self.assertIn(b"bad-signature", result.stdout, result.stderr.decode())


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
        self.programs, self.roots = signed_programs()
        self.server.route(INSTALLER_PATH, file=str(self.programs["publisher"]))

    def check(self, base=None, timeout=120):
        """The check as a publisher runs it on the served site; the server stands for the
        internet (the program's built-in addresses reach it as the proxy)."""
        return run_check("--trusted-roots", self.roots, base or self.base, timeout=timeout,
                         env={"http_proxy": self.server.url("/")})

    def test_the_served_kit_checks_clean_with_its_pictures_and_installer_fetched(self):
        result = self.check()
        out = result.stdout.decode()
        self.assertEqual(result.returncode, 0, out + result.stderr.decode())
        self.assertIn("372 x 80 JPEG", out)
        size = self.programs["publisher"].stat().st_size
        self.assertEqual(out.count(f"HTTP 200, {size} bytes, signed by {PUBLISHER}"), 2, out)
        # What only the player's Windows can tell is said, not guessed.
        self.assertIn(f"\nwhat the check cannot know\n  the installer's signature was checked by osslsigncode against "
                      f"{self.roots}, not against the roots a player's Windows trusts for code", out)
        fetched = [(request["host"], request["path"]) for request in self.server.requests()]
        here = f"127.0.0.1:{self.server.port}"
        self.assertEqual(fetched, [(here, "/pdrop2/pdrop.dat"), (here, "/pdrop2/games/18.dat"),
                                   (here, "/pdrop2/games/18-header.jpg"), (here, "/pdrop2/background.png"),
                                   (here, INSTALLER_PATH), ("update.example.com", INSTALLER_PATH)])

    def test_the_settings_pins_hold_the_installers_signer_to_the_publishers_key(self):
        pin = subprocess.run([str(ROOT / "tools" / "make-test-signing"), "pin", str(self.roots.parent), PUBLISHER],
                             check=True, capture_output=True, text=True, timeout=300).stdout.strip()
        work = tempfile.TemporaryDirectory(prefix="pdrop2-check-settings-")
        self.addCleanup(work.cleanup)
        server = self.server.url("/").rstrip("/")
        for pins, clean in ((pin, True), (f"{'0' * 64}; {pin.upper()}", True), ("0" * 64, False)):
            with self.subTest(pins=pins):
                settings = write_settings(work.name, server=server, publisher=PUBLISHER, publisher_pins=pins)
                result = run_check("--settings", settings, "--trusted-roots", self.roots, self.base,
                                   env={"http_proxy": self.server.url("/")})
                out = result.stdout.decode()
                self.assertEqual(result.returncode, 0 if clean else 1, out + result.stderr.decode())
                self.assertEqual("no key in the signer's chain is pinned" in out, not clean, out)
        # The built-in addresses are those of the settings' server: the kit's url entry is
        # the built-in installer there, fetched once, and nothing goes to the check's own.
        self.assertEqual(out.count("bytes, signed by"), 1, out)
        self.assertNotIn("update.example.com", {request["host"] for request in self.server.requests()})

    def test_an_installer_the_program_would_not_run_is_an_error(self):
        untrusted = self.programs["untrusted"]
        for answer, saying in ((dict(status=404), "cannot be fetched (HTTP 404)"),
                               (dict(file=str(untrusted)), "does not chain to a trusted root"),
                               (dict(body=b"MZ not really a program"), "is refused: not a program")):
            with self.subTest(saying=saying):
                self.server.route(INSTALLER_PATH, **answer)
                result = self.check()
                self.assertEqual(result.returncode, 1, result.stdout.decode())
                self.assertEqual([f for f in findings(result.stdout) if f[2] == "installer"],
                                 [("error", f"pdrop.dat:{self.line_of('pdrop2/pdrop.dat.in', 'url=')}", "installer"),
                                  ("error", "-", "installer")])
                self.assertIn(saying, result.stdout.decode())

    def test_redirects_are_followed_as_the_program_follows_them(self):
        self.server.route("/moved/pdrop.dat", status=302, headers={"Location": "/pdrop2/pdrop.dat"})
        self.server.route("/moved/games/18.dat", status=301, headers={"Location": self.base + "games/18.dat"})
        result = self.check(self.server.url("/moved/"))
        self.assertEqual(result.returncode, 0, result.stdout.decode() + result.stderr.decode())
        # A redirect the program does not follow leaves that file out; the other still applies.
        self.server.route("/moved/pdrop.dat", status=302, headers={"Location": "ftp://127.0.0.1/pdrop.dat"})
        result = self.check(self.server.url("/moved/"))
        self.assertEqual(result.returncode, 1)
        self.assertIn(("error", "pdrop.dat", "file-fetch"), findings(result.stdout))
        self.assertIn(b"redirected to an address that is not http or https", result.stdout)

    def test_errors_on_the_server_are_found_where_they_are(self):
        self.server.route("/pdrop2/games/18.dat", body="[ui]\r\nprogress=%s/s %s\r\n".encode("gbk"))
        self.server.route("/pdrop2/background.png", body=b"not a picture")
        result = self.check()
        self.assertEqual(result.returncode, 1)
        # Without its background picture the window keeps its frame, where the kit's
        # places do not fit: those are warnings of their own.
        self.assertEqual([f for f in findings(result.stdout) if f[2] != "layout"], [
            ("error", f"pdrop.dat:{self.line_of('pdrop2/pdrop.dat.in', 'backgroundImg=')}", "picture"),
            ("error", "games/18.dat:2", "template"),
        ])

    def test_a_file_the_server_does_not_give_is_left_out_as_the_program_leaves_it(self):
        for answer, why in ((dict(status=503), "the server answered HTTP 503"),
                            (dict(status=403), "the server answered HTTP 403")):
            with self.subTest(why):
                self.server.route("/pdrop2/games/18.dat", **answer)
                result = self.check()
                self.assertEqual(result.returncode, 1)
                self.assertIn(("error", "games/18.dat", "file-fetch"), findings(result.stdout))
                self.assertRegex(result.stdout.decode(), rf"(?m)^  games/18\.dat +not fetched: {why}$")
                # The program goes on with the general file.
                self.assertEqual(effective(result.stdout)["caption"][0][:10], "pdrop.dat:")
        # With neither file there is nothing to check.
        self.server.route("/pdrop2/pdrop.dat", status=503)
        result = self.check()
        self.assertEqual(result.returncode, 2)
        self.assertIn(b"pdrop.dat: the server answered HTTP 503", result.stderr)
        self.server.route("/pdrop2/games/18.dat", status=404)
        self.server.route("/pdrop2/pdrop.dat", status=404)
        self.assertEqual(self.check().returncode, 2, "neither file is there")

    def test_a_missing_general_file_leaves_the_games_file_alone(self):
        self.server.route("/pdrop2/pdrop.dat", status=404)
        result = self.check()
        self.assertIn(("warning", "pdrop.dat", "missing-file"), findings(result.stdout))
        self.assertRegex(result.stdout.decode(), r"(?m)^  pdrop\.dat +not found$")

    def test_a_body_past_the_limit_is_cut_off(self):
        self.server.route("/pdrop2/background.png", size=16 * 1024 * 1024 + 100)
        result = self.check()
        self.assertEqual(result.returncode, 1)
        self.assertIn("more than 16777216 bytes", result.stdout.decode())

    def test_a_configuration_past_the_programs_limit_is_ignored_whole(self):
        text = (self.site / "pdrop2" / "pdrop.dat").read_bytes()
        self.server.route("/pdrop2/pdrop.dat", body=text + b";" + b"x" * (4 * 1024 * 1024) + b"\r\n")
        result = self.check()
        self.assertEqual(result.returncode, 1)
        self.assertIn(("error", "pdrop.dat", "too-large"), findings(result.stdout))
        self.assertEqual(effective(result.stdout)["caption"][0], "built-in")

    def test_a_transfer_that_barely_moves_is_given_up_as_the_program_does(self):
        self.server.route("/pdrop2/background.png", body=b"\x89PNG", trickle=5, endless=True)
        result = self.check(timeout=180)
        self.assertEqual(result.returncode, 1)
        line = self.line_of("pdrop2/pdrop.dat.in", "backgroundImg=")
        self.assertIn(("error", f"pdrop.dat:{line}", "slow"), findings(result.stdout))
        self.assertIn("fewer than 1 KiB arrived in 30 s", result.stdout.decode())

    def test_waits_are_limited_as_the_program_limits_them(self):
        line = self.line_of("pdrop2/pdrop.dat.in", "backgroundImg=")
        picture = (self.site / "pdrop2" / "background.png").read_bytes()
        # One progress window over the whole transfer, redirects included, where only the
        # final body counts: 20 s for the redirect and 15 s more for the body is too slow.
        self.server.route("/elsewhere/background.png", body=picture, delay=15)
        self.server.route("/pdrop2/background.png", status=302, delay=20,
                          headers={"Location": self.server.url("/elsewhere/background.png")})
        result = self.check(timeout=180)
        self.assertIn(("error", f"pdrop.dat:{line}", "slow"), findings(result.stdout))
        self.assertIn("fewer than 1 KiB arrived in 30 s", result.stdout.decode())
        # No single wait lasts longer than 30 s, however well the transfer moved before.
        self.server.route("/pdrop2/background.png", body=picture, pause=[2048, 34])
        result = self.check(timeout=180)
        # The program keeps what arrived before such a wait, and the first part of a PNG
        # does not decode: the window goes on without it.
        self.assertIn(("error", f"pdrop.dat:{line}", "slow"), findings(result.stdout))
        self.assertIn("nothing arrived for 30 s, the program's limit for one wait after 2048 bytes",
                      result.stdout.decode())
        self.assertIn("cut short, and what arrived does not decode", result.stdout.decode())


if __name__ == "__main__":
    unittest.main()
