"""Checks that no source file turns off a check of a server's certificate or of an https
redirect: WinInet's ignore flags and security-flag option, libcurl's verify switches.
Usage: check_tls_strict.py SRC_DIR"""
import re
import sys
from pathlib import Path

LOOSENING = re.compile(r"\b(INTERNET_FLAG_IGNORE_\w+|SECURITY_FLAG_IGNORE_\w+|INTERNET_OPTION_SECURITY_FLAGS|"
                       r"CURLOPT_SSL_VERIFY(PEER|HOST|STATUS)|CURLOPT_PROXY_SSL_VERIFY\w*)\b")


def violations(src):
    for path in sorted(src.rglob("*")):
        if not path.is_file() or path.suffix not in (".cpp", ".h", ".in"):
            continue
        for number, line in enumerate(path.read_text(encoding="utf-8", errors="replace").splitlines(), 1):
            for match in LOOSENING.finditer(line):
                yield f"{path.relative_to(src)}:{number}: {match.group(0)}"


def main():
    found = list(violations(Path(sys.argv[1])))
    for line in found:
        print(line)
    print(f"{len(found)} place(s) that loosen the certificate check")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
