"""check_layers.py on a small source tree: includes that run up a layer or up the rooms of
install/ are reported at their file and line, a file of install/ outside its rooms is
reported, and the includes the layout allows are not."""

import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).parent))  # the checker is a script beside this test
import check_layers  # noqa: E402


class CheckLayersTest(unittest.TestCase):
    def found(self, files):
        with tempfile.TemporaryDirectory() as root:
            for name, text in files.items():
                path = Path(root, name)
                path.parent.mkdir(parents=True, exist_ok=True)
                path.write_text(text)
            return list(check_layers.violations(Path(root)))

    def test_allowed_includes_pass(self):
        self.assertEqual(self.found({
            "app/a.cpp": '#include "install/copy/lookup_win.h"\n#include "ui/b.h"\n',
            "install/copy/lookup_win.cpp": '#include "install/copy/lookup_win.h"\n#include "install/trust/t.h"\n',
            "install/process/p.cpp": '#include "install/rights/r.h"\n#include "config/c.h"\n',
            "install/trust/t.cpp": '#include "platform/x.h"\n#include <windows.h>\n',
        }), [])

    def test_each_fault_is_named_at_its_line(self):
        cases = [
            ("install/trust/t.cpp", '#include "install/rights/r.h"\n', "install/trust/t.cpp:1: install/trust/ includes install/rights/"),
            ("install/rights/r.cpp", '\n#include "install/copy/l.h"\n', "install/rights/r.cpp:2: install/rights/ includes install/copy/"),
            ("install/staging/s.cpp", '#include "ui/layout.h"\n', "install/staging/s.cpp:1: install/ includes ui/"),
            ("net/n.cpp", '#include "install/trust/t.h"\n', "net/n.cpp:1: net/ includes install/"),
            ("ui/u.cpp", '#include "install/run_log_win.h"\n', "ui/u.cpp:1: ui/ includes install/ outside its rooms"),
            ("app/a.cpp", '#include "check/finding.h"\n', "app/a.cpp:1: app/ includes check/"),
        ]
        for name, text, expected in cases:
            with self.subTest(name=name):
                self.assertEqual(self.found({name: text}), [expected])

    def test_a_file_outside_the_rooms_of_install_is_named(self):
        for name in ("install/loose.cpp", "install/attic/old.cpp", "install/trust/deep/t.cpp"):
            with self.subTest(name=name):
                found = self.found({name: ""})
                self.assertEqual(len(found), 1)
                self.assertTrue(found[0].startswith(f"{name}: install/ keeps its files in its rooms"), found[0])


if __name__ == "__main__":
    unittest.main()
