#!/usr/bin/env bash
# The Windows build: tessmore.exe and kolvarin.exe cross-built with mingw-w64, their unit tests
# run under Wine, and the programs checked against the Linux ones. What it needs (mingw-w64,
# Wine, GoogleTest's sources, zip) is installed with apt-get when missing and this runs as root.
# Usage: bash tests/run.sh windows [Windows build directory] [Linux build directory]
set -euo pipefail
cd "$(dirname "$0")/.."
windows=${1:-build-windows}
linux=${2:-build-tests}
jobs=${JOBS:-$(nproc)}

need=()
command -v cmake >/dev/null || need+=(cmake)
command -v c++ >/dev/null || need+=(g++)
command -v make >/dev/null || command -v ninja >/dev/null || need+=(make)
command -v x86_64-w64-mingw32-g++-posix >/dev/null || need+=(g++-mingw-w64-x86-64-posix)
command -v wine >/dev/null || need+=(wine)
[ -e /usr/lib/wine/wine64 ] || need+=(wine64)
[ -e /usr/src/googletest/CMakeLists.txt ] || need+=(googletest)
command -v zip >/dev/null || need+=(zip)
command -v unzip >/dev/null || need+=(unzip)
command -v groff >/dev/null || need+=(groff-base)
# The console of the programs' own, which Wine makes on a terminal.
command -v tmux >/dev/null || need+=(tmux)
if [ ${#need[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "missing: ${need[*]}; install them (sudo apt-get install ${need[*]}) or run as root" >&2
    exit 1
  fi
  # Other builds on the machine may install at the same time.
  lock=${APT_LOCK:-/work/apt.lock}
  [ -d "$(dirname "$lock")" ] || lock=/tmp/apt.lock
  flock "$lock" bash -c "apt-get update -qq && DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -qq ${need[*]}"
fi

# A Wine prefix of the run's own, made on the first start (about 11 s), without a display.
WINEPREFIX=$(mktemp -d)
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
trap 'rm -rf "$WINEPREFIX"' EXIT

# The Linux programs the Windows ones are compared with.
[ -e "$linux/CMakeCache.txt" ] || cmake -S . -B "$linux" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$linux" -j "$jobs" --target tessmore kolvarin

cmake -S . -B "$windows" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DTC_BENCHMARKS=OFF
cmake --build "$windows" -j "$jobs"
cmake --build "$windows" --target windows_zip
ctest --test-dir "$windows" --output-on-failure
bash tests/check_windows_programs.sh "$windows" "$linux" \
  "$windows/tessmore-$(sed -n 's/^project(table_converter VERSION \([0-9.]*\).*/\1/p' \
    CMakeLists.txt)-windows-x86_64.zip"
