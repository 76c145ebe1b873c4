"""site/release: the publisher's settings file, the refusals, the reproducible build and
the signed program with its checksum."""

import hashlib
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

from kit import ENV, ROOT, PublisherFolder, release, settings_module, sign_config, version_strings
from timestamp_server import TimestampServer, make_authority


class Settings(unittest.TestCase):
    def setUp(self):
        self.folder = PublisherFolder()
        self.addCleanup(self.folder.cleanup)

    def changed(self, **change):
        """The settings loaded with `change` (None leaves a value out); the file is restored after."""
        original = dict(self.folder.values)
        try:
            self.folder.write(**change)
            return self.folder.load()
        finally:
            self.folder.values = original
            self.folder.write()

    def test_values_that_make_no_build_are_refused_with_their_name(self):
        cases = [
            ({"server": None}, "no server"),
            ({"server": "ftp://games.example.net"}, "not an http:// or https:// address"),
            ({"server": "http://games.example.net//x"}, "not an http:// or https:// address"),
            ({"server": "http://"}, "not an http:// or https:// address"),
            ({"game": "0"}, "game '0'"),
            ({"game": "42a"}, "game '42a'"),
            ({"game": "1234567890"}, "game '1234567890'"),
            ({"title": 'A "quoted" title'}, "quote"),
            ({"title": "月光\u20ac"}, "GBK"),
            ({"version": "3.1.4"}, "version"),
            ({"version": "3.1.4.65536"}, "version"),
            ({"publisher_pins": "abc"}, "64 hexadecimal"),
            ({"config_keys": "missing.pem"}, "no key file"),
            ({"config_keys": "cfg.pem;cfg.pem;cfg.pem"}, "at most two"),
            ({"allow_unsigned_config": "maybe"}, "neither yes nor no"),
            ({"sever": "http://typo"}, "unknown setting sever"),
        ]
        for change, message in cases:
            with self.subTest(change=change):
                with self.assertRaises(settings_module.SettingsError) as raised:
                    self.changed(**change)
                self.assertIn(message, str(raised.exception))

    def test_a_trailing_slash_of_the_server_is_left_out_with_a_note(self):
        self.folder.write(server="http://games.example.net/dl//")
        settings = self.folder.load()
        self.assertEqual(settings.server, "http://games.example.net/dl")
        self.assertIn("-DPDROP_SERVER:STRING=http://games.example.net/dl", settings.cmake_cache())
        self.assertTrue(any("trailing /" in note for note in settings.notes))

    def test_keys_come_from_pem_files_or_base64_and_reach_the_build(self):
        public = sign_config.public_key(self.folder.path / "cfg.pem")
        self.folder.write(config_keys=f"cfg.pem; {public}", field_keys=f"\n{public}\ncfg.pem")
        settings = self.folder.load()
        self.assertEqual(settings.config_keys, [public, public])
        self.assertIn(f"-DPDROP_CONFIG_KEYS:STRING={public};{public}", settings.cmake_cache())
        self.assertEqual(settings.key_sets_in_field(), [[public, public], [public], [public]])

    def test_a_release_without_keys_or_pins_is_refused_unless_the_settings_say_so(self):
        cases = [
            ({}, []),
            ({"config_keys": ""}, ["config_keys"]),
            ({"publisher_pins": ""}, ["publisher_pins"]),
            ({"config_keys": "", "publisher_pins": ""}, ["config_keys", "publisher_pins"]),
            ({"config_keys": "", "allow_unsigned_config": "yes"}, []),
            ({"publisher_pins": "", "allow_unpinned_publisher": "yes"}, []),
            ({"config_keys": "", "allow_unpinned_publisher": "yes"}, ["config_keys"]),
        ]
        for change, refused in cases:
            with self.subTest(change=change):
                found = release.refusals(self.changed(**change))
                self.assertEqual(len(found), len(refused), found)
                for reason, name in zip(found, refused):
                    self.assertIn(name, reason)
        folder = self.folder
        folder.write(config_keys="")
        with self.assertRaises(release.ReleaseError) as raised:
            release.release(folder.settings, out=folder.path / "out", build_dir=folder.path / "build")
        self.assertIn("refused", str(raised.exception))
        self.assertFalse((folder.path / "build").exists(), "nothing is built for a refused release")


def source_copy(target):
    """The working tree's files (committed or not, never build output) copied to target."""
    listed = subprocess.run(["git", "-C", str(ROOT), "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
                            check=True, capture_output=True).stdout.split(b"\0")
    for name in filter(None, listed):
        source = ROOT / os.fsdecode(name)
        if source.is_file():
            destination = target / os.fsdecode(name)
            destination.parent.mkdir(parents=True, exist_ok=True)
            shutil.copy2(source, destination)
    return target


def run_release(kit_root, settings, *args):
    return subprocess.run([sys.executable, str(kit_root / "site" / "release"), str(settings), *args],
                          capture_output=True, text=True, env=ENV, timeout=3600)


class Reproducible(unittest.TestCase):
    def setUp(self):
        self.folder = PublisherFolder()
        self.addCleanup(self.folder.cleanup)

    def test_two_clones_in_two_folders_build_the_same_bytes(self):
        programs = []
        for name in ("first clone", "second/clone"):
            clone = source_copy(self.folder.path / name)
            out = self.folder.path / f"out-{len(programs)}"
            done = run_release(clone, self.folder.settings, "--unsigned", "--out", str(out),
                               "--build-dir", str(clone / "build" / "release"))
            self.assertEqual(done.returncode, 0, done.stderr)
            programs.append((out / "pdrop2.exe").read_bytes())
        self.assertGreater(len(programs[0]), 100_000)
        self.assertEqual(hashlib.sha256(programs[0]).hexdigest(), hashlib.sha256(programs[1]).hexdigest())


class OneBuild(unittest.TestCase):
    """One publisher folder and build folder for every test of the class: only the signing
    differs, so each release after the first builds nothing."""

    @classmethod
    def setUpClass(cls):
        cls.folder = PublisherFolder()

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def release(self):
        shutil.rmtree(self.folder.path / "out", ignore_errors=True)
        return run_release(ROOT, self.folder.settings, "--out", str(self.folder.path / "out"),
                           "--build-dir", str(self.folder.path / "build"))


class Signed(OneBuild):

    def test_the_release_is_signed_verified_branded_and_summed(self):
        done = self.release()
        self.assertEqual(done.returncode, 0, done.stderr)
        program = self.folder.path / "out" / "pdrop2.exe"
        self.assertLessEqual((self.folder.path / "build" / "pdrop2.exe").stat().st_size, 200 * 1024)
        verified = subprocess.run(["osslsigncode", "verify", "-in", str(program),
                                   "-CAfile", str(self.folder.signing / "ca.crt")], capture_output=True, text=True)
        self.assertEqual(verified.returncode, 0, verified.stdout + verified.stderr)
        self.assertIn("Message digest algorithm  : SHA256", verified.stdout)
        self.assertEqual((self.folder.path / "out" / "pdrop2.exe.sha256").read_text(),
                         f"{hashlib.sha256(program.read_bytes()).hexdigest()}  pdrop2.exe\n")
        self.assertEqual(version_strings(program), {
            "CompanyName": "Example Game Publisher", "FileDescription": "Moon harbour download",
            "FileVersion": "3.1.4.1", "ProductName": "月光港湾 下载器", "ProductVersion": "3.1.4.1"})

    def test_a_signature_that_does_not_verify_stops_the_release(self):
        # Verified against an authority that did not issue the publisher's certificate.
        self.addCleanup(self.folder.write, verify_ca=self.folder.values["verify_ca"])
        self.folder.write(verify_ca=str(self.folder.signing / "other-ca.crt"))
        done = self.release()
        self.assertEqual(done.returncode, 1)
        self.assertIn("verifying the signature failed", done.stderr)
        self.assertFalse((self.folder.path / "out" / "pdrop2.exe.sha256").exists())


class TimeStamped(OneBuild):
    """The release time-stamped by an RFC 3161 server of the test's own on 127.0.0.1."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        tsa_root = make_authority(cls.folder.path / "tsa")
        # The roots the release verifies against: the code-signing one and the time stamp's.
        cls.roots = cls.folder.path / "roots.pem"
        cls.roots.write_bytes((cls.folder.signing / "ca.crt").read_bytes() + tsa_root.read_bytes())
        cls.folder.write(verify_ca=str(cls.roots))

    def release_stamped_by(self, url):
        self.folder.write(timestamp_url=url)
        return self.release()

    def test_the_signature_carries_a_time_stamp_that_verifies(self):
        server = TimestampServer(self.folder.path / "tsa")
        self.addCleanup(server.stop)
        done = self.release_stamped_by(server.url)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertGreaterEqual(server.queries, 1)
        verified = subprocess.run(["osslsigncode", "verify", "-in", str(self.folder.path / "out" / "pdrop2.exe"),
                                   "-CAfile", str(self.roots), "-TSA-CAfile", str(self.roots)],
                                  capture_output=True, text=True)
        self.assertEqual(verified.returncode, 0, verified.stdout + verified.stderr)
        self.assertIn("Timestamp Server Signature verification: ok", verified.stdout)
        self.assertIn("Subject: /CN=Test Time-Stamp Authority", verified.stdout)
        self.assertIn("Message digest algorithm  : SHA256", verified.stdout)

    def test_a_time_stamp_server_down_or_answering_garbage_stops_the_release(self):
        garbage = TimestampServer(self.folder.path / "tsa", garbage=True)
        self.addCleanup(garbage.stop)
        down = TimestampServer(self.folder.path / "tsa")
        down.stop()  # its port now refuses connections
        for name, url in (("garbage", garbage.url), ("down", down.url)):
            with self.subTest(server=name):
                done = self.release_stamped_by(url)
                self.assertEqual(done.returncode, 1, done.stdout)
                self.assertIn(f"the time-stamp server {url} (timestamp_url) gave no time stamp", done.stderr)
                self.assertEqual(list((self.folder.path / "out").iterdir()), [], "nothing is left as if released")


if __name__ == "__main__":
    unittest.main()
