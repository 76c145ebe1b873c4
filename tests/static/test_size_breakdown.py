"""tools/size-breakdown on a small link map in GNU ld's format: every input piece is
counted once under its archive and output section, whether ld writes it on one line or
wraps a long section name onto the next; fill, discarded and debug sections count for
nothing."""

import importlib.machinery
import importlib.util
import io
import unittest
from pathlib import Path

TOOL = Path(__file__).resolve().parents[2] / "tools" / "size-breakdown"
loader = importlib.machinery.SourceFileLoader("size_breakdown", str(TOOL))
size_breakdown = importlib.util.module_from_spec(importlib.util.spec_from_loader("size_breakdown", loader))
loader.exec_module(size_breakdown)

MAP = """\
Archive member included to satisfy reference by file (symbol)

/usr/lib/libz.a(inflate.o)   libpng.a(pngrutil.c.obj) (inflate)

Linker script and memory map

LOAD /usr/lib/crt2.o
                0x00001000                        . = ALIGN (__section_alignment__)

.text           0x00401000     0x2000
 *(.text)
 .text          0x00401000      0x4e0 /usr/lib/crt2.o
                0x004014a0                WinMainCRTStartup
 .text$_ZN7install12LongFunctionNameEv
                0x004014e0      0x100 libpdrop_win.a(process_win.cpp.obj)
                0x004014e0                install::LongFunctionName()
 *fill*         0x004015e0        0x8 
 .text          0x004015e8      0x200 /usr/lib/libz.a(inflate.o)
 .text          0x004017e8      0x300 /usr/lib/libz.a(crc32.o)
 .text          0x00401ae8       0x40 CMakeFiles/pdrop2.dir/src/app/entry_win.cpp.obj

.rdata          0x00403000      0x400
 .rdata         0x00403000      0x100 /usr/lib/libz.a(crc32.o)
 .rdata$zzz     0x00403100        0x0 libpdrop_win.a(process_win.cpp.obj)
                0x00403100        0x4 LONG 0x0

/DISCARD/
 *(.debug$S)
 .eh_frame      0x00000000      0x999 libpdrop_win.a(http_win.cpp.obj)

.reloc          0x00404000      0x200
 .reloc         0x00404000      0x200 dll stuff

.debug_info     0x00405000     0x5000
 .debug_info    0x00405000     0x5000 /usr/lib/crt2.o
"""


class SizeBreakdown(unittest.TestCase):
    def test_pieces_by_archive_and_section(self):
        sections, pieces = size_breakdown.parse(MAP)
        self.assertEqual(sections, {".text": 0x2000, ".rdata": 0x400, ".reloc": 0x200})
        totals = {}
        for section, owner, member, size in pieces:
            key = (section, owner, member)
            totals[key] = totals.get(key, 0) + size
        self.assertEqual(totals, {
            (".text", "crt2.o", "crt2.o"): 0x4e0,
            (".text", "libpdrop_win.a", "process_win.cpp.obj"): 0x100,
            (".text", "libz.a", "inflate.o"): 0x200,
            (".text", "libz.a", "crc32.o"): 0x300,
            (".text", "(program objects)", "entry_win.cpp.obj"): 0x40,
            (".rdata", "libz.a", "crc32.o"): 0x100,
            (".reloc", "(base relocations)", "dll stuff"): 0x200,
        })

    def test_report_sums_each_archive(self):
        out = io.StringIO()
        size_breakdown.report(*size_breakdown.parse(MAP), members=2, out=out)
        rows = {line.split()[0]: line.split()[1:] for line in out.getvalue().splitlines() if line.startswith("  lib")}
        self.assertEqual(rows["libz.a"][:3], ["1.5", "1.3", "0.3"])  # total, .text, .rdata in KB
        self.assertIn("1.0  crc32.o", out.getvalue())

    def test_a_file_that_is_no_link_map_is_refused(self):
        with self.assertRaises(ValueError):
            size_breakdown.parse("just some text\n")


if __name__ == "__main__":
    unittest.main()
