# MinGW build: the program, its Win32 edge, the Windows-side tests under Wine,
# the stand-ins of the main downloader's programs and the end-to-end scenarios.
set(PRODUCT_FLAGS -fno-exceptions -fno-rtti -D__USE_MINGW_ANSI_STDIO=0)
# The PE linker keeps every unwind table entry and, through it, every function; the
# 64-bit ABI needs them to unwind longjmp, 32-bit Windows does not.
if(PDROP_TRIPLE STREQUAL "i686-w64-mingw32")
  list(APPEND PRODUCT_FLAGS -fno-asynchronous-unwind-tables -fno-unwind-tables)
endif()
target_compile_options(pdrop_core PRIVATE ${PRODUCT_FLAGS})

# Only KnownDLLs may be imported: everything else is loaded from System32 at run time.
set(KNOWN_DLL_LIBS kernel32 user32 gdi32 advapi32 shell32)

# The program's own runtime support goes into the program alone.
set(RUNTIME_SUPPORT ${CMAKE_SOURCE_DIR}/src/app/runtime_support_win.cpp)
list(REMOVE_ITEM WIN_SOURCES ${RUNTIME_SUPPORT})
add_library(pdrop_win STATIC ${WIN_SOURCES})
target_compile_options(pdrop_win PRIVATE ${PRODUCT_FLAGS})
target_link_libraries(pdrop_win PUBLIC pdrop_core ${KNOWN_DLL_LIBS})

set(STATIC_LINK -static -static-libgcc -static-libstdc++ -Wl,--gc-sections)

# The sample configuration is kept as UTF-8 in git and embedded as its GBK bytes.
set(SAMPLE_CONFIG_GBK ${CMAKE_BINARY_DIR}/generated/sample_config.ini)
configure_file(res/sample_config.ini.in ${CMAKE_BINARY_DIR}/generated/sample_config.utf8.ini @ONLY)
configure_file(src/build_settings_rc.h.in ${CMAKE_BINARY_DIR}/generated/build_settings_rc.h @ONLY)
add_custom_command(OUTPUT ${SAMPLE_CONFIG_GBK}
  COMMAND iconv -f UTF-8 -t GBK ${CMAKE_BINARY_DIR}/generated/sample_config.utf8.ini -o ${SAMPLE_CONFIG_GBK}
  DEPENDS ${CMAKE_BINARY_DIR}/generated/sample_config.utf8.ini VERBATIM)
set_source_files_properties(${CMAKE_SOURCE_DIR}/res/pdrop2.rc PROPERTIES
  OBJECT_DEPENDS "${SAMPLE_CONFIG_GBK};${CMAKE_SOURCE_DIR}/res/pdrop2.manifest")
set(CMAKE_RC_FLAGS "${CMAKE_RC_FLAGS} -c 936 -I${CMAKE_BINARY_DIR}/generated -I${CMAKE_SOURCE_DIR}/res")

add_executable(pdrop2 WIN32 src/app/entry_win.cpp ${RUNTIME_SUPPORT} res/pdrop2.rc)
target_compile_options(pdrop2 PRIVATE ${PRODUCT_FLAGS})
target_link_libraries(pdrop2 PRIVATE pdrop_win)
target_link_options(pdrop2 PRIVATE ${STATIC_LINK} $<$<CONFIG:MinSizeRel,Release>:-s>)

include(cmake/check.cmake)
target_link_options(pdrop2-check PRIVATE ${STATIC_LINK} $<$<CONFIG:MinSizeRel,Release>:-s>)

# The tests of a 32-bit build run the shipped program of the win32 preset (built with the
# win32 thread model, which GoogleTest cannot use) wherever the program itself runs.
set(PDROP_PROGRAM "" CACHE FILEPATH "The pdrop2.exe the end-to-end scenarios run (empty: the one built here)")
if(PDROP_PROGRAM)
  set(TESTED_PROGRAM ${PDROP_PROGRAM})
else()
  set(TESTED_PROGRAM $<TARGET_FILE:pdrop2>)
  # Only KnownDLLs in the import table of the program built here (win32: the shipped one).
  add_test(NAME ${PDROP_TRIPLE}.import_table
    COMMAND python3 ${CMAKE_SOURCE_DIR}/tests/e2e/check_imports.py ${PDROP_TRIPLE}-objdump $<TARGET_FILE:pdrop2>)
endif()

if(NOT PDROP_TESTS)
  return()
endif()

# ---- Windows-side tests and e2e scenarios, under Wine of the build's own width -----
if(PDROP_TRIPLE STREQUAL "i686-w64-mingw32")
  set(PDROP_PLATFORM win32)
else()
  set(PDROP_PLATFORM win64)
endif()
set(WINE_RUN ${CMAKE_SOURCE_DIR}/tools/wine-run)
set(WINE_ENV PDROP_PLATFORM=${PDROP_PLATFORM} PDROP_WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix PDROP_DEPS=${PDROP_DEPS})

find_package(GTest REQUIRED)
file(GLOB WIN_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/win/*.cpp)
add_executable(win_tests ${WIN_TEST_SOURCES})
# The resource checks read the program built beside the tests.
add_dependencies(win_tests pdrop2)
target_link_libraries(win_tests PRIVATE pdrop_win ws2_32 GTest::gtest_main)
# The picture decoders once more, against the MinGW libjpeg and libpng the program ships.
target_sources(win_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests/unit/image_decode_test.cpp)
target_compile_definitions(win_tests PRIVATE PDROP_TEST_DATA="Z:${CMAKE_SOURCE_DIR}/tests/data")
target_link_options(win_tests PRIVATE ${STATIC_LINK})
# Inside a local test HTTP server, named to the tests by PDROP_TEST_SERVER, and on an X
# display of its own: Wine creates no window without one.
add_test(NAME win.tests COMMAND ${CMAKE_COMMAND} -E env ${WINE_ENV}
  xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp"
  ${CMAKE_SOURCE_DIR}/tools/with-test-server ${WINE_RUN} $<TARGET_FILE:win_tests>)
set_tests_properties(win.tests PROPERTIES RESOURCE_LOCK wineprefix TIMEOUT 600)

# Signed, unsigned and tampered copies of a small program for the signature check,
# made at test time with a throwaway CA that the test prefix is made to trust.
add_executable(sample_program WIN32 ${CMAKE_SOURCE_DIR}/tests/win/fixtures/sample_program.c)
target_link_options(sample_program PRIVATE ${STATIC_LINK})
set(TRUST_SAMPLES ${CMAKE_BINARY_DIR}/trust-samples)
# The stand-ins the Windows-side tests put in place, signed for the publisher at the
# versions they use: an unsigned main downloader or uninstaller is never started. And a
# folder reached through a link ("reparse/link"), which Wine shows as a reparse point.
set(SIGNED_STANDIN_VERSIONS 1.0.0.1 1.2.3.4 1.6.5.2288 2.5.1.37 3.0.0.1 9.0.0.0)
add_test(NAME win.trust_samples COMMAND ${CMAKE_COMMAND} -E env ${WINE_ENV} sh -c
  "\"$0\" samples \"$1\" \"$2\" \"$3\" && mkdir -p \"$1/reparse/target\" && ln -sfn target \"$1/reparse/link\" && tool=\"$0\" dir=\"$1\" && shift 3 && \"$tool\" standins \"$dir\" \"$@\""
  ${CMAKE_SOURCE_DIR}/tools/make-test-signing ${TRUST_SAMPLES} ${PDROP_PUBLISHER} $<TARGET_FILE:sample_program>
  $<TARGET_FILE:standin_main_downloader> $<TARGET_FILE:standin_uninstaller> ${SIGNED_STANDIN_VERSIONS})
set_tests_properties(win.trust_samples PROPERTIES FIXTURES_SETUP trust_samples RESOURCE_LOCK wineprefix)
set_property(TEST win.tests APPEND PROPERTY FIXTURES_REQUIRED trust_samples)
set_property(TEST win.tests APPEND PROPERTY ENVIRONMENT PDROP_TRUST_SAMPLES=${TRUST_SAMPLES})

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
# The stand-in installer carries the stand-in main downloader and uninstaller inside it.
add_dependencies(standin_installer standin_main_downloader standin_uninstaller)
target_include_directories(standin_installer PRIVATE ${CMAKE_BINARY_DIR})
target_link_libraries(standin_installer PRIVATE shell32)
set_source_files_properties(${CMAKE_SOURCE_DIR}/tools/standins/standin_installer.rc PROPERTIES
  OBJECT_DEPENDS "${CMAKE_BINARY_DIR}/standin_main_downloader.exe;${CMAKE_BINARY_DIR}/standin_uninstaller.exe")


# Benchmark programs: built and run by tools/bench only.
add_executable(download_bench EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/tools/bench-programs/download_bench.cpp)
target_link_libraries(download_bench PRIVATE pdrop_win psapi)
target_link_options(download_bench PRIVATE ${STATIC_LINK})
add_executable(bare_handoff EXCLUDE_FROM_ALL WIN32 ${CMAKE_SOURCE_DIR}/tools/bench-programs/bare_handoff.c)
target_link_options(bare_handoff PRIVATE ${STATIC_LINK})
target_link_libraries(bare_handoff PRIVATE wintrust)

file(GLOB E2E_SCENARIOS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/e2e/test_*.py)
# Under the 32-bit Wine every program start is emulated. To keep the whole test run within
# its time, what does not depend on the program's bitness runs on win64 only: the hostile
# transfers (they mostly wait out half-minute trickles, and the engine is the same
# source), the check tool's caption comparison and the test server's own tests.
if(PDROP_PLATFORM STREQUAL "win32")
  foreach(name test_transfers test_check_caption test_test_server)
    list(REMOVE_ITEM E2E_SCENARIOS ${CMAKE_SOURCE_DIR}/tests/e2e/${name}.py)
  endforeach()
endif()
foreach(script ${E2E_SCENARIOS})
  get_filename_component(name ${script} NAME_WE)
  add_test(NAME e2e.${name} COMMAND python3 -m unittest -v ${name}
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/tests/e2e)
  set_tests_properties(e2e.${name} PROPERTIES TIMEOUT 2400
    ENVIRONMENT "PDROP_PLATFORM=${PDROP_PLATFORM};PDROP_EXE=${TESTED_PROGRAM};PDROP_STANDINS=${CMAKE_BINARY_DIR};PDROP_BUILD=${CMAKE_BINARY_DIR};PDROP_DEPS=${PDROP_DEPS};PDROP_SERVER=${PDROP_SERVER};PDROP_PUBLISHER=${PDROP_PUBLISHER};PDROP_GAME_NUMBER=${PDROP_GAME_NUMBER}")
endforeach()
