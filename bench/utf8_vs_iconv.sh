#!/usr/bin/env bash
# CPU time (user + system) and peak memory of the real program converting the benchmark's
# table with --utf8=CP, against the way without it: /dt then iconv to UTF-8, and iconv back to
# the code page then /td, taken in turn in each round; for each code page named, the same
# database read in that page (a byte the page has no character for replaced by one it has).
# Builds nothing.
#
# usage: bench/utf8_vs_iconv.sh BUILD_DIR [CP... | all]
#   BUILD_DIR holds tessmore and bench/bench_conversion; CP is a code page (default 866), all
#   every code page of --utf8. WORK_DIR (default /tmp) gets a scratch directory, removed at
#   the end unless KEEP=1. SIZE_MIB (default 256) and ROUNDS (default 5; the median ratio
#   counts) may be set.
# Exit status: 0 when every target is met, 1 when one is missed, 2 on failure.
set -euo pipefail

readonly CpuShareTarget=0.2
readonly RssTargetKiB=8192

if [[ $# -lt 1 ]]; then
  sed -n '8,13p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
fi
build=$(cd "$1" && pwd)
shift
pages=("$@")
[[ ${#pages[@]} -gt 0 ]] || pages=(866)
if [[ ${pages[*]} == all ]]; then
  pages=($("$build/tessmore" --utf8=list | awk '{print $1}'))
fi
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

work=$(mktemp -d "${WORK_DIR:-/tmp}/tc_utf8.XXXXXX")
trap '[[ ${KEEP:-0} == 1 ]] || rm -rf "$work"' EXIT
cd "$work"
# The benchmark's Cyrillic table is a text; the database is what the program makes of it.
"$generator" --generate cp866 tc_bench.txt --size "$size_mib"
"$program" /td tc_bench.txt </dev/null >/dev/null 2>&1
rm tc_bench.txt
mv tc_bench.dbf tc_bench.cp866.dbf

# The length of the UTF-8 form of byte $2 in code page $1, 0 when it has no character there.
form_length() {
  local form
  form=$(printf "$(printf '\\%03o' "$2")" | iconv -f "CP$1" -t UTF-8 2>/dev/null | wc -c) || true
  echo "${form:-0}"
}

# The database for code page $1, as tc_bench.dbf: each byte from 0x80 to 0xF9 of the code
# page 866 table whose character takes another number of UTF-8 bytes in that page than in 866
# (or has none there) becomes, in turn, one of the page's bytes whose character takes as many,
# so that each page converts a table of its own characters with the mix of the 866 table.
database_for() {
  local byte from="" to="" want
  local -A same=()
  local -a ours=() lengths=()
  for ((byte = 0x80; byte < 0xFA; ++byte)); do
    ours[byte]=$(form_length 866 "$byte")
    lengths[byte]=$(form_length "$1" "$byte")
    same[${lengths[byte]}]+="$byte "
  done
  local -A next=()
  for ((byte = 0x80; byte < 0xFA; ++byte)); do
    want=${ours[byte]}
    [[ ${lengths[byte]} == "$want" ]] && continue
    local -a choices=(${same[$want]})
    local pick=${choices[$((${next[$want]:-0} % ${#choices[@]}))]}
    next[$want]=$((${next[$want]:-0} + 1))
    from+=$(printf '\\%03o' "$byte")
    to+=$(printf '\\%03o' "$pick")
  done
  if [[ -n $from ]]; then
    LC_ALL=C tr "$from" "$to" <tc_bench.cp866.dbf >tc_bench.dbf
  else
    cp tc_bench.cp866.dbf tc_bench.dbf
  fi
}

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

median() { printf '%s\n' "$@" | sort -n | awk '{r[NR] = $1} END {print r[int((NR + 1) / 2)]}'; }
echo "machine: $(nproc) CPUs, $(lscpu | sed -n 's/^Model name: *//p'); files in $work"
summary=() status=0
for page in "${pages[@]}"; do
  database_for "$page"
  echo "code page $page: $(stat -c %s tc_bench.dbf) bytes of database, $rounds rounds"
  printf '%-5s %8s %8s %10s %7s %9s || %8s %8s %10s %7s %9s\n' round "/dt" iconv "/dt --utf8" \
    share "RSS KiB" "iconv" "/td" "/td --utf8" share "RSS KiB"
  dt_shares=() td_shares=() dt_cpus=() td_cpus=() peak_rss=0
  for ((round = 1; round <= rounds; ++round)); do
    rm -f A.* B.* C.* D.*
    cp tc_bench.dbf A.DBF
    cp tc_bench.dbf B.DBF
    timed "$program" /dt A.DBF
    dt=$cpu
    timed sh -c "iconv -f CP$page -t UTF-8 A.txt > U.txt"
    to_utf8=$cpu
    timed "$program" /dt --utf8="$page" B.DBF
    dt_utf8=$cpu dt_rss=$rss
    cmp -s U.txt B.txt || { echo "/dt --utf8=$page does not give what iconv gives" >&2; exit 2; }
    mv B.txt D.txt
    timed sh -c "iconv -f UTF-8 -t CP$page U.txt > C.txt"
    from_utf8=$cpu
    timed "$program" /td C.txt
    td=$cpu
    timed "$program" /td --utf8="$page" D.txt
    td_utf8=$cpu td_rss=$rss
    cmp -s C.dbf D.dbf || { echo "/td --utf8=$page does not give what iconv and /td give" >&2; exit 2; }
    dt_shares+=("$(share "$dt_utf8" "$(awk -v a="$dt" -v b="$to_utf8" 'BEGIN {print a + b}')")")
    td_shares+=("$(share "$td_utf8" "$(awk -v a="$from_utf8" -v b="$td" 'BEGIN {print a + b}')")")
    dt_cpus+=("$dt_utf8") td_cpus+=("$td_utf8")
    ((dt_rss > peak_rss)) && peak_rss=$dt_rss
    ((td_rss > peak_rss)) && peak_rss=$td_rss
    printf '%-5s %8s %8s %10s %7s %9s || %8s %8s %10s %7s %9s\n' "$round" "$dt" "$to_utf8" \
      "$dt_utf8" "${dt_shares[-1]}" "$dt_rss" "$from_utf8" "$td" "$td_utf8" "${td_shares[-1]}" \
      "$td_rss"
  done
  dt_median=$(median "${dt_shares[@]}")
  td_median=$(median "${td_shares[@]}")
  summary+=("$(printf '%-5s %10s %7s %10s %7s %9s' "$page" "$(median "${dt_cpus[@]}")" \
    "$dt_median" "$(median "${td_cpus[@]}")" "$td_median" "$peak_rss")")
  for median in "$dt_median" "$td_median"; do
    awk -v m="$median" -v t="$CpuShareTarget" 'BEGIN {exit !(m > t)}' && status=1
  done
  ((peak_rss >= RssTargetKiB)) && status=1
done
echo
echo "medians per code page: CPU seconds of the --utf8 run and its share of the two steps it replaces"
printf '%-5s %10s %7s %10s %7s %9s\n' page "/dt --utf8" share "/td --utf8" share "RSS KiB"
printf '%s\n' "${summary[@]}"
echo "targets: each share at most $CpuShareTarget, peak RSS under $RssTargetKiB KiB"
exit $status
