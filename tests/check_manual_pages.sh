#!/bin/sh
# Formats each manual page given, under a UTF-8 locale and (the English ones) under the C
# locale too, and fails on any warning or an almost empty result.
status=0
check() {  # page, locale, encoding
  warnings=$(LC_ALL=$2 MANWIDTH=80 man --warnings -E "$3" -l "$1" 2>&1 >/dev/null)
  lines=$(LC_ALL=$2 MANWIDTH=80 man -E "$3" -l "$1" 2>/dev/null | wc -l)
  if [ -n "$warnings" ] || [ "$lines" -lt 40 ]; then
    echo "$1 under $2: $lines lines; warnings:"; echo "$warnings"; status=1
  fi
}
for page in "$@"; do
  check "$page" C.UTF-8 UTF-8
  case "$page" in *.ru.1) ;; *) check "$page" C ascii ;; esac
done
exit $status
