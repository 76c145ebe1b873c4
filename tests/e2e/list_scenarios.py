"""Prints the id of every scenario (module.Class.test_method) of the named modules, one a
line, so that ctest can run each on its own, side by side with the others: every scenario
has a prefix, a server and a display of its own."""

import sys
import unittest


def ids(suite):
    for test in suite:
        if isinstance(test, unittest.TestSuite):
            yield from ids(test)
        else:
            yield test.id()


if __name__ == "__main__":
    loader = unittest.TestLoader()
    for name in sys.argv[1:]:
        for test_id in ids(loader.loadTestsFromName(name)):
            print(test_id)
