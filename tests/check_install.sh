#!/bin/sh
# Installs the build into a scratch prefix, as the README says, and checks that programs,
# pages and completions are in place: the English pages in man1, the Russian one only under
# ru/, the bash completion under each program's name, where bash-completion looks for it.
# Arguments: the build directory and the project's version.
set -e
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$1" --prefix "$prefix" --strip >/dev/null
man="$prefix/share/man"
for f in bin/tessmore bin/kolvarin share/man/man1/tessmore.1 share/man/man1/kolvarin.1 \
         share/man/ru/man1/kolvarin.1 share/bash-completion/completions/tessmore \
         share/bash-completion/completions/kolvarin share/doc/tessmore/README.md \
         share/doc/tessmore/LICENSE; do
  [ -e "$prefix/$f" ] || { echo "missing: $f"; exit 1; }
done
[ -x "$prefix/bin/tessmore" ] && [ -x "$prefix/bin/kolvarin" ]
[ "$("$prefix/bin/tessmore" --version)" = "tessmore $2" ] || { echo "tessmore --version"; exit 1; }
[ "$("$prefix/bin/kolvarin" --version)" = "kolvarin $2" ] || { echo "kolvarin --version"; exit 1; }
# The help goes to standard output, so that it can be piped.
"$prefix/bin/tessmore" --help 2>/dev/null | grep -q "^Usage: tessmore \[OPTION\]"
# The DOS help of /? goes where the messages go, to standard error, and names the program as
# it was called.
"$prefix/bin/tessmore" /? 2>&1 >/dev/null | grep -q "^Usage: tessmore \[options\]"
# Under the C locale, "man kolvarin" is an English page that formats without a warning.
for page in tessmore kolvarin; do
  warnings=$(LC_ALL=C MANWIDTH=80 man --warnings -M "$man" "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || { echo "man $page under C:"; echo "$warnings"; exit 1; }
  LC_ALL=C MANWIDTH=80 man -M "$man" "$page" 2>/dev/null | grep -q "tessmore, kolvarin" ||
    { echo "man $page under C is not the English page"; exit 1; }
done
grep -q "Команды пользователя" "$man/ru/man1/kolvarin.1" || { echo "ru page is not Russian"; exit 1; }
# bash-completion's loader, asked for a program with the prefix among its data directories,
# finds the installed file and completes that program with it.
for program in tessmore kolvarin; do
  registered=$(XDG_DATA_DIRS="$prefix/share" bash -c \
    '. /usr/share/bash-completion/bash_completion; _completion_loader "$1"; complete -p "$1"' \
    _ "$program" 2>&1)
  case "$registered" in
    "complete -F _tessmore $program") ;;
    *) echo "bash-completion does not load the completion of $program: $registered"; exit 1 ;;
  esac
done
