"""site/make-site for the build of a settings file (pages, games, every key set in the
field) and site/serve, which never serves a private key."""

import os
import shutil
import socket
import subprocess
import sys
import time
import unittest
import urllib.request
from pathlib import Path

from kit import ENV, ROOT, PublisherFolder, sign_config

CHECK = Path(os.environ.get("PDROP_CHECK", ROOT / "build" / "native" / "pdrop2-check"))


class KitSite(unittest.TestCase):
    """The kit copied into a publisher's folder, beside their settings and keys."""

    def setUp(self):
        self.folder = PublisherFolder(signing_key="cfg.pem")
        self.addCleanup(self.folder.cleanup)
        self.site = self.folder.path / "site"
        shutil.copytree(ROOT / "site", self.site, ignore=shutil.ignore_patterns("*.dat", "download", "keys",
                                                                                 "index.html", "software2.xml"))
        sign_config.new_key(self.folder.path / "old.pem")

    def make_site(self, *args):
        return subprocess.run([sys.executable, str(self.site / "make-site"), "--check", str(CHECK),
                               "--settings", str(self.folder.settings), *args],
                              capture_output=True, text=True, timeout=600, env=ENV)


class MakeSite(KitSite):
    def test_the_pages_and_the_check_follow_the_build_of_the_settings(self):
        made = self.make_site()
        self.assertEqual(made.returncode, 0, made.stderr)
        self.assertIn('<software id="42" name="月光港湾" />', (self.site / "software2.xml").read_text(encoding="utf-8"))
        self.assertIn('<a href="games/42/">月光港湾</a>', (self.site / "index.html").read_text(encoding="utf-8"))
        general = (self.site / "pdrop2" / "pdrop.dat").read_bytes()
        self.assertIn(b"http://games.example.net/pdrop2/background.png", general)
        self.assertNotIn(b"update.example.com", general)
        # The build's own game is checked although the kit has no file for it.
        self.assertIn("games/42.dat  missing-file", made.stdout)

    def test_without_a_server_nothing_is_signed(self):
        self.folder.write(server=None)
        made = self.make_site()
        self.assertEqual(made.returncode, 1)
        self.assertIn("no server", made.stderr)
        self.assertFalse((self.site / "pdrop2" / "pdrop.dat").exists())

    def test_every_key_set_in_the_field_must_take_the_files(self):
        # (keys of this build, builds in the field, signing key) -> does the site pass?
        cases = [
            ("cfg.pem", "", "cfg.pem", True),
            ("cfg.pem;old.pem", "old.pem", "old.pem", True),     # rollover begun: sign with the old key
            ("cfg.pem;old.pem", "old.pem", "cfg.pem", False),    # the old build would get nothing
            ("cfg.pem", "old.pem\ncfg.pem;old.pem", "cfg.pem", False),
            ("cfg.pem", "cfg.pem;old.pem", "cfg.pem", True),     # rollover over: the field holds the new key
        ]
        for keys, field, signing, passes in cases:
            with self.subTest(keys=keys, field=field, signing=signing):
                self.folder.write(config_keys=keys, field_keys=field or None, signing_key=signing)
                made = self.make_site()
                self.assertEqual(made.returncode, 0 if passes else 1, made.stdout[-2000:] + made.stderr)
                if not passes:
                    self.assertIn("as a build holding the keys " + sign_config.public_key(self.folder.path / "old.pem"),
                                  made.stderr)


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class Serve(KitSite):
    def serve(self, folder):
        port = free_port()
        process = subprocess.Popen([sys.executable, str(self.site / "serve"), "--port", str(port), str(folder)],
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.addCleanup(lambda: (process.kill(), process.communicate()))
        return process, port

    def test_a_folder_holding_a_private_key_is_refused(self):
        cases = {"keys/demo.pem": (self.folder.path / "cfg.pem").read_bytes(),
                 "pdrop2/backup.txt": b"junk\n" + (self.folder.path / "cfg.pem").read_bytes(),
                 "codesign.pfx": b"\x30\x82"}
        for name, data in cases.items():
            with self.subTest(name=name):
                key = self.site / name
                key.parent.mkdir(exist_ok=True)
                key.write_bytes(data)
                process, _ = self.serve(self.site)
                self.assertEqual(process.wait(timeout=60), 1)
                self.assertIn(str(key), process.stderr.read())
                key.unlink()

    def test_the_kit_as_make_site_leaves_it_is_served_and_its_demo_key_is_not_there(self):
        self.folder.write(signing_key=None, config_keys=None)  # the demo key, made on first use
        self.assertEqual(self.make_site().returncode, 0)
        self.assertTrue((self.folder.path / "keys" / "demo.pem").is_file())
        process, port = self.serve(self.site)
        url = f"http://127.0.0.1:{port}"
        for _ in range(100):
            try:
                with urllib.request.urlopen(url + "/pdrop2/pdrop.dat", timeout=5) as answer:
                    self.assertEqual(answer.read(), (self.site / "pdrop2" / "pdrop.dat").read_bytes())
                break
            except OSError:
                self.assertIsNone(process.poll(), process.stderr.read() if process.poll() is not None else "")
                time.sleep(0.1)
        else:
            self.fail("site/serve never answered")
        with self.assertRaises(urllib.error.HTTPError) as refused:
            urllib.request.urlopen(url + "/keys/demo.pem", timeout=5)
        self.assertEqual(refused.exception.code, 404)


if __name__ == "__main__":
    unittest.main()
