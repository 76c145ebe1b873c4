"""The elevated run starts nothing it did not check: programs that an ordinary process
could have put in the main downloader's folder, in the working folder or on PATH, and
an installer that cannot start."""

import unittest

import shutil

from harness import BUILD, EXE, WAITING_FOR_THE_PLAYER
from install_scenario import INSTALLER_PATH, WINDOW_LEFT, WINDOW_TOP, InstallPath, skinned_config

LATEST = "1.6.5.2288"


class PlantedPrograms(InstallPath):
    def test_unsigned_main_downloader_of_a_high_version_is_replaced_not_started(self):
        # Any process of the user can write the per-user folder.
        self.standins.install_main_downloader(self.prefix.install_dir(), "9.9.9.9", who="unsigned")
        self.assertEqual(self.run_to_end(), 0)
        self.assertEqual(self.log_lines()[0], "varari.exe refused: unsigned")
        self.assertIn("Start download dazarad.exe, 0", self.log_lines())
        self.assertEqual(self.standins.installer.values("args"), ["/S"])
        # The one main downloader that ran is the signed copy the installer put in place.
        self.assertEqual(len(self.standins.main.values("pid")), 1)
        self.assertEqual(self.standins.main.wait_for("message"), ["5108 18 0"])
        self.assert_nothing_left_behind()

    def test_unsigned_uninstaller_is_not_run(self):
        self.serve_config(general=skinned_config(self.server).replace("[ui]", f"{LATEST}=2\n\n[ui]").replace(
            "latest=1.6.5.2288", "latest=1.7.0.0"))
        self.standins.install_main_downloader(self.prefix.install_dir(), LATEST, uninstaller_by="unsigned")
        self.assertEqual(self.run_to_end(), 0)
        self.assertEqual(self.standins.uninstaller.lines(), [])
        self.assertEqual(self.log_lines()[0], "uninst.exe refused: unsigned")
        self.assert_installed_and_handed_off()

class PlantedBrowser(InstallPath):
    download_seconds = 20  # the window stays while the link is clicked

    def test_links_never_start_an_iexplore_from_the_working_folder_or_path(self):
        self.prefix.use_standin_browser()
        # A stand-in "iexplore.exe" in the program's working folder, which is also on PATH.
        shutil.copyfile(BUILD / "standin_browser.exe", self.prefix.work / "iexplore.exe")
        env = dict(self.env(), WINEPATH=self.prefix.windows_path(self.prefix.work))
        proc = self.prefix.start(EXE, [self.base_url()], extra_env=env)
        self.addCleanup(lambda: proc.poll() is None and proc.kill())
        self.wait_for_window()
        self.display.xdotool("mousemove", str(WINDOW_LEFT + 50), str(WINDOW_TOP + 186), "click", "1")
        self.assertEqual(self.standins.browser.wait_for("exe"), [self.prefix.BROWSER])
        proc.communicate(timeout=180)
        self.assertEqual(self.standins.browser.values("exe"), [self.prefix.BROWSER], "the planted copy ran")


class UnstartableInstaller(InstallPath):
    installer = "unstartable"

    def test_an_installer_that_cannot_start_is_a_failed_attempt(self):
        self.assertEqual(self.run_to_end(), 0)
        # Each attempt's log says why nothing ran, as for any program that is not started.
        self.assertEqual(self.log_lines(), ["Start download dazarad.exe, 0"] +
                         ["Executing varari.exe", "installer not started: start failed (error 193)",
                          "Download dazarad.exe failed"] * 3 + [WAITING_FOR_THE_PLAYER])
        self.assertEqual(self.standins.main.lines(), [])
        self.assertEqual(len(self.server.requests(INSTALLER_PATH)), 3)
        self.assert_nothing_left_behind()


if __name__ == "__main__":
    unittest.main()
