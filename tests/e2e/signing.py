"""What the scenarios sign, as the publisher would: the stand-in installer and programs
under the test code-signing authorities (tools/make-test-signing), the test web authority
and its server certificates, and configuration files under the test keys."""

import os
import shutil
import struct
import subprocess
import sys
import time
from pathlib import Path

from under_test import BUILD, E2E, EXE, KEYED_EXE, PLATFORM, PUBLISHER, ROOT, TOOLS

sys.path.insert(0, str(ROOT / "tools" / "standins"))
from set_file_version import set_file_version  # noqa: E402


def make_test_signing(*args, env=None):
    """Runs tools/make-test-signing; a failure says what the tool said."""
    done = subprocess.run([str(TOOLS / "make-test-signing"), *map(str, args)], env=env, capture_output=True,
                          text=True, timeout=300)
    if done.returncode != 0:
        raise RuntimeError(f"make-test-signing {args[0]} failed (exit {done.returncode}): "
                           f"{(done.stderr or done.stdout).strip()}")


def signing_dir():
    """The test code-signing authorities and leaves of the build (tools/make-test-signing
    certs): made when the build is configured, as the keyed program pins the test CA."""
    path = Path(os.environ.get("PDROP_TEST_SIGNING") or (KEYED_EXE or EXE).parent / "test-signing")
    make_test_signing("certs", path, PUBLISHER)
    return path


def tls_dir():
    """The test web authority and the server certificates, made once per build:
    tls-server.crt/.key chain to the authority, tls-untrusted.crt/.key to nothing."""
    path = BUILD / "e2e" / "tls"
    make_test_signing("tls", path)
    return path


def tls_files(trusted=True):
    """(certificate, key) for an https TestServer."""
    stem = tls_dir() / ("tls-server" if trusted else "tls-untrusted")
    return str(stem.with_suffix(".crt")), str(stem.with_suffix(".key"))


def trust_roots(prefix_path, env, roots):
    """Makes the root certificates (DER files) trusted machine-wide in a prefix."""
    make_test_signing("trust", *roots, env=dict(env, PDROP_WINEPREFIX=str(prefix_path), PDROP_PLATFORM=PLATFORM))


def trust_user_root(prefix_path, env):
    """Makes the test authority "user-ca" a root of the current user's store only."""
    make_test_signing("trust-user", signing_dir(),
                      env=dict(env, PDROP_WINEPREFIX=str(prefix_path), PDROP_PLATFORM=PLATFORM))


def signed_after(made, source):
    """Whether `made` was signed from `source` as it is, with the test authorities as
    they are: a set made anew (ca.der is its last file) signs everything again."""
    if not made.exists():
        return False
    return made.stat().st_mtime >= max(source.stat().st_mtime, (signing_dir() / "ca.der").stat().st_mtime)


def signed_installer(who="publisher"):
    """The stand-in installer as served: signed by "publisher", "foreign", "untrusted",
    "impostor" (the publisher's name from another authority the machine trusts) or
    "userroot" (the publisher's name from an authority only the user trusts),
    "unsigned", "tampered" (the publisher's signed copy with one code byte flipped), or
    "unstartable" (made for another processor, then signed by the publisher)."""
    final = E2E / f"installer-{who}.exe"
    source = BUILD / "standin_installer.exe"
    if signed_after(final, source):
        return final
    E2E.mkdir(parents=True, exist_ok=True)  # the demo may sign before any scenario ran
    # Made aside and moved in whole: scenarios running side by side may ask for it too.
    out = final.with_name(f"installer-{who}.{os.getpid()}.exe")
    if who == "unsigned":
        shutil.copyfile(source, out)
    elif who == "unstartable":
        _sign_unstartable(source, out)
    elif who == "tampered":
        out.write_bytes(_one_code_byte_flipped(signed_installer("publisher").read_bytes()))
    else:
        make_test_signing("sign", signing_dir(), who, source, out)
    out.replace(final)
    return final


def _sign_unstartable(source, out):
    """`source` marked as made for another processor, signed by the publisher into `out`."""
    data = bytearray(source.read_bytes())
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    struct.pack_into("<H", data, pe + 4, 0x01C4)  # ARM Thumb-2: no x86 system starts it
    unsigned = out.with_suffix(".unsigned")
    unsigned.write_bytes(bytes(data))
    make_test_signing("sign", signing_dir(), "publisher", unsigned, out)
    unsigned.unlink()


def _one_code_byte_flipped(image):
    """A PE image with the middle byte of its first section flipped."""
    data = bytearray(image)
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    first_section = pe + 24 + struct.unpack_from("<H", data, pe + 20)[0]
    raw_size, raw_pointer = struct.unpack_from("<II", data, first_section + 16)
    data[raw_pointer + raw_size // 2] ^= 0xFF
    return bytes(data)


def signed_standin(name, version=None, who="publisher"):
    """A stand-in program ("main_downloader", "uninstaller"...) given a file version when
    one is named, then signed by `who` (or left "unsigned"): the version must go in before
    the signature, which any later change would break."""
    source = BUILD / f"standin_{name}.exe"
    out = E2E / "signed" / f"{name}-{version or 'as-built'}-{who}.exe"
    if signed_after(out, source):
        return out
    out.parent.mkdir(parents=True, exist_ok=True)
    image = source.read_bytes()
    if version:
        image = set_file_version(image, version)
    # Made aside and moved in whole: scenarios running side by side may ask for it too.
    unsigned = out.with_suffix(f".{os.getpid()}.unsigned")
    made = out.with_suffix(f".{os.getpid()}.exe")
    unsigned.write_bytes(image)
    if who == "unsigned":
        unsigned.replace(made)
    else:
        make_test_signing("sign", signing_dir(), who, unsigned, made)
        unsigned.unlink()
    made.replace(out)
    return out


# The keyed program accepts configuration files signed with key1, the publisher kit's demo
# key, or key2 of the folder CONFIG_TEST_KEYS; other.pem there is a key it does not know.
CONFIG_TEST_KEYS = Path(os.environ.get("PDROP_CONFIG_TEST_KEYS") or (KEYED_EXE or EXE).parent / "config-test-keys")
DEMO_KEY = Path(os.environ.get("PDROP_DEMO_KEY") or ROOT / "keys" / "demo.pem")


def config_test_key(name):
    return DEMO_KEY if name == "key1" else CONFIG_TEST_KEYS / f"{name}.pem"


def sign_config(text, name, serial, key="key1", expires=None, pictures=None):
    """A configuration file (UTF-8 text in the test) as the publisher serves it signed:
    GBK with CR LF, signed by site/sign-config with the test key `key`; with `pictures`
    (folder, address it is served at), vouching for the pictures it names."""
    folder = BUILD / "e2e" / "signing-config"
    folder.mkdir(parents=True, exist_ok=True)
    plain = folder / f"{os.getpid()}-{time.monotonic_ns()}.dat"
    plain.write_bytes("".join(line + "\r\n" for line in text.splitlines()).encode("gbk"))
    command = [sys.executable, str(ROOT / "site" / "sign-config"), "sign", "--key", str(config_test_key(key)),
               "--name", name, "--serial", str(serial), str(plain)]
    if expires:
        command[-1:-1] = ["--expires", expires]
    if pictures:
        command[-1:-1] = ["--pictures", str(pictures[0]), "--served-at", pictures[1]]
    subprocess.run(command, check=True, capture_output=True, timeout=60)
    data = plain.read_bytes()
    plain.unlink()
    return data
