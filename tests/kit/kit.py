"""What the kit's tests share: the kit's scripts loaded as modules, a publisher's own
folder with a settings file, a fresh configuration key and the throwaway code-signing
authority of tools/make-test-signing."""

import importlib.machinery
import importlib.util
import os
import subprocess
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
SITE = ROOT / "site"
PUBLISHER = "Example Game Publisher"
sys.dont_write_bytecode = True


def load_script(name, folder=SITE):
    loader = importlib.machinery.SourceFileLoader(name.replace("-", "_"), str(folder / name))
    module = importlib.util.module_from_spec(importlib.util.spec_from_loader(loader.name, loader))
    loader.exec_module(module)
    return module


release = load_script("release")
sign_config = load_script("sign-config")
settings_module = release.publisher_settings


class PublisherFolder:
    """A publisher's folder outside the kit: settings.ini, cfg.pem (a new configuration
    key) and the code-signing chain of a throwaway authority (signing/)."""

    def __init__(self, **settings):
        self._work = tempfile.TemporaryDirectory(prefix="pdrop2-kit-")
        self.path = Path(self._work.name)
        self.signing = self.path / "signing"
        subprocess.run([str(ROOT / "tools" / "make-test-signing"), "certs", str(self.signing), PUBLISHER],
                       check=True, capture_output=True, timeout=300)
        (self.path / "chain.pem").write_bytes((self.signing / "publisher.crt").read_bytes()
                                              + (self.signing / "ca.crt").read_bytes())
        self.pin = subprocess.run([str(ROOT / "tools" / "make-test-signing"), "pin", str(self.signing), PUBLISHER],
                                  check=True, capture_output=True, text=True, timeout=300).stdout.strip()
        sign_config.new_key(self.path / "cfg.pem")
        self.values = {
            "server": "http://games.example.net",
            "game": "42",
            "title": "月光港湾",
            "question_title": "月光下载",
            "publisher": PUBLISHER,
            "product_name": "月光港湾 下载器",
            "description": "Moon harbour download",
            "version": "3.1.4.1",
            "config_keys": "cfg.pem",
            "signing_key": "cfg.pem",
            "publisher_pins": self.pin,
            "code_signing_cert": "chain.pem",
            "code_signing_key": str(self.signing / "publisher.key"),
            "verify_ca": str(self.signing / "ca.crt"),
        }
        self.values.update(settings)
        self.write()

    def write(self, **changes):
        self.values.update(changes)
        # A value of several lines goes on indented lines, as INI files continue one.
        lines = ["[release]"] + [f"{name} = {value}".replace("\n", "\n    ") for name, value in self.values.items()
                                 if value is not None]
        self.settings = self.path / "settings.ini"
        self.settings.write_text("\n".join(lines) + "\n", encoding="utf-8")
        return self.settings

    def load(self):
        return settings_module.load(self.settings, sign_config.public_key)

    def cleanup(self):
        self._work.cleanup()


def source_epoch():
    return subprocess.run(["git", "-C", str(ROOT), "log", "-1", "--format=%ct"], check=True, capture_output=True,
                          text=True).stdout.strip()


def version_strings(program):
    """The StringFileInfo values of a program, read from its bytes (UTF-16 name, padding, value)."""
    data = Path(program).read_bytes()
    values = {}
    for name in ("CompanyName", "FileDescription", "FileVersion", "ProductName", "ProductVersion"):
        key = name.encode("utf-16-le") + b"\0\0"
        start = data.find(key)
        if start < 0:
            continue
        start += len(key)
        start += -start % 4
        end = start
        while data[end:end + 2] != b"\0\0":
            end += 2
        values[name] = data[start:end].decode("utf-16-le")
    return values


ENV = dict(os.environ, SOURCE_DATE_EPOCH=source_epoch())
