"""The publisher's settings file: one INI file (UTF-8) that the release build, make-site
and the configuration check all read, so the site always follows the build it serves.

    [release]
    ; http://, a host and maybe a path, no trailing /: every address derives from it
    server = http://update.example.com
    ; the game of the build (a tag may name another), its title in the window and the
    ; cancel question, and that question's (and the taskbar button's) title
    game = 18
    title = 星砂传说
    question_title = 下载器
    ; the installer's signer and the version resource's CompanyName
    publisher = Example Game Publisher
    icon = art/pdrop2.ico
    product_name = pdrop2
    description = Game download bootstrap
    version = 2.0.0.0
    ; up to two configuration keys the build holds: PEM files (public or private) or
    ; base64 public keys, separated by ";"; the key make-site signs with; the key sets
    ; of builds still in the field, one a line (the site must serve every one of them)
    config_keys = keys/new.pem
    signing_key = keys/new.pem
    field_keys = keys/old.pem
    min_serial = 0
    ; up to four SHA-256 pins (64 hex digits) of the publisher's signing chain, ";" between
    publisher_pins = ...
    ; Authenticode for the release: certificate chain (PEM), key, the name of an
    ; environment variable with the key's password, an RFC 3161 time-stamp server
    ; (empty: none) and the roots the signature is verified against (empty: the system's)
    code_signing_cert = codesign/chain.pem
    code_signing_key = codesign/key.pem
    code_signing_password_env =
    timestamp_url = http://timestamp.example.com
    verify_ca =
    ; yes: a release without configuration keys, or without publisher pins, on purpose
    allow_unsigned_config = no
    allow_unpinned_publisher = no

Comments stand on lines of their own. Paths are relative to the settings file. Every value but server may be left out; the
build's defaults then apply.
"""

import configparser
import re
from dataclasses import dataclass, field
from pathlib import Path

SECTION = "release"
DEFAULTS = {
    "server": "http://update.example.com",
    "game": "18",
    "title": "星砂传说",
    "question_title": "下载器",
    "publisher": "Example Game Publisher",
    "product_name": "pdrop2",
    "description": "Game download bootstrap",
    "version": "2.0.0.0",
    "min_serial": "0",
}
KNOWN = set(DEFAULTS) | {"icon", "config_keys", "field_keys", "signing_key", "publisher_pins",
                         "code_signing_cert", "code_signing_key", "code_signing_password_env",
                         "timestamp_url", "verify_ca", "allow_unsigned_config", "allow_unpinned_publisher"}
MAX_GAME = 999999999


class SettingsError(Exception):
    """The settings file cannot be used as written; the message says where and why."""


@dataclass
class Settings:
    path: Path
    server: str
    game: int
    title: str
    question_title: str
    publisher: str
    icon: Path
    product_name: str
    description: str
    version: str
    config_keys: list  # base64 public keys
    field_keys: list   # one list of base64 public keys per build in the field
    signing_key: Path | None
    min_serial: int
    publisher_pins: list
    code_signing_cert: Path | None
    code_signing_key: Path | None
    code_signing_password_env: str
    timestamp_url: str
    verify_ca: Path | None
    allow_unsigned_config: bool
    allow_unpinned_publisher: bool
    notes: list = field(default_factory=list)

    def cmake_cache(self):
        """The build settings, as -D options of the CMake configure step."""
        values = {
            "PDROP_SERVER": self.server,
            "PDROP_GAME_NUMBER": str(self.game),
            "PDROP_GAME_TITLE": self.title,
            "PDROP_QUESTION_TITLE": self.question_title,
            "PDROP_PUBLISHER": self.publisher,
            "PDROP_ICON": str(self.icon),
            "PDROP_PRODUCT_NAME": self.product_name,
            "PDROP_FILE_DESCRIPTION": self.description,
            "PDROP_VERSION": self.version,
            "PDROP_CONFIG_KEYS": ";".join(self.config_keys),
            "PDROP_CONFIG_MIN_SERIAL": str(self.min_serial),
            "PDROP_PUBLISHER_PINS": ";".join(self.publisher_pins),
        }
        return [f"-D{name}:STRING={value}" for name, value in values.items()]

    def key_sets_in_field(self):
        """Every set of configuration keys a build in the field holds, this one's first."""
        sets = [self.config_keys] + self.field_keys
        return [keys for keys in sets if keys]


def normal_server(text, notes):
    server = text.strip()
    if server.endswith("/"):
        # Every built-in address is the server followed by an absolute path.
        server = server.rstrip("/")
        notes.append(f"server: the trailing / of {text!r} is left out")
    if not re.fullmatch(r"https?://[^/\s\"\\]+(/[^/\s\"\\]+)*", server):
        raise SettingsError(f"server {text!r} is not an http:// or https:// address")
    return server


def yes_no(name, text):
    lowered = text.strip().lower()
    if lowered in ("yes", "true", "1", "on"):
        return True
    if lowered in ("", "no", "false", "0", "off"):
        return False
    raise SettingsError(f"{name} {text!r} is neither yes nor no")


def key_list(name, text, folder, public_key):
    """Base64 public keys from PEM files or base64 texts, separated by ';'."""
    keys = []
    for item in filter(None, (part.strip() for part in text.split(";"))):
        if item.startswith("MFkw"):
            keys.append(item)
            continue
        path = folder / item
        if not path.is_file():
            raise SettingsError(f"{name}: no key file {path}")
        keys.append(public_key(path))
    if len(keys) > 2:
        raise SettingsError(f"{name}: at most two configuration keys")
    return keys


def load(path, public_key):
    """Reads the settings file at `path`; `public_key(pem_path)` gives a key's base64."""
    path = Path(path).resolve()
    parser = configparser.ConfigParser(interpolation=None)
    try:
        with open(path, encoding="utf-8") as stream:
            parser.read_file(stream)
    except (OSError, UnicodeDecodeError, configparser.Error) as error:
        raise SettingsError(f"{path}: {error}")
    if not parser.has_section(SECTION):
        raise SettingsError(f"{path}: no [{SECTION}] section")
    values = dict(parser.items(SECTION))
    unknown = sorted(set(values) - KNOWN)
    if unknown:
        raise SettingsError(f"{path}: unknown setting {', '.join(unknown)} (known: {', '.join(sorted(KNOWN))})")
    if "server" not in values:
        raise SettingsError(f"{path}: no server: every address of the build and the site derives from it")
    get = lambda name: values.get(name, DEFAULTS.get(name, "")).strip()
    folder = path.parent
    optional_path = lambda name: folder / get(name) if get(name) else None
    notes = []
    game = get("game")
    if not re.fullmatch(r"[1-9][0-9]{0,8}", game):
        raise SettingsError(f"game {game!r} is not a number from 1 to {MAX_GAME}")
    try:
        min_serial = int(get("min_serial"))
    except ValueError:
        raise SettingsError(f"min_serial {get('min_serial')!r} is not a whole number")
    for name in ("title", "question_title", "publisher", "product_name", "description"):
        if re.search(r'["\\]', get(name)):
            raise SettingsError(f"{name} {get(name)!r} holds a quote or a backslash")
        try:
            get(name).encode("gbk")
        except UnicodeEncodeError:
            raise SettingsError(f"{name} {get(name)!r} holds characters that GBK cannot write")
    if not re.fullmatch(r"\d+\.\d+\.\d+\.\d+", get("version")) or any(int(p) > 65535 for p in get("version").split(".")):
        raise SettingsError(f"version {get('version')!r} is not four numbers a.b.c.d of at most 65535")
    pins = [pin.strip().lower() for pin in get("publisher_pins").split(";") if pin.strip()]
    for pin in pins:
        if not re.fullmatch(r"[0-9a-f]{64}", pin):
            raise SettingsError(f"publisher pin {pin!r} is not 64 hexadecimal digits")
    icon = optional_path("icon") or Path(__file__).resolve().parent / "art" / "pdrop2.ico"
    if not icon.is_file():
        raise SettingsError(f"icon: no file {icon}")
    return Settings(
        path=path,
        server=normal_server(get("server"), notes),
        game=int(game),
        title=get("title"),
        question_title=get("question_title"),
        publisher=get("publisher"),
        icon=icon,
        product_name=get("product_name"),
        description=get("description"),
        version=get("version"),
        config_keys=key_list("config_keys", get("config_keys"), folder, public_key),
        field_keys=[key_list("field_keys", line, folder, public_key)
                    for line in get("field_keys").splitlines() if line.strip()],
        signing_key=optional_path("signing_key"),
        min_serial=min_serial,
        publisher_pins=pins,
        code_signing_cert=optional_path("code_signing_cert"),
        code_signing_key=optional_path("code_signing_key"),
        code_signing_password_env=get("code_signing_password_env"),
        timestamp_url=get("timestamp_url"),
        verify_ca=optional_path("verify_ca"),
        allow_unsigned_config=yes_no("allow_unsigned_config", get("allow_unsigned_config")),
        allow_unpinned_publisher=yes_no("allow_unpinned_publisher", get("allow_unpinned_publisher")),
        notes=notes,
    )
