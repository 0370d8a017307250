#!/usr/bin/env bash
# CPU time (user + system) and peak memory of the real program converting the benchmark's
# Cyrillic table with --utf8, against the way without it: /dt then iconv to UTF-8, and iconv
# back to code page 866 then /td, taken in turn in each round. Builds nothing.
#
# usage: bench/utf8_vs_iconv.sh BUILD_DIR [WORK_DIR]
#   BUILD_DIR holds tessmore and bench/bench_conversion; WORK_DIR (default /tmp) gets a
#   scratch directory, removed at the end unless KEEP=1.
#   SIZE_MIB (default 256) and ROUNDS (default 5; the median ratio counts) may be set.
# Exit status: 0 when every target is met, 1 when one is missed, 2 on failure.
set -euo pipefail

readonly CpuShareTarget=0.2
readonly RssTargetKiB=8192

if [[ $# -lt 1 || $# -gt 2 ]]; then
  sed -n '6,10p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
fi
build=$(cd "$1" && pwd)
program="$build/tessmore"
generator="$build/bench/bench_conversion"
size_mib=${SIZE_MIB:-256}
rounds=${ROUNDS:-5}
for file in "$program" "$generator" /usr/bin/time "$(command -v iconv || echo iconv)"; do
  if [[ ! -x $file ]]; then
    echo "missing $file (build tessmore and bench_conversion; Debian packages time, libc-bin)" >&2
    exit 2
  fi
done

work=$(mktemp -d "${2:-/tmp}/tc_utf8.XXXXXX")
trap '[[ ${KEEP:-0} == 1 ]] || rm -rf "$work"' EXIT
cd "$work"
# The benchmark's Cyrillic table is a text; the database is what the program makes of it.
"$generator" --generate cp866 tc_bench.txt --size "$size_mib"
"$program" /td tc_bench.txt </dev/null >/dev/null 2>&1
rm tc_bench.txt

report="$work/time.report"
# Runs a command under /usr/bin/time -v; sets cpu (user + system seconds) and rss (KiB).
# The page cache is written back first, so that no run pays for the writes of the one before.
timed() {
  sync
  if ! /usr/bin/time -v -o "$report" "$@" </dev/null >/dev/null 2>>"$work/stderr.log"; then
    echo "failed: $*" >&2
    cat "$report" "$work/stderr.log" >&2
    exit 2
  fi
  cpu=$(awk -F': ' '/User time/ {u = $2} /System time/ {s = $2} END {printf "%.2f", u + s}' "$report")
  rss=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$report")
}
share() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.3f", a / (b > 0.01 ? b : 0.01)}'; }

echo "machine: $(nproc) CPUs, $(lscpu | sed -n 's/^Model name: *//p'); files in $work"
echo "input: $(stat -c %s tc_bench.dbf) bytes of database, $rounds rounds; the program pauses 5 s per run"
printf '%-5s %8s %8s %10s %7s %9s || %8s %8s %10s %7s %9s\n' round "/dt" iconv "/dt --utf8" share \
  "RSS KiB" "iconv" "/td" "/td --utf8" share "RSS KiB"
dt_shares=() td_shares=() peak_rss=0
for ((round = 1; round <= rounds; ++round)); do
  rm -f A.* B.* C.* D.*
  cp tc_bench.dbf A.DBF
  cp tc_bench.dbf B.DBF
  timed "$program" /dt A.DBF
  dt=$cpu
  timed sh -c 'iconv -f CP866 -t UTF-8 A.txt > U.txt'
  to_utf8=$cpu
  timed "$program" /dt --utf8 B.DBF
  dt_utf8=$cpu dt_rss=$rss
  cmp -s U.txt B.txt || { echo "/dt --utf8 does not give what iconv gives" >&2; exit 2; }
  mv B.txt D.txt
  timed sh -c 'iconv -f UTF-8 -t CP866 U.txt > C.txt'
  from_utf8=$cpu
  timed "$program" /td C.txt
  td=$cpu
  timed "$program" /td --utf8 D.txt
  td_utf8=$cpu td_rss=$rss
  cmp -s C.dbf D.dbf || { echo "/td --utf8 does not give what iconv and /td give" >&2; exit 2; }
  dt_shares+=("$(share "$dt_utf8" "$(awk -v a="$dt" -v b="$to_utf8" 'BEGIN {print a + b}')")")
  td_shares+=("$(share "$td_utf8" "$(awk -v a="$from_utf8" -v b="$td" 'BEGIN {print a + b}')")")
  ((dt_rss > peak_rss)) && peak_rss=$dt_rss
  ((td_rss > peak_rss)) && peak_rss=$td_rss
  printf '%-5s %8s %8s %10s %7s %9s || %8s %8s %10s %7s %9s\n' "$round" "$dt" "$to_utf8" \
    "$dt_utf8" "${dt_shares[-1]}" "$dt_rss" "$from_utf8" "$td" "$td_utf8" "${td_shares[-1]}" \
    "$td_rss"
done
median() { printf '%s\n' "$@" | sort -n | awk '{r[NR] = $1} END {print r[int((NR + 1) / 2)]}'; }
dt_median=$(median "${dt_shares[@]}")
td_median=$(median "${td_shares[@]}")
echo "median share: database->text $dt_median, text->database $td_median; peak RSS $peak_rss KiB"
echo "targets: each share (CPU of the --utf8 run over that of the two steps it replaces) at most" \
  "$CpuShareTarget, peak RSS under $RssTargetKiB KiB"
status=0
for median in "$dt_median" "$td_median"; do
  awk -v m="$median" -v t="$CpuShareTarget" 'BEGIN {exit !(m > t)}' && status=1
done
((peak_rss >= RssTargetKiB)) && status=1
exit $status
