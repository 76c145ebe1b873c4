"""Players' other Windows: an ANSI code page other than 936 (English Windows: 1252,
Traditional Chinese: 950), and profile folders named outside the ANSI code page. The
program's texts and names are GBK; the system must be given them as they are meant, and
paths from the system must come back unchanged."""

import unittest

from harness import BUILD, COMPANY, GAME_NUMBER, LOCALE, PRODUCT, Record, gbk
from install_scenario import INSTALLER_PATH, WINDOW_LEFT, WINDOW_TOP, InstallPath, skinned_config

LATEST = "1.6.5.2288"
CAPTION = "澜川下载器 2010"  # the skinned configuration's caption
QUESTION = "真的要取消下载星砂传说吗？"


class OnAnotherWindows(InstallPath):
    """The main paths, on a Windows whose code page or profile folder is not the one the
    other scenarios run on (set by the subclass)."""

    # The stand-ins record GBK: a path with a character GBK lacks reads "?" there.
    profile_in_gbk = True

    def run_quiet(self):
        exe = self.standins.install_main_downloader(self.prefix.install_dir(), LATEST)
        self.assertEqual(self.run_to_end(), 0)
        return exe

    def assert_started(self, exe):
        self.assertEqual(self.standins.main.wait_for("message"), [f"5108 {GAME_NUMBER} 0"])
        self.assertEqual(self.standins.main.values("args"), ["/u"])
        started = self.standins.main.values("exe")[0].lower()
        if self.profile_in_gbk:
            self.assertEqual(started, self.prefix.windows_path(exe).lower())
        else:
            self.assertTrue(started.endswith(f"\\{COMPANY}\\{PRODUCT}\\varari.exe"), started)

    def logged_path(self, exe):
        """The path as the run log writes it: GBK, "?" for what GBK lacks."""
        return self.prefix.windows_path(exe).encode("gbk", "replace").decode("gbk")

    def test_quiet_hand_off_of_the_copy_in_its_folder(self):
        exe = self.run_quiet()
        self.assert_started(exe)
        self.assertEqual(self.server.requests(INSTALLER_PATH), [])
        self.assertIn("Executing " + self.logged_path(exe), self.log_lines())
        self.assertIn("software.xml updated", self.log_lines())
        self.assertEqual((exe.parent / "software.xml").read_bytes(), b"<software/>")

    def test_install_through_to_the_hand_off_then_the_quiet_path(self):
        self.serve_installer(self.installer, seconds=5)  # the window stays while its caption is read
        proc = self.start_pdrop(installer_options=f"version={LATEST}")
        self.wait_for_window()
        titled = self.display.visible_windows_named(f"^{CAPTION}$")
        self.assertTrue(titled, "no window bears the caption as written")
        proc.communicate(timeout=180)
        self.assertEqual(proc.returncode, 0)
        self.assert_installed_and_handed_off()
        exe = self.prefix.install_dir() / "varari.exe"
        self.assert_started(exe)
        self.assertIn("Executing " + self.logged_path(exe), self.log_lines())
        self.assert_nothing_left_behind()
        # The next start finds the copy it installed: no window, no download.
        self.assertEqual(self.run_to_end(installer_options=f"version={LATEST}"), 0)
        self.assertEqual(len(self.server.requests(INSTALLER_PATH)), 1)
        self.assertEqual(len(self.standins.main.values("message")), 2)


class OnAnotherCodePage(OnAnotherWindows):
    def test_a_copy_an_ansi_installer_made_is_found_in_its_spelling(self):
        # An installer built for ANSI hands the GBK names to the ANSI functions, which
        # read them in this system's code page: its folder and uninstall key are named
        # so. Without a copy under the names as meant, that one is taken.
        options = f"ansi=1;register=1;version={LATEST}"
        self.assertEqual(self.run_to_end(installer_options=options), 0)
        self.assert_installed_and_handed_off()
        self.assertFalse(self.prefix.install_dir().exists())
        self.assertEqual(self.run_to_end(installer_options=options), 0)
        self.assertEqual(len(self.server.requests(INSTALLER_PATH)), 1, "installed again")
        self.assertEqual(len(self.standins.main.values("message")), 2)

    def test_an_uninstall_entry_an_ansi_installer_made_is_read_in_its_spelling(self):
        options = f"ansi=1;register=1;dir=C:\\Games\\Main Downloader;version={LATEST}"
        self.assertEqual(self.run_to_end(installer_options=options), 0)
        self.assert_installed_and_handed_off()
        self.assertFalse(self.prefix.uninstall_key_exists(PRODUCT))
        self.assertEqual(self.run_to_end(installer_options=options), 0)
        self.assertEqual(len(self.server.requests(INSTALLER_PATH)), 1, "installed again")
        self.assertEqual(self.standins.main.values("exe")[-1].lower(), "c:\\games\\main downloader\\varari.exe")

    def test_a_caption_that_is_not_gbk_is_shown_with_replacement_characters(self):
        # Each byte that starts no GBK character stands for one, seen as such.
        text = gbk(skinned_config(self.server).replace(f"caption={CAPTION}", "caption=@"))
        broken = b"caption=\xC0\xBD\xFF\xB4\xA8 2010\xC0"
        self.server.route("/pdrop2/pdrop.dat", body=text.replace(b"caption=@", broken))
        self.serve_installer(self.installer, seconds=60)  # the window stays while it is read
        self.start_pdrop()
        self.wait_for_window()
        titled = self.display.visible_windows_named("^澜.*川 2010")
        self.assertTrue(titled, "no window bears the caption")
        self.assertEqual(self.display.xdotool("getwindowname", titled[0]).stdout.rstrip("\n"), "澜\ufffd川 2010\ufffd")

    def test_the_cancel_question_reads_as_written(self):
        self.serve_installer(self.installer, seconds=60)
        proc = self.start_pdrop()
        self.wait_for_window()
        self.display.xdotool("mousemove", str(WINDOW_LEFT + 360), str(WINDOW_TOP + 10), "click", "1")
        self.assertTrue(self.question_box(), "no question box titled as written")
        record = Record(self.prefix.work / "question.record.txt")
        shown = self.prefix.run(BUILD / "standin_taskbar.exe", ["#32770", "texts"],
                                extra_env={"PDROP_STANDIN_WINDOW_TEXT_RECORD": self.prefix.windows_path(record.path)})
        self.assertEqual(shown.returncode, 0)
        self.assertEqual(record.values("title"), ["下载器"])
        self.assertIn(QUESTION, record.values("text"))
        self.answer_question("y")
        proc.communicate(timeout=30)
        self.assertEqual(proc.returncode, 0)
        self.assertEqual(self.standins.installer.lines(), [])


class EnglishWindows(OnAnotherCodePage):
    locale = "en_US.UTF-8"


class TraditionalChineseWindows(OnAnotherCodePage):
    locale = "zh_TW.UTF-8"


class CyrillicProfileOnEnglishWindows(OnAnotherWindows):
    """A user name the ANSI code page cannot hold (GBK can)."""
    locale = "en_US.UTF-8"
    user = "Пётр"


class KoreanProfileOnChineseWindows(OnAnotherWindows):
    """A user name neither the ANSI code page nor GBK can hold."""
    locale = LOCALE
    user = "민수"
    profile_in_gbk = False


# The bases only carry the scenarios: each runs on the Windows its subclasses name.
del OnAnotherWindows, OnAnotherCodePage

if __name__ == "__main__":
    unittest.main()
