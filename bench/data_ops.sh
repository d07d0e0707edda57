#!/usr/bin/env bash
# Times the data operations of orva-batch beside their peers on the same generated data, each
# pair checked to agree before its ratio is printed: sort on two keys (GNU sort, Miller),
# statistics (Miller), and merges of 100,000 records onto 100,000 within 50 km, over the whole
# globe (sparse) and within 30 degrees (dense), beside a k-d tree script (Python's start-up is
# part of the peer). Fails when sorting or merging take 64 MB or more.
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
/usr/bin/python3 -c 'import scipy.spatial' 2>/dev/null || "$root/scripts/bootstrap" python3-scipy
source "$root/bench/timing.sh"
bench_work ops
[ -n "${BENCH_NO_HEADER:-}" ] || { bench_machine; bench_header; }
csv="$work/input.csv"
awk -v n="$records" -f "$root/bench/records.awk" > "$csv"
n=$(awk -v n="$records" 'BEGIN { printf(n >= 1e6 ? "%gM" : "%gk", n >= 1e6 ? n / 1e6 : n / 1e3) }')
status=0

# Sort: both write a new file in the same folder; GNU sort's header line sorts among the
# records (the keys are unique), so it is left out of the comparison.
orva_sort=("$work/o.log" "$batch" sort "$csv" "$work/sorted.csv" --key latitude --key longitude)
orva_sort_clean=("$work/sorted.csv")
gnu_sort=("$work/g.log" env LC_ALL=C sort -t, -k3,3n -k4,4n -o "$work/gnu.csv" "$csv")
gnu_sort_clean=("$work/gnu.csv")
mlr_sort=("$work/mlr.csv" mlr --icsv --ocsv sort -nf latitude,longitude "$csv")
paired orva_sort gnu_sort
why=""
tr -d '\r' < "$work/sorted.csv" | tail -n +2 | cmp -s - <(grep -v '^id,' "$work/gnu.csv") ||
  why="orva-batch sort and GNU sort give other orders"
bench_row "\`sort\` $n records on latitude, longitude / \`sort -t, -k3,3n -k4,4n\` (LC_ALL=C)" "$why"
[ "$a_kb" -lt $((64 * 1024)) ] || { echo "data_ops: sort peak memory above 64 MB" >&2; status=1; }
paired orva_sort mlr_sort
why=""
tr -d '\r' < "$work/sorted.csv" | cmp -s - "$work/mlr.csv" || why="orva-batch sort and Miller give other orders"
bench_row "the same / \`mlr --icsv --ocsv sort -nf latitude,longitude\`" "$why"

# Statistics of the four numeric fields (ORVA also reports the two text fields), to 0.001.
orva_stats=("$work/stats.json" "$batch" stats "$csv" --json)
mlr_stats=("$work/mlr_stats.csv" mlr --icsv --ocsv stats1 -a count,min,max,mean,stddev -f id,latitude,longitude,depth "$csv")
paired orva_stats mlr_stats
/usr/bin/python3 -c 'import json, sys
for f in json.load(open(sys.argv[1]))["fields"]:
    if f["name"] in ("id", "latitude", "longitude", "depth"):
        print(",".join(repr(float(f[k])) for k in ("defined", "min", "max", "mean", "stddev")))' \
  "$work/stats.json" > "$work/stats_orva.csv"
awk -F, 'NR == 2 { for (i = 1; i <= NF; i += 5) print $i "," $(i + 1) "," $(i + 2) "," $(i + 3) "," $(i + 4) }' \
  "$work/mlr_stats.csv" > "$work/stats_mlr.csv"
why=$(same_numbers "$work/stats_orva.csv" "$work/stats_mlr.csv" 0.001) || true
bench_row "\`stats\` $n records (6 fields) / \`mlr stats1 -a count,min,max,mean,stddev\` (4 fields)" "$why"

# Merges: the merged depth of every record, by id, to the two decimals ORVA writes.
merge_pair() {  # label, span (0: the globe)
  awk -v n="$merged" -v span="$2" -f "$root/bench/records.awk" > "$work/active.csv"
  awk -v n="$merged" -v seed=7 -v span="$2" -f "$root/bench/records.awk" > "$work/other.csv"
  orva_merge=("$work/o.log" "$batch" merge "$work/active.csv" "$work/other.csv" "$work/merged.csv"
              --radius 50 --weighting gaussian --field depth)
  orva_merge_clean=("$work/merged.csv")
  kd_merge=("$work/kd.csv" /usr/bin/python3 "$root/bench/merge_kdtree.py" "$work/active.csv" "$work/other.csv" 50)
  paired orva_merge kd_merge
  tr -d '\r' < "$work/merged.csv" | tail -n +2 | awk -F, '{ print $1 "," $5 }' | sort -t, -k1,1n > "$work/merged_depth.csv"
  why=$(same_numbers "$work/merged_depth.csv" "$work/kd.csv" 0.011) || true
  bench_row "\`merge\` $merged onto $merged within 50 km, $1 / k-d tree script (scipy cKDTree)" "$why"
  [ "$a_kb" -lt $((64 * 1024)) ] || { echo "data_ops: merge peak memory above 64 MB" >&2; status=1; }
}
merge_pair "whole globe" 0
merge_pair "within 30°" 30

[ "$bench_failed" -eq 0 ] || status=1
exit $status
