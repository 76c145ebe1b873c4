"""Trust anchored in the machine, through the real program: the installer's signer must
chain to a root of the machine (never one only the user's own store holds), and the
keyed build, which pins the test authority's key, takes no installer from another
authority, however its signer is named; it fetches only the pictures its signed files
vouch for, and decodes only bytes of the hash they give. The build without keys keeps
its name rule and takes every picture."""

import hashlib
import unittest

from harness import E2E, EXE, KEYED_EXE, sign_config, signed_installer, trust_user_root, wait_closing_a_failed_window
from install_scenario import INSTALLER_PATH, InstallPath, skinned_config


def refusals(lines):
    return [line for line in lines if " refused: " in line]


@unittest.skipUnless(KEYED_EXE, "built without the keyed program (PDROP_KEYED_TEST_PROGRAM=OFF)")
class MachineTrust(InstallPath):
    def run_program(self, exe, installer="publisher", general=None):
        """One run of `exe` with the installer signed by `installer` and the general file
        `general` (bytes; default: the skinned configuration, signed for the keyed build)."""
        self.server.route(INSTALLER_PATH, file=str(signed_installer(installer)))
        if general is None:
            general = self.signed_config() if exe == KEYED_EXE else skinned_config(self.server).encode("gbk")
        self.server.route("/pdrop2/pdrop.dat", body=general)
        self.log.write_bytes(b"")
        self.standins.installer.path.unlink(missing_ok=True)
        proc = self.prefix.start(exe, [self.base_url()], extra_env=self.env())
        self.addCleanup(lambda: proc.poll() is None and proc.kill())
        self.assertEqual(wait_closing_a_failed_window(self.prefix, proc, self.log, 180), 0)
        return self.log_lines()

    def signed_config(self, text=None, vouch=True):
        text = text or skinned_config(self.server)
        pictures = (E2E / "pictures", self.server.url("/pdrop2/")) if vouch else None
        return sign_config(text, "pdrop.dat", 10, expires="2999-01-01T00:00:00Z", pictures=pictures)

    def assert_installer_refused(self, lines, reason):
        self.assertEqual(lines.count("Download dazarad.exe failed"), 3, lines)
        self.assertIn(f"dazarad.exe refused: {reason}", lines)
        self.assertNotIn("Executing varari.exe", lines)
        self.assertEqual(self.standins.installer.lines(), [])

    def test_a_same_named_signer_from_an_authority_not_pinned_is_refused(self):
        self.assert_installer_refused(self.run_program(KEYED_EXE, "impostor"),
                                      "no key in the signer's chain is pinned")
        # The build without pins keeps its name rule: any authority the machine trusts.
        lines = self.run_program(EXE, "impostor")
        self.assertEqual(refusals(lines), [])
        self.assertEqual(self.standins.installer.values("args"), ["/S"])
        # The pinned authority's installer is taken by the keyed build.
        lines = self.run_program(KEYED_EXE, "publisher")
        self.assertEqual(refusals(lines), [])
        self.assertEqual(self.standins.installer.values("args"), ["/S"])

    def test_a_root_only_the_user_trusts_makes_no_publisher(self):
        # Any program of the user can add a root to the user's own store.
        trust_user_root(self.prefix.path, self.prefix.env)
        for exe in (EXE, KEYED_EXE):
            with self.subTest(exe=exe.name):
                lines = self.run_program(exe, "userroot")
                self.assert_installer_refused(lines, "signer not trusted (0x800B0109)")

    def picture_requests(self):
        return len(self.server.requests("/pdrop2/header.png") + self.server.requests("/pdrop2/background.png"))

    def test_pictures_are_decoded_only_as_their_signed_file_vouches(self):
        header = E2E / "pictures" / "header.png"
        background = self.server.url("/pdrop2/background.png")
        # Vouched for: both shown, nothing refused.
        lines = self.run_program(KEYED_EXE)
        self.assertEqual(refusals(lines), [])
        self.assertEqual(self.picture_requests(), 2)

        # Other bytes than the signed hash: not decoded, as if not served.
        changed = E2E / "pictures" / "header-changed.png"
        changed.write_bytes(header.read_bytes() + b"\0")
        self.assertNotEqual(hashlib.sha256(changed.read_bytes()).digest(), hashlib.sha256(header.read_bytes()).digest())
        self.server.route("/pdrop2/header.png", file=str(changed))
        lines = self.run_program(KEYED_EXE)
        self.assertEqual(refusals(lines), [f"{self.server.url('/pdrop2/header.png')} refused: "
                                           "its bytes do not match the signed hash"])

        # A file that vouches for nothing: no picture is even asked for.
        asked = self.picture_requests()
        lines = self.run_program(KEYED_EXE, general=self.signed_config(vouch=False))
        self.assertEqual(refusals(lines), [f"{self.server.url('/pdrop2/header.png')} refused: no signed file vouches "
                                           "for it", f"{background} refused: no signed file vouches for it"])
        self.assertEqual(self.picture_requests(), asked)

        # The build without keys takes every picture, changed or not.
        lines = self.run_program(EXE)
        self.assertEqual(refusals(lines), [])
        self.assertEqual(self.picture_requests(), asked + 2)


if __name__ == "__main__":
    unittest.main()
