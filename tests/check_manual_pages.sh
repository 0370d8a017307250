#!/bin/sh
# Formats each manual page given and fails on any warning or an empty result.
status=0
for page in "$@"; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
  lines=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -E UTF-8 -l "$page" 2>/dev/null | wc -l)
  if [ -n "$warnings" ] || [ "$lines" -lt 40 ]; then
    echo "$page: $lines lines; warnings:"; echo "$warnings"; status=1
  fi
done
exit $status
