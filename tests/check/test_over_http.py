"""The built pdrop2-check over HTTP against the local test server, with the kit written for
the server's address."""

import subprocess
import tempfile
import unittest

from check_tool import (INSTALLER_PATH, PUBLISHER, ROOT, KitCopy, effective, findings, run_check, signed_programs,
                        write_settings)
from server import TestServer  # on the path check_tool puts tests/e2e on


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
