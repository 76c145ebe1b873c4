"""The stand-ins of the main downloader's programs, put where a scenario wants them."""

import shutil
from pathlib import Path

from prefix import host_windows_path
from records import Record
from signing import signed_standin
from under_test import BUILD, PROGRAM_REG_VIEW


class StandIns:
    """Puts the stand-in programs where the scenario wants them, each recording into
    its own file in the scenario's work folder."""

    def __init__(self, prefix):
        self.prefix = prefix
        self.main = Record(prefix.work / "main_downloader.record.txt")
        self.uninstaller = Record(prefix.work / "uninstaller.record.txt")
        self.installer = Record(prefix.work / "installer.record.txt")
        self.browser = Record(prefix.work / "browser.record.txt")
        self.taskbar = Record(prefix.work / "taskbar.record.txt")

    def env(self, main_options="", installer_options=""):
        """The stand-ins' settings. The stand-in installer puts a copy of the main
        downloader and uninstaller in place that is signed for the publisher, at the
        version its options name, unless they name other files."""
        if "main=" not in installer_options:
            version = dict(item.split("=", 1) for item in installer_options.split(";") if "=" in item).get(
                "version", "1.0.0.1")
            payload = (f"main={host_windows_path(signed_standin('main_downloader', version))};"
                       f"uninst={host_windows_path(signed_standin('uninstaller'))}")
            installer_options = f"{installer_options};{payload}" if installer_options else payload
        return {
            "PDROP_STANDIN_MAIN": main_options,
            "PDROP_STANDIN_MAIN_RECORD": self.prefix.windows_path(self.main.path),
            "PDROP_STANDIN_UNINSTALLER_RECORD": self.prefix.windows_path(self.uninstaller.path),
            "PDROP_STANDIN_INSTALLER": installer_options,
            "PDROP_STANDIN_INSTALLER_RECORD": self.prefix.windows_path(self.installer.path),
            "PDROP_STANDIN_BROWSER_RECORD": self.prefix.windows_path(self.browser.path),
            "PDROP_STANDIN_TASKBAR_RECORD": self.prefix.windows_path(self.taskbar.path),
        }

    TASKBAR_LIST = r"HKLM\Software\Classes\CLSID\{56FDF344-FD6D-11d0-958A-006097C9A090}\InprocServer32"

    def use_taskbar_list(self):
        """Makes the stand-in taskbar list, which records the progress a program shows on
        its taskbar button, the one the prefix registers for CLSID_TaskbarList, in the
        program's registry view."""
        target = self.prefix.drive_c / "standin" / "standin_taskbar_list.dll"
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(BUILD / "standin_taskbar_list.dll", target)
        for value in (("/ve", "/d", self.prefix.windows_path(target)), ("/v", "ThreadingModel", "/d", "Apartment")):
            r = self.prefix.reg("add", self.TASKBAR_LIST, *value, "/f", PROGRAM_REG_VIEW)
            assert r.returncode == 0, r.stderr

    def install_main_downloader(self, folder, version, with_uninstaller=True, who="publisher",
                                uninstaller_by=None):
        """Puts a "varari.exe" of the given file version (and "uninst.exe") into `folder`,
        signed by `who` (the uninstaller by `uninstaller_by`, else the same), or "unsigned"."""
        folder = Path(folder)
        folder.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(signed_standin("main_downloader", version, who), folder / "varari.exe")
        if with_uninstaller:
            shutil.copyfile(signed_standin("uninstaller", who=uninstaller_by or who), folder / "uninst.exe")
        return folder / "varari.exe"

    def start_running_main_downloader(self, version="1.0.0.1", options="exit_after_message=1;lifetime=120000"):
        """A main downloader that is already running (from a folder of its own) before
        the program starts; returns once its message window exists."""
        exe = self.install_main_downloader(self.prefix.drive_c / "running", version, with_uninstaller=False)
        record = Record(self.prefix.work / "running.record.txt")
        env = self.env(main_options=options)
        env["PDROP_STANDIN_MAIN_RECORD"] = self.prefix.windows_path(record.path)
        self.prefix.start(exe, extra_env=env)
        assert record.wait_for("window", timeout=60), "the running main downloader has no window"
        return record
