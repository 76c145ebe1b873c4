"""The Wine runners as anyone uses them: a prefix and a working folder named outside the
source tree are the ones used, on the host, and a folder the runner cannot show is refused
with a sentence, never replaced by the runner's own folder of that name."""

import os
import shutil
import subprocess
import tempfile
import unittest
from pathlib import Path

from harness import DEPS, WINE, WINESERVER


class NamedFolders(unittest.TestCase):
    def setUp(self):
        self.outside = Path(tempfile.mkdtemp(prefix="pdrop-runner-"))
        self.addCleanup(shutil.rmtree, self.outside, ignore_errors=True)
        self.prefix = self.outside / "not-yet" / "prefix"
        self.env = dict(os.environ, WINEPREFIX=str(self.prefix), WINEDEBUG="-all", PDROP_DEPS=str(DEPS),
                        WINEDLLOVERRIDES="mscoree,mshtml=")
        self.addCleanup(lambda: self.prefix.exists() and subprocess.run(
            [WINESERVER, "-k"], env=self.env, cwd=self.outside, capture_output=True, timeout=60))

    def wine(self, *args, cwd):
        return subprocess.run([WINE, *args], env=self.env, cwd=cwd, capture_output=True, timeout=300)

    def test_a_new_prefix_and_a_working_folder_inside_it_are_the_hosts(self):
        done = self.wine("cmd", "/c", "echo made", cwd=self.outside)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertTrue((self.prefix / "system.reg").is_file(), "the prefix was not made where it was named")
        work = self.prefix / "drive_c" / "work"
        work.mkdir()
        done = self.wine("cmd", "/c", "echo here> written.txt", cwd=work)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual((work / "written.txt").read_bytes().strip(), b"here")

    def test_a_working_folder_the_runner_cannot_show_is_refused_in_a_sentence(self):
        done = self.wine("cmd", "/c", "echo never", cwd="/usr")
        self.assertEqual(done.returncode, 1)
        self.assertIn(b"cannot show /usr inside the runner", done.stderr)
        self.assertNotIn(b"never", done.stdout)


if __name__ == "__main__":
    unittest.main()
