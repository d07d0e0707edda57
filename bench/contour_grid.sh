#!/usr/bin/env bash
# Times gridding and contouring beside GDAL on the same 100,000 random points and the same grid
# of 1000 x 1000 nodes: orva-batch grid against gdal_grid invdist with a radius and invdistnn,
# then orva-batch contour (lines, then filled) against gdal_contour (lines, then -p polygons)
# on that grid. Then grids 10,000,000 points and reports the peak memory (goal: under 64 MB).
# Usage: ORVA_BUILD=<release build dir> bench/contour_grid.sh [points] [big points]
#        (or scripts/bench contour_grid)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${ORVA_BUILD:-$root/build/bench}
batch="$build/apps/orva-batch/orva-batch"
points=${1:-100000}
big=${2:-10000000}
radius=${RADIUS:-10}
[ -x "$batch" ] || { echo "contour_grid: $batch is not built" >&2; exit 1; }
command -v gdal_grid >/dev/null || "$root/scripts/bootstrap" gdal-bin
[ -x /usr/bin/time ] || "$root/scripts/bootstrap" time

# Both sides read and write in a folder in memory when there is one: orva-batch's safe save
# flushes every file it writes to the disk before it replaces the old one and the peers do not,
# so on a disk the flush, not the work, would be timed on one side only.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then folder=/dev/shm; else folder=${TMPDIR:-/tmp}; fi
work=$(mktemp -d "$folder/orva-bench-contour.XXXXXX")
trap 'rm -rf "$work"' EXIT

# A 998 x 998 map at 0.1 degree a pixel: the grid of 1-pixel steps has 1000 x 1000 nodes.
"$batch" new-map "$work/map.o3m" --width 998 --height 998 --colour White,255,255,255 \
  --projection equirectangular --cm 0 --top 49.9 --bottom -49.9 --true 0 >/dev/null

# The points at pixel centres: ORVA reads latitude and longitude, GDAL the same pixels.
make_points() {  # count, seed, orva csv, [gdal csv]
  awk -v n="$1" -v seed="$2" -v orva="$3" -v gdal="${4:-}" 'BEGIN {
    srand(seed);
    print "LATITUDE,LONGITUDE,VAL" > orva;
    if (gdal != "") print "x,y,v" > gdal;
    for (i = 0; i < n; i++) {
      x = int(rand() * 998); y = int(rand() * 998);
      v = 50 * sin(x / 90.0) * cos(y / 120.0) + 20 * rand();
      printf "%.4f,%.4f,%.4f\n", 49.9 - 0.1 * (y + 0.5), -49.9 + 0.1 * (x + 0.5), v > orva;
      if (gdal != "") printf "%d,%d,%.4f\n", x, y, v > gdal;
    }
  }'
}
make_points "$points" 20261223 "$work/points.csv" "$work/gdal.csv"
cat > "$work/points.vrt" <<EOF
<OGRVRTDataSource><OGRVRTLayer name="points"><SrcDataSource>$work/gdal.csv</SrcDataSource><SrcLayer>gdal</SrcLayer>
<GeometryType>wkbPoint</GeometryType><GeometryField encoding="PointFromColumns" x="x" y="y" z="v"/>
</OGRVRTLayer></OGRVRTDataSource>
EOF
echo "input: $points points on a 998 x 998 map, grid of 1000 x 1000 nodes, radius $radius pixels"

levels="-40 -30 -20 -10 0 10 20 30 40 50"
setup() {  # style, file
  {
    printf '[Contour]\r\nField=VAL\r\nGrid=Pixels,1,1,%d\r\nWeighting=Shepard,0,0,0\r\n' "$radius"
    if [ "$1" = Lines ]; then
      printf 'Style=Lines,0,0,0,0\r\n'
      k=0
      for l in $(echo $levels | tr ' ' '\n' | sort -rn); do
        printf 'L%d=%s,%d,0,0,L%d\r\n' $k "$l" $((k * 20)) $k; k=$((k + 1))
      done
    else
      printf 'Style=Filled,1,1,0,0\r\nL0=above,250,0,0,Top\r\n'
      k=1
      for l in $(echo $levels | tr ' ' '\n' | sort -rn); do
        printf 'L%d=%s,%d,0,0,L%d\r\n' $k "$l" $((k * 20)) $k; k=$((k + 1))
      done
      printf 'L%d=below\r\n' $k
    fi
  } > "$2"
}
setup Lines "$work/lines.o3c"
setup Filled "$work/filled.o3c"

source "$root/bench/timing.sh"
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a <= 0) a = 0.005; printf "%.1f", b / a }'; }

# Node centres on the ORVA nodes: x = 0 .. 999, y likewise (1-pixel cells).
extent=(-txe -0.5 999.5 -tye -0.5 999.5 -outsize 1000 1000)
# One core for both sides: orva-batch uses the cores it may run on, GDAL its thread setting.
core=$(taskset -pc $$ 2>/dev/null | awk -F': ' '{split($2, a, "[,-]"); print a[1]}')
core=${core:-0}

best "$batch" grid "$work/map.o3m" "$work/lines.o3c" "$work/grid.csv" --data "$work/points.csv"
orva_grid=$secs; orva_grid_kb=$kb
best taskset -c "$core" "$batch" grid "$work/map.o3m" "$work/lines.o3c" "$work/grid1.csv" --data "$work/points.csv"
orva_grid1=$secs
# invdist takes long: one run.
measure env GDAL_NUM_THREADS=ALL_CPUS gdal_grid -q -ot Float64 -zfield v \
  -a "invdist:power=2:radius1=$radius:radius2=$radius:nodata=-99999" \
  "${extent[@]}" -l points "$work/points.vrt" "$work/invdist.tif"
gdal_invdist=$secs
# Both sides spread the nodes over every core, then both run on one core.
best env GDAL_NUM_THREADS=ALL_CPUS gdal_grid -q -ot Float64 -zfield v \
  -a "invdistnn:power=2:radius=$radius:max_points=1000:nodata=-99999" \
  "${extent[@]}" -l points "$work/points.vrt" "$work/invdistnn.tif"
gdal_invdistnn=$secs
best env GDAL_NUM_THREADS=1 taskset -c "$core" gdal_grid -q -ot Float64 -zfield v \
  -a "invdistnn:power=2:radius=$radius:max_points=1000:nodata=-99999" \
  "${extent[@]}" -l points "$work/points.vrt" "$work/invdistnn1.tif"
gdal_invdistnn1=$secs

best "$batch" contour "$work/map.o3m" "$work/lines.o3c" "$work/lines.o3m" --data "$work/points.csv"
orva_lines=$secs
best "$batch" contour "$work/map.o3m" "$work/filled.o3c" "$work/filled.o3m" --data "$work/points.csv"
orva_filled=$secs
fl=(-fl $levels)
best sh -c "rm -f '$work'/cl.* && gdal_contour -q -f 'ESRI Shapefile' -a v ${fl[*]} '$work/invdist.tif' '$work/cl.shp'"
gdal_lines=$secs
best sh -c "rm -f '$work'/cp.* && gdal_contour -q -f 'ESRI Shapefile' -p -amin lo -amax hi ${fl[*]} '$work/invdist.tif' '$work/cp.shp'"
gdal_polygons=$secs

printf '\n%-44s %8s %8s\n' "operation" "seconds" "ratio"
printf '%-44s %8s\n' "orva-batch grid (Shepard, radius $radius)" "$orva_grid"
printf '%-44s %8s %8s\n' "gdal_grid invdist radius $radius" "$gdal_invdist" "$(ratio "$orva_grid" "$gdal_invdist")x"
printf '%-44s %8s %8s\n' "gdal_grid invdistnn radius $radius" "$gdal_invdistnn" "$(ratio "$orva_grid" "$gdal_invdistnn")x"
printf '%-44s %8s\n' "orva-batch grid, one core" "$orva_grid1"
printf '%-44s %8s %8s\n' "gdal_grid invdistnn radius $radius, one core" "$gdal_invdistnn1" "$(ratio "$orva_grid1" "$gdal_invdistnn1")x"
printf '%-44s %8s\n' "orva-batch contour, lines (grid included)" "$orva_lines"
printf '%-44s %8s %8s\n' "gdal_contour lines (on the grid)" "$gdal_lines" "$(ratio "$orva_lines" "$gdal_lines")x"
printf '%-44s %8s\n' "orva-batch contour, filled (grid included)" "$orva_filled"
printf '%-44s %8s %8s\n' "gdal_contour -p polygons (on the grid)" "$gdal_polygons" "$(ratio "$orva_filled" "$gdal_polygons")x"
echo "(ratio: how many times longer the peer took; best of three runs but invdist; $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg) at the end;"
echo " files in $folder; orva-batch grid peak $((orva_grid_kb / 1024)) MB)"

if [ "$big" -gt 0 ]; then
  make_points "$big" 7 "$work/big.csv"
  measure "$batch" grid "$work/map.o3m" "$work/lines.o3c" "$work/big.csv.out" --data "$work/big.csv"
  echo "orva-batch grid of $big points: $secs s, peak $((kb / 1024)) MB (goal: under 64 MB)"
fi
