"""The install path through to the hand-off: the skinned window and its live progress,
the launch decisions that lead to it, and the install without configuration or display."""

import unittest

from harness import E2E, GAME_NUMBER, close_to, wait_for
from install_scenario import (BACKGROUND, FAILED_ROUND, HEADER, INSTALLER_PATH, WINDOW_LEFT, WINDOW_TOP, InstallPath,
                              skinned_config)


class SuccessfulInstall(InstallPath):
    def test_log_order_and_nothing_left_behind(self):
        self.assertEqual(self.run_to_end(), 0)
        self.assert_installed_and_handed_off()
        exe = self.prefix.windows_path(self.prefix.install_dir() / "varari.exe")
        window = self.standins.main.values("window")[0]
        self.assertEqual(self.log_lines(), [
            "Start download dazarad.exe, 0",
            "Executing varari.exe",
            "software.xml updated",
            "Executing " + exe,
            f"SendMessage {window}, 5108, {GAME_NUMBER}",
            "Download dazarad.exe complete successful",
        ])
        self.assert_nothing_left_behind()

    def test_configured_address_404_falls_back_to_the_built_in_one(self):
        self.server.route(INSTALLER_PATH + "-missing", status=404)
        self.serve_config(general=skinned_config(self.server).replace(
            self.server.url(INSTALLER_PATH), self.server.url(INSTALLER_PATH + "-missing")))
        self.assertEqual(self.run_to_end(), 0)
        self.assert_installed_and_handed_off()
        hosts = [r["host"] for r in self.server.requests(INSTALLER_PATH)]
        self.assertEqual(hosts, ["update.example.com"])
        self.assertNotIn("Download dazarad.exe failed", self.log_lines())


class WindowDuringDownload(InstallPath):
    download_seconds = 30  # long enough to watch the bar move, also on a loaded machine

    def test_skin_layout_and_moving_progress(self):
        proc = self.start_pdrop()
        self.wait_for_window()
        first = self.screenshot("first")
        # The background fills the frameless 390 x 200 window at the 400 x 200 centring.
        for x, y in ((2, 2), (387, 197), (200, 190)):
            self.assertTrue(close_to(BACKGROUND)(first.pixel(WINDOW_LEFT + x, WINDOW_TOP + y)), (x, y))
        self.assertFalse(close_to(BACKGROUND)(first.pixel(WINDOW_LEFT + 391, WINDOW_TOP + 100)))
        # The header picture at (9, 35), 372 x 80.
        for x, y in ((9, 35), (380, 114), (200, 70)):
            self.assertTrue(close_to(HEADER)(first.pixel(WINDOW_LEFT + x, WINDOW_TOP + y)), (x, y))
        self.assertTrue(close_to(BACKGROUND)(first.pixel(WINDOW_LEFT + 8, WINDOW_TOP + 34)))
        second = self.bar_moved_beyond(self.bar_fill(first), "second")
        self.assertTrue(second, "the bar did not move")
        line = (WINDOW_LEFT + 14, WINDOW_TOP + 170, WINDOW_LEFT + 376, WINDOW_TOP + 186)
        self.assertGreater(second.count(*line, close_to((255, 255, 255), 60)), 20, "no progress line")
        proc.communicate(timeout=180)
        self.assertEqual(proc.returncode, 0)
        self.assert_installed_and_handed_off()


class DamagedHeaderPicture(InstallPath):
    download_seconds = 10

    def test_undecodable_header_is_hidden_and_the_window_carries_on(self):
        # A truncated PNG answered with 200: fetched, not decodable.
        whole = (E2E / "pictures" / "header.png").read_bytes()
        self.server.route("/pdrop2/header.png", body=whole[: len(whole) // 2])
        proc = self.start_pdrop()
        self.wait_for_window()
        shot = self.screenshot("damaged")
        for x, y in ((9, 35), (200, 70)):
            self.assertTrue(close_to(BACKGROUND)(shot.pixel(WINDOW_LEFT + x, WINDOW_TOP + y)), (x, y))
        proc.wait(timeout=180)
        self.assertEqual(proc.returncode, 0)
        self.assert_installed_and_handed_off()

class LaunchDecisionOnTheInstallPath(InstallPath):
    """Decisions that lead to the window although a main downloader is there."""

    def test_forced_update_installs_although_the_main_downloader_runs(self):
        self.serve_config(general=skinned_config(self.server).replace("[ui]", "1.6.5.2282=1\n\n[ui]"))
        self.standins.install_main_downloader(self.prefix.install_dir(), "1.6.5.2282")
        running = self.standins.start_running_main_downloader()
        self.assertEqual(self.run_to_end(installer_options="version=1.6.5.2288"), 0)
        self.assertEqual(self.standins.installer.values("args"), ["/S"])
        self.assertEqual(self.standins.uninstaller.lines(), [])
        self.assertTrue(wait_for(lambda: running.values("message") + self.standins.main.values("message"), 30))

    def test_force_level_2_uninstalls_silently_before_the_window(self):
        self.serve_config(general=skinned_config(self.server).replace("[ui]", "1.6.5.2282=2\n\n[ui]"))
        folder = self.prefix.install_dir()
        self.standins.install_main_downloader(folder, "1.6.5.2282")
        self.assertEqual(self.run_to_end(), 0)
        self.assertEqual(self.standins.uninstaller.values("args"), ["/S"])
        self.assertEqual(self.standins.uninstaller.values("show"), ["0"])
        self.assertEqual(self.standins.uninstaller.values("exe")[0].lower(),
                         (self.prefix.windows_path(folder) + "\\uninst.exe").lower())
        self.assert_installed_and_handed_off()

    def test_testui_shows_the_window_although_the_copy_is_current(self):
        self.standins.install_main_downloader(self.prefix.install_dir(), "1.6.5.2288")
        for switch in ("-testui", "/TESTUI"):
            with self.subTest(switch=switch):
                self.log.write_bytes(b"")
                self.assertEqual(self.run_to_end([self.base_url(), switch]), 0)
                self.assertEqual(self.log_lines()[0], "Start download dazarad.exe, 0")


class WithoutConfiguration(InstallPath):
    """Offline at first, the server down or a portal in the way: no configuration arrives,
    so no "latest" version is known. A machine without the main downloader must still get
    it, from the built-in address."""

    def test_no_configuration_and_no_copy_installs_from_the_built_in_address(self):
        self.serve_config(general=None, game=None)
        self.assertEqual(self.run_to_end([]), 0)
        self.assert_installed_and_handed_off()
        self.assertEqual([r["host"] for r in self.server.requests(INSTALLER_PATH)], ["update.example.com"])

NOT_SHOWN = "The window could not be shown: installing without it"


class WithoutADisplay(InstallPath):
    """The prefix draws on X, but its display is gone: no window can be made. The player
    still gets the game, and the program ends when the work does, whichever way it went."""

    def setUp(self):
        super().setUp()
        # A refused address rather than the freed display number, which a server started
        # beside this scenario could take over.
        self.prefix.env["DISPLAY"], holder = self.display.stop_for_good()
        self.addCleanup(holder.close)
        self.prefix.desktop_first = False  # no desktop can come up on the lost display

    def test_the_install_runs_without_the_window(self):
        # The stand-in main downloader cannot make its window on the lost display either, so
        # the installer ends with 1 and no hand-off waits for it.
        self.assertEqual(self.run_to_end(timeout=120, installer_options="exit=1"), 0)
        self.assertEqual(self.standins.installer.values("args"), ["/S"])
        # Wine sometimes reports the showing although nothing reaches the screen: the work
        # then starts from the show event, as on a display, and still ends the program.
        lines = [line for line in self.log_lines() if line != NOT_SHOWN]
        self.assertEqual(lines, ["Start download dazarad.exe, 0", "Executing varari.exe",
                                 "Download dazarad.exe complete successful"])

    def test_a_failed_round_ends_the_program_as_nobody_can_try_again(self):
        self.server.route(INSTALLER_PATH, status=503)
        proc = self.start_pdrop()
        # Ends without anyone closing anything. Not its exit code: where Wine reported a
        # showing, its X11 driver may end the process with 1 once it touches the lost display.
        proc.wait(timeout=120)
        self.assertEqual([line for line in self.log_lines() if line != NOT_SHOWN], FAILED_ROUND[:-1])


if __name__ == "__main__":
    unittest.main()
