#!/usr/bin/env bash
# Times plotting the low-resolution world (coasts, borders, rivers) onto a 4000 x 2000
# equirectangular map: orva-batch plot-geography of world-low.wdb, beside "gmt coast" of the
# same resolution rendered to a raster of the same size, and gdal_rasterize of the same lines
# (the GSHHS and WDB II files world-low.wdb is built from). The lines are checked against
# gdal_rasterize's pixel by pixel (within a pixel), and against gmt's picture, which is drawn
# from its own copy of the shores with lines of its own width, loosely (within 3 pixels),
# before the ratios are printed. Then a country map at the intermediate and full resolutions
# (below).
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

source "$root/bench/timing.sh"
bench_work geo
[ -n "${BENCH_NO_HEADER:-}" ] || { bench_machine; bench_header; }
cd "$work"

# The map: 4000 x 2000, nearly the whole world (a map cannot span the full 360 degrees).
"$batch" new-map map.o3m --width 4000 --height 2000 --colour Background,255,255,255 \
  --colour Lines,0,0,0 --projection equirectangular --cm 0 --top 89.9 --bottom -89.9 --true 0 >/dev/null
# The same lines for gdal_rasterize, in a format it reads fast (not timed).
python3 "$root/bench/gshhs_lines.py" "$gshhs/gshhs_3.rim" "$gshhs/wdb_borders_l.b" \
  "$gshhs/wdb_rivers_l.b" > lines.geojsonl
ogr2ogr -f FlatGeobuf lines.fgb lines.geojsonl

orva=("$work/o.log" "$batch" plot-geography map.o3m "$world" orva.bmp --categories all --style 9250 --colour 1)
orva_clean=("$work/orva.bmp")
export GMT_SESSION_NAME=orva-bench-$$
cat > gmt.sh <<'GMT'
gmt begin gmt png E100
gmt coast -R-180/180/-90/90 -JQ0/40i -Dl -A0 -W0.25p -N1/0.25p -N2/0.25p -N3/0.25p -Ia/0.25p
gmt end
GMT
gmt_side=("$work/g.log" bash gmt.sh)
# The map spans 179.8 W to 179.8 E (4000 pixels of 0.0899 degrees) and 89.9 S to 89.9 N.
gdal_side=("$work/g.log" gdal_rasterize -q -burn 1 -ts 4000 2000 -te -179.8 -89.9 179.8 89.9 -ot Byte -of GTiff lines.fgb gdal.tif)
gdal_side_clean=("$work/gdal.tif")

paired orva gmt_side
# gmt's picture: 4000 pixels over 360 degrees, cropped to what it drew: its red channel, the
# map's 359.6 degrees of it, compared at the rows where it fits best.
gh=$(gdalinfo gmt.png | sed -n 's/^Size is [0-9]*, *//p')
gdal_translate -q -b 1 -of ENVI -ot Byte -srcwin 1 0 3999 "$gh" -outsize 4000 "$gh" gmt.png gmt.raw >/dev/null
why=$(/usr/bin/python3 "$root/bench/raster_agree.py" lines orva.bmp gmt.raw 4000 "$gh" uint8 3 0.8 slide) && {
  echo "gmt coast: $why"; why=""; } || true
bench_row "\`plot-geography\` low-resolution world, 4000 x 2000 / \`gmt coast -Dl\` to PNG" "$why"
paired orva gdal_side
gdal_translate -q -of ENVI gdal.tif gdal.raw >/dev/null
why=$(/usr/bin/python3 "$root/bench/raster_agree.py" lines orva.bmp gdal.raw 4000 2000 uint8 1 0.95) && {
  echo "gdal_rasterize: $why"; why=""; } || true
bench_row "the same / \`gdal_rasterize\` of the same lines to GeoTIFF" "$why"

# A country map, 2000 x 2000 over 10 x 10 degrees (Sumatra and the Malacca Strait, 95..105 E,
# 5 S..5 N): plot-geography of world-intermediate and world-full beside gmt coast at the matching
# resolution (-Di, -Df) and gdal_rasterize of the very lines ORVA reads there (wdb-dump of the
# four cells under the map). gmt's picture gets a dot at two corners, so it is not cropped to
# what it drew.
"$root/scripts/bootstrap" libnetcdf-dev gmt-gshhg-high gmt-gshhg-full
if [ ! -f "$build/share/orva/world-full.wdb" ]; then
  cmake "$build" >/dev/null
  cmake --build "$build" --target orva_world_fine >/dev/null
fi
"$batch" new-map country.o3m --width 2000 --height 2000 --colour Background,255,255,255 \
  --colour Lines,0,0,0 --projection equirectangular --cm 100 --top 5 --bottom -5 --true 0 >/dev/null
for res in i f; do
  name=$([ $res = i ] && echo world-intermediate || echo world-full)
  wdb="$build/share/orva/$name.wdb"
  [ -f "$wdb" ] || { echo "geo_plot: $wdb is not built (scripts/bootstrap geography)" >&2; bench_failed=1; continue; }
  for cell in 315 316 351 352; do "$batch" wdb-dump "$wdb" --cell $cell; done |
    python3 "$root/bench/wdb_lines.py" > country.geojsonl
  rm -f country.fgb
  ogr2ogr -f FlatGeobuf country.fgb country.geojsonl
  corva=("$work/o.log" "$batch" plot-geography country.o3m "$wdb" country.bmp --categories all --style 9250 --colour 1)
  corva_clean=("$work/country.bmp")
  cat > country.sh <<GMT
gmt begin country png E100
gmt coast -R95/105/-5/5 -JQ100/20i -D$res -A0 -W0.25p -N1/0.25p -N2/0.25p -Ia/0.25p
printf "95 -5\\n105 5\\n" | gmt plot -Sc1p -Gblack -N
gmt end
GMT
  cgmt=("$work/g.log" bash country.sh)
  cgdal=("$work/g.log" gdal_rasterize -q -burn 1 -ts 2000 2000 -te 95 -5 105 5 -ot Byte -of GTiff country.fgb country.tif)
  cgdal_clean=("$work/country.tif")
  paired corva cgmt
  gdal_translate -q -b 1 -of ENVI -ot Byte -outsize 2000 2000 -r nearest country.png country-gmt.raw >/dev/null
  why=$(/usr/bin/python3 "$root/bench/raster_agree.py" lines country.bmp country-gmt.raw 2000 2000 uint8 3 0.8) && {
    echo "gmt coast -D$res: $why"; why=""; } || true
  bench_row "\`plot-geography\` $name, 2000 x 2000 over 10 x 10 degrees / \`gmt coast -D$res\` to PNG" "$why"
  paired corva cgdal
  gdal_translate -q -of ENVI country.tif country-gdal.raw >/dev/null
  why=$(/usr/bin/python3 "$root/bench/raster_agree.py" lines country.bmp country-gdal.raw 2000 2000 uint8 1 0.95) && {
    echo "gdal_rasterize: $why"; why=""; } || true
  bench_row "the same / \`gdal_rasterize\` of the same lines to GeoTIFF" "$why"
done
[ "$bench_failed" -eq 0 ]
