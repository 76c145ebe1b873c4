"""Every transfer ends and none is answered from a cache: servers that trickle or never
stop, an address of another scheme, and the request headers that keep caches out."""

import time
import unittest

from harness import GAME_NUMBER, close_to, gbk
from install_scenario import BACKGROUND, INSTALLER_PATH, WINDOW_LEFT, WINDOW_TOP, InstallPath, skinned_config

GENERAL = "/pdrop2/pdrop.dat"
GAME = f"/pdrop2/games/{GAME_NUMBER}.dat"
# How long the start-up fetches may take together, and a margin for Wine's start.
STARTUP_BOUND = 60
MARGIN = 25


class HostileServers(InstallPath):
    """Without its configuration the program finds no "latest" version, so the older copy
    installed counts as current and takes the quiet path; the game's file names a newer one,
    so the installer runs only if that file was read."""

    download_seconds = 10  # the window stays long enough to be seen

    def serve_general(self, **answer):
        self.serve_config(general=None, game=skinned_config(self.server))
        self.server.route(GENERAL, **answer)
        self.standins.install_main_downloader(self.prefix.install_dir(), "1.6.5.2282")

    def assert_installer_fetched_within(self, seconds):
        started = time.time()
        self.assertEqual(self.run_to_end(timeout=STARTUP_BOUND + 180), 0)
        requests = self.server.requests(INSTALLER_PATH)
        self.assertTrue(requests, "the installer was never fetched: the game's file was not read")
        self.assertLess(requests[0]["time"] - started, seconds)
        self.assert_installed_and_handed_off()

    def test_a_configuration_sent_a_byte_every_20_seconds_is_given_up(self):
        # Almost no progress: given up after the first half minute, long before the
        # shared minute runs out, so the game's file still gets its turn.
        self.serve_general(body=gbk("[ui]\r\ncaption=never\r\n"), trickle=20)
        self.assert_installer_fetched_within(STARTUP_BOUND)
        self.assertEqual(len(self.server.requests(GENERAL)), 1)

    def test_an_endless_configuration_fails_at_its_limit(self):
        self.serve_general(endless=True)
        self.assert_installer_fetched_within(MARGIN)

    def test_a_trickling_picture_counts_as_not_fetched_and_the_window_comes(self):
        self.server.route("/pdrop2/header.png", body=b"\x89PNG\r\n\x1a\n" + b"\0" * 100, trickle=20)
        proc = self.start_pdrop()
        started = time.monotonic()
        self.wait_for_window(STARTUP_BOUND + MARGIN)
        self.assertLess(time.monotonic() - started, STARTUP_BOUND + MARGIN)
        shot = self.screenshot("no header")
        self.assertTrue(close_to(BACKGROUND)(shot.pixel(WINDOW_LEFT + 200, WINDOW_TOP + 70)), "header drawn")
        proc.communicate(timeout=180)
        self.assertEqual(proc.returncode, 0)


class AddressesAndCaches(InstallPath):
    def test_an_installer_address_of_another_scheme_falls_back_to_the_built_in_one(self):
        self.serve_config(general=skinned_config(self.server).replace(
            f"url={self.server.url(INSTALLER_PATH)}", f"url=ftp://127.0.0.1:{self.server.port}{INSTALLER_PATH}"))
        self.assertEqual(self.run_to_end(), 0)
        self.assert_installed_and_handed_off()
        self.assertEqual([r["host"] for r in self.server.requests(INSTALLER_PATH)], ["update.example.com"])
        self.assertNotIn("Download dazarad.exe failed", self.log_lines())

    def test_requests_keep_the_local_cache_out_and_carry_no_cookies(self):
        # A cookie set by the first answer is not sent back: addresses are the server's
        # to choose, and the user's cookies are not. Freshness is left to the server's
        # own response headers, so nothing asks past a proxy's or CDN's cache either.
        self.server.route(GENERAL, body=gbk(skinned_config(self.server)),
                          headers={"Set-Cookie": "session=user-secret; Path=/"})
        self.assertEqual(self.run_to_end(), 0)
        self.assert_installed_and_handed_off()
        for path in (GENERAL, GAME, INSTALLER_PATH, "/software2.xml", "/pdrop2/header.png"):
            requests = self.server.requests(path)
            self.assertTrue(requests, path)
            for request in requests:
                headers = {name.lower(): value for name, value in request["headers"]}
                for name in ("cookie", "authorization", "cache-control", "pragma"):
                    self.assertNotIn(name, headers, (path, headers))
        cache = self.prefix.drive_c / "users" / "root" / "AppData" / "Local" / "Microsoft" / "Windows" / "INetCache"
        kept = [p for p in cache.rglob("*") if p.is_file() and p.name != "index.dat"]
        self.assertEqual(kept, [], "answers were kept in the local cache")


if __name__ == "__main__":
    unittest.main()
