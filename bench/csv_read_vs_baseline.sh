#!/usr/bin/env bash
# CPU and wall time of /td --csv, with the widths of the data and with --like, against an
# earlier build of the program, on the CSV that /dt --csv writes of every shape's database
# (a text shape's database is what /td makes of it). The two programs run in turn in each
# round, so that a slow spell of a shared machine hits both alike. Builds nothing.
#
# usage: bench/csv_read_vs_baseline.sh BUILD_DIR BASELINE_PROGRAM [WORK_DIR]
#   BUILD_DIR holds tessmore and bench/bench_conversion; WORK_DIR (default /tmp; tmpfs such as
#   /dev/shm keeps the disk out of it) gets a scratch directory, removed at the end unless
#   KEEP=1. SIZE_MIB (default 256), ROUNDS (default 5; the medians count), SHAPES (default
#   all) may be set.
# Exit status: 0 when no shape is more than 10% slower than the baseline, 1 otherwise, 2 on
# failure.
set -euo pipefail

readonly SlowerTarget=1.10

if [[ $# -lt 2 || $# -gt 3 ]]; then
  sed -n '7,12p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
fi
build=$(cd "$1" && pwd)
program="$build/tessmore"
baseline=$(realpath "$2")
generator="$build/bench/bench_conversion"
size_mib=${SIZE_MIB:-256}
rounds=${ROUNDS:-5}
for file in "$program" "$baseline" "$generator" /usr/bin/time; do
  if [[ ! -x $file ]]; then
    echo "missing $file (build tessmore and bench_conversion; Debian package time)" >&2
    exit 2
  fi
done
shapes=${SHAPES:-$("$generator" --list-shapes | awk '{print $1}' | paste -sd, -)}

work=$(mktemp -d "${3:-/tmp}/tc_csv_read.XXXXXX")
trap '[[ ${KEEP:-0} == 1 ]] || rm -rf "$work"' EXIT
cd "$work"
# Runs a program under /usr/bin/time; sets wall and cpu (user + system seconds).
timed() {
  local run=$1
  shift
  rm -f T.dbf
  if ! /usr/bin/time -f '%e %U %S' -o time.out "$run" -q --no-wait "$@" </dev/null >/dev/null \
    2>>stderr.log; then
    echo "failed: $run $*" >&2
    cat stderr.log >&2
    exit 2
  fi
  read -r wall user system <time.out
  cpu=$(awk -v u="$user" -v s="$system" 'BEGIN {printf "%.3f", u + s}')
}
median() { printf '%s\n' "$@" | sort -n | awk '{r[NR] = $1} END {print r[int((NR + 1) / 2)]}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / (b > 0.001 ? b : 0.001)}'; }

printf '%-14s %-6s %8s %9s %9s %7s %9s %9s %7s\n' shape mode "CSV MiB" "wall s" "base s" \
  "x base" "CPU s" "base CPU" "x base"
status=0
IFS=, read -r -a shape_list <<<"$shapes"
for shape in "${shape_list[@]}"; do
  rm -f S.* T.*
  if "$generator" --list-shapes | grep -q "^$shape *text"; then
    "$generator" --generate "$shape" S.txt --size "$size_mib" >/dev/null
    "$baseline" -q --no-wait /td S.txt </dev/null
    rm S.txt
  else
    "$generator" --generate "$shape" S.dbf --size "$size_mib" >/dev/null
  fi
  "$baseline" -q --no-wait /dt --csv S.dbf </dev/null
  mv S.csv T.csv
  for mode in data like; do
    flags=(/td --csv)
    [[ $mode == like ]] && flags+=(--like=S.dbf)
    walls=() cpus=() base_walls=() base_cpus=()
    for ((round = 1; round <= rounds; ++round)); do
      timed "$program" "${flags[@]}" T.csv
      walls+=("$wall") cpus+=("$cpu")
      timed "$baseline" "${flags[@]}" T.csv
      base_walls+=("$wall") base_cpus+=("$cpu")
    done
    w=$(median "${walls[@]}") c=$(median "${cpus[@]}")
    bw=$(median "${base_walls[@]}") bc=$(median "${base_cpus[@]}")
    printf '%-14s %-6s %8s %9s %9s %7s %9s %9s %7s\n' "$shape" "$mode" \
      "$(awk -v s="$(stat -c %s T.csv)" 'BEGIN {printf "%.0f", s / 1048576}')" "$w" "$bw" \
      "$(ratio "$w" "$bw")" "$c" "$bc" "$(ratio "$c" "$bc")"
    awk -v a="$c" -v b="$bc" -v t="$SlowerTarget" 'BEGIN {exit !(a > t * b)}' && status=1
  done
done
echo "target: CPU at most $SlowerTarget times the baseline's on every shape, both modes"
exit $status
