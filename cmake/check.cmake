# pdrop2-check, the publisher's configuration check: the program's own portable core reads
# the files; the platform gives it an HTTP client and the console's text encoding.
file(GLOB CHECK_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/check/*.cpp)
list(FILTER CHECK_SOURCES EXCLUDE REGEX "_(win|posix)\\.cpp$")
list(REMOVE_ITEM CHECK_SOURCES ${CMAKE_SOURCE_DIR}/src/check/check_main.cpp)

file(GLOB CHECK_WIN_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/check/*_win.cpp)
file(GLOB CHECK_POSIX_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/check/*_posix.cpp)

if(PDROP_WINDOWS)
  add_library(pdrop_check STATIC ${CHECK_SOURCES} ${CHECK_WIN_SOURCES})
  # The program's own HTTP engine (WinInet, loaded from System32).
  target_link_libraries(pdrop_check PUBLIC pdrop_win)
else()
  find_package(CURL REQUIRED)
  add_library(pdrop_check STATIC ${CHECK_SOURCES} ${CHECK_POSIX_SOURCES})
  target_link_libraries(pdrop_check PUBLIC pdrop_core CURL::libcurl)
endif()

add_executable(pdrop2-check ${CMAKE_SOURCE_DIR}/src/check/check_main.cpp ${BUILD_TRUST_SOURCE})
target_link_libraries(pdrop2-check PRIVATE pdrop_check)
