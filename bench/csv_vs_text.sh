#!/usr/bin/env bash
# CPU time (user + system) and peak memory of /dt --csv against /dt, on the database of every
# shape of the benchmark (a text shape's database is what /td makes of it), taken in turn in
# each round; the CSV is also read back with /td --csv --like and must give the same table
# as the text does. Builds nothing.
#
# usage: bench/csv_vs_text.sh BUILD_DIR [WORK_DIR]
#   BUILD_DIR holds tessmore and bench/bench_conversion; WORK_DIR (default /tmp) gets a
#   scratch directory, removed at the end unless KEEP=1. SIZE_MIB (default 256), ROUNDS
#   (default 3; the median ratio counts) and SHAPES (default all) may be set.
# Exit status: 0 when every target is met, 1 when one is missed, 2 on failure.
set -euo pipefail

readonly CpuRatioTarget=2.0
readonly RssTargetKiB=8192

if [[ $# -lt 1 || $# -gt 2 ]]; then
  sed -n '7,11p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
fi
build=$(cd "$1" && pwd)
program="$build/tessmore"
generator="$build/bench/bench_conversion"
size_mib=${SIZE_MIB:-256}
rounds=${ROUNDS:-3}
for file in "$program" "$generator" /usr/bin/time; do
  if [[ ! -x $file ]]; then
    echo "missing $file (build tessmore and bench_conversion; Debian package time)" >&2
    exit 2
  fi
done
shapes=${SHAPES:-$("$generator" --list-shapes | awk '{print $1}' | paste -sd, -)}

work=$(mktemp -d "${2:-/tmp}/tc_csv.XXXXXX")
trap '[[ ${KEEP:-0} == 1 ]] || rm -rf "$work"' EXIT
cd "$work"
report="$work/time.report"
# Runs the program under /usr/bin/time -v; sets cpu (user + system seconds) and rss (KiB).
timed() {
  sync
  if ! /usr/bin/time -v -o "$report" "$program" -q --no-wait "$@" </dev/null >/dev/null \
    2>>"$work/stderr.log"; then
    echo "failed: $*" >&2
    cat "$report" "$work/stderr.log" >&2
    exit 2
  fi
  cpu=$(awk -F': ' '/User time/ {u = $2} /System time/ {s = $2} END {printf "%.2f", u + s}' "$report")
  rss=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$report")
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / (b > 0.01 ? b : 0.01)}'; }
median() { printf '%s\n' "$@" | sort -n | awk '{r[NR] = $1} END {print r[int((NR + 1) / 2)]}'; }

echo "machine: $(nproc) CPUs, $(lscpu | sed -n 's/^Model name: *//p'); $size_mib MiB tables," \
  "$rounds rounds"
printf '%-14s %10s %8s %10s %9s %8s %9s\n' shape "CSV MiB" "/dt s" "--csv s" ratio "RSS KiB" \
  "back"
status=0
IFS=, read -r -a shape_list <<<"$shapes"
for shape in "${shape_list[@]}"; do
  rm -f T.* A.* B.*
  if "$generator" --list-shapes | grep -q "^$shape *text"; then
    "$generator" --generate "$shape" T.txt --size "$size_mib" >/dev/null
    "$program" -q --no-wait /td T.txt </dev/null
    rm T.txt
  else
    "$generator" --generate "$shape" T.dbf --size "$size_mib" >/dev/null
  fi
  ratios=() peak=0
  for ((round = 1; round <= rounds; ++round)); do
    cp T.dbf A.DBF
    cp T.dbf B.DBF
    rm -f A.txt B.csv  # both outputs new: an output that replaces a file costs more
    timed /dt A.DBF
    text=$cpu
    timed /dt --csv B.DBF
    ratios+=("$(ratio "$cpu" "$text")")
    ((rss > peak)) && peak=$rss
    csv=$cpu
  done
  # What the CSV gives back, against what the text gives back.
  timed /td A.txt
  timed /td --csv --like=T.dbf B.csv
  back=same
  cmp -s A.dbf B.dbf || { back=DIFFERS; status=1; }
  median_ratio=$(median "${ratios[@]}")
  printf '%-14s %10s %8s %10s %9s %8s %9s\n' "$shape" \
    "$(awk -v s="$(stat -c %s B.csv)" 'BEGIN {printf "%.0f", s / 1048576}')" "$text" "$csv" \
    "$median_ratio" "$peak" "$back"
  awk -v m="$median_ratio" -v t="$CpuRatioTarget" 'BEGIN {exit !(m > t)}' && status=1
  ((peak >= RssTargetKiB)) && status=1
done
echo "targets: /dt --csv at most $CpuRatioTarget times the CPU of /dt, peak RSS under" \
  "$RssTargetKiB KiB, and the CSV read back gives the table the text gives"
exit $status
