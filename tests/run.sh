#!/usr/bin/env bash
# Builds everything and runs all tests, on a fresh Debian machine too: what the build and the
# tests need is installed with apt-get when it is missing and this runs as root; otherwise
# the missing packages are named. Usage: bash tests/run.sh [build directory]; the default,
# build-tests/, is its own, so that the README's build/ keeps the configuration it was given.
# The Windows build and its tests under Wine: bash tests/run.sh windows (tests/run_windows.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = windows ]; then
  shift
  exec bash tests/run_windows.sh "$@"
fi
build=${1:-build-tests}
jobs=${JOBS:-$(nproc)}

need=()
command -v cmake >/dev/null || need+=(cmake)
command -v c++ >/dev/null || need+=(g++)
command -v make >/dev/null || command -v ninja >/dev/null || need+=(make)
[ -e /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
command -v man >/dev/null || need+=(man-db)
command -v setsid >/dev/null || need+=(util-linux)
# The CSV is checked against Python's csv module and sqlite3.
command -v python3 >/dev/null || need+=(python3)
command -v sqlite3 >/dev/null || need+=(sqlite3)
# JSON Lines against Python's json module and jq.
command -v jq >/dev/null || need+=(jq)
# The messages are checked against an editor's list of places, the completion against
# bash's own loader and an interactive shell.
command -v vim >/dev/null || need+=(vim)
[ -e /usr/share/bash-completion/bash_completion ] || need+=(bash-completion)
command -v tmux >/dev/null || need+=(tmux)
command -v zsh >/dev/null || need+=(zsh)
# The README's pre-commit hook runs in a git repository.
command -v git >/dev/null || need+=(git)
# The messages under 8-bit locales are checked in locales made by localedef.
[ -e /usr/share/i18n/locales/ru_RU ] || need+=(locales)
if [ ${#need[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "missing: ${need[*]}; install them (sudo apt-get install ${need[*]}) or run as root" >&2
    exit 1
  fi
  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}"
fi

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j "$jobs"
ctest --test-dir "$build" -j "$jobs" --output-on-failure
