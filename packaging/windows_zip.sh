#!/usr/bin/env bash
# Makes tessmore-VERSION-windows-x86_64.zip from a Windows build (cmake/mingw-w64.cmake): both
# programs, the README, and the manual pages as plain text with Windows line ends, in one
# folder of the zip's name. Usage: windows_zip.sh SOURCE_DIR BUILD_DIR VERSION
# (the build's "windows_zip" target runs it). Needs groff for the pages, zip for the archive.
set -euo pipefail
source_dir=$1
build=$2
version=$3
name=tessmore-$version-windows-x86_64
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
mkdir "$stage/$name"
cp "$build/tessmore.exe" "$build/kolvarin.exe" "$stage/$name/"
# The debugging information stays in the build.
if command -v x86_64-w64-mingw32-strip >/dev/null; then
  x86_64-w64-mingw32-strip "$stage/$name/tessmore.exe" "$stage/$name/kolvarin.exe"
fi
# Notepad of older Windows shows only CR LF line ends.
crlf() { sed 's/$/\r/'; }
crlf <"$source_dir/README.md" >"$stage/$name/README.md"
[ -f "$source_dir/LICENSE" ] && crlf <"$source_dir/LICENSE" >"$stage/$name/LICENSE.txt"
# The pages as a terminal shows them, without the backspaces of bold and underlined text.
page() { groff -k -t -man -Tutf8 -P -cbou "$1" | crlf; }
page "$source_dir/man/tessmore.1" >"$stage/$name/tessmore.txt"
page "$source_dir/man/kolvarin.ru.1" >"$stage/$name/kolvarin.ru.txt"
rm -f "$build/$name.zip"
(cd "$stage" && zip -q -r -X "$build/$name.zip" "$name")
echo "$build/$name.zip"
