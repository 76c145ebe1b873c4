"""Signed configuration files: a program built with configuration keys loads only a file
signed with one of them, for the name it asked for, not expired, not older than one
it accepted before and not below the build's minimum serial; any other file counts as not fetched, as after a 404. A program
built without keys reads every file as before.

The configuration served here names a newer version and forces the update, so a file
that is loaded sends the program down the install path (it asks for the installer);
a file that is not loaded leaves the installed copy current, and it gets the task."""

import os
import time
import unittest

from harness import (EXE, GAME_NUMBER, KEYED_EXE, ONE_REGISTRY_VIEW, Scenario, StandIns, sign_config,
                     wait_closing_a_failed_window)

INSTALLED = "1.0.0.1"
NEWER = "[forceupdate]\nlatest=9.0.0.0\n0=1\n"
GAME = f"games/{GAME_NUMBER}.dat"
SERIALS_KEY = r"HKLM\Software\pdrop2\ConfigSerials"
# The keyed program's PDROP_CONFIG_MIN_SERIAL.
MIN_SERIAL = int(os.environ.get("PDROP_KEYED_MIN_SERIAL", "3"))


@unittest.skipUnless(KEYED_EXE, "built without the keyed program (PDROP_KEYED_TEST_PROGRAM=OFF)")
class SignedConfiguration(Scenario):
    def setUp(self):
        super().setUp()
        self.standins = StandIns(self.prefix)
        self.exe = self.standins.install_main_downloader(self.prefix.install_dir(), INSTALLED)

    def run_program(self, general, game=None, exe=KEYED_EXE):
        """Serves the files (bytes, or None for 404) and runs the program once with a
        fresh log and records; returns whether the configuration was loaded."""
        self.server.reset()
        self.server.route("/software2.xml", body=b"<software/>")
        self.server.route("/download/dazarad.exe", status=404)
        for path, data in (("/pdrop2/pdrop.dat", general), (f"/pdrop2/{GAME}", game)):
            self.server.route(path, **({"status": 404} if data is None else {"body": data}))
        for record in (self.standins.main, self.standins.installer):
            record.path.unlink(missing_ok=True)
        log = self.enable_log()
        env = dict(self.standins.env(), http_proxy=self.server.url("/"))
        proc = self.prefix.start(exe, [self.base_url()], extra_env=env)
        self.addCleanup(lambda: proc.poll() is None and proc.kill())
        self.assertEqual(wait_closing_a_failed_window(self.prefix, proc, log, 180), 0)
        loaded = bool(self.server.requests("/download/dazarad.exe"))
        if not loaded:
            self.assertEqual(self.standins.main.wait_for("message"), [f"5108 {GAME_NUMBER} 0"])
        return loaded

    def refusals(self):
        return [line for line in self.log_lines() if " refused: " in line]

    def serial(self, name):
        """The highest serial recorded for `name` (a REG_QWORD in the 32-bit view), or None."""
        exported = self.prefix.work / "serials.reg"
        exported.unlink(missing_ok=True)
        # reg.exe now and then fails on a busy machine: a missing key fails every time.
        for _ in range(3):
            answer = self.prefix.reg("export", SERIALS_KEY, self.prefix.windows_path(exported), "/reg:32", "/y")
            if answer.returncode == 0:
                break
            time.sleep(1)
        else:
            return None
        values = dict(line.split("=", 1) for line in exported.read_bytes().decode("utf-16").splitlines() if "=" in line)
        value = values.get(f'"{name}"')
        if value is None:
            return None
        self.assertTrue(value.startswith("hex(b):"), value)
        return int.from_bytes(bytes.fromhex(value[len("hex(b):"):].replace(",", "")), "little")

    def test_signed_files_are_loaded_and_their_serials_kept(self):
        # The general file by the first key, the game's by the second (a key roll-over).
        general = sign_config("[ui]\ncaption=x\n", "pdrop.dat", 7)
        game = sign_config(NEWER, GAME, 12, key="key2", expires="2999-01-01T00:00:00Z")
        self.assertTrue(self.run_program(general, game))
        self.assertEqual(self.refusals(), [])
        self.assertEqual((self.serial("pdrop.dat"), self.serial(GAME)), (7, 12))
        if not ONE_REGISTRY_VIEW:
            # Kept in the 32-bit view, the one the shipped program uses.
            self.assertNotEqual(self.prefix.reg("query", SERIALS_KEY, "/reg:64").returncode, 0)

        # A lower serial after a higher one is an old file played back: not loaded. The
        # same serial again is the same file, and the record never goes down.
        self.assertFalse(self.run_program(sign_config(NEWER, "pdrop.dat", 6)))
        self.assertEqual(self.refusals(), ["pdrop.dat refused: serial 6 is lower than 7"])
        self.assertEqual(self.serial("pdrop.dat"), 7)
        self.assertTrue(self.run_program(sign_config(NEWER, "pdrop.dat", 7)))
        self.assertEqual(self.serial("pdrop.dat"), 7)

    def test_files_that_are_not_accepted_count_as_not_fetched(self):
        tampered = bytearray(sign_config(NEWER, "pdrop.dat", 5))
        tampered[tampered.index(b"latest=9") + 7] = ord("8")
        cases = [
            ("one changed byte", bytes(tampered), "bad signature"),
            ("a key the build does not know", sign_config(NEWER, "pdrop.dat", 5, key="other"), "bad signature"),
            ("expired", sign_config(NEWER, "pdrop.dat", 5, expires="2020-01-01T00:00:00Z"), "expired"),
            ("the game's file served as the general file", sign_config(NEWER, GAME, 5), "signed for another file"),
            ("unsigned", NEWER.replace("\n", "\r\n").encode(), "not signed"),
            # An old file played back to a machine that never accepted one.
            ("below the build's minimum serial", sign_config(NEWER, "pdrop.dat", MIN_SERIAL - 1),
             f"serial {MIN_SERIAL - 1} is below the build's minimum {MIN_SERIAL}"),
        ]
        for what, data, reason in cases:
            with self.subTest(what):
                self.assertFalse(self.run_program(data))
                self.assertEqual(self.refusals(), [f"pdrop.dat refused: {reason}"])
        # A refused file records nothing; a missing game file is a 404, not a refusal.
        self.assertIsNone(self.serial("pdrop.dat"))

    def test_a_build_without_keys_reads_signed_and_unsigned_files_as_before(self):
        for what, data in (("unsigned", NEWER.encode()), ("signed", sign_config(NEWER, "pdrop.dat", 5, key="other"))):
            with self.subTest(what):
                self.assertTrue(self.run_program(data, exe=EXE))
                self.assertEqual(self.refusals(), [])
        self.assertIsNone(self.serial("pdrop.dat"))


if __name__ == "__main__":
    unittest.main()
