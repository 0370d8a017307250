# The tests of the Windows build, run under the toolchain's emulator (Wine). GoogleTest is
# built here from Debian's googletest sources, for the cross compiler.
set(TC_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources for the Windows build")
if(NOT EXISTS ${TC_GOOGLETEST_SOURCE}/CMakeLists.txt)
  message(STATUS "No GoogleTest sources in ${TC_GOOGLETEST_SOURCE}: the Windows tests are not "
                 "built (bash tests/run.sh windows installs them when run as root)")
  return()
endif()
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
add_subdirectory(${TC_GOOGLETEST_SOURCE} googletest EXCLUDE_FROM_ALL)

# The unit tests, with the contract on the Windows disk.
add_executable(unit_tests ${TC_PORTABLE_UNIT_TESTS} windows_disk.cpp)
target_link_libraries(unit_tests PRIVATE tc_test_support tc_catalogs tc_bench_tables gtest
  gtest_main)
# GCC 12 takes the string concatenations of the tests' fixtures for overlapping copies.
target_compile_options(unit_tests PRIVATE -Wno-restrict)
add_test(NAME unit_tests COMMAND unit_tests)
