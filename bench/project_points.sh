#!/usr/bin/env bash
# Times orva-batch project --points on a million latitude/longitude points, and --inverse on a
# million pixels, beside PROJ's proj and invproj, each side given the same points in its own
# terms (degrees to proj, metres of the map's pixels to invproj); checks that the results agree
# (pixels within one, degrees within 1e-6) before the ratios, and that memory stays flat.
# Usage: ORVA_BUILD=<release build dir> bench/project_points.sh [points]   (or scripts/bench project_points)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${ORVA_BUILD:-$root/build/bench}
batch="$build/apps/orva-batch/orva-batch"
points=${1:-1000000}
[ -x "$batch" ] || { echo "project_points: $batch is not built" >&2; exit 1; }
command -v proj >/dev/null && [ -x /usr/bin/time ] || "$root/scripts/bootstrap" proj-bin time
source "$root/bench/timing.sh"
bench_work proj
[ -n "${BENCH_NO_HEADER:-}" ] || { bench_machine; bench_header; }
cd "$work"
n=$(awk -v n="$points" 'BEGIN { printf(n >= 1e6 ? "%gM" : "%gk", n >= 1e6 ? n / 1e6 : n / 1e3) }')

# A 4000 x 2000 Mercator map from 160 W to 160 E and 80 S to 80 N: a pixel is 0.08 degrees of
# longitude; pixel (0, 0) is the top left corner.
geometry=(mercator --width 4000 --height 2000 --cm 0 --top 80 --bottom -80 --true 0)
merc=(+proj=merc +R=6367650)
read -r left top < <(echo "-160 80" | proj "${merc[@]}" -f %.6f)
read -r right bottom < <(echo "160 -80" | proj "${merc[@]}" -f %.6f)
awk -v n="$points" -v left="$left" -v top="$top" -v right="$right" -v bottom="$bottom" 'BEGIN {
  srand(20261223); sx = (right - left) / 4000; sy = (top - bottom) / 2000;
  for (i = 0; i < n; i++) {
    lat = rand() * 159.8 - 79.9; lon = rand() * 319.8 - 159.9;
    printf "%.6f,%.6f\n", lat, lon > "latlon.txt";
    printf "%.6f %.6f\n", lon, lat > "lonlat.txt";
    x = int(rand() * 4000); y = int(rand() * 2000);
    printf "%d,%d\n", x, y > "pixels.txt";
    printf "%.6f %.6f\n", left + x * sx, top - y * sy > "metres.txt";
  } }'

orva_fwd=("$work/orva_fwd.txt" "$batch" project "${geometry[@]}" --points latlon.txt)
proj_fwd=("$work/proj_fwd.txt" proj "${merc[@]}" -f %.6f lonlat.txt)
orva_inv=("$work/orva_inv.txt" "$batch" project "${geometry[@]}" --points pixels.txt --inverse)
proj_inv=("$work/proj_inv.txt" invproj "${merc[@]}" -f %.9f metres.txt)

status=0
paired orva_fwd proj_fwd
why=$(paste -d' ' orva_fwd.txt proj_fwd.txt | awk -v left="$left" -v top="$top" -v right="$right" -v bottom="$bottom" '
  BEGIN { sx = (right - left) / 4000; sy = (top - bottom) / 2000 }
  { px = ($3 - left) / sx; py = (top - $4) / sy; dx = $1 - px; dy = $2 - py
    if (NF != 4 || dx > 1 || dx < -1 || dy > 1 || dy < -1) { printf "point %d: pixel %s %s against %.2f %.2f\n", NR, $1, $2, px, py; exit 1 } }
  END { if (NR != '"$points"') { print "not every point has a result"; exit 1 } }') || true
bench_row "\`project --points\` $n points to pixels / \`proj +proj=merc\` to metres" "$why"
[ "$a_kb" -lt $((64 * 1024)) ] || { echo "project_points: memory is not flat" >&2; status=1; }
paired orva_inv proj_inv
why=$(paste -d' ' orva_inv.txt proj_inv.txt | awk '
  { dlat = $1 - $4; dlon = $2 - $3; if (dlat < 0) dlat = -dlat; if (dlon < 0) dlon = -dlon
    if (NF != 4 || dlat > 1e-6 || dlon > 1e-6) { printf "pixel %d: %s %s against %s %s\n", NR, $1, $2, $4, $3; exit 1 } }
  END { if (NR != '"$points"') { print "not every pixel has a result"; exit 1 } }') || true
bench_row "\`project --points --inverse\` $n pixels / \`invproj +proj=merc\` of their metres" "$why"
[ "$bench_failed" -eq 0 ] || status=1
exit $status
