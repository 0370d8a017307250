#!/bin/sh
# The quick start needs only CMake and a C++ compiler: without GoogleTest the project still
# configures, says so, and keeps only the checks that need no test framework.
# Arguments: the source directory and the C++ compiler.
set -e
build=$(mktemp -d)
trap 'rm -rf "$build"' EXIT
if ! cmake -S "$1" -B "$build" -DCMAKE_CXX_COMPILER="$2" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
    >"$build/configure.log" 2>&1; then
  cat "$build/configure.log"
  exit 1
fi
grep -q "GoogleTest not found" "$build/configure.log" || { echo "no note about GoogleTest"; exit 1; }
tests=$(ctest --test-dir "$build" -N | sed -n 's/^ *Test *#[0-9]*: //p' | sort | tr '\n' ' ')
expected="bash_completion csv_real_tools install_layout json_real_tools manual_pages readme_pre_commit_hook without_googletest "
[ "$tests" = "$expected" ] || { echo "tests: $tests"; exit 1; }
