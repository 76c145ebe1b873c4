"""The player's hand on the install path's window: cancel, minimise and restore, the
taskbar button, keys, log-off, and presses on the link and the free area."""

import time
import unittest

from harness import BUILD, close_to, wait_for
from install_scenario import BACKGROUND, INSTALLER_PATH, WINDOW_LEFT, WINDOW_TOP, InstallPath


class Cancel(InstallPath):
    download_seconds = 60  # room for two questions, also under the slower 32-bit Wine

    def click_hot_spot(self, which):
        x = {"close": 360, "minimise": 310}[which]
        self.display.xdotool("mousemove", str(WINDOW_LEFT + x), str(WINDOW_TOP + 10), "click", "1")

    def taskbar(self, *action):
        """The application window carries the taskbar button "下载器". It is a 0 x 0 pop-up
        without an X window of its own, so the stand-in taskbar speaks to it by message."""
        return self.prefix.run(BUILD / "standin_taskbar.exe", ["PdropApplication", *action]).returncode

    def assert_one_worker_ran_to_the_end(self, proc):
        proc.communicate(timeout=180)
        self.assertEqual(proc.returncode, 0)
        self.assert_installed_and_handed_off()
        self.assertEqual(len(self.server.requests(INSTALLER_PATH)), 1, "a second worker started")

    def test_no_brings_the_window_back_with_the_bar_moved_on(self):
        proc = self.start_pdrop()
        self.wait_for_window()
        before = self.bar_fill(self.screenshot("before"))
        self.click_hot_spot("close")
        self.assertTrue(self.wait_for_window_gone(), "the window stayed while the question was open")
        self.answer_question("n")
        self.wait_for_window(20)
        self.assertTrue(self.bar_moved_beyond(before, "after"), "the bar did not move on")
        self.assert_one_worker_ran_to_the_end(proc)

    def test_minimise_and_restore_keep_the_one_worker(self):
        proc = self.start_pdrop()
        self.wait_for_window()
        self.click_hot_spot("minimise")
        self.assertTrue(self.wait_for_window_gone(), "minimising left the window on the screen")
        self.assertEqual(self.taskbar(), 0, "no application window to restore")
        self.wait_for_window(20)
        self.assert_one_worker_ran_to_the_end(proc)

    def test_yes_ends_the_program_and_no_installer_runs(self):
        proc = self.start_pdrop()
        self.wait_for_window()
        self.click_hot_spot("close")
        self.answer_question("y")
        proc.communicate(timeout=30)
        self.assertEqual(proc.returncode, 0)
        self.assertEqual(self.standins.installer.lines(), [])
        self.assertEqual(self.standins.main.lines(), [])

    def test_closing_the_taskbar_button_asks_too(self):
        proc = self.start_pdrop()
        self.wait_for_window()
        before = self.bar_fill(self.screenshot("before"))
        self.assertEqual(self.taskbar("close"), 0, "no application window")
        self.assertTrue(self.wait_for_window_gone(), "the window stayed while the question was open")
        self.answer_question("n")
        self.wait_for_window(20)
        self.assertTrue(self.bar_moved_beyond(before, "after"), "the bar did not move on")
        # Closed while minimised: the same question, and "No" brings the window back.
        self.click_hot_spot("minimise")
        self.assertTrue(self.wait_for_window_gone(), "minimising left the window on the screen")
        self.assertEqual(self.taskbar("close"), 0)
        self.answer_question("n")
        self.wait_for_window(20)
        self.assert_one_worker_ran_to_the_end(proc)

    def test_esc_asks_like_the_close_button_and_enter_does_nothing(self):
        proc = self.start_pdrop()
        self.wait_for_window()
        found = self.display.visible_windows_named("^澜川下载器 2010$")
        self.assertTrue(found, "no window named by the caption")
        self.type_into(found[0], "Return")
        time.sleep(2)
        inside = (WINDOW_LEFT + 200, WINDOW_TOP + 190)
        self.assertTrue(close_to(BACKGROUND)(self.screenshot("enter").pixel(*inside)), "Enter hid the window")
        self.type_into(found[0], "Escape")
        self.assertTrue(self.wait_for_window_gone(), "Esc did not ask")
        self.answer_question("n")
        self.wait_for_window(20)
        self.assert_one_worker_ran_to_the_end(proc)

    def test_log_off_asks_nothing_and_ends_the_program(self):
        for question_open in (False, True):
            with self.subTest(question_open=question_open):
                proc = self.start_pdrop()
                self.wait_for_window()
                if question_open:
                    self.click_hot_spot("close")
                    self.assertTrue(self.question_box(), "no question box")
                # Log-off asks every top-level window whether the session may end, then ends it.
                self.assertEqual(self.prefix.run("wineboot", ["--end-session"], timeout=60).returncode, 0)
                proc.communicate(timeout=30)
                self.assertEqual(proc.returncode, 0)
                self.assertEqual(self.standins.installer.lines(), [])


class MousePresses(InstallPath):
    """The window class asks for double clicks, so a quick second press arrives as one:
    it must act like the first. The window must stay while the presses are made and
    answered, also under the slower 32-bit Wine; the scenarios do not wait for the end."""
    download_seconds = 60

    def test_link_opens_in_the_browser_at_every_press(self):
        self.prefix.use_standin_browser()
        proc = self.start_pdrop()
        self.wait_for_window()
        link = '"http://license.example.com/notice?id=1"'  # one quoted argument
        self.display.xdotool("mousemove", str(WINDOW_LEFT + 50), str(WINDOW_TOP + 186), "click", "1")
        self.assertEqual(self.standins.browser.wait_for("args"), [link])
        self.display.xdotool("click", "--repeat", "2", "--delay", "100", "1")
        self.assertTrue(wait_for(lambda: self.standins.browser.values("args") == [link] * 3, 30),
                        self.standins.browser.values("args"))
        self.assertIsNone(proc.poll(), "the window was gone before the presses were answered")

    def test_a_quick_second_press_on_the_free_area_drags_the_window(self):
        proc = self.start_pdrop()
        self.wait_for_window()
        x, y = WINDOW_LEFT + 385, WINDOW_TOP + 130  # right of the header and the text block
        self.display.xdotool("mousemove", str(x), str(y), "click", "1")
        self.display.xdotool("mousedown", "1")
        for step in range(1, 11):
            self.display.xdotool("mousemove", str(x + 5 * step), str(y + 3 * step))
        self.display.xdotool("mouseup", "1")

        def moved():  # by (50, 30): the old top-left corner is bare, the skin reaches past the old bottom-right
            shot = self.screenshot("moved")
            return (not close_to(BACKGROUND)(shot.pixel(WINDOW_LEFT + 2, WINDOW_TOP + 2))
                    and close_to(BACKGROUND)(shot.pixel(WINDOW_LEFT + 390 + 40, WINDOW_TOP + 200 + 20)))
        self.assertTrue(wait_for(moved, 10, interval=0.5), "the window did not move")
        self.assertIsNone(proc.poll())


if __name__ == "__main__":
    unittest.main()
