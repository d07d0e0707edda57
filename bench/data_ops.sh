#!/usr/bin/env bash
# Times the data operations of orva-batch beside their peers on the same generated data, in one
# run: sort on two keys (GNU sort, Miller), statistics (Miller), and a merge of 100,000 records
# onto 100,000 within 50 km (no peer does this merge); prints the times, the ratios to the peers
# and the machine, and checks that sorting stays under 64 MB of memory.
# Usage: ORVA_BUILD=<release build dir> bench/data_ops.sh [records]   (or scripts/bench data_ops)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${ORVA_BUILD:-$root/build/bench}
batch="$build/apps/orva-batch/orva-batch"
records=${1:-1000000}
merged=$((records / 10))
[ -x "$batch" ] || { echo "data_ops: $batch is not built" >&2; exit 1; }
command -v mlr >/dev/null || "$root/scripts/bootstrap" miller
[ -x /usr/bin/time ] || "$root/scripts/bootstrap" time

work=$(mktemp -d "${TMPDIR:-/tmp}/orva-bench-ops.XXXXXX")
trap 'rm -rf "$work"' EXIT
csv="$work/input.csv"
awk -v n="$records" -f "$root/bench/records.awk" > "$csv"
awk -v n="$merged" -f "$root/bench/records.awk" > "$work/active.csv"
awk -v n="$merged" -v seed=7 -f "$root/bench/records.awk" > "$work/other.csv"

source "$root/bench/timing.sh"
mb() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

best "$batch" sort "$csv" "$work/sorted.csv" --key latitude --key longitude
orva_sort=$secs; orva_sort_kb=$kb
best env LC_ALL=C sort -t, -k3,3n -k4,4n -o "$work/gnu.csv" "$csv"
gnu_sort=$secs; gnu_sort_kb=$kb
best mlr --icsv --ocsv sort -nf latitude,longitude "$csv"
mlr_sort=$secs; mlr_sort_kb=$kb
# The same order as GNU sort's (its header line sorts among the records; the keys are unique).
if ! tr -d '\r' < "$work/sorted.csv" | tail -n +2 | cmp -s - <(grep -v '^id,' "$work/gnu.csv"); then
  echo "data_ops: orva-batch sort and GNU sort disagree" >&2; exit 1
fi

best "$batch" stats "$csv"; orva_stats=$secs; orva_stats_kb=$kb
best mlr --icsv --opprint stats1 -a count,min,max,mean,stddev -f id,latitude,longitude,depth "$csv"
mlr_stats=$secs; mlr_stats_kb=$kb

best "$batch" merge "$work/active.csv" "$work/other.csv" "$work/merged.csv" --radius 50 \
  --weighting gaussian --field depth
orva_merge=$secs; orva_merge_kb=$kb

echo "machine: $(nproc) cores, $(lscpu 2>/dev/null | sed -n 's/^Model name: *//p' | head -1), load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "input: $records records, 6 fields, $(du -h "$csv" | cut -f1); merge: $merged onto $merged within 50 km"
printf "%-46s %8s %9s %12s\n" "run" "seconds" "peak MB" "ORVA / peer"
row() { printf "%-46s %8.2f %9s %12s\n" "$1" "$2" "$(mb "$3")" "$4"; }
row "orva-batch sort (latitude, longitude)" "$orva_sort" "$orva_sort_kb" ""
row "  GNU sort -t, -k3,3n -k4,4n (LC_ALL=C)" "$gnu_sort" "$gnu_sort_kb" "$(ratio "$orva_sort" "$gnu_sort")"
row "  mlr --icsv --ocsv sort -nf" "$mlr_sort" "$mlr_sort_kb" "$(ratio "$orva_sort" "$mlr_sort")"
row "orva-batch stats (6 fields)" "$orva_stats" "$orva_stats_kb" ""
row "  mlr stats1 -a count,min,max,mean,stddev (4)" "$mlr_stats" "$mlr_stats_kb" "$(ratio "$orva_stats" "$mlr_stats")"
row "orva-batch merge (gaussian, 50 km)" "$orva_merge" "$orva_merge_kb" "no peer"
status=0
for kb in $orva_sort_kb $orva_merge_kb; do
  if [ "$kb" -ge $((64 * 1024)) ]; then echo "data_ops: peak memory above 64 MB" >&2; status=1; fi
done
exit $status
