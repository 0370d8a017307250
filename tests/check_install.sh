#!/bin/sh
# Installs the build into a scratch prefix and checks that programs and pages are there.
set -e
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$1" --prefix "$prefix" >/dev/null
for f in bin/tessmore bin/kolvarin share/man/man1/tessmore.1 share/man/man1/kolvarin.1 \
         share/man/ru/man1/kolvarin.1; do
  [ -e "$prefix/$f" ] || { echo "missing: $f"; exit 1; }
done
[ -x "$prefix/bin/tessmore" ] && [ -x "$prefix/bin/kolvarin" ]
# Without a controlling terminal the messages go to standard error.
setsid -w "$prefix/bin/tessmore" --help 2>&1 | grep -q "Usage: TESSMORE.EXE"
