"""What the end-to-end scenarios share, in one import: a fresh Wine prefix per scenario, the
real pdrop2.exe run in it, the stand-in programs put in place, and readers for what a
person or a peer would see afterwards (exit code, run log, records, registry, files).

Each concern has a module of its own:
  under_test  the build under test, the Wine that runs it (PDROP_PLATFORM), the program's names
  signing     the signed stand-ins, the test authorities, signed configuration files
  prefix      a scenario's Wine prefix and the programs run in it
  records     what the stand-ins record, and waiting for it
  standins    the stand-in programs put where a scenario wants them
  scenario    the test case with a prefix and a local server of its own
  display     an X display of a scenario's own
  pictures    screenshots read and skin pictures made
  cpu_load    busy cores beside a run
"""

from cpu_load import CpuLoad  # noqa: F401
from display import Display  # noqa: F401
from pictures import Screenshot, close_to, make_picture  # noqa: F401
from prefix import LOCALE, USER, WinePrefix, host_windows_path, locale_exists  # noqa: F401
from records import Record, wait_for  # noqa: F401
from scenario import WAITING_FOR_THE_PLAYER, Scenario, wait_closing_a_failed_window  # noqa: F401
from signing import (CONFIG_TEST_KEYS, DEMO_KEY, config_test_key, make_test_signing, sign_config,  # noqa: F401
                     signed_after, signed_installer, signed_standin, signing_dir, tls_dir, tls_files, trust_roots,
                     trust_user_root)
from standins import StandIns  # noqa: F401
from under_test import (BUILD, COMPANY, DEPS, E2E, EXE, GAME_NUMBER, KEYED_EXE, MSG_WINDOW_CLASS,  # noqa: F401
                        ONE_REGISTRY_VIEW, PLATFORM, PRODUCT, PRODUCT_2010, PROGRAM_FILES, PROGRAM_FILES_32,
                        PROGRAM_REG_VIEW, PUBLISHER, ROOT, SERVER_ROOT, TOOLS, UNINSTALL_KEY, WINE, WINE_TOOLS,
                        WINESERVER, gbk)
