#!/usr/bin/env bash
# Times plotting the low-resolution world (coasts, borders, rivers) onto a 4000 x 2000
# equirectangular map: orva-batch plot-geography of world-low.wdb, beside "gmt coast" of the
# same resolution rendered to a raster of the same size, and gdal_rasterize of the same lines
# (the GSHHS and WDB II files world-low.wdb is built from). Prints the times and the ratios.
# Usage: ORVA_BUILD=<release build dir> bench/geo_plot.sh   (or scripts/bench geo_plot)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${ORVA_BUILD:-$root/build/bench}
batch="$build/apps/orva-batch/orva-batch"
gshhs=/usr/share/maps/gshhs
[ -x "$batch" ] || { echo "geo_plot: $batch is not built" >&2; exit 1; }
"$root/scripts/bootstrap" gmt gmt-gshhg-low ghostscript gdal-bin python3 time
world="$build/share/orva/world-low.wdb"
[ -f "$world" ] || { echo "geo_plot: $world is not built (is xygrib-maps installed?)" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/orva-bench-geo.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

# The map: 4000 x 2000, nearly the whole world (a map cannot span the full 360 degrees).
"$batch" new-map map.o3m --width 4000 --height 2000 --colour Background,255,255,255 \
  --colour Lines,0,0,0 --projection equirectangular --cm 0 --top 89.9 --bottom -89.9 --true 0 >/dev/null
# The same lines for gdal_rasterize, in a format it reads fast (not timed).
python3 "$root/bench/gshhs_lines.py" "$gshhs/gshhs_3.rim" "$gshhs/wdb_borders_l.b" \
  "$gshhs/wdb_rivers_l.b" > lines.geojsonl
ogr2ogr -f FlatGeobuf lines.fgb lines.geojsonl

measure() {  # best of three by wall clock; sets secs, and cpu (user + system, children too)
  local s=999999 c=0 t u sy
  for _ in 1 2 3; do
    /usr/bin/time -f "%e %U %S" -o time.log "$@" > stdout.log 2> stderr.log || {
      echo "failed: $*" >&2; cat stderr.log >&2; exit 1; }
    read -r t u sy < time.log
    if awk -v a="$t" -v b="$s" 'BEGIN { exit !(a < b) }'; then s=$t; c=$(awk -v a="$u" -v b="$sy" 'BEGIN{print a+b}'); fi
  done
  secs=$s; cpu=$c
}

measure "$batch" plot-geography map.o3m "$world" orva.bmp --categories all --style 9250 --colour 1
orva=$secs; orva_cpu=$cpu
export GMT_SESSION_NAME=orva-bench-$$
cat > gmt.sh <<'GMT'
gmt begin gmt png E100
gmt coast -R-180/180/-90/90 -JQ0/40i -Dl -A0 -W0.25p -N1/0.25p -N2/0.25p -N3/0.25p -Ia/0.25p
gmt end
GMT
measure bash gmt.sh
gmt=$secs; gmt_cpu=$cpu
measure gdal_rasterize -q -burn 1 -ts 4000 2000 -te -180 -90 180 90 -ot Byte -of GTiff lines.fgb gdal.tif
gdal=$secs; gdal_cpu=$cpu

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
# Times include reading the map or data and writing the raster. The ratios are of processor
# time (steadier than wall clock on a busy machine); both are shown.
printf "%-50s %8s %8s %12s %12s\n" "run (4000 x 2000, low-resolution world)" "seconds" "cpu s" "peer / ORVA" "(wall)"
printf "%-50s %8.3f %8.3f %12s %12s\n" "orva-batch plot-geography world-low.wdb all" "$orva" "$orva_cpu" "1.00" "1.00"
printf "%-50s %8.3f %8.3f %12s %12s\n" "gmt coast -Dl (shores, borders, rivers) to PNG" "$gmt" "$gmt_cpu" \
  "$(ratio "$gmt_cpu" "$orva_cpu")" "$(ratio "$gmt" "$orva")"
printf "%-50s %8.3f %8.3f %12s %12s\n" "gdal_rasterize of the same lines to GeoTIFF" "$gdal" "$gdal_cpu" \
  "$(ratio "$gdal_cpu" "$orva_cpu")" "$(ratio "$gdal" "$orva")"
