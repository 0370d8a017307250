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

# The unit tests of the Linux build but those of the POSIX outputs and those against iconv,
# and the contract on the Windows disk in place of the POSIX one.
add_executable(unit_tests
  binary_to_text_test.cpp
  byte_stream_test.cpp
  catalog_test.cpp
  console_text_test.cpp
  csv_test.cpp
  driver_test.cpp
  dropped_file_test.cpp
  fast_path_test.cpp
  platform_contract_test.cpp
  windows_disk.cpp
  round_trip_test.cpp
  route_equality_test.cpp
  table_generator_test.cpp
  text_to_binary_test.cpp
  utf8_driver_test.cpp
  utf8_round_trip_test.cpp
  utf8_text_test.cpp
  vector_lanes_test.cpp
  warnings_test.cpp)
target_link_libraries(unit_tests PRIVATE tc_test_support tc_catalogs tc_bench_tables gtest
  gtest_main)
# GCC 12 takes the string concatenations of the tests' fixtures for overlapping copies.
target_compile_options(unit_tests PRIVATE -Wno-restrict)
add_test(NAME unit_tests COMMAND unit_tests)
