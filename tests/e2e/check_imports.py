"""Checks that an exe imports only KnownDLLs.

The program runs elevated from a downloads folder, where a planted DLL would be
loaded before the program could restrict the search path. Usage:
check_imports.py OBJDUMP EXE
"""
import re
import subprocess
import sys

KNOWN_DLLS = {
    "kernel32.dll", "user32.dll", "gdi32.dll", "advapi32.dll", "shell32.dll",
    "ole32.dll", "oleaut32.dll", "msvcrt.dll", "comdlg32.dll", "shlwapi.dll",
    "rpcrt4.dll", "sechost.dll", "setupapi.dll", "ws2_32.dll", "imm32.dll",
}


def imported_dlls(objdump, exe):
    out = subprocess.run([objdump, "-p", exe], check=True, capture_output=True, text=True).stdout
    return {m.lower() for m in re.findall(r"DLL Name:\s*(\S+)", out)}


def main():
    objdump, exe = sys.argv[1], sys.argv[2]
    dlls = imported_dlls(objdump, exe)
    if not dlls:
        print(f"{exe}: no import table found")
        return 1
    foreign = sorted(dlls - KNOWN_DLLS)
    print(f"{exe} imports: {', '.join(sorted(dlls))}")
    if foreign:
        print(f"not KnownDLLs (must be loaded from System32 at run time): {', '.join(foreign)}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
