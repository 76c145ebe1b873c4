"""The install path's scenario: a machine without the main downloader, a server with the
signed installer and the skin, and what the scenarios look at on the screen."""

import re

from harness import (E2E, EXE, GAME_NUMBER, WAITING_FOR_THE_PLAYER, Display, Scenario, Screenshot, StandIns, close_to,
                     make_picture, signed_installer, wait_closing_a_failed_window, wait_for)

SCREEN = (1024, 768)
# Where a 400 x 200 window is centred on the test screen; a background picture keeps it.
WINDOW_LEFT = (SCREEN[0] - 400) >> 1
WINDOW_TOP = (SCREEN[1] - 200) >> 1
BACKGROUND = (40, 60, 90)
HEADER = (220, 120, 30)
INSTALLER_PATH = "/download/dazarad.exe"
# The run log of a round whose three attempts all failed.
FAILED_ROUND = ["Start download dazarad.exe, 0"] + ["Download dazarad.exe failed"] * 3 + [WAITING_FOR_THE_PLAYER]


def skinned_config(server):
    return f"""[forceupdate]
latest=1.6.5.2288
url={server.url(INSTALLER_PATH)}

[ui]
headerImg={server.url('/pdrop2/header.png')}
backgroundImg={server.url('/pdrop2/background.png')}
caption=澜川下载器 2010
captionColor=#ffffff
captionX=40
captionY=10
description=正在准备下载 %s
descriptionColor=#ffffff
progress=下载速度: %s/s, 剩余时间 %d 秒
progressColor=#ffffff
imgHeaderX=9
imgHeaderY=35
closeX=341
closeY=0
closeW=48
closeH=21
minimizeX=298
minimizeY=0
minimizeW=48
minimizeH=21
webLink1Text=认证信息
webLink1URL=http://license.example.com/notice?id=1
webLink1Color=#ffffff
webLink1X=45
webLink1Y=181
"""


class InstallPath(Scenario):
    """A machine without the main downloader, a server with the signed installer."""

    download_seconds = None  # how long the installer takes to arrive; None: at full speed
    installer = "publisher"

    def setUp(self):
        super().setUp()
        self.display = Display(f"{SCREEN[0]}x{SCREEN[1]}x24", log=self.prefix.display_output)
        self.addCleanup(self.display.stop)
        self.prefix.show_on(self.display)
        self.standins = StandIns(self.prefix)
        pictures = E2E / "pictures"
        pictures.mkdir(parents=True, exist_ok=True)
        self.server.route("/pdrop2/header.png", file=str(make_picture(pictures / "header.png", 372, 80, HEADER)))
        self.server.route("/pdrop2/background.png",
                          file=str(make_picture(pictures / "background.png", 390, 200, BACKGROUND)))
        self.server.route("/software2.xml", body=b"<software/>")
        self.serve_config(general=skinned_config(self.server))
        self.serve_installer(self.installer, seconds=self.download_seconds)
        self.log = self.enable_log()
        self.temp_before = self.user_temp_files()

    def serve_installer(self, who, path=INSTALLER_PATH, seconds=None, **answer):
        """Serves the stand-in installer signed by `who`, sent over `seconds` when given."""
        installer = signed_installer(who)
        throttle = max(1, installer.stat().st_size // seconds) if seconds else None
        self.server.route(path, file=str(installer), throttle=throttle, **answer)

    def env(self, installer_options="", main_options=""):
        env = self.standins.env(main_options=main_options, installer_options=installer_options)
        env["http_proxy"] = self.server.url("/")  # the built-in addresses reach the local server
        return env

    def start_pdrop(self, args=None, **env):
        args = [self.base_url()] if args is None else args
        proc = self.prefix.start(EXE, args, extra_env=self.env(**env))
        self.addCleanup(lambda: proc.poll() is None and proc.kill())
        self.pdrop = proc
        return proc

    def run_to_end(self, args=None, timeout=180, **env):
        """Runs the program to its end; a window left waiting after a failed round is closed."""
        return wait_closing_a_failed_window(self.prefix, self.start_pdrop(args, **env), self.log, timeout)

    def screenshot(self, name):
        return Screenshot(self.display.screenshot(self.prefix.work / f"{name}.png"))

    def wait_for_window(self, timeout=60):
        """Waits until the skin's background is on the screen."""
        inside = (WINDOW_LEFT + 200, WINDOW_TOP + 190)

        def shown():
            return close_to(BACKGROUND)(self.screenshot("wait").pixel(*inside))
        if not wait_for(shown, timeout, interval=0.5):
            output = self.prefix.output.read_bytes()[-2000:]
            fetched = [r["path"] for r in self.server.requests()]
            self.fail(f"the skinned window did not appear; fetched: {fetched}; run log: {self.log.read_bytes()!r}; "
                      f"exit code: {self.pdrop.poll()}; Wine's output: {output!r}")

    def wait_for_window_gone(self, timeout=20):
        inside = (WINDOW_LEFT + 200, WINDOW_TOP + 190)
        return wait_for(lambda: not close_to(BACKGROUND)(self.screenshot("gone").pixel(*inside)), timeout,
                        interval=0.5)

    def bar_fill(self, shot):
        """How far the progress bar is filled, in pixels, on its middle row."""
        bar_left, bar_top, bar_width = WINDOW_LEFT + 14, WINDOW_TOP + 145, 362
        row = bar_top + 10
        return shot.count(bar_left + 2, row, bar_left + bar_width - 2, row + 1,
                          lambda rgb: not close_to((255, 255, 255), 30)(rgb) and not close_to(BACKGROUND)(rgb))

    def user_temp_files(self):
        return {p for p in self.prefix.temp.rglob("*")}

    def assert_nothing_left_behind(self):
        """Nothing new in the user's temporary folder, and no staging folder left in the
        Windows folder's Temp."""
        self.assertEqual(sorted(self.user_temp_files() - self.temp_before), [])
        windows_temp = self.prefix.drive_c / "windows" / "temp"
        self.assertEqual(sorted(p.name for p in windows_temp.glob("pdrop-*")), [])

    def bar_moved_beyond(self, fill, name, timeout=30):
        """A screenshot whose progress bar is filled further than `fill`, once the download
        has moved it on (the first chunks of a slow download take seconds); None if it does
        not within `timeout`."""
        def moved():
            shot = self.screenshot(name)
            return shot if self.bar_fill(shot) > fill else None
        return wait_for(moved, timeout, interval=0.5)

    def question_box(self):
        """The cancel question's window, once it is there; None after 20 s. The minimised
        application window carries the same title on a bar about 20 pixels high: the
        question is the window named so that is taller than that."""
        def box():
            for window in self.display.xdotool("search", "--name", "^下载器$").stdout.split():
                size = self.display.xdotool("getwindowgeometry", window).stdout
                match = re.search(r"Geometry: (\d+)x(\d+)", size)
                if match and int(match.group(2)) > 60:
                    return window
            return None
        return wait_for(box, 20)

    def answer_question(self, key):
        box = self.question_box()
        self.assertTrue(box, "no question box")
        self.type_into(box, key)

    def type_into(self, window, key):
        """Presses a key as a player does, on the keyboard into the focused window: a key
        sent to a window (XSendEvent) can leave Wine's key state down, and the next question
        box to open then takes it for its own answer."""
        self.display.xdotool("windowfocus", "--sync", window)
        self.display.xdotool("key", key)

    def assert_installed_and_handed_off(self):
        self.assertEqual(self.standins.installer.values("args"), ["/S"])
        self.assertEqual(self.standins.main.wait_for("message"), [f"5108 {GAME_NUMBER} 0"])
