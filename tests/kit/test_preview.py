"""site/preview: a publisher's own release and site, shown under Wine without a download."""

import shutil
import subprocess
import sys
import unittest
from pathlib import Path

from kit import ENV, ROOT, SITE, PublisherFolder
from test_site import CHECK


def size_of(png):
    return tuple(int(n) for n in subprocess.run(["identify", "-format", "%w %h", str(png)], check=True,
                                                capture_output=True, text=True).stdout.split())


def colours_of(png):
    return int(subprocess.run(["identify", "-format", "%k", str(png)], check=True, capture_output=True,
                              text=True).stdout)


class Preview(unittest.TestCase):
    """One release and its site for every test (each previews it in a prefix of its own)."""

    @classmethod
    def setUpClass(cls):
        cls.folder = PublisherFolder()
        path = cls.folder.path
        cls.site = path / "site"
        shutil.copytree(SITE, cls.site, ignore=shutil.ignore_patterns("*.dat", "download", "keys", "index.html",
                                                                      "software2.xml"))
        for command in ([SITE / "release", cls.folder.settings, "--out", path / "out", "--build-dir", path / "build"],
                        [cls.site / "make-site", "--settings", cls.folder.settings, "--check", CHECK]):
            done = subprocess.run([sys.executable, *map(str, command)], capture_output=True, text=True, env=ENV,
                                  timeout=3600)
            if done.returncode != 0:
                cls.folder.cleanup()
                raise AssertionError(done.stderr)

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def preview(self, *args):
        prefix = self.folder.path / f"prefix-{self._testMethodName}"
        return subprocess.run([sys.executable, str(SITE / "preview"), str(self.folder.path / "out" / "pdrop2.exe"),
                               "--site", str(self.site), *map(str, args)], capture_output=True, text=True, env=dict(
                                   ENV, PDROP_PREVIEW_PREFIX=str(prefix)), timeout=900)

    def test_the_window_and_its_question_from_the_publishers_own_site(self):
        window, question = self.folder.path / "window.png", self.folder.path / "question.png"
        done = self.preview("--out", window, "--question", question)
        self.assertEqual(done.returncode, 0, done.stderr)
        # The signed site's background decides the window's size: the skin arrived.
        self.assertEqual(size_of(window), (390, 200))
        self.assertGreater(colours_of(window), 50)
        self.assertGreater(size_of(question)[0], 100)
        self.assertGreater(colours_of(question), 2)

    def test_a_site_holding_a_key_is_not_served_to_the_preview(self):
        key = self.site / "pdrop2" / "cfg.pem"
        shutil.copyfile(self.folder.path / "cfg.pem", key)
        self.addCleanup(key.unlink)
        refused = self.folder.path / "refused.png"
        done = self.preview("--out", refused)
        self.assertEqual(done.returncode, 1)
        self.assertIn("private keys", done.stderr)
        self.assertFalse(refused.exists())


if __name__ == "__main__":
    unittest.main()
