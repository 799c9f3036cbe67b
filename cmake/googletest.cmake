# GoogleTest for the test binaries, built from its sources together with
# them, the same way for every build (the Windows one for Wine as well):
# Debian's package googletest holds the sources in /usr/src/googletest, and
# scripts/install-deps test (and wine) installs it.
set(KORVAN_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest's sources")
if(NOT EXISTS ${KORVAN_GTEST_SOURCE_DIR}/CMakeLists.txt)
  message(FATAL_ERROR "No GoogleTest sources in ${KORVAN_GTEST_SOURCE_DIR} (Debian: googletest, "
                      "which scripts/install-deps test installs); -DKORVAN_TESTS=OFF builds "
                      "without the tests")
endif()
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${KORVAN_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
include(GoogleTest)
