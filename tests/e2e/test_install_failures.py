"""The install path when downloads fail: refused addresses and installers, the window that
waits after a failed round, and attempts that continue what the last one kept."""

import unittest

from harness import EXE, WAITING_FOR_THE_PLAYER, close_to, signed_installer, wait_closing_a_failed_window, wait_for
from install_scenario import (BACKGROUND, FAILED_ROUND, INSTALLER_PATH, WINDOW_LEFT, WINDOW_TOP, InstallPath,
                              skinned_config)


class FailedDownloads(InstallPath):
    def test_no_network_three_failed_attempts_then_the_window_waits(self):
        # Nothing answers: no configuration, no pictures, no installer; the proxy that
        # stands for the internet refuses every connection.
        proc = self.prefix.start(EXE, ["http://127.0.0.1:9/pdrop2/"],
                                 extra_env=dict(self.env(), http_proxy="http://127.0.0.1:9"))
        self.addCleanup(lambda: proc.poll() is None and proc.kill())
        self.assertEqual(wait_closing_a_failed_window(self.prefix, proc, self.log, 180), 0)
        self.assertEqual(self.log_lines(), FAILED_ROUND)
        self.assertEqual(self.server.requests(), [])
        self.assert_nothing_left_behind()

    def test_configured_and_built_in_addresses_failing_make_six_requests(self):
        self.server.route(INSTALLER_PATH, status=503)
        self.assertEqual(self.run_to_end(), 0)
        self.assertEqual(self.log_lines(), FAILED_ROUND)
        hosts = [r["host"] for r in self.server.requests(INSTALLER_PATH)]
        self.assertEqual(hosts.count("update.example.com"), 3)
        self.assertEqual(len(hosts), 6)

    def test_refused_installers_are_never_started(self):
        for who in ("unsigned", "tampered", "foreign"):
            with self.subTest(installer=who):
                self.server.reset()
                self.serve_config(general=skinned_config(self.server))
                self.server.route("/pdrop2/header.png", status=404)
                self.server.route("/pdrop2/background.png", status=404)
                self.server.route(INSTALLER_PATH, file=str(signed_installer(who)))
                self.log.write_bytes(b"")
                self.assertEqual(self.run_to_end(), 0)
                lines = self.log_lines()
                self.assertEqual(lines.count("Download dazarad.exe failed"), 3, lines)
                self.assertNotIn("Executing varari.exe", lines)
                self.assertTrue(all(line.startswith("dazarad.exe refused: ") for line in lines
                                    if "refused" in line), lines)
                self.assertEqual(self.standins.installer.lines(), [])
                self.assert_nothing_left_behind()

    def test_installer_exit_code_1_means_no_hand_off(self):
        self.assertEqual(self.run_to_end(installer_options="exit=1"), 0)
        self.assertEqual(self.standins.installer.values("exit"), ["1"])
        self.assertEqual(self.log_lines(), [
            "Start download dazarad.exe, 0",
            "Executing varari.exe",
            "Download dazarad.exe complete successful",
        ])
        self.assertEqual(self.standins.main.lines(), [])


class FailedRound(InstallPath):
    """After the last failed attempt the window stays and says so; the player tries again
    once the connection is back, or closes it without a question, as nothing runs."""

    def setUp(self):
        super().setUp()
        # No description of its own: the line is bare until the failure is told on it.
        self.serve_config(general=skinned_config(self.server).replace("description=正在准备下载 %s\n", ""))
        self.server.route(INSTALLER_PATH, status=503)
        self.standins.use_taskbar_list()

    def description_ink(self):
        """Light text pixels on the description line, below the bar."""
        shot = self.screenshot("description")
        return shot.count(WINDOW_LEFT + 14, WINDOW_TOP + 120, WINDOW_LEFT + 300, WINDOW_TOP + 140,
                          lambda rgb: not close_to(BACKGROUND, 60)(rgb))

    def wait_for_the_failure(self):
        proc = self.start_pdrop()
        self.wait_for_window()
        self.assertTrue(wait_for(lambda: self.log_lines()[-1:] == [WAITING_FOR_THE_PLAYER], 120), self.log_lines())
        self.assertIsNone(proc.poll(), "the window closed after the failed round")
        return proc

    def assert_second_round_installs(self, proc):
        proc.communicate(timeout=180)
        self.assertEqual(proc.returncode, 0)
        self.assert_installed_and_handed_off()
        self.assertEqual(self.log_lines()[:len(FAILED_ROUND) + 2], FAILED_ROUND + [
            "Start download dazarad.exe, 0", "Executing varari.exe"])
        self.assertEqual(self.log_lines()[-1], "Download dazarad.exe complete successful")

    def test_the_window_tells_the_failure_and_enter_tries_again(self):
        proc = self.wait_for_the_failure()
        self.assertTrue(wait_for(lambda: self.description_ink() > 50, 10), "no failure text")
        self.assertEqual(self.standins.taskbar.values("state")[-1], "4")  # the error state
        found = self.display.visible_windows_named("^澜川下载器 2010$")
        self.assertTrue(found, "no window named by the caption")
        self.serve_installer("publisher")  # the connection is back
        self.display.xdotool("key", "--window", found[0], "Return")
        self.assert_second_round_installs(proc)

    def test_one_click_on_the_window_tries_again(self):
        proc = self.wait_for_the_failure()
        self.serve_installer("publisher")
        self.display.xdotool("mousemove", str(WINDOW_LEFT + 385), str(WINDOW_TOP + 130), "click", "1")
        self.assert_second_round_installs(proc)

    def test_closing_after_the_failure_asks_nothing(self):
        proc = self.wait_for_the_failure()
        self.display.xdotool("mousemove", str(WINDOW_LEFT + 360), str(WINDOW_TOP + 10), "click", "1")
        proc.communicate(timeout=30)
        self.assertEqual(proc.returncode, 0)
        self.assertEqual(self.log_lines(), FAILED_ROUND)
        self.assertEqual(self.standins.installer.lines(), [])


def request_header(request, name):
    """The value of the header `name` in a logged request, or None."""
    return next((v for k, v in request["headers"] if k.lower() == name.lower()), None)


class Resume(InstallPath):
    """A line that drops part-way. The configuration names no installer address, so every
    attempt asks the built-in one, and the next attempt can continue what the last kept."""

    ETAG = {"ETag": '"v1"'}

    def setUp(self):
        super().setUp()
        self.serve_config(general=skinned_config(self.server).replace(f"url={self.server.url(INSTALLER_PATH)}\n", ""))
        self.body = signed_installer("publisher").read_bytes()
        self.cut = len(self.body) * 6 // 10

    def serve(self, *answers):
        self.server.route(INSTALLER_PATH, sequence=[dict(body=self.body, **a) for a in answers])

    def asked(self, name="Range"):
        return [request_header(r, name) for r in self.server.requests(INSTALLER_PATH)]

    def assert_installed_after(self, failed_attempts):
        self.assertEqual(self.run_to_end(), 0)
        self.assert_installed_and_handed_off()
        lines = self.log_lines()
        self.assertEqual(lines[:1 + failed_attempts],
                         ["Start download dazarad.exe, 0"] + ["Download dazarad.exe failed"] * failed_attempts)
        self.assertEqual(lines[1 + failed_attempts], "Executing varari.exe")
        self.assertEqual(lines[-1], "Download dazarad.exe complete successful")
        self.assert_nothing_left_behind()

    def taskbar_states(self):
        """The taskbar button's progress states in order, repeats left out, and its values."""
        states = []
        for state in self.standins.taskbar.values("state"):
            if not states or states[-1] != state:
                states.append(state)
        return states, [int(v.split("/")[0]) for v in self.standins.taskbar.values("value")]

    def fresh_run(self):
        """Between the cases of a table: a new log, new records, new answers."""
        self.server.reset()
        self.serve_config(general=skinned_config(self.server).replace(f"url={self.server.url(INSTALLER_PATH)}\n", ""))
        self.server.route("/software2.xml", body=b"<software/>")
        self.log.write_bytes(b"")
        for record in (self.standins.installer, self.standins.main):
            record.path.unlink(missing_ok=True)

    def test_a_cut_then_206_continues_and_the_installer_runs(self):
        self.standins.use_taskbar_list()
        self.serve({"cut_at": self.cut, "headers": self.ETAG, "ranges": True},
                   {"headers": self.ETAG, "ranges": True})
        self.assert_installed_after(failed_attempts=1)
        self.assertEqual(self.asked(), [None, f"bytes={self.cut}-"])
        self.assertEqual(self.asked("If-Range"), [None, '"v1"'])
        self.assertEqual(self.server.bytes_sent(INSTALLER_PATH), len(self.body))
        # Normal (2) while it runs, paused (8) between the attempts, none (0) once the
        # installer runs; the bar goes on from the bytes kept, never back.
        states, values = self.taskbar_states()
        self.assertEqual(states, ["2", "8", "2", "0"])
        self.assertEqual(values, sorted(values))
        self.assertGreater(values[-1], 9000)

    def test_a_whole_new_body_starts_over(self):
        cases = {
            "the range answered with 200": ({"headers": self.ETAG},),
            "a changed ETag": ({"headers": {"ETag": '"v2"'}, "ranges": True},),
        }
        for case, rest in cases.items():
            with self.subTest(case):
                self.fresh_run()
                self.serve({"cut_at": self.cut, "headers": self.ETAG, "ranges": True}, *rest)
                self.assert_installed_after(failed_attempts=1)
                self.assertEqual(self.asked(), [None, f"bytes={self.cut}-"])
                self.assertEqual(self.server.bytes_sent(INSTALLER_PATH), self.cut + len(self.body))

    def test_a_206_that_is_not_the_rest_fails_and_the_next_attempt_starts_from_0(self):
        size = len(self.body)
        cases = {
            "wrong start": (self.cut + 1, f"bytes {self.cut + 1}-{size - 1}/{size}"),
            "wrong total": (self.cut, f"bytes {self.cut}-{size - 1}/{size + 1}"),
        }
        for case, (start, content_range) in cases.items():
            with self.subTest(case):
                self.fresh_run()
                self.server.route(INSTALLER_PATH, sequence=[
                    {"body": self.body, "cut_at": self.cut, "headers": self.ETAG},
                    {"status": 206, "body": self.body[start:], "headers": dict(self.ETAG, **{
                        "Content-Range": content_range})},
                    {"body": self.body, "headers": self.ETAG},
                ])
                self.assert_installed_after(failed_attempts=2)
                self.assertEqual(self.asked(), [None, f"bytes={self.cut}-", None])

    def test_without_a_validator_nothing_is_asked_for_again(self):
        self.serve({"cut_at": self.cut, "ranges": True}, {"ranges": True})
        self.assert_installed_after(failed_attempts=1)
        self.assertEqual(self.asked(), [None, None])

    def test_the_partial_file_is_never_started_when_every_attempt_is_cut(self):
        quarter = len(self.body) // 4
        self.standins.use_taskbar_list()
        self.serve({"cut_at": quarter, "headers": self.ETAG, "ranges": True})
        self.assertEqual(self.run_to_end(), 0)
        self.assertEqual(self.log_lines(), FAILED_ROUND)
        self.assertEqual(self.asked(), [None, f"bytes={quarter}-", f"bytes={2 * quarter}-"])
        self.assertEqual(self.standins.installer.lines(), [])
        self.assertEqual(self.taskbar_states()[0], ["2", "8", "2", "8", "2", "4"])  # error (4) at the end
        self.assert_nothing_left_behind()


if __name__ == "__main__":
    unittest.main()
