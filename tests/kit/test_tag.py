"""site/tag: the game tag of a signed release, outside what its signature covers."""

import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

from kit import ENV, ROOT, SITE, PublisherFolder, load_script

tag = load_script("tag")


class Tag(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = PublisherFolder()
        done = subprocess.run([sys.executable, str(SITE / "release"), str(cls.folder.settings),
                               "--out", str(cls.folder.path / "out"), "--build-dir", str(cls.folder.path / "build")],
                              capture_output=True, text=True, env=ENV, timeout=3600)
        if done.returncode != 0:
            cls.folder.cleanup()
            raise AssertionError(done.stderr)
        cls.signed = (cls.folder.path / "out" / "pdrop2.exe").read_bytes()

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def verify(self, data):
        with tempfile.NamedTemporaryFile(suffix=".exe") as program:
            program.write(data)
            program.flush()
            return subprocess.run(["osslsigncode", "verify", "-in", program.name,
                                   "-CAfile", str(self.folder.signing / "ca.crt")], capture_output=True, text=True)

    def tags_in(self, data):
        """Tags in the certificate table (the program's own code holds the type it looks for)."""
        entry, _ = tag.security_directory_offset(data)
        offset, _ = tag.struct.unpack_from("<II", data, entry)
        return data[offset:].count(tag.TAG_TYPE)

    def test_a_tagged_program_still_verifies_and_carries_one_tag(self):
        tagged = tag.tagged(self.signed, 43)
        self.assertEqual(self.verify(tagged).returncode, 0, self.verify(tagged).stdout)
        self.assertEqual(self.tags_in(tagged), 1)
        self.assertIn(tag.TAG_TYPE + b"\x31\x04\x13\x0243", tagged)
        self.assertEqual(len(tagged) % 8, 0, "the certificate table is padded to 8 bytes, and nothing follows it")
        # Tagged again: the tag is replaced, not added; 0 gives back the signed bytes.
        retagged = tag.tagged(tagged, 999999999)
        self.assertEqual(self.tags_in(retagged), 1)
        self.assertIn(b"\x13\x09999999999", retagged)
        self.assertEqual(tag.tagged(retagged, 0), self.signed)

    def test_what_cannot_be_tagged_is_refused(self):
        unsigned = (self.folder.path / "build" / "pdrop2.exe").read_bytes()
        cases = [
            (unsigned, "not signed"),
            (self.signed + b"\0" * 8, "bytes follow the signature"),
            (b"MZ" + b"\0" * 100, "not a Windows program"),
        ]
        for data, message in cases:
            with self.subTest(message=message):
                with self.assertRaises(tag.TagError) as raised:
                    tag.tagged(data, 43)
                self.assertIn(message, str(raised.exception))

    def test_the_command_takes_only_a_game_number(self):
        target = self.folder.path / "out" / "pdrop2.exe"
        for game in ("043", "4a", "1234567890", "-1"):
            with self.subTest(game=game):
                done = subprocess.run([sys.executable, str(SITE / "tag"), str(target), game], capture_output=True,
                                      text=True)
                self.assertEqual(done.returncode, 2)
                self.assertIn("not a game number", done.stderr)
        self.assertEqual(target.read_bytes(), self.signed)


if __name__ == "__main__":
    unittest.main()
