#!/usr/bin/env bash
# CPU time (user + system) and peak memory of the real program converting a 1 GiB table in
# each direction, against cat copying the same input into a file. Builds nothing.
#
# usage: bench/cpu_vs_cat.sh BUILD_DIR [WORK_DIR]
#   BUILD_DIR holds tessmore and bench/bench_conversion; WORK_DIR (default /tmp) gets a
#   scratch directory, removed at the end unless KEEP=1.
#   SIZE_MIB (default 1024) and REPEATS (default 5; the least CPU time counts) may be set.
# Exit status: 0 when every target is met, 1 when one is missed, 2 on failure.
set -euo pipefail

readonly CpuRatioTarget=1.5
readonly RssTargetKiB=16384

if [[ $# -lt 1 || $# -gt 2 ]]; then
  sed -n '4,9p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
fi
build=$(cd "$1" && pwd)
program="$build/tessmore"
generator="$build/bench/bench_conversion"
size_mib=${SIZE_MIB:-1024}
repeats=${REPEATS:-5}
for file in "$program" "$generator"; do
  if [[ ! -x $file ]]; then
    echo "missing $file: build the targets tessmore and bench_conversion first" >&2
    exit 2
  fi
done
if [[ ! -x /usr/bin/time ]]; then
  echo "/usr/bin/time is missing (Debian package 'time')" >&2
  exit 2
fi

work=$(mktemp -d "${2:-/tmp}/tc_cpu.XXXXXX")
trap '[[ ${KEEP:-0} == 1 ]] || rm -rf "$work"' EXIT

"$generator" --generate-only --size "$size_mib" --dir "$work" >/dev/null
# The outputs are named after the inputs, so the two inputs get names whose outputs are new.
mv "$work/tc_bench.dbf" "$work/data.dbf"  # /dt writes data.txt
mv "$work/tc_bench.txt" "$work/text.txt"  # /td writes text.dbf

report="$work/time.report"
# Runs a command under /usr/bin/time -v, its standard output into $2, after removing $1; sets
# cpu (user + system seconds), user and rss (KiB).
timed() {
  local remove=$1 into=$2
  shift 2
  rm -f "$remove"
  if ! /usr/bin/time -v -o "$report" "$@" </dev/null >"$into" 2>>"$work/stderr.log"; then
    echo "failed: $*" >&2
    cat "$report" "$work/stderr.log" >&2
    exit 2
  fi
  cpu=$(awk -F': ' '/User time/ {u = $2} /System time/ {s = $2} END {printf "%.2f", u + s}' "$report")
  user=$(awk -F': ' '/User time/ {print $2}' "$report")
  rss=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$report")
}

# Keeps the least CPU time seen under each label, and the user time and the largest peak RSS
# with it: least_cpu[label], least_user[label], peak_rss[label].
declare -A least_cpu least_user peak_rss
note() {
  local label=$1
  if [[ -z ${least_cpu[$label]:-} ]] || awk -v a="$cpu" -v b="${least_cpu[$label]}" 'BEGIN {exit !(a < b)}'; then
    least_cpu[$label]=$cpu least_user[$label]=$user
  fi
  ((rss > ${peak_rss[$label]:-0})) && peak_rss[$label]=$rss
  return 0
}

status=0
echo "machine: $(nproc) CPUs, $(lscpu | sed -n 's/^Model name: *//p'); files in $work"
echo "input: $size_mib MiB generated; least CPU of $repeats runs, taken in turn with those of cat"
echo "and dd so that all see the same load"
printf '%-15s %12s %12s %6s %8s %7s %7s %13s %7s   %s\n' direction "input bytes" "program CPU" \
  user "cat CPU" ratio median "peak RSS KiB" "dd CPU" verdict
for direction in dt td; do
  if [[ $direction == dt ]]; then
    input="$work/data.dbf" output="$work/data.txt" label="database->text"
  else
    input="$work/text.txt" output="$work/text.dbf" label="text->database"
  fi
  cat "$input" >/dev/null  # into the page cache
  pairs=()  # the program's CPU time over that of the cat run right after it, per run
  for ((run = 0; run < repeats; ++run)); do
    timed "$output" "$work/program.log" "$program" --no-wait "/$direction" "$input"
    note program
    program_run=$cpu
    timed "$work/copy" "$work/copy" cat "$input"
    note cat
    pairs+=("$(awk -v p="$program_run" -v c="$cpu" 'BEGIN {printf "%.2f", p / (c > 0.01 ? c : 0.01)}')")
    timed "$work/copy" /dev/null dd if="$input" of="$work/copy" bs=256K status=none
    note dd
  done
  rm -f "$work/copy" "$output"
  program_cpu=${least_cpu[program]} program_user=${least_user[program]}
  program_rss=${peak_rss[program]} cat_cpu=${least_cpu[cat]} dd_cpu=${least_cpu[dd]}
  unset 'least_cpu[program]' 'least_cpu[cat]' 'least_cpu[dd]' 'peak_rss[program]'

  ratio=$(awk -v p="$program_cpu" -v c="$cat_cpu" 'BEGIN {printf "%.2f", p / (c > 0.01 ? c : 0.01)}')
  median=$(printf '%s\n' "${pairs[@]}" | sort -n | awk '{r[NR] = $1} END {print r[int((NR + 1) / 2)]}')
  verdict=ok
  if awk -v r="$ratio" -v t="$CpuRatioTarget" 'BEGIN {exit !(r > t)}'; then
    verdict="CPU ABOVE ${CpuRatioTarget}x cat"
    status=1
  fi
  if ((program_rss >= RssTargetKiB)); then
    verdict="${verdict/ok/} RSS NOT UNDER $RssTargetKiB KiB"
    status=1
  fi
  printf '%-15s %12s %12s %6s %8s %7s %7s %13s %7s   %s\n' "$label" "$(stat -c %s "$input")" \
    "$program_cpu" "$program_user" "$cat_cpu" "$ratio" "$median" "$program_rss" "$dd_cpu" \
    "$verdict"
done
echo "targets: program CPU at most ${CpuRatioTarget}x that of 'cat FILE > OUT' (least against" \
  "least), peak RSS under $RssTargetKiB KiB; median: of each run's ratio to the cat run after it;" \
  "dd (read/write, 256 KiB blocks) is for comparison only"
exit $status
