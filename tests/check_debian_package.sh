#!/usr/bin/env bash
# Builds the Debian package of both programs (cpack -G DEB), checks it with lintian when it
# is installed (an error fails), installs it with dpkg -i into a fresh root and runs what it
# installed: the programs, the manual pages by name in both languages, the documents and
# the completion. Usage: bash tests/check_debian_package.sh [build directory]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-deb}
jobs=${JOBS:-$(nproc)}

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DTC_DEBIAN_PACKAGE=ON -DBUILD_TESTING=OFF -DTC_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target tessmore kolvarin debian_package_files
rm -f "$build"/tessmore_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
package=$(ls "$build"/tessmore_*.deb)
echo "package: $package"
dpkg-deb -c "$package"

if command -v lintian >/dev/null; then
  lintian --fail-on error "$package"
fi

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
# The libraries it depends on are the machine's, not the fresh root's.
dpkg --root="$root" --force-depends --force-not-root -i "$package" >"$root/dpkg.log" 2>&1 ||
  { cat "$root/dpkg.log"; exit 1; }
[ "$(dpkg-query --admindir="$root/var/lib/dpkg" -W -f='${Status}' tessmore)" = \
  "install ok installed" ] || { echo "dpkg did not install the package"; exit 1; }

"$root/usr/bin/tessmore" --version
"$root/usr/bin/kolvarin" --version
[ "$("$root/usr/bin/tessmore" --version)" = "tessmore $(sed -n 's/^project(table_converter VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)" ]
export MANPATH="$root/usr/share/man"
man -w kolvarin
man -w tessmore
[ "$(man -w -L ru kolvarin)" = "$root/usr/share/man/ru/man1/kolvarin.1.gz" ] ||
  { echo "the Russian page of kolvarin is not found"; exit 1; }
for doc in README.md LICENSE copyright changelog.gz; do
  [ -s "$root/usr/share/doc/tessmore/$doc" ] || { echo "missing document: $doc"; exit 1; }
done
for program in tessmore kolvarin; do
  [ -s "$root/usr/share/bash-completion/completions/$program" ] ||
    { echo "missing completion: $program"; exit 1; }
done
echo "the package installs and runs"
