# MinGW build: the program, its Win32 edge, the Windows-side tests under Wine,
# the stand-ins of the main downloader's programs and the end-to-end scenarios.
# -Oz: the smallest code, also where it costs a few instructions' time.
set(PRODUCT_FLAGS -Oz -fno-exceptions -fno-rtti -D__USE_MINGW_ANSI_STDIO=0)
# Each object would otherwise keep private copies of the string members it uses: -Os
# folds a constructor's two entry points into one local body, and scalar-replacement
# clones are local too, so the linker cannot merge them (8 KB of the release exe).
# Globals set to zero stay out of the file only without data sections on this target.
list(APPEND PRODUCT_FLAGS -fno-declone-ctor-dtor -fno-ipa-sra -fno-data-sections)
# A function called once stays a function: inlined into its caller, it only lengthens
# that caller's live ranges and spills (1.5 KB of the release exe).
list(APPEND PRODUCT_FLAGS -fno-inline-functions-called-once)
# The PE linker keeps every unwind table entry and, through it, every function; the
# 64-bit ABI needs them to unwind longjmp, 32-bit Windows does not. Nor does 32-bit
# Windows promise any caller more than a 4-byte aligned stack: keeping it 16-byte
# aligned only pads every frame.
set(STACK_ALIGNMENT)
if(PDROP_TRIPLE STREQUAL "i686-w64-mingw32")
  set(STACK_ALIGNMENT -mpreferred-stack-boundary=2)
  list(APPEND PRODUCT_FLAGS -fno-asynchronous-unwind-tables -fno-unwind-tables ${STACK_ALIGNMENT})
endif()
# The program's own code is C++20: up to C++17 the library declares std::string and
# std::wstring as instantiated inside itself, and using them links its whole prebuilt
# string code, with unwind tables that keep the exception runtime and the unwinder
# alive. Instantiated here, only the members the program calls remain.
# Optimised across files at link time, together with the libraries built the same way
# (tools/setup), the program keeps only what a call reaches. The objects carry ordinary
# code too, for the programs that link them without (ordinary_link below).
function(product_code target)
  target_compile_options(${target} PRIVATE ${PRODUCT_FLAGS} -ffat-lto-objects)
  set_target_properties(${target} PROPERTIES CXX_STANDARD 20 INTERPROCEDURAL_OPTIMIZATION ON)
endfunction()
# The check tool, the tests and the benchmarks link the program's code as ordinary code:
# the 32-bit linker takes a function that an optimised and an ordinary object both
# define for two, and GCC 12 fails to optimise the check tool's code across files.
function(ordinary_link target)
  target_link_options(${target} PRIVATE -fno-lto)
endfunction()
product_code(pdrop_core)

# Only KnownDLLs may be imported: everything else is loaded from System32 at run time.
set(KNOWN_DLL_LIBS kernel32 user32 gdi32 advapi32 shell32 ole32 oleaut32 uuid)

# The program's own runtime support goes into the program alone.
set(RUNTIME_SUPPORT ${CMAKE_SOURCE_DIR}/src/app/runtime_support_win.cpp)
# The guards of function-local statics go into the program and, to be tested, into the
# Windows-side tests.
set(STATIC_GUARD ${CMAKE_SOURCE_DIR}/src/app/static_guard_win.cpp)
list(REMOVE_ITEM WIN_SOURCES ${RUNTIME_SUPPORT} ${STATIC_GUARD})
add_library(pdrop_win STATIC ${WIN_SOURCES})
product_code(pdrop_win)
target_link_libraries(pdrop_win PUBLIC pdrop_core ${KNOWN_DLL_LIBS})

set(STATIC_LINK -static -static-libgcc -static-libstdc++ -Wl,--gc-sections)
# The shipped programs' link; for 32 bits its own linker script drops the C runtime's
# unwind tables and packs the tiny runtime tables into .rdata. The whole program is
# optimised as one piece: split up, each piece keeps its own copies.
set(PRODUCT_LINK ${STATIC_LINK} $<$<CONFIG:MinSizeRel,Release>:-s> -Oz -flto-partition=one ${STACK_ALIGNMENT})
set(PRODUCT_LINKER_SCRIPT)
if(PDROP_TRIPLE STREQUAL "i686-w64-mingw32")
  set(PRODUCT_LINKER_SCRIPT ${CMAKE_SOURCE_DIR}/cmake/program-i686.ld)
  list(APPEND PRODUCT_LINK -Wl,-T,${PRODUCT_LINKER_SCRIPT})
endif()

# The sample configuration is kept as UTF-8 in git and embedded as its GBK bytes.
set(SAMPLE_CONFIG_GBK ${CMAKE_BINARY_DIR}/generated/sample_config.ini)
configure_file(res/sample_config.ini.in ${CMAKE_BINARY_DIR}/generated/sample_config.utf8.ini @ONLY)
# The resource script's settings likewise: its texts are read as code page 936.
set(RC_SETTINGS_GBK ${CMAKE_BINARY_DIR}/generated/build_settings_rc.h)
configure_file(src/build_settings_rc.h.in ${CMAKE_BINARY_DIR}/generated/build_settings_rc.utf8.h @ONLY)
add_custom_command(OUTPUT ${SAMPLE_CONFIG_GBK}
  COMMAND iconv -f UTF-8 -t GBK ${CMAKE_BINARY_DIR}/generated/sample_config.utf8.ini -o ${SAMPLE_CONFIG_GBK}
  DEPENDS ${CMAKE_BINARY_DIR}/generated/sample_config.utf8.ini VERBATIM)
add_custom_command(OUTPUT ${RC_SETTINGS_GBK}
  COMMAND iconv -f UTF-8 -t GBK ${CMAKE_BINARY_DIR}/generated/build_settings_rc.utf8.h -o ${RC_SETTINGS_GBK}
  DEPENDS ${CMAKE_BINARY_DIR}/generated/build_settings_rc.utf8.h VERBATIM)
# The manifest is embedded without its comments and the white space between its tags,
# which the loader ignores (half a KB of the download at the resources' file alignment).
# The generated folder comes first on the resource compiler's path, so this copy is found.
set(MANIFEST ${CMAKE_BINARY_DIR}/generated/pdrop2.manifest)
file(READ ${CMAKE_SOURCE_DIR}/res/pdrop2.manifest manifest_text)
string(REGEX REPLACE "<!--[^>]*-->" "" manifest_text "${manifest_text}")
string(REGEX REPLACE ">[ \t\r\n]+<" "><" manifest_text "${manifest_text}")
string(REGEX REPLACE "[ \t]*[\r\n]+[ \t]*" " " manifest_text "${manifest_text}")
string(STRIP "${manifest_text}" manifest_text)
file(CONFIGURE OUTPUT ${MANIFEST} CONTENT "${manifest_text}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/res/pdrop2.manifest)
# Include folders as a property, which CMake quotes: a clone's path may hold a space.
set_source_files_properties(${CMAKE_SOURCE_DIR}/res/pdrop2.rc PROPERTIES
  OBJECT_DEPENDS "${SAMPLE_CONFIG_GBK};${RC_SETTINGS_GBK};${PDROP_ICON};${MANIFEST}"
  INCLUDE_DIRECTORIES "${CMAKE_BINARY_DIR}/generated;${CMAKE_SOURCE_DIR}/res")
set(CMAKE_RC_FLAGS "${CMAKE_RC_FLAGS} -c 936")

add_executable(pdrop2 WIN32 src/app/entry_win.cpp ${RUNTIME_SUPPORT} ${STATIC_GUARD} res/pdrop2.rc
               ${BUILD_TRUST_SOURCE})
product_code(pdrop2)
target_link_libraries(pdrop2 PRIVATE pdrop_win)
# The link map tells where the bytes come from (tools/size-breakdown).
target_link_options(pdrop2 PRIVATE ${PRODUCT_LINK} -Wl,-Map=${CMAKE_BINARY_DIR}/pdrop2.map)
set_target_properties(pdrop2 PROPERTIES LINK_DEPENDS "${PRODUCT_LINKER_SCRIPT}")

# The same program with configuration keys, for the demo and the scenarios of signed
# configuration files: it accepts key1, the publisher kit's demo key keys/demo.pem
# (the one site/make-site signs the kit with), and key2, a throwaway key in
# config-test-keys/; other.pem there is a key it does not know. All made with
# site/sign-config, the publisher's own tool, and never overwritten. It takes no file
# below serial KEYED_MIN_SERIAL, and pins the key of the throwaway code-signing authority
# of test-signing/ (tools/make-test-signing), which the tests and the demo sign with.
# Built with the program (win32 too), as the 32-bit scenarios run the program of the
# win32 build.
option(PDROP_KEYED_TEST_PROGRAM "Also build pdrop2-keyed.exe, the program with the demo key and a throwaway key" ON)
set(CONFIG_TEST_KEYS ${CMAKE_BINARY_DIR}/config-test-keys)
set(TEST_SIGNING ${CMAKE_BINARY_DIR}/test-signing)
set(KEYED_MIN_SERIAL 3)
if(PDROP_TESTS OR PDROP_KEYED_TEST_PROGRAM)
  execute_process(COMMAND ${CMAKE_SOURCE_DIR}/tools/make-test-signing pin ${TEST_SIGNING} ${PDROP_PUBLISHER}
    OUTPUT_VARIABLE TEST_SIGNING_PIN OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  # Made again (a new pin) when the folder is removed.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${TEST_SIGNING}/ca.der)
endif()
set(DEMO_CONFIG_KEY ${CMAKE_SOURCE_DIR}/keys/demo.pem)
function(pdrop_new_config_key path)
  if(EXISTS ${path})
    return()
  endif()
  get_filename_component(folder ${path} DIRECTORY)
  if(NOT IS_DIRECTORY ${folder})
    # Private keys: a folder only its owner can read, as site/make-site makes it.
    file(MAKE_DIRECTORY ${folder})
    file(CHMOD ${folder} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  endif()
  execute_process(COMMAND python3 ${CMAKE_SOURCE_DIR}/site/sign-config new-key ${path} ERROR_VARIABLE why)
  # A make-site running at the same moment may have made it first: that key is the one.
  if(NOT EXISTS ${path})
    message(FATAL_ERROR "cannot make the configuration key ${path}: ${why}")
  endif()
endfunction()
if(PDROP_KEYED_TEST_PROGRAM AND NOT PDROP_PROGRAM)
  foreach(key ${DEMO_CONFIG_KEY} ${CONFIG_TEST_KEYS}/key2.pem ${CONFIG_TEST_KEYS}/other.pem)
    pdrop_new_config_key(${key})
  endforeach()
  # A demo key made anew (site/make-site after it was deleted) configures the build again,
  # so the program always takes the key the kit is signed with.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${DEMO_CONFIG_KEY})
  execute_process(COMMAND python3 ${CMAKE_SOURCE_DIR}/site/sign-config public-key
    ${DEMO_CONFIG_KEY} ${CONFIG_TEST_KEYS}/key2.pem
    OUTPUT_VARIABLE TEST_CONFIG_KEYS OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  pdrop_trust_source(KEYED_TRUST_SOURCE keyed "${TEST_CONFIG_KEYS}" ${KEYED_MIN_SERIAL} "${TEST_SIGNING_PIN}")
  add_executable(pdrop2-keyed WIN32 src/app/entry_win.cpp ${RUNTIME_SUPPORT} ${STATIC_GUARD} res/pdrop2.rc
                 ${KEYED_TRUST_SOURCE})
  product_code(pdrop2-keyed)
  target_link_libraries(pdrop2-keyed PRIVATE pdrop_win)
  target_link_options(pdrop2-keyed PRIVATE ${PRODUCT_LINK})
  set_target_properties(pdrop2-keyed PROPERTIES LINK_DEPENDS "${PRODUCT_LINKER_SCRIPT}")
endif()

include(cmake/check.cmake)
ordinary_link(pdrop2-check)
target_link_options(pdrop2-check PRIVATE ${STATIC_LINK} $<$<CONFIG:MinSizeRel,Release>:-s>)

# The tests of a 32-bit build run the shipped program of the win32 preset (built with the
# win32 thread model, which GoogleTest cannot use) wherever the program itself runs.
set(PDROP_PROGRAM "" CACHE FILEPATH "The pdrop2.exe the end-to-end scenarios run (empty: the one built here)")
if(PDROP_PROGRAM)
  set(TESTED_PROGRAM ${PDROP_PROGRAM})
  get_filename_component(program_dir ${PDROP_PROGRAM} DIRECTORY)
  set(KEYED_PROGRAM ${program_dir}/pdrop2-keyed.exe)
  set(KEYED_PROGRAM_KEYS ${program_dir}/config-test-keys)
  set(KEYED_PROGRAM_SIGNING ${program_dir}/test-signing)
else()
  set(TESTED_PROGRAM $<TARGET_FILE:pdrop2>)
  set(KEYED_PROGRAM $<$<TARGET_EXISTS:pdrop2-keyed>:$<TARGET_FILE:pdrop2-keyed>>)
  set(KEYED_PROGRAM_KEYS ${CONFIG_TEST_KEYS})
  set(KEYED_PROGRAM_SIGNING ${TEST_SIGNING})
  # Only KnownDLLs in the import table of the program built here (win32: the shipped one).
  add_test(NAME ${PDROP_TRIPLE}.import_table
    COMMAND python3 ${CMAKE_SOURCE_DIR}/tests/e2e/check_imports.py ${PDROP_TRIPLE}-objdump $<TARGET_FILE:pdrop2>)
  # The shipped exe, stripped, stays within its download size, 170 KiB (tools/bench shows
  # where its bytes go), so whatever a change adds is paid for elsewhere.
  if(PDROP_TRIPLE STREQUAL "i686-w64-mingw32" AND CMAKE_BUILD_TYPE STREQUAL "MinSizeRel")
    add_test(NAME ${PDROP_TRIPLE}.release_size
      COMMAND python3 ${CMAKE_SOURCE_DIR}/tests/static/check_exe_size.py $<TARGET_FILE:pdrop2> 174080)
  endif()
endif()

if(NOT PDROP_TESTS)
  return()
endif()

# ---- Windows-side tests and e2e scenarios, under Wine -------------------------------
# A 32-bit build runs where players run it: under WoW64 (Wine 10, 64-bit prefix). Where
# this machine cannot run WoW64 (tools/wine/wow64-status says why), in a pure 32-bit prefix.
if(PDROP_TRIPLE STREQUAL "i686-w64-mingw32")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env PDROP_DEPS=${PDROP_DEPS} ${CMAKE_SOURCE_DIR}/tools/wine/wow64-status
    RESULT_VARIABLE WOW64_STATUS OUTPUT_VARIABLE WOW64_REASON OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(WOW64_STATUS EQUAL 0)
    set(PDROP_PLATFORM wow64)
  else()
    set(PDROP_PLATFORM win32)
    message(WARNING "The shipped build is tested in a pure 32-bit prefix, not under WoW64: ${WOW64_REASON}")
  endif()
else()
  set(PDROP_PLATFORM win64)
endif()
set(WINE_RUN ${CMAKE_SOURCE_DIR}/tools/wine/wine-run)
# A prefix of each kind of its own: the platform of a 32-bit build may change with the machine.
set(WINE_PREFIX_DIR ${CMAKE_BINARY_DIR}/wineprefix)
if(PDROP_PLATFORM STREQUAL "wow64")
  set(WINE_PREFIX_DIR ${CMAKE_BINARY_DIR}/wineprefix-wow64)
endif()
set(WINE_ENV PDROP_PLATFORM=${PDROP_PLATFORM} PDROP_WINEPREFIX=${WINE_PREFIX_DIR} PDROP_DEPS=${PDROP_DEPS})

find_package(GTest REQUIRED)
file(GLOB WIN_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/win/*.cpp)
add_executable(win_tests ${WIN_TEST_SOURCES} ${BUILD_TRUST_SOURCE})
# The resource checks read the program built beside the tests.
add_dependencies(win_tests pdrop2)
target_link_libraries(win_tests PRIVATE pdrop_win ws2_32 crypt32 GTest::gtest_main)
# The picture decoders once more, against the MinGW libjpeg and libpng the program ships.
target_sources(win_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests/unit/image_decode_test.cpp ${STATIC_GUARD})
target_compile_definitions(win_tests PRIVATE PDROP_TEST_DATA="Z:${CMAKE_SOURCE_DIR}/tests/data")
target_link_options(win_tests PRIVATE ${STATIC_LINK})
ordinary_link(win_tests)
# Inside a local test HTTP server, named to the tests by PDROP_TEST_SERVER, and on an X
# display of its own: Wine creates no window without one.
# A proxy that a test sets stays with WinInet for the process's life under Wine 10: the
# suites that set one ("...ThroughProxy") run in a process of their own, so that no proxy
# reaches any other test.
foreach(part IN ITEMS "" ".proxy")
  if(part STREQUAL "")
    set(filter "-*ThroughProxy.*")
  else()
    set(filter "*ThroughProxy.*")
  endif()
  add_test(NAME win.tests${part} COMMAND ${CMAKE_COMMAND} -E env ${WINE_ENV}
    ${CMAKE_SOURCE_DIR}/tools/wine/with-display
    ${CMAKE_SOURCE_DIR}/tools/wine/with-test-server ${WINE_RUN} $<TARGET_FILE:win_tests> --gtest_filter=${filter})
  set_tests_properties(win.tests${part} PROPERTIES RESOURCE_LOCK wineprefix TIMEOUT 600)
endforeach()

# Signed, unsigned and tampered copies of a small program for the signature check,
# made at test time with a throwaway CA that the test prefix is made to trust.
add_executable(sample_program WIN32 ${CMAKE_SOURCE_DIR}/tests/win/fixtures/sample_program.c)
target_link_options(sample_program PRIVATE ${STATIC_LINK})
# The authority the keyed program pins (see above).
set(TRUST_SAMPLES ${TEST_SIGNING})
# The stand-ins the Windows-side tests put in place, signed for the publisher at the
# versions they use: an unsigned main downloader or uninstaller is never started. And a
# folder reached through a link ("reparse/link"), which Wine shows as a reparse point.
set(SIGNED_STANDIN_VERSIONS 1.0.0.1 1.2.3.4 1.6.5.2288 2.5.1.37 3.0.0.1 9.0.0.0)
add_test(NAME win.trust_samples COMMAND ${CMAKE_COMMAND} -E env ${WINE_ENV} sh -c
  "\"$0\" samples \"$1\" \"$2\" \"$3\" && mkdir -p \"$1/reparse/target\" && ln -sfn target \"$1/reparse/link\" && tool=\"$0\" dir=\"$1\" && shift 3 && \"$tool\" standins \"$dir\" \"$@\""
  ${CMAKE_SOURCE_DIR}/tools/make-test-signing ${TRUST_SAMPLES} ${PDROP_PUBLISHER} $<TARGET_FILE:sample_program>
  $<TARGET_FILE:standin_main_downloader> $<TARGET_FILE:standin_uninstaller> ${SIGNED_STANDIN_VERSIONS})
set_tests_properties(win.trust_samples PROPERTIES FIXTURES_SETUP trust_samples RESOURCE_LOCK wineprefix)
set_property(TEST win.tests win.tests.proxy APPEND PROPERTY FIXTURES_REQUIRED trust_samples)
set_property(TEST win.tests win.tests.proxy APPEND PROPERTY ENVIRONMENT PDROP_TRUST_SAMPLES=${TRUST_SAMPLES}
  PDROP_TEST_CA_PIN=${TEST_SIGNING_PIN})

# A pure 32-bit Windows (one registry view, one Program Files) differs from WoW64 only in
# where things are looked up: those tests run there once more, in a 32-bit prefix.
if(PDROP_PLATFORM STREQUAL "wow64")
  set(PURE32_ENV PDROP_PLATFORM=win32 PDROP_WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix-pure32 PDROP_DEPS=${PDROP_DEPS})
  add_test(NAME pure32.win.trust COMMAND ${CMAKE_COMMAND} -E env ${PURE32_ENV}
    ${CMAKE_SOURCE_DIR}/tools/make-test-signing trust ${TRUST_SAMPLES})
  set_tests_properties(pure32.win.trust PROPERTIES FIXTURES_REQUIRED trust_samples FIXTURES_SETUP trust_pure32
    RESOURCE_LOCK wineprefix-pure32 TIMEOUT 600)
  add_test(NAME pure32.win.tests COMMAND ${CMAKE_COMMAND} -E env ${PURE32_ENV}
    ${CMAKE_SOURCE_DIR}/tools/wine/with-display
    ${CMAKE_SOURCE_DIR}/tools/wine/with-test-server ${WINE_RUN} $<TARGET_FILE:win_tests>
    --gtest_filter=LookupTest.*:BrowserTest.*:RunUninstallerTest.*)
  set_tests_properties(pure32.win.tests PROPERTIES RESOURCE_LOCK wineprefix-pure32 TIMEOUT 900
    FIXTURES_REQUIRED "trust_samples;trust_pure32" ENVIRONMENT PDROP_TRUST_SAMPLES=${TRUST_SAMPLES})
endif()

file(GLOB STANDIN_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/standins/*.cpp)
foreach(src ${STANDIN_SOURCES})
  get_filename_component(name ${src} NAME_WE)
  add_executable(${name} WIN32 ${src})
  # Stripped: the scenarios serve them over throttled downloads, where every byte costs time.
  target_link_options(${name} PRIVATE ${STATIC_LINK} -s)
  target_link_libraries(${name} PRIVATE user32 shlwapi advapi32)
  if(EXISTS ${CMAKE_SOURCE_DIR}/tools/standins/${name}.rc)
    target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tools/standins/${name}.rc)
  endif()
  list(APPEND STANDIN_TARGETS ${name})
endforeach()
# The stand-in taskbar list: a COM server DLL that scenarios register for CLSID_TaskbarList.
add_library(standin_taskbar_list SHARED ${CMAKE_SOURCE_DIR}/tools/standins/dll/standin_taskbar_list.cpp
  ${CMAKE_SOURCE_DIR}/tools/standins/dll/standin_taskbar_list.def)
set_target_properties(standin_taskbar_list PROPERTIES PREFIX "")
target_link_options(standin_taskbar_list PRIVATE ${STATIC_LINK} -s)
target_link_libraries(standin_taskbar_list PRIVATE ole32 uuid)
if(PDROP_TRIPLE STREQUAL "i686-w64-mingw32")
  # The .def names the stdcall entry points undecorated, as COM looks them up.
  target_link_options(standin_taskbar_list PRIVATE -Wl,--enable-stdcall-fixup)
endif()
list(APPEND STANDIN_TARGETS standin_taskbar_list)
# The stand-in installer carries the stand-in main downloader and uninstaller inside it.
add_dependencies(standin_installer standin_main_downloader standin_uninstaller)
target_include_directories(standin_installer PRIVATE ${CMAKE_BINARY_DIR})
target_link_libraries(standin_installer PRIVATE shell32)
set_source_files_properties(${CMAKE_SOURCE_DIR}/tools/standins/standin_installer.rc PROPERTIES
  OBJECT_DEPENDS "${CMAKE_BINARY_DIR}/standin_main_downloader.exe;${CMAKE_BINARY_DIR}/standin_uninstaller.exe")


# Benchmark programs: built and run by tools/bench only.
add_executable(download_bench EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/tools/bench-programs/download_bench.cpp
               ${BUILD_TRUST_SOURCE})
target_link_libraries(download_bench PRIVATE pdrop_win psapi)
target_link_options(download_bench PRIVATE ${STATIC_LINK})
ordinary_link(download_bench)
add_executable(bare_handoff EXCLUDE_FROM_ALL WIN32 ${CMAKE_SOURCE_DIR}/tools/bench-programs/bare_handoff.c)
target_link_options(bare_handoff PRIVATE ${STATIC_LINK})
target_link_libraries(bare_handoff PRIVATE wintrust)

file(GLOB E2E_SCENARIOS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/e2e/test_*.py)
# Without WoW64 the pure 32-bit prefix runs every 32-bit program under an emulator where the
# kernel runs no i386 code. To keep the whole test run within its time, what does not
# depend on the program's bitness runs on win64 only there: the hostile transfers (they
# mostly wait out half-minute trickles, and the engine is the same source), the check
# tool's caption comparison and the test server's own tests.
if(PDROP_PLATFORM STREQUAL "win32")
  foreach(name test_transfers test_check_caption test_test_server)
    list(REMOVE_ITEM E2E_SCENARIOS ${CMAKE_SOURCE_DIR}/tests/e2e/${name}.py)
  endforeach()
endif()
set(E2E_ENV "PDROP_EXE=${TESTED_PROGRAM};PDROP_STANDINS=${CMAKE_BINARY_DIR};PDROP_BUILD=${CMAKE_BINARY_DIR};PDROP_DEPS=${PDROP_DEPS};PDROP_SERVER=${PDROP_SERVER};PDROP_PUBLISHER=${PDROP_PUBLISHER};PDROP_GAME_NUMBER=${PDROP_GAME_NUMBER};PDROP_KEYED_EXE=${KEYED_PROGRAM};PDROP_CONFIG_TEST_KEYS=${KEYED_PROGRAM_KEYS};PDROP_DEMO_KEY=${DEMO_CONFIG_KEY};PDROP_TEST_SIGNING=${KEYED_PROGRAM_SIGNING};PDROP_KEYED_MIN_SERIAL=${KEYED_MIN_SERIAL}")
# Every scenario is a test of its own: scenarios mostly wait (downloads paced to be
# watched, time limits running out), and each has a prefix, a server and a display of its
# own, so ctest runs them side by side. The demo's cases share the demo's output folders
# and run one after the other, as one test.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${E2E_SCENARIOS}
  ${CMAKE_SOURCE_DIR}/tests/e2e/list_scenarios.py)
function(pdrop_add_scenarios prefix platform timeout)
  foreach(name ${ARGN})
    if(name STREQUAL "test_demo")
      set(cases ${name})
    else()
      execute_process(COMMAND ${CMAKE_COMMAND} -E env PDROP_PLATFORM=${platform} python3 list_scenarios.py ${name}
        WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/tests/e2e RESULT_VARIABLE listed
        OUTPUT_VARIABLE cases ERROR_VARIABLE why OUTPUT_STRIP_TRAILING_WHITESPACE)
      if(NOT listed EQUAL 0)
        message(FATAL_ERROR "Listing the scenarios of ${name} failed: ${why}")
      endif()
      string(REPLACE "\n" ";" cases "${cases}")
    endif()
    foreach(case ${cases})
      add_test(NAME ${prefix}e2e.${case} COMMAND python3 -m unittest -v ${case}
        WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/tests/e2e)
      set_tests_properties(${prefix}e2e.${case} PROPERTIES TIMEOUT ${timeout}
        ENVIRONMENT "PDROP_PLATFORM=${platform};${E2E_ENV}")
    endforeach()
  endforeach()
endfunction()
set(E2E_MODULES)
foreach(script ${E2E_SCENARIOS})
  get_filename_component(name ${script} NAME_WE)
  list(APPEND E2E_MODULES ${name})
endforeach()
pdrop_add_scenarios("" ${PDROP_PLATFORM} 1200 ${E2E_MODULES})
# In the pure 32-bit prefix, the scenarios of where things are looked up (see above).
if(PDROP_PLATFORM STREQUAL "wow64")
  pdrop_add_scenarios(pure32. win32 1200 test_quiet_path.WhereTheCopyIsLookedUp)
endif()
