"""What the elevated run leaves alone: a window of the main downloader's class that
another program made, one whose program lies on a server, a run log that is a second name of another file,
and a main downloader that cannot be started, which is not waited for."""

import ctypes
import os
import shutil
import struct
import subprocess
import unittest

from harness import (E2E, GAME_NUMBER, PRODUCT, PROGRAM_FILES, TOOLS, Record, Scenario, StandIns, signed_standin,
                     signing_dir)
from install_scenario import INSTALLER_PATH, InstallPath

LATEST = "1.6.5.2288"
GENERAL = f"[forceupdate]\nlatest={LATEST}\n"

OUTDATED = "1.6.5.2282"


def unstartable_main_downloader(version):
    """The stand-in main downloader at `version`, made for another processor, then signed
    by the publisher: it passes every check and still no x86 system starts it."""
    out = E2E / "signed" / f"main_downloader-{version}-unstartable.exe"
    source = signed_standin("main_downloader", version, "unsigned")
    if out.exists() and out.stat().st_mtime >= source.stat().st_mtime:
        return out
    data = bytearray(source.read_bytes())
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    struct.pack_into("<H", data, pe + 4, 0x01C4)  # ARM Thumb-2
    unsigned = out.with_suffix(f".{os.getpid()}.unsigned")
    made = out.with_suffix(f".{os.getpid()}.exe")
    unsigned.write_bytes(bytes(data))
    subprocess.run([str(TOOLS / "make-test-signing"), "sign", str(signing_dir()), "publisher", str(unsigned),
                    str(made)], check=True, capture_output=True, timeout=300)
    unsigned.unlink()
    made.replace(out)
    return out


class ClassSquatter(InstallPath):
    def test_a_window_of_another_program_neither_keeps_an_outdated_copy_nor_gets_the_task(self):
        self.standins.install_main_downloader(self.prefix.install_dir(), OUTDATED)
        # Any unelevated program can make a window of the class: here the stand-in main
        # downloader itself, unsigned, run from the user's folder.
        squatter_exe = self.prefix.drive_c / "squatter" / "varari.exe"
        squatter_exe.parent.mkdir()
        shutil.copyfile(signed_standin("main_downloader", "9.9.9.9", "unsigned"), squatter_exe)
        squatter = Record(self.prefix.work / "squatter.record.txt")
        env = self.env(main_options="lifetime=120000")
        env["PDROP_STANDIN_MAIN_RECORD"] = self.prefix.windows_path(squatter.path)
        self.prefix.start(squatter_exe, extra_env=env)
        self.assertTrue(squatter.wait_for("window", timeout=60), "the squatter has no window")

        self.assertEqual(self.run_to_end(), 0)
        # Not taken for a running main downloader: the outdated copy is replaced.
        self.assertEqual(len(self.server.requests(INSTALLER_PATH)), 1)
        self.assert_installed_and_handed_off()
        self.assertEqual(squatter.values("message"), [])
        passed_over = [line for line in self.log_lines() if " passed over: " in line]
        self.assertTrue(passed_over, self.log_lines())
        self.assertTrue(all(line.startswith(f"Tkvna_downloader_MsgWin {squatter.values('window')[0]} ")
                            for line in passed_over), passed_over)
        self.assert_nothing_left_behind()


class FileOpens:
    """Records every open and read of the files in a folder (Linux inotify): what the
    prefix's programs do to a server's folder, which Wine keeps as a local one."""

    IN_ACCESS, IN_OPEN = 0x1, 0x20

    def __init__(self, folder):
        self.libc = ctypes.CDLL(None, use_errno=True)
        self.fd = self.libc.inotify_init1(os.O_NONBLOCK | os.O_CLOEXEC)
        if self.fd < 0 or self.libc.inotify_add_watch(self.fd, os.fsencode(folder),
                                                      self.IN_ACCESS | self.IN_OPEN) < 0:
            raise OSError(ctypes.get_errno(), "inotify")

    def names(self):
        """The names opened or read since the last call."""
        names = []
        while True:
            try:
                data = os.read(self.fd, 65536)
            except BlockingIOError:
                return names
            offset = 0
            while offset < len(data):
                _, _, _, length = struct.unpack_from("iIII", data, offset)
                names.append(data[offset + 16:offset + 16 + length].rstrip(b"\0").decode())
                offset += 16 + length

    def close(self):
        os.close(self.fd)


class ShareSquatter(InstallPath):
    def test_a_window_whose_program_lies_on_a_server_is_passed_over_without_opening_it(self):
        self.standins.install_main_downloader(self.prefix.install_dir(), OUTDATED)
        # Wine keeps a server's share as a folder of the prefix: a program started from
        # there has a server's path, as one on a planted share or a WebDAV folder would.
        share = self.prefix.path / "dosdevices" / "unc" / "127.0.0.1" / "share"
        share.mkdir(parents=True)
        shutil.copyfile(signed_standin("main_downloader", "9.9.9.9", "unsigned"), share / "varari.exe")
        squatter = Record(self.prefix.work / "squatter.record.txt")
        env = self.env(main_options="lifetime=120000")
        env["PDROP_STANDIN_MAIN_RECORD"] = self.prefix.windows_path(squatter.path)
        self.prefix.start("\\\\127.0.0.1\\share\\varari.exe", extra_env=env)
        self.assertTrue(squatter.wait_for("window", timeout=60), "the squatter has no window")
        opens = FileOpens(share)
        self.addCleanup(opens.close)
        opens.names()  # the squatter's own start

        self.assertEqual(self.run_to_end(), 0)
        # On Windows an open would log on to the server with the administrator's identity.
        self.assertEqual(opens.names(), [], "the program on the share was opened")
        self.assert_installed_and_handed_off()
        self.assertEqual(squatter.values("message"), [])
        passed_over = [line for line in self.log_lines() if " passed over: " in line]
        self.assertTrue(passed_over, self.log_lines())
        for line in passed_over:
            self.assertTrue(line.startswith(f"Tkvna_downloader_MsgWin {squatter.values('window')[0]} "), line)
            self.assertTrue(line.endswith("share\\varari.exe: it lies on a network drive"), line)
        self.assert_nothing_left_behind()


class LinksAndStarts(Scenario):
    """The quiet path: a current copy is installed."""

    def setUp(self):
        super().setUp()
        self.standins = StandIns(self.prefix)
        self.server.route("/software2.xml", body=b"<software/>")

    def run_pdrop(self, args=None, timeout=120):
        env = self.standins.env()
        env["http_proxy"] = self.server.url("/")
        return super().run_pdrop(args, timeout=timeout, extra_env=env)

    def assert_handed_off(self, exe):
        self.assertEqual(self.standins.main.wait_for("message"), [f"5108 {GAME_NUMBER} 0"])
        self.assertEqual(self.standins.main.values("exe")[0].lower(), self.prefix.windows_path(exe).lower())

    def test_a_run_log_that_is_a_second_name_of_another_file_is_never_written(self):
        self.serve_config(general=GENERAL)
        exe = self.standins.install_main_downloader(self.prefix.install_dir(), LATEST)
        target = self.prefix.drive_c / "windows" / "chosen.ini"
        target.write_bytes(b"kept\r\n")
        os.link(target, self.prefix.work / "pdrop2.log")
        self.assertEqual(self.run_pdrop().returncode, 0)
        self.assert_handed_off(exe)
        self.assertEqual(target.read_bytes(), b"kept\r\n")

    def test_a_copy_installed_for_the_machine_gets_its_software_list_at_the_first_attempt(self):
        self.serve_config(general=GENERAL)
        folder = self.prefix.drive_c / PROGRAM_FILES / "Main Downloader"
        exe = self.standins.install_main_downloader(folder, LATEST)
        self.prefix.set_install_location(PRODUCT, self.prefix.windows_path(folder))
        self.enable_log()
        self.assertEqual(self.run_pdrop().returncode, 0)
        self.assert_handed_off(exe)
        self.assertEqual([line for line in self.log_lines() if "software.xml" in line], ["software.xml updated"])
        self.assertEqual((folder / "software.xml").read_bytes(), b"<software/>")
        self.assertEqual(len(self.server.requests("/software2.xml")), 1)

    def test_a_copy_registered_on_a_server_is_never_looked_at(self):
        self.serve_config(general=GENERAL)
        share = self.prefix.path / "dosdevices" / "unc" / "127.0.0.1" / "share"
        exe = self.standins.install_main_downloader(share / "Main Downloader", LATEST)
        self.prefix.set_install_location(PRODUCT, "\\\\127.0.0.1\\share\\Main Downloader")
        opens = FileOpens(exe.parent)
        self.addCleanup(opens.close)
        self.enable_log()
        env = dict(self.standins.env(), http_proxy=self.server.url("/"))
        self.assertEqual(self.run_pdrop_to_the_end(env), 0)
        self.assertEqual(opens.names(), [])
        self.assertIn("InstallLocation \\\\127.0.0.1\\share\\Main Downloader passed over: it lies on a network drive",
                      self.log_lines())
        self.assertEqual(self.standins.main.values("exe"), [])
        self.assertFalse((exe.parent / "software.xml").exists())

    def test_a_main_downloader_that_cannot_start_is_not_waited_for(self):
        self.serve_config(general=GENERAL)
        folder = self.prefix.install_dir()
        folder.mkdir(parents=True)
        shutil.copyfile(unstartable_main_downloader(LATEST), folder / "varari.exe")
        self.enable_log()
        # Waiting for a window would outlast the time-out many times over.
        self.assertEqual(self.run_pdrop(timeout=120).returncode, 0)
        exe = self.prefix.windows_path(folder / "varari.exe")
        lines = self.log_lines()
        self.assertEqual(lines[-2], "Executing " + exe)
        self.assertTrue(lines[-1].startswith("varari.exe not started: start failed (error "), lines)
        self.assertNotIn("Failed to get Tkvna_downloader_MsgWin", lines)


if __name__ == "__main__":
    unittest.main()
