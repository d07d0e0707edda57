#!/usr/bin/env bash
# Times orva-batch convert CSV -> MFD and MFD -> CSV beside the copy floor (cp of the CSV file)
# and Miller's "mlr --icsv --ocsv cat" on generated 6-field files of 1,000,000 and 10,000,000
# records, after checking that the round trip gives the input back and Miller's copy too, and
# that the conversions stay under 64 MB.
# Usage: ORVA_BUILD=<release build dir> bench/data_convert.sh [records…]   (or scripts/bench data_convert)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${ORVA_BUILD:-$root/build/bench}
batch="$build/apps/orva-batch/orva-batch"
[ $# -gt 0 ] || set -- 1000000 10000000
[ -x "$batch" ] || { echo "data_convert: $batch is not built" >&2; exit 1; }
command -v mlr >/dev/null || "$root/scripts/bootstrap" miller
[ -x /usr/bin/time ] || "$root/scripts/bootstrap" time
source "$root/bench/timing.sh"
bench_work data
[ -n "${BENCH_NO_HEADER:-}" ] || { bench_machine; bench_header; }

status=0
for records in "$@"; do
  csv="$work/input.csv"
  awk -v n="$records" -f "$root/bench/records.awk" > "$csv"
  n=$(awk -v n="$records" 'BEGIN { printf(n >= 1e6 ? "%gM" : "%gk", n >= 1e6 ? n / 1e6 : n / 1e3) }')
  size=$(du -h "$csv" | cut -f1)
  to_mfd=("$work/o.log" "$batch" convert "$csv" "$work/out.mfd")
  to_csv=("$work/o.log" "$batch" convert "$work/out.mfd" "$work/back.csv")
  copy=("$work/c.log" cp "$csv" "$work/copy.csv")
  miller=("$work/mlr.csv" mlr --icsv --ocsv cat "$csv")

  to_mfd_clean=("$work/out.mfd"); to_csv_clean=("$work/back.csv"); copy_clean=("$work/copy.csv")
  paired to_mfd copy; mfd=("$a_wall" "$a_cpu" "$a_kb" "$b_wall" "$b_cpu" "$b_kb")
  paired to_csv copy; back=("$a_wall" "$a_cpu" "$a_kb" "$b_wall" "$b_cpu" "$b_kb")
  # The round trip must give the input back (line ends aside).
  why=""
  tr -d '\r' < "$work/back.csv" | cmp -s - "$csv" || why="the CSV -> MFD -> CSV round trip changed the data"
  read -r a_wall a_cpu a_kb b_wall b_cpu b_kb <<<"${mfd[*]}"
  bench_row "\`convert\` CSV → MFD, $n records ($size) / \`cp\` of the CSV" "$why"
  read -r a_wall a_cpu a_kb b_wall b_cpu b_kb <<<"${back[*]}"
  bench_row "\`convert\` MFD → CSV, $n records / \`cp\` of the CSV" "$why"
  for kb in "${mfd[2]}" "${back[2]}"; do
    if [ "$kb" -ge $((64 * 1024)) ]; then echo "data_convert: peak memory above 64 MB" >&2; status=1; fi
  done

  if [ "$records" -le 1000000 ]; then
    paired to_mfd miller
    why=""
    cmp -s "$work/mlr.csv" "$csv" || why="Miller's copy differs from the input"
    bench_row "\`convert\` CSV → MFD, $n records / \`mlr --icsv --ocsv cat\`" "$why"
    paired to_csv miller
    bench_row "\`convert\` MFD → CSV, $n records / \`mlr --icsv --ocsv cat\`" "$why"
  fi
  rm -f "$work"/*.csv "$work"/*.mfd
done
[ "$bench_failed" -eq 0 ] || status=1
exit $status
