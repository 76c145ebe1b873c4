"""The quiet path: with a current main downloader the program hands the game's task
over at once and shows nothing."""

import os
import subprocess
import time
import unittest

from harness import (EXE, GAME_NUMBER, ONE_REGISTRY_VIEW, PRODUCT, PRODUCT_2010, Scenario, StandIns,
                     wait_closing_a_failed_window, wait_for)

LATEST = "1.6.5.2288"
GENERAL = f"[forceupdate]\nlatest={LATEST}\n"


class QuietPathScenario(Scenario):
    def setUp(self):
        super().setUp()
        self.standins = StandIns(self.prefix)
        self.server.route("/software2.xml", body=b"<software/>")

    def run_pdrop(self, args=None, main_options="", timeout=120):
        env = self.standins.env(main_options=main_options)
        env["http_proxy"] = self.server.url("/")
        return super().run_pdrop(args, timeout=timeout, extra_env=env)

    def assert_handed_off(self, exe):
        messages = self.standins.main.wait_for("message")
        self.assertEqual(messages, [f"5108 {GAME_NUMBER} 0"])
        self.assertEqual(self.standins.main.values("args"), ["/u"])
        self.assertEqual(self.standins.main.values("exe")[0].lower(), self.prefix.windows_path(exe).lower())


class WhereTheCopyIsLookedUp(QuietPathScenario):
    """The shipped program is 32-bit: it reads the 32-bit registry view. Under WoW64, as
    players run it, an entry in the 64-bit view alone stays unseen; a pure 32-bit Windows
    has one view, which both names reach."""

    def test_copy_found_only_through_an_install_location_ending_in_a_separator(self):
        self.serve_config(general=GENERAL)
        exe = self.standins.install_main_downloader(self.prefix.drive_c / "Games" / "Main Downloader", LATEST)
        self.prefix.set_install_location(PRODUCT, "C:\\Games\\Main Downloader\\")
        self.assertEqual(self.run_pdrop().returncode, 0)
        self.assert_handed_off(exe)

    def test_local_appdata_behind_a_junction_is_a_copy_started_by_its_own_path(self):
        # Roaming profiles and moved data folders put a link on the way to AppData.
        self.serve_config(general=GENERAL)
        moved = self.prefix.drive_c / "Moved"
        exe = self.standins.install_main_downloader(moved / PRODUCT, LATEST)
        self.prefix.install_dir().parent.parent.mkdir(parents=True, exist_ok=True)
        os.symlink(moved, self.prefix.install_dir().parent)
        self.enable_log()
        self.assertEqual(self.run_pdrop().returncode, 0)
        self.assert_handed_off(exe)  # the path its handle names, not the link's
        self.assertNotIn("refused", " ".join(self.log_lines()))
        self.assertIn("software.xml updated", self.log_lines())
        self.assertEqual((exe.parent / "software.xml").read_bytes(), b"<software/>")
        self.assertEqual(self.server.requests("/download/dazarad.exe"), [])

    def test_copy_on_a_substituted_drive_is_a_copy(self):
        self.serve_config(general=GENERAL)
        exe = self.standins.install_main_downloader(self.prefix.drive_c / "Games" / "Main Downloader", LATEST)
        drive = self.prefix.path / "dosdevices" / "s:"
        if drive.exists() or drive.is_symlink():
            drive.unlink()
        os.symlink(self.prefix.drive_c / "Games", drive)
        self.prefix.set_install_location(PRODUCT, "S:\\Main Downloader")
        self.enable_log()
        self.assertEqual(self.run_pdrop().returncode, 0)
        self.assertNotIn("refused", " ".join(self.log_lines()))
        self.assertEqual(self.standins.main.wait_for("message"), [f"5108 {GAME_NUMBER} 0"])
        started = self.standins.main.values("exe")[0].lower()
        self.assertIn(started, (self.prefix.windows_path(exe).lower(), "s:\\main downloader\\varari.exe"))
        self.assertEqual((exe.parent / "software.xml").read_bytes(), b"<software/>")

    def test_install_location_in_the_64_bit_view_only(self):
        # No "latest": with a copy the quiet path hands off, without one it finds nothing.
        self.serve_config(general="[ui]\ncaption=x\n")
        exe = self.standins.install_main_downloader(self.prefix.drive_c / "Games" / "Main Downloader", LATEST)
        self.prefix.set_install_location(PRODUCT, "C:\\Games\\Main Downloader", view="/reg:64")
        self.enable_log()
        env = dict(self.standins.env(), http_proxy=self.server.url("/"))
        self.assertEqual(self.run_pdrop_to_the_end(env), 0)
        if ONE_REGISTRY_VIEW:
            self.assert_handed_off(exe)
        else:
            self.assertEqual([line for line in self.log_lines() if line.startswith("Executing")], [])
            self.assertEqual(self.standins.main.values("exe"), [])


class QuietPath(QuietPathScenario):
    def test_current_copy_is_handed_the_task_and_nothing_else_happens(self):
        self.serve_config(general=GENERAL)
        exe = self.standins.install_main_downloader(self.prefix.install_dir(), LATEST)
        log = self.enable_log()
        result = self.run_pdrop()
        self.assertEqual(result.returncode, 0)
        self.assert_handed_off(exe)
        window = self.standins.main.values("window")[0]
        self.assertEqual(self.log_lines(), [
            "software.xml updated",
            "Executing " + self.prefix.windows_path(exe),
            f"SendMessage {window}, 5108, {GAME_NUMBER}",
        ])
        self.assertEqual((exe.parent / "software.xml").read_bytes(), b"<software/>")
        self.assertEqual([r["path"] for r in self.server.requests() if r["path"].startswith("/pdrop2/")],
                         ["/pdrop2/pdrop.dat", f"/pdrop2/games/{GAME_NUMBER}.dat"])
        self.assertEqual(self.server.requests("/download/dazarad.exe"), [])
        self.assertTrue(log.exists())

    def test_copy_found_only_under_the_second_product_name(self):
        self.serve_config(general=GENERAL)
        exe = self.standins.install_main_downloader(self.prefix.install_dir(PRODUCT_2010), LATEST)
        self.enable_log()
        self.assertEqual(self.run_pdrop().returncode, 0)
        self.assert_handed_off(exe)
        # The software list belongs to the first product name, which has no folder: it
        # is not fetched, and nothing is written at the drive's root.
        self.assertEqual(self.server.requests("/software2.xml"), [])
        self.assertFalse((self.prefix.drive_c / "software.xml").exists())

    def test_lookup_creates_no_uninstall_keys(self):
        # No copy and no "latest" entry: the install path, whose installer is not there.
        self.serve_config(general="[ui]\ncaption=x\n")
        log = self.enable_log()
        env = dict(self.standins.env(), http_proxy=self.server.url("/"))
        proc = self.prefix.start(EXE, [self.base_url()], extra_env=env)
        self.addCleanup(lambda: proc.poll() is None and proc.kill())
        self.assertEqual(wait_closing_a_failed_window(self.prefix, proc, log, 120), 0)
        for product in (PRODUCT, PRODUCT_2010):
            self.assertFalse(self.prefix.uninstall_key_exists(product), product)

    def test_older_copy_with_main_downloader_running_and_no_forced_update(self):
        self.serve_config(general=GENERAL)
        exe = self.standins.install_main_downloader(self.prefix.install_dir(), "1.6.5.2282")
        running = self.standins.start_running_main_downloader()
        self.assertEqual(self.run_pdrop().returncode, 0)
        # Launched again with "/u" all the same; the message goes to the first window
        # of the class that is found.
        self.assertEqual(wait_for(lambda: self.standins.main.values("args"), 30), ["/u"])
        self.assertTrue(self.standins.main.values("exe")[0].lower().endswith("varari.exe"))
        received = wait_for(lambda: running.values("message") + self.standins.main.values("message"), 30)
        self.assertEqual(received, [f"5108 {GAME_NUMBER} 0"])
        del exe

    def test_no_log_file_means_no_log(self):
        self.serve_config(general=GENERAL)
        self.standins.install_main_downloader(self.prefix.install_dir(), LATEST)
        self.assertEqual(self.run_pdrop().returncode, 0)
        self.standins.main.wait_for("message")
        self.assertFalse((self.prefix.work / "pdrop2.log").exists())

    def test_software_list_failing_once_is_tried_again(self):
        self.serve_config(general=GENERAL)
        exe = self.standins.install_main_downloader(self.prefix.install_dir(), LATEST)
        (exe.parent / "software.xml").write_bytes(b"<old/>")
        self.server.route("/software2.xml", sequence=[{"status": 404}, {"body": "<new/>"}])
        self.enable_log()
        self.assertEqual(self.run_pdrop().returncode, 0)
        self.assertEqual(self.log_lines()[:2], ["update software.xml failed", "software.xml updated"])
        self.assertEqual((exe.parent / "software.xml").read_bytes(), b"<new/>")
        self.assertEqual([r["host"] for r in self.server.requests("/software2.xml")], ["update.example.com"] * 2)

    def test_main_downloader_whose_window_comes_late(self):
        self.serve_config(general=GENERAL)
        exe = self.standins.install_main_downloader(self.prefix.install_dir(), LATEST)
        self.enable_log()
        self.assertEqual(self.run_pdrop(main_options="delay=3000").returncode, 0)
        self.assert_handed_off(exe)
        window = self.standins.main.values("window")[0]
        self.assertEqual(self.log_lines()[-2:], ["Executing " + self.prefix.windows_path(exe),
                                                 f"SendMessage {window}, 5108, {GAME_NUMBER}"])

    def test_a_second_start_during_the_hand_off_lets_the_first_finish(self):
        self.serve_config(general=GENERAL)
        exe = self.standins.install_main_downloader(self.prefix.install_dir(), LATEST)
        self.enable_log()
        env = dict(self.standins.env(main_options="delay=5000"), http_proxy=self.server.url("/"))
        first = self.prefix.start(EXE, [self.base_url()], extra_env=env)
        self.addCleanup(lambda: first.poll() is None and first.kill())
        self.assertTrue(wait_for(lambda: self.standins.main.values("args"), 60), "the main downloader never started")
        self.assertEqual(self.prefix.run(EXE, [self.base_url()], extra_env=env).returncode, 0)
        self.assertEqual(first.wait(timeout=60), 0)
        self.assert_handed_off(exe)
        self.assertIn("Already running: it hands the task over", self.log_lines())
        self.assertEqual(len(self.server.requests(f"/pdrop2/games/{GAME_NUMBER}.dat")), 1)

    def test_main_downloader_that_never_answers_does_not_hold_the_program(self):
        self.serve_config(general=GENERAL)
        self.standins.install_main_downloader(self.prefix.install_dir(), LATEST)
        started = time.monotonic()
        result = self.run_pdrop(main_options="hang=600000;lifetime=0", timeout=180)
        self.assertEqual(result.returncode, 0)
        self.assertEqual(self.standins.main.values("message"), [f"5108 {GAME_NUMBER} 0"])
        self.assertEqual(self.standins.main.values("handled"), [])
        self.assertLess(time.monotonic() - started, 120)

    def test_log_that_cannot_be_written_is_skipped(self):
        self.serve_config(general=GENERAL)
        exe = self.standins.install_main_downloader(self.prefix.install_dir(), LATEST)
        folder_log = self.prefix.work / "pdrop2.log"
        folder_log.mkdir()
        self.assertEqual(self.run_pdrop().returncode, 0)
        self.assert_handed_off(exe)
        self.assertTrue(folder_log.is_dir())
        self.assertEqual(list(folder_log.iterdir()), [])

    def test_read_only_log_is_left_alone(self):
        self.serve_config(general=GENERAL)
        exe = self.standins.install_main_downloader(self.prefix.install_dir(), LATEST)
        log = self.enable_log()
        log.write_bytes(b"earlier run\r\n")
        # Root writes through a read-only bit; the immutable flag makes it read-only for real.
        if subprocess.run(["chattr", "+i", str(log)], capture_output=True).returncode != 0:
            self.skipTest("the file system has no immutable flag")
        self.addCleanup(subprocess.run, ["chattr", "-i", str(log)], capture_output=True)
        self.assertEqual(self.run_pdrop().returncode, 0)
        self.assert_handed_off(exe)
        self.assertEqual(log.read_bytes(), b"earlier run\r\n")

    def test_switch_lookalikes_do_not_skip_the_quiet_path(self):
        self.serve_config(general=GENERAL)
        exe = self.standins.install_main_downloader(self.prefix.install_dir(), LATEST)
        result = self.run_pdrop([self.base_url(), "testui", "-testui=1", "--testui"])
        self.assertEqual(result.returncode, 0)
        self.assert_handed_off(exe)


class Configuration(Scenario):
    """Where the configuration comes from, seen through the decision it leads to."""

    def setUp(self):
        super().setUp()
        self.standins = StandIns(self.prefix)
        self.server.route("/software2.xml", body=b"<software/>")

    def run_with_proxy(self, args, timeout=180):
        """Runs the program to its end; without a copy it installs, and a window left
        waiting after a failed round is closed. Returns the exit code."""
        env = self.standins.env()
        env["http_proxy"] = self.server.url("/")
        log = self.enable_log()
        proc = self.prefix.start(EXE, args, extra_env=env)
        self.addCleanup(lambda: proc.poll() is None and proc.kill())
        return wait_closing_a_failed_window(self.prefix, proc, log, timeout)

    def test_only_an_exact_http_prefix_replaces_the_built_in_base(self):
        for argument in ("HTTP://127.0.0.1/other/", " http://127.0.0.1/other/", "https://127.0.0.1/other/"):
            with self.subTest(argument=argument):
                self.server.reset()
                self.assertEqual(self.run_with_proxy([argument]), 0)
                hosts = {(r["host"], r["path"]) for r in self.server.requests() if r["path"].endswith(".dat")}
                self.assertEqual(hosts, {("update.example.com", "/pdrop2/pdrop.dat"),
                                         ("update.example.com", f"/pdrop2/games/{GAME_NUMBER}.dat")})

    def test_base_without_trailing_separator_and_with_percent_signs(self):
        base = self.server.url("/cfg%20dir/x")
        self.assertEqual(self.run_with_proxy([base]), 0)
        targets = [r["target"] for r in self.server.requests() if r["path"].endswith(".dat")]
        self.assertEqual(len(targets), 2)
        self.assertTrue(targets[0].endswith("/cfg%20dir/xpdrop.dat"), targets)
        self.assertTrue(targets[1].endswith(f"/cfg%20dir/xgames/{GAME_NUMBER}.dat"), targets)

    def test_per_game_file_alone_decides_when_the_general_one_is_missing(self):
        # The per-game file names a latest version above the installed copy and a
        # running main downloader is not there: without the general file the decision
        # still follows the per-game one (install path, so no hand-off happens).
        self.serve_config(general=None, game="[forceupdate]\nlatest=9.0.0.0\n0=1\n")
        self.server.route("/download/dazarad.exe", status=404)
        self.standins.install_main_downloader(self.prefix.install_dir(), LATEST)
        self.assertEqual(self.run_with_proxy([self.base_url()]), 0)
        self.assertEqual(self.standins.main.values("message"), [])

    def test_silent_server_is_given_up_and_the_run_goes_on(self):
        # The general file's server accepts and never answers; the game file arrives.
        self.server.route("/pdrop2/pdrop.dat", hang=True)
        self.server.route(f"/pdrop2/games/{GAME_NUMBER}.dat", body=b"[forceupdate]\r\nlatest=1.0.0.0\r\n")
        self.standins.install_main_downloader(self.prefix.install_dir(), "1.0.0.0")
        self.assertEqual(self.run_with_proxy([self.base_url()]), 0)
        self.assertEqual(self.standins.main.wait_for("message"), [f"5108 {GAME_NUMBER} 0"])

    def test_unreachable_server_keeps_the_built_in_values(self):
        # No "latest" entry: the installed copy counts as current and gets the task.
        exe = self.standins.install_main_downloader(self.prefix.install_dir(), "1.0.0.0")
        started = time.monotonic()
        result = self.prefix.run(EXE, ["http://127.0.0.1:9/pdrop2/"],
                                 extra_env=self.standins.env())
        self.assertEqual(result.returncode, 0)
        self.assertEqual(self.standins.main.wait_for("message"), [f"5108 {GAME_NUMBER} 0"])
        self.assertEqual(self.standins.main.values("exe")[0].lower(), self.prefix.windows_path(exe).lower())
        self.assertLess(time.monotonic() - started, 90)



class BehindAProxyThatLogsOn(QuietPathScenario):
    """Offices and internet cafés put a proxy that asks for a logon between the player and
    the server: the program logs on with the proxy settings' user and gets the game."""

    def test_the_fetches_log_on_after_a_407_and_the_task_is_handed_off(self):
        self.serve_config(general=GENERAL)
        exe = self.standins.install_main_downloader(self.prefix.install_dir(), LATEST)
        self.server.require_proxy_login("player", "letmein")
        env = self.standins.env()
        env["http_proxy"] = "http://player:letmein@127.0.0.1:%d/" % self.server.port
        self.assertEqual(super(QuietPathScenario, self).run_pdrop(extra_env=env).returncode, 0)
        self.assert_handed_off(exe)
        self.assertEqual((exe.parent / "software.xml").read_bytes(), b"<software/>")
        asked = [r["status"] for r in self.server.requests("/software2.xml")]
        self.assertEqual(asked[-1], None, "the proxy turned the last request away")
        self.assertIn(407, asked, "the proxy never asked for the logon")


if __name__ == "__main__":
    unittest.main()
