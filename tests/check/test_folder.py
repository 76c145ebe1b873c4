"""The built pdrop2-check as a publisher runs it on the kit's folder and through
site/make-site."""

import subprocess
import sys
import unittest

from check_tool import KitCopy, effective, findings, run_check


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



if __name__ == "__main__":
    unittest.main()
