#!/usr/bin/env bash
# Times orva-batch project --points on a million latitude/longitude points (and --inverse on
# a million pixels) beside PROJ's proj on the same points, and checks that the memory of the
# streamed run stays flat.
# Usage: ORVA_BUILD=<release build dir> bench/project_points.sh [points]   (or scripts/bench project_points)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${ORVA_BUILD:-$root/build/bench}
batch="$build/apps/orva-batch/orva-batch"
points=${1:-1000000}
[ -x "$batch" ] || { echo "project_points: $batch is not built" >&2; exit 1; }
"$root/scripts/bootstrap" proj-bin time
work=$(mktemp -d "${TMPDIR:-/tmp}/orva-bench-proj.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
awk -v n="$points" 'BEGIN { srand(20261223);
  for (i = 0; i < n; i++) {
    lat = rand() * 160 - 80; lon = rand() * 358 - 179;
    printf "%.6f,%.6f\n", lat, lon > "latlon.txt";
    printf "%.6f %.6f\n", lon, lat > "lonlat.txt";
    printf "%d,%d\n", int(rand() * 4000), int(rand() * 2000) > "pixels.txt";
  } }'
geometry=(mercator --width 4000 --height 2000 --cm 0 --top 80 --bottom -80 --true 0)

measure() {  # best of three; sets secs (wall), cpu (user + system) and kb (peak memory)
  local s=999999 c=0 k=0 t u sy m
  for _ in 1 2 3; do
    /usr/bin/time -f "%e %U %S %M" -o time.log "$@" > out.txt 2> err.txt || {
      echo "failed: $*" >&2; cat err.txt >&2; exit 1; }
    read -r t u sy m < time.log
    if awk -v a="$t" -v b="$s" 'BEGIN { exit !(a < b) }'; then s=$t; c=$(awk -v a="$u" -v b="$sy" 'BEGIN{print a+b}'); k=$m; fi
  done
  secs=$s; cpu=$c; kb=$k
}

measure "$batch" project "${geometry[@]}" --points latlon.txt
orva=$secs; orva_cpu=$cpu; orva_kb=$kb
[ "$(wc -l < out.txt)" -eq "$points" ] || { echo "project_points: wrong number of results" >&2; exit 1; }
measure "$batch" project "${geometry[@]}" --points pixels.txt --inverse
inv=$secs; inv_cpu=$cpu
measure proj +proj=merc +R=6367650 lonlat.txt
peer=$secs; peer_cpu=$cpu
measure invproj +proj=merc +R=6367650 -f %.9f lonlat.txt
peer_inv=$secs; peer_inv_cpu=$cpu

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
printf "%-46s %8s %8s %12s\n" "run ($points points)" "seconds" "cpu s" "proj / ORVA"
printf "%-46s %8.2f %8.2f %12s\n" "orva-batch project --points (to pixels)" "$orva" "$orva_cpu" "$(ratio "$peer_cpu" "$orva_cpu")"
printf "%-46s %8.2f %8.2f %12s\n" "orva-batch project --points --inverse" "$inv" "$inv_cpu" "$(ratio "$peer_inv_cpu" "$inv_cpu")"
printf "%-46s %8.2f %8.2f %12s\n" "proj +proj=merc" "$peer" "$peer_cpu" "1.00"
printf "%-46s %8.2f %8.2f %12s\n" "invproj +proj=merc" "$peer_inv" "$peer_inv_cpu" "1.00"
echo "orva-batch peak memory: $(awk -v k="$orva_kb" 'BEGIN { printf "%.1f", k / 1024 }') MB"
if [ "$orva_kb" -ge $((64 * 1024)) ]; then echo "project_points: memory is not flat" >&2; exit 1; fi
