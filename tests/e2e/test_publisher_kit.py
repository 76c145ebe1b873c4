"""A publisher's own release, end to end, for a game other than the kit's and with a key
of its own: settings file -> site/release (built, signed, verified) -> site/tag for a
second game (still verifying) -> each program under Wine names its own game, fetches
its own game's configuration and hands over its own task."""

import hashlib
import os
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

from harness import E2E, PUBLISHER, ROOT, Display, Scenario, StandIns, signed_installer, signing_dir, wait_for

SITE = ROOT / "site"
BUILD_GAME, TAGGED_GAME = 42, 43
BUILD_TITLE, TAGGED_TITLE = "月光港湾", "星海远航"
QUESTION_TITLE = "月光下载"
SERVER = "http://games.example.net"
INSTALLER_PATH = "/download/dazarad.exe"
# The installer arrives this long after it is asked for: the window waits at 0 meanwhile.
INSTALLER_DELAY = 12


def run_kit(*args):
    done = subprocess.run([sys.executable, *map(str, args)], capture_output=True, text=True, timeout=3600,
                          env=dict(os.environ, PYTHONDONTWRITEBYTECODE="1"))
    if done.returncode != 0:
        raise AssertionError(f"{args[0]} failed: {done.stderr}")
    return done


def verify(program):
    return subprocess.run(["osslsigncode", "verify", "-in", str(program), "-CAfile", str(signing_dir() / "ca.crt")],
                          capture_output=True, text=True)


class PublisherRelease(Scenario):
    @classmethod
    def setUpClass(cls):
        E2E.mkdir(parents=True, exist_ok=True)
        cls.work = tempfile.TemporaryDirectory(prefix="publisher-kit-", dir=E2E)
        folder = Path(cls.work.name)
        cls.key = folder / "config.pem"
        run_kit(SITE / "sign-config", "new-key", cls.key)
        signing = signing_dir()
        (folder / "chain.pem").write_bytes((signing / "publisher.crt").read_bytes() + (signing / "ca.crt").read_bytes())
        pin = subprocess.run([str(ROOT / "tools" / "make-test-signing"), "pin", str(signing), PUBLISHER],
                             check=True, capture_output=True, text=True, timeout=300).stdout.strip()
        settings = folder / "settings.ini"
        settings.write_text(f"""[release]
server = {SERVER}/
game = {BUILD_GAME}
title = {BUILD_TITLE}
question_title = {QUESTION_TITLE}
publisher = {PUBLISHER}
config_keys = config.pem
signing_key = config.pem
publisher_pins = {pin}
code_signing_cert = chain.pem
code_signing_key = {signing / 'publisher.key'}
verify_ca = {signing / 'ca.crt'}
""", encoding="utf-8")
        run_kit(SITE / "release", settings, "--out", folder / "out", "--build-dir", folder / "build")
        cls.programs = {BUILD_GAME: folder / "out" / "pdrop2.exe", TAGGED_GAME: folder / "out" / "pdrop2-43.exe"}
        run_kit(SITE / "tag", cls.programs[BUILD_GAME], TAGGED_GAME, "--output", cls.programs[TAGGED_GAME])

    @classmethod
    def tearDownClass(cls):
        cls.work.cleanup()

    def setUp(self):
        super().setUp()
        self.display = Display("1024x768x24", log=self.prefix.display_output)
        self.addCleanup(self.display.stop)
        self.prefix.show_on(self.display)
        self.standins = StandIns(self.prefix)
        self.serial = 1

    def signed(self, text, name):
        """A configuration file as the publisher serves it: GBK, CR LF, signed with the release's key."""
        plain = Path(self.prefix.work) / f"{name.replace('/', '-')}.{self.serial}"
        plain.write_bytes("".join(line + "\r\n" for line in text.splitlines()).encode("gbk"))
        run_kit(SITE / "sign-config", "sign", "--key", self.key, "--name", name, "--serial", self.serial,
                "--valid-days", 30, plain)
        self.serial += 1
        return plain.read_bytes()

    def serve_site(self, game_files):
        self.server.reset()
        self.server.route("/software2.xml", body=b"<software/>")
        self.server.route(INSTALLER_PATH, file=str(signed_installer("publisher")), delay=INSTALLER_DELAY)
        self.server.route("/pdrop2/pdrop.dat", body=self.signed(
            "[forceupdate]\nlatest=9.0.0.0\n[ui]\ncaption=发行商下载\n; Only the title: the line is as narrow as the bar, which is narrow without a header.\ndescription=%s\nprogress=\n",
            "pdrop.dat"))
        for game, text in game_files.items():
            self.server.route(f"/pdrop2/games/{game}.dat", body=self.signed(text, f"games/{game}.dat"))

    def run_game(self, game, shot):
        """Runs the program of `game` with no main downloader installed: the window, its
        screenshot while the installer is on its way, the cancel question (answered no),
        then the install and the hand-off. Returns the window's pixels' SHA-256."""
        for record in (self.standins.main, self.standins.installer):
            record.path.unlink(missing_ok=True)
        env = dict(self.standins.env(), http_proxy=self.server.url("/"))
        proc = self.prefix.start(self.programs[game], [], extra_env=env)
        self.addCleanup(lambda: proc.poll() is None and proc.kill())
        window = wait_for(lambda: self.display.xdotool("search", "--onlyvisible", "--name", "^发行商下载$")
                          .stdout.split(), 60)
        self.assertTrue(window, f"no window; requests: {[r['path'] for r in self.server.requests()]}")
        wait_for(lambda: self.server.requests(INSTALLER_PATH), 30)
        geometry = dict(line.split("=", 1) for line in
                        self.display.xdotool("getwindowgeometry", "--shell", window[0]).stdout.split())
        crop = f"{geometry['WIDTH']}x{geometry['HEIGHT']}+{geometry['X']}+{geometry['Y']}"

        def painted():
            picture = self.display.screenshot(self.prefix.work / f"{shot}.png")
            pixels = subprocess.run(["convert", str(picture), "-crop", crop, "+repage", "rgb:-"], check=True,
                                    capture_output=True).stdout
            # Painted: the white window with dark text on it.
            return pixels if pixels.count(b"\xff") > len(pixels) // 2 and b"\x00\x00\x00" in pixels else None
        image = wait_for(painted, 20, interval=0.5)
        self.assertTrue(image, f"the window {crop} was not painted")
        image = hashlib.sha256(image).hexdigest()
        # The cancel question carries the build's question title.
        self.display.xdotool("key", "--window", window[0], "Escape")
        box = wait_for(lambda: self.display.xdotool("search", "--name", f"^{QUESTION_TITLE}$").stdout.split(), 20)
        self.assertTrue(box, "no cancel question titled as the settings say")
        self.display.xdotool("key", "--window", box[-1], "n")
        proc.communicate(timeout=240)
        self.assertEqual(proc.returncode, 0)
        return image

    def test_the_signed_release_and_its_tagged_copy_each_serve_their_own_game(self):
        for game in (BUILD_GAME, TAGGED_GAME):
            result = verify(self.programs[game])
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertNotEqual(hashlib.sha256(self.programs[BUILD_GAME].read_bytes()).digest(),
                            hashlib.sha256(self.programs[TAGGED_GAME].read_bytes()).digest())

        files = {BUILD_GAME: "[ui]\n", TAGGED_GAME: f"[ui]\ngameTitle={TAGGED_TITLE}\n"}
        shots = {}
        for game in (BUILD_GAME, TAGGED_GAME):
            with self.subTest(game=game):
                self.serve_site(files)
                shots[game] = self.run_game(game, f"game-{game}")
                asked = [r["path"] for r in self.server.requests() if r["path"].startswith("/pdrop2/games/")]
                self.assertEqual(asked, [f"/pdrop2/games/{game}.dat"])
                self.assertEqual(self.standins.main.wait_for("message"), [f"5108 {game} 0"])
        # The tagged copy's window with its file naming the build's title is the build's
        # window pixel for pixel; with its own title it is not.
        self.serve_site({TAGGED_GAME: f"[ui]\ngameTitle={BUILD_TITLE}\n"})
        same_title = self.run_game(TAGGED_GAME, "game-43-build-title")
        self.assertEqual(same_title, shots[BUILD_GAME])
        self.assertNotEqual(shots[TAGGED_GAME], shots[BUILD_GAME])


if __name__ == "__main__":
    unittest.main()
