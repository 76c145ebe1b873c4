"""Starting the install path again: a second start while one runs, and start after start
each showing the window."""

import unittest

from harness import EXE, PLATFORM
from install_scenario import INSTALLER_PATH, WINDOW_LEFT, WINDOW_TOP, InstallPath


class SecondStart(InstallPath):
    """A player who thinks nothing happened starts the program again: the second start
    must not race the first with a second download and installer."""

    def test_a_second_start_brings_the_minimised_window_back_and_ends(self):
        self.server.route(INSTALLER_PATH, hang=True)  # the first run's window stays
        first = self.start_pdrop()
        self.wait_for_window()
        self.display.xdotool("mousemove", str(WINDOW_LEFT + 310), str(WINDOW_TOP + 10), "click", "1")
        self.assertTrue(self.wait_for_window_gone(), "minimising left the window on the screen")
        asked = len(self.server.requests())
        second = self.prefix.start(EXE, [self.base_url()], extra_env=self.env())
        self.addCleanup(lambda: second.poll() is None and second.kill())
        self.assertEqual(second.wait(timeout=60), 0)
        self.wait_for_window(20)
        self.assertEqual(self.log_lines()[-1], "Already running: its window is brought to the front")
        self.assertEqual(len(self.server.requests()), asked, "the second start fetched something")
        self.assertIsNone(first.poll())


class RepeatedStarts(InstallPath):
    """Start after start of the install path, each the first program of its prefix's
    session, which brings Wine's desktop up itself (as a program started beside the shell
    at logon may), must show the window: a start that hangs once in many is a player left
    in front of nothing."""

    starts = 3 if PLATFORM == "win32" else 10  # the emulated prefix starts programs five times slower

    def test_every_start_shows_the_window(self):
        self.prefix.desktop_first = False
        self.standins.install_main_downloader(self.prefix.install_dir(), "1.6.5.2282")
        self.server.route(INSTALLER_PATH, hang=True)  # the window stays as it first appears
        for start in range(self.starts):
            with self.subTest(start=start):
                proc = self.start_pdrop()
                self.wait_for_window()
                self.assertIsNone(proc.poll())
            proc.kill()
            proc.wait()
            self.prefix.stop()


if __name__ == "__main__":
    unittest.main()
