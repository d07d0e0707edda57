#!/usr/bin/env bash
# Times plotting a 1:10-million-style land GeoJSON onto a 4000 x 2000 equirectangular map:
# orva-batch plot-vector beside gdal_rasterize of the same file into the same grid. The land
# outlines are made from the bundled GSHHS intermediate shorelines (every land polygon's rim,
# split where it crosses the 180th meridian) as one GeoJSON FeatureCollection, unless
# ORVA_LAND_GEOJSON names a Natural Earth-style land file already on the machine. Both pictures
# are compared pixel by pixel (within a pixel) before the ratio is printed; ORVA's own GeoJSON
# reader is also checked against OGR's reading of the same file, byte for byte.
# Usage: ORVA_BUILD=<release build dir> bench/vector_plot.sh   (or scripts/bench vector_plot)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${ORVA_BUILD:-$root/build/bench}
batch="$build/apps/orva-batch/orva-batch"
gshhs=/usr/share/maps/gshhs
[ -x "$batch" ] || { echo "vector_plot: $batch is not built" >&2; exit 1; }
"$root/scripts/bootstrap" gdal-bin python3 python3-numpy time

source "$root/bench/timing.sh"
bench_work vector
[ -n "${BENCH_NO_HEADER:-}" ] || { bench_machine; bench_header; }
cd "$work"

"$batch" new-map map.o3m --width 4000 --height 2000 --colour Background,255,255,255 \
  --colour Land,0,0,0 --projection equirectangular --cm 0 --top 89.9 --bottom -89.9 --true 0 >/dev/null
if [ -n "${ORVA_LAND_GEOJSON:-}" ]; then
  cp "$ORVA_LAND_GEOJSON" land.geojson
else
  python3 "$root/bench/gshhs_lines.py" "$gshhs/gshhs_2.rim" > land.geojsonl
  ogr2ogr -f GeoJSON -nln land land.geojson land.geojsonl
fi
echo "land: $(ogrinfo -so -al land.geojson | sed -n 's/^Feature Count: //p') features, $(du -h land.geojson | cut -f1) of GeoJSON"

orva=("$work/o.log" "$batch" plot-vector map.o3m land.geojson orva.bmp --style 9250 --colour 1)
orva_clean=("$work/orva.bmp")
# The map spans 179.8 W to 179.8 E (4000 pixels of 0.0899 degrees) and 89.9 S to 89.9 N.
gdal_side=("$work/g.log" gdal_rasterize -q -burn 1 -ts 4000 2000 -te -179.8 -89.9 179.8 89.9 -ot Byte -of GTiff land.geojson gdal.tif)
gdal_side_clean=("$work/gdal.tif")

paired orva gdal_side
gdal_translate -q -of ENVI gdal.tif gdal.raw >/dev/null
why=$(/usr/bin/python3 "$root/bench/raster_agree.py" lines orva.bmp gdal.raw 4000 2000 uint8 1 0.95) && {
  echo "gdal_rasterize: $why"; why=""; } || true
# ORVA's own GeoJSON reader must give the picture OGR's reading gives, byte for byte (a filter
# that keeps every feature makes plot-vector read through OGR).
"$batch" plot-vector map.o3m land.geojson ogr.bmp --style 9250 --colour 1 --where "1 = 1" >/dev/null
cmp -s orva.bmp ogr.bmp || why="${why:+$why; }ORVA's GeoJSON reader and OGR's reading plot different pictures"
bench_row "\`plot-vector\` land GeoJSON (GSHHS intermediate), 4000 x 2000 / \`gdal_rasterize\` of the same file" "$why"
# The same plot through OGR's reading of the file, as every vector file but plain GeoJSON is read.
orva_ogr=("$work/o.log" "$batch" plot-vector map.o3m land.geojson ogr.bmp --style 9250 --colour 1 --where "1 = 1")
orva_ogr_clean=("$work/ogr.bmp")
paired orva_ogr gdal_side
bench_row "the same through OGR's GeoJSON reader (a filter keeping every feature) / \`gdal_rasterize\`" ""
# The same outlines from FlatGeobuf: what is left when neither side parses JSON.
ogr2ogr -f FlatGeobuf land.fgb land.geojson
orva_fgb=("$work/o.log" "$batch" plot-vector map.o3m land.fgb orva.bmp --style 9250 --colour 1)
orva_fgb_clean=("$work/orva.bmp")
gdal_fgb=("$work/g.log" gdal_rasterize -q -burn 1 -ts 4000 2000 -te -179.8 -89.9 179.8 89.9 -ot Byte -of GTiff land.fgb gdal.tif)
gdal_fgb_clean=("$work/gdal.tif")
paired orva_fgb gdal_fgb
gdal_translate -q -of ENVI gdal.tif gdal.raw >/dev/null
why=$(/usr/bin/python3 "$root/bench/raster_agree.py" lines orva.bmp gdal.raw 4000 2000 uint8 1 0.95) && {
  echo "gdal_rasterize: $why"; why=""; } || true
bench_row "the same outlines as FlatGeobuf / \`gdal_rasterize\` of that file" "$why"
[ "$bench_failed" -eq 0 ]
