#!/usr/bin/env bash
# Times orva-batch convert CSV -> MFD and MFD -> CSV against Miller's "mlr --icsv --ocsv cat" on
# the same 1,000,000-record, 6-field CSV file, and checks that the conversions stay under 64 MB.
# Usage: ORVA_BUILD=<release build dir> bench/data_convert.sh [records]   (or scripts/bench data_convert)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${ORVA_BUILD:-$root/build/bench}
batch="$build/apps/orva-batch/orva-batch"
records=${1:-1000000}
[ -x "$batch" ] || { echo "data_convert: $batch is not built" >&2; exit 1; }
if ! command -v mlr >/dev/null; then
  "$root/scripts/bootstrap" miller
fi
[ -x /usr/bin/time ] || "$root/scripts/bootstrap" time

work=$(mktemp -d "${TMPDIR:-/tmp}/orva-bench-data.XXXXXX")
trap 'rm -rf "$work"' EXIT
csv="$work/input.csv"
awk -v n="$records" -f "$root/bench/records.awk" > "$csv"
echo "input: $records records, $(du -h "$csv" | cut -f1) ($csv)"

source "$root/bench/timing.sh"

best "$batch" convert "$csv" "$work/out.mfd"; to_mfd=$secs; to_mfd_kb=$kb
best "$batch" convert "$work/out.mfd" "$work/back.csv"; to_csv=$secs; to_csv_kb=$kb
best mlr --icsv --ocsv cat "$csv"; mlr=$secs; mlr_kb=$kb

# The round trip must give the input back (line ends aside).
if ! tr -d '\r' < "$work/back.csv" | cmp -s - "$csv"; then
  echo "data_convert: the round trip changed the data" >&2; exit 1
fi

printf "%-34s %8s %10s %14s\n" "run" "seconds" "peak MB" "ORVA / Miller"
printf "%-34s %8.2f %10.1f %14.2f\n" "orva-batch convert CSV -> MFD" "$to_mfd" "$(awk -v k="$to_mfd_kb" 'BEGIN{print k/1024}')" "$(awk -v a="$to_mfd" -v b="$mlr" 'BEGIN{print a/b}')"
printf "%-34s %8.2f %10.1f %14.2f\n" "orva-batch convert MFD -> CSV" "$to_csv" "$(awk -v k="$to_csv_kb" 'BEGIN{print k/1024}')" "$(awk -v a="$to_csv" -v b="$mlr" 'BEGIN{print a/b}')"
printf "%-34s %8.2f %10.1f %14s\n" "mlr --icsv --ocsv cat" "$mlr" "$(awk -v k="$mlr_kb" 'BEGIN{print k/1024}')" "1.00"
status=0
for kb in $to_mfd_kb $to_csv_kb; do
  if [ "$kb" -ge $((64 * 1024)) ]; then echo "data_convert: peak memory above 64 MB" >&2; status=1; fi
done
exit $status
