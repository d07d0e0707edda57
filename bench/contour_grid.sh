#!/usr/bin/env bash
# Times gridding and contouring beside GDAL on the same 100,000 random points and the same grid
# of 1000 x 1000 nodes, each pair checked before its ratio: orva-batch grid (Shepard) against
# gdal_grid invdistnn (the same nodes defined), orva-batch grid (Equal) against gdal_grid
# average (the same node values), and, as an extra row, invdist (GDAL's brute-force method);
# then orva-batch contour (Equal weighting, lines, then filled, gridding included) against
# gdal_grid average followed by gdal_contour (lines, then -p polygons) on that same grid, the
# drawn lines and band borders compared pixel by pixel. Then grids 10,000,000 points and
# reports the peak memory (goal: under 64 MB).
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
source "$root/bench/timing.sh"
bench_work contour
[ -n "${BENCH_NO_HEADER:-}" ] || { bench_machine; bench_header; }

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

levels="-40 -30 -20 -10 0 10 20 30 40 50"
setup() {  # style, file, weighting
  {
    printf '[Contour]\r\nField=VAL\r\nGrid=Pixels,1,1,%d\r\nWeighting=%s,0,0,0\r\n' "$radius" "$3"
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
setup Lines "$work/shepard.o3c" Shepard
setup Lines "$work/lines.o3c" Equal
setup Filled "$work/filled.o3c" Equal


# Node centres on the ORVA nodes: x = 0 .. 999, y likewise (1-pixel cells). A point reaches a
# node of ORVA's when it lies less than R away; the points lie on whole pixels, so no distance
# falls between R - 0.01 and R, and GDAL's radius of R - 0.01 takes the same points.
extent=(-txe -0.5 999.5 -tye -0.5 999.5 -outsize 1000 1000)
gr=$(awk -v r="$radius" 'BEGIN { print r - 0.01 }')
# One core for both sides: orva-batch uses the cores it may run on, GDAL its thread setting.
core=$(taskset -pc $$ 2>/dev/null | awk -F': ' '{split($2, a, "[,-]"); print a[1]}')
core=${core:-0}
n=$(awk -v n="$points" 'BEGIN { printf(n >= 1e6 ? "%gM" : "%gk", n >= 1e6 ? n / 1e6 : n / 1e3) }')
label="$n points onto 1000 x 1000 nodes, radius $radius"

# ORVA's grid CSV (x,y,value, the value empty where undefined) against GDAL's grid as x y v
# with nodata -99999: the same nodes defined, and with VALUES the values within 1e-4.
same_grid() {  # orva.csv, gdal.tif, values (0 or 1)
  gdal_translate -q -of XYZ "$2" "$work/grid.xyz" >/dev/null
  awk -v values="$3" 'FNR == NR { if (split($0, f, ",") == 3 && f[1] ~ /^-?[0-9]+$/) v[f[1] " " f[2]] = f[3]; next }
    { k = int($1 + 0.5) " " int($2 + 0.5); seen++
      if (!(k in v)) { print "node " k " is not in the ORVA grid"; exit 1 }
      ud = v[k] == ""; gd = $3 == -99999
      if (ud != gd) { printf "node %s: %s against %s\n", k, (ud ? "undefined" : v[k]), (gd ? "undefined" : $3); exit 1 }
      if (values && !ud) { d = v[k] - $3; if (d < 0) d = -d
        if (d > 1e-4) { printf "node %s: %s against %s\n", k, v[k], $3; exit 1 } } }
    END { if (seen != 1000000) { print "the grids have other sizes"; exit 1 } }' "$1" "$work/grid.xyz"
}

orva_grid=("$work/o.log" "$batch" grid "$work/map.o3m" "$work/shepard.o3c" "$work/grid.csv" --data "$work/points.csv")
gdal_nn=("$work/g.log" env GDAL_NUM_THREADS=ALL_CPUS gdal_grid -q -ot Float64 -zfield v
  -a "invdistnn:power=2:radius=$gr:max_points=1000:nodata=-99999" "${extent[@]}" -l points "$work/points.vrt" "$work/invdistnn.tif")
gdal_nn_clean=("$work/invdistnn.tif")
paired orva_grid gdal_nn
why=$(same_grid "$work/grid.csv" "$work/invdistnn.tif" 0) || true
bench_row "\`grid\` $label, Shepard / \`gdal_grid -a invdistnn\` (power 2; the same nodes defined, other weights), all cores" "$why"

orva_grid1=("$work/o.log" taskset -c "$core" "$batch" grid "$work/map.o3m" "$work/shepard.o3c" "$work/grid1.csv" --data "$work/points.csv")
gdal_nn1=("$work/g.log" env GDAL_NUM_THREADS=1 taskset -c "$core" gdal_grid -q -ot Float64 -zfield v
  -a "invdistnn:power=2:radius=$gr:max_points=1000:nodata=-99999" "${extent[@]}" -l points "$work/points.vrt" "$work/invdistnn1.tif")
gdal_nn1_clean=("$work/invdistnn1.tif")
paired orva_grid1 gdal_nn1
why=$(same_grid "$work/grid1.csv" "$work/invdistnn1.tif" 0) || true
bench_row "the same, both on one core" "$why"

orva_avg=("$work/o.log" "$batch" grid "$work/map.o3m" "$work/lines.o3c" "$work/grid_equal.csv" --data "$work/points.csv")
gdal_avg=("$work/g.log" env GDAL_NUM_THREADS=ALL_CPUS gdal_grid -q -ot Float64 -zfield v
  -a "average:radius1=$gr:radius2=$gr:nodata=-99999" "${extent[@]}" -l points "$work/points.vrt" "$work/average.tif")
gdal_avg_clean=("$work/average.tif")
paired orva_avg gdal_avg
why=$(same_grid "$work/grid_equal.csv" "$work/average.tif" 1) || true
bench_row "\`grid\` $label, Equal / \`gdal_grid -a average\` (the same values to 1e-4), all cores" "$why"

# invdist takes long: one pair.
gdal_invdist=("$work/g.log" env GDAL_NUM_THREADS=ALL_CPUS gdal_grid -q -ot Float64 -zfield v
  -a "invdist:power=2:radius1=$gr:radius2=$gr:nodata=-99999" "${extent[@]}" -l points "$work/points.vrt" "$work/invdist.tif")
pairs=$bench_pairs; bench_pairs=1
paired orva_grid gdal_invdist
bench_pairs=$pairs
why=$(same_grid "$work/grid.csv" "$work/invdist.tif" 0) || true
bench_row "extra: the Shepard grid / \`gdal_grid -a invdist\` (GDAL's brute-force method; one pair)" "$why"

# Contours from the same grid: ORVA grids and draws; GDAL grids (average) and contours.
fl="-fl $levels"
orva_lines=("$work/o.log" "$batch" contour "$work/map.o3m" "$work/lines.o3c" "$work/lines.bmp" --data "$work/points.csv")
gdal_lines=("$work/g.log" sh -c "rm -f '$work'/avg.tif '$work'/cl.* && gdal_grid -q -ot Float64 -zfield v -a average:radius1=$gr:radius2=$gr:nodata=-99999 ${extent[*]} -l points '$work/points.vrt' '$work/avg.tif' && gdal_contour -q -f 'ESRI Shapefile' -a v $fl '$work/avg.tif' '$work/cl.shp'")
paired orva_lines gdal_lines
gdal_rasterize -q -burn 1 -ts 998 998 -te -0.5 -0.5 997.5 997.5 -ot Byte -of ENVI "$work/cl.shp" "$work/cl.raw" >/dev/null
why=$(/usr/bin/python3 "$root/bench/raster_agree.py" lines "$work/lines.bmp" "$work/cl.raw" 998 998 uint8 1 0.95 flip) && {
  echo "contour lines: $why"; why=""; } || true
bench_row "\`contour\` lines (Equal, gridding included) / \`gdal_grid -a average\` + \`gdal_contour\` (the same lines to a pixel)" "$why"

orva_filled=("$work/o.log" "$batch" contour "$work/map.o3m" "$work/filled.o3c" "$work/filled.bmp" --data "$work/points.csv")
gdal_polygons=("$work/g.log" sh -c "rm -f '$work'/avg.tif '$work'/cp.* && gdal_grid -q -ot Float64 -zfield v -a average:radius1=$gr:radius2=$gr:nodata=-99999 ${extent[*]} -l points '$work/points.vrt' '$work/avg.tif' && gdal_contour -q -f 'ESRI Shapefile' -p -amin lo -amax hi $fl '$work/avg.tif' '$work/cp.shp'")
paired orva_filled gdal_polygons
gdal_rasterize -q -a lo -ts 998 998 -te -0.5 -0.5 997.5 997.5 -ot Float32 -of ENVI "$work/cp.shp" "$work/cp.raw" >/dev/null
why=$(/usr/bin/python3 "$root/bench/raster_agree.py" edges "$work/filled.bmp" "$work/cp.raw" 998 998 float32 1 0.95 flip) && {
  echo "filled contours: $why"; why=""; } || true
bench_row "\`contour\` filled (Equal, gridding included) / \`gdal_grid -a average\` + \`gdal_contour -p\` (the same band borders to a pixel)" "$why"

status=0
if [ "$big" -gt 0 ]; then
  make_points "$big" 7 "$work/big.csv"
  big_grid=("$work/o.log" "$batch" grid "$work/map.o3m" "$work/shepard.o3c" "$work/big.csv.out" --data "$work/big.csv")
  pairs=$bench_pairs; bench_pairs=1
  single big_grid
  bench_pairs=$pairs
  printf '| `grid` %s points (no peer: %.2f s) | | | %.2f | %s | |\n' "$(awk -v n="$big" 'BEGIN { printf "%gM", n / 1e6 }')" "$a_wall" "$a_wall" "$(bench_mb "$a_kb")"
  [ "$a_kb" -lt $((64 * 1024)) ] || { echo "contour_grid: the big grid takes 64 MB or more" >&2; status=1; }
fi
[ "$bench_failed" -eq 0 ] || status=1
exit $status
