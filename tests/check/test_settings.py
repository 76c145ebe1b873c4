"""The built pdrop2-check reading a publisher's settings file in place of its options."""

import subprocess
import sys
import unittest

from check_tool import ROOT, KitCopy, effective, findings, run_check, write_settings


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



if __name__ == "__main__":
    unittest.main()
