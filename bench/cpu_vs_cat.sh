#!/usr/bin/env bash
# CPU time (user + system) and peak memory of the real program against cat copying the same
# bytes, for every shape of table: bench_conversion measures these beside the throughput, so
# this only finds the two programs in a build directory and leaves out the small files.
#
# usage: bench/cpu_vs_cat.sh BUILD_DIR [bench_conversion options...]
#   BUILD_DIR holds tessmore and bench/bench_conversion (build both targets first). SIZE_MIB
#   (default 256) sets the size of each table; other options go to bench_conversion, e.g.
#   --shapes as-written,trimmed --repeats 7 --no-targets (see its --help).
# Exit status: that of bench_conversion (0 targets met, 1 one missed, 2 failure).
set -euo pipefail

if [[ $# -lt 1 ]]; then
  sed -n '6,10p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
fi
build=$1
shift
for file in "$build/tessmore" "$build/bench/bench_conversion"; do
  if [[ ! -x $file ]]; then
    echo "missing $file: build the targets tessmore and bench_conversion first" >&2
    exit 2
  fi
done
exec "$build/bench/bench_conversion" --program "$build/tessmore" --size "${SIZE_MIB:-256}" \
  --files 0 "$@"
