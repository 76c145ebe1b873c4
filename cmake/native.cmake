# Native (Linux) build: the portable core, its unit tests and its fuzz targets.
option(PDROP_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(PDROP_FUZZ "Build the libFuzzer targets (clang only)" OFF)

if(PDROP_SANITIZE OR PDROP_FUZZ)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -g)
  add_link_options(-fsanitize=address,undefined)
endif()

# Signed configuration files are verified with OpenSSL here, with the system's CNG on Windows.
find_package(OpenSSL REQUIRED)
target_sources(pdrop_core PRIVATE ${CMAKE_SOURCE_DIR}/src/config/signature_verify_posix.cpp
  ${CMAKE_SOURCE_DIR}/src/platform/sha256_posix.cpp)
target_link_libraries(pdrop_core PUBLIC OpenSSL::Crypto)

include(cmake/check.cmake)

if(PDROP_FUZZ)
  # Coverage for the code under test, not only for the harnesses: libFuzzer is guided by it.
  target_compile_options(pdrop_core PRIVATE -fsanitize=fuzzer-no-link)
  target_compile_options(pdrop_check PRIVATE -fsanitize=fuzzer-no-link)
  # The usual mark of a fuzz build: checksums that random bytes never match are not checked.
  target_compile_definitions(pdrop_core PRIVATE FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION)
  file(GLOB FUZZ_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/fuzz/fuzz_*.cpp)
  set(PDROP_FUZZ_SECONDS 10 CACHE STRING "How long each fuzz target runs under ctest")
  foreach(src ${FUZZ_SOURCES})
    get_filename_component(name ${src} NAME_WE)
    add_executable(${name} ${src})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${name} PRIVATE pdrop_check)
    set(corpus ${CMAKE_SOURCE_DIR}/tests/fuzz/corpus/${name})
    set(work ${CMAKE_BINARY_DIR}/fuzz-work/${name})
    add_test(NAME fuzz.${name}
      COMMAND ${CMAKE_COMMAND} -E env sh -c
        "mkdir -p '${work}' && cp -r '${corpus}'/. '${work}'/ 2>/dev/null; exec \"$0\" -max_total_time=${PDROP_FUZZ_SECONDS} -rss_limit_mb=1024 -max_len=65536 -timeout=10 '${work}'"
        $<TARGET_FILE:${name}>)
  endforeach()
  return()
endif()

find_package(GTest REQUIRED)
file(GLOB UNIT_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/unit/*.cpp)
add_executable(unit_tests ${UNIT_SOURCES})
target_link_libraries(unit_tests PRIVATE pdrop_check GTest::gtest_main)
target_compile_definitions(unit_tests PRIVATE PDROP_TEST_DATA="${CMAKE_SOURCE_DIR}/tests/data")
include(GoogleTest)
gtest_discover_tests(unit_tests TEST_PREFIX "unit." DISCOVERY_TIMEOUT 60)

# Includes run one way: app -> ui -> install -> config -> net -> platform, and down the
# rooms of install/.
add_test(NAME static.layers COMMAND python3 ${CMAKE_SOURCE_DIR}/tests/static/check_layers.py ${CMAKE_SOURCE_DIR}/src)
add_test(NAME static.layers_rule COMMAND python3 -m unittest -v test_check_layers
  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/tests/static)
set_tests_properties(static.layers_rule PROPERTIES ENVIRONMENT PYTHONDONTWRITEBYTECODE=1)
add_test(NAME static.tls_strict COMMAND python3 ${CMAKE_SOURCE_DIR}/tests/static/check_tls_strict.py ${CMAKE_SOURCE_DIR}/src)
add_test(NAME static.size_breakdown COMMAND python3 -m unittest -v test_size_breakdown
  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/tests/static)
set_tests_properties(static.size_breakdown PROPERTIES ENVIRONMENT PYTHONDONTWRITEBYTECODE=1)

# The built configuration check on the kit's folder, through site/make-site and over HTTP:
# check.tool.<concern> for each tests/check/test_<concern>.py, each on a kit copy of its own.
file(GLOB CHECK_TOOL_TESTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/check/test_*.py)
foreach(script ${CHECK_TOOL_TESTS})
  get_filename_component(name ${script} NAME_WE)
  string(REGEX REPLACE "^test_" "" concern ${name})
  add_test(NAME check.tool.${concern} COMMAND python3 -m unittest -v ${name}
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/tests/check)
  set_tests_properties(check.tool.${concern} PROPERTIES TIMEOUT 600
    ENVIRONMENT "PDROP_CHECK=$<TARGET_FILE:pdrop2-check>;PYTHONDONTWRITEBYTECODE=1")
endforeach()

# The publisher kit's own commands: settings, release builds (with the MinGW toolchain),
# signing and the site they serve. The sanitizer build runs only the site's tests, the ones
# that run the check it built: the others build and run the same MinGW program whichever
# native build starts them, and take most of the suite's time on a small machine.
file(GLOB KIT_TESTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/kit/test_*.py)
if(PDROP_SANITIZE)
  set(KIT_TESTS ${CMAKE_SOURCE_DIR}/tests/kit/test_site.py)
endif()
foreach(script ${KIT_TESTS})
  get_filename_component(name ${script} NAME_WE)
  add_test(NAME kit.${name} COMMAND python3 -m unittest -v ${name} WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/tests/kit)
  set_tests_properties(kit.${name} PROPERTIES TIMEOUT 1800
    ENVIRONMENT "PDROP_CHECK=$<TARGET_FILE:pdrop2-check>;PDROP_DEPS=${PDROP_DEPS};PYTHONDONTWRITEBYTECODE=1")
endforeach()
