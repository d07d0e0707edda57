#!/usr/bin/env bash
# Times orva-batch convert of the largest map (9999 x 9999) O3M -> BMP and BMP -> O3M beside
# the copy floor (cp of the file being read), after checking that the round trip gives the
# same picture back.
# Usage: ORVA_BUILD=<release build dir> bench/map_convert.sh   (or scripts/bench map_convert)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${ORVA_BUILD:-$root/build/bench}
batch="$build/apps/orva-batch/orva-batch"
[ -x "$batch" ] || { echo "map_convert: $batch is not built" >&2; exit 1; }
[ -x /usr/bin/time ] || "$root/scripts/bootstrap" time
source "$root/bench/timing.sh"
bench_work map
[ -n "${BENCH_NO_HEADER:-}" ] || { bench_machine; bench_header; }

# A map of the largest size.
"$batch" new-map "$work/map.o3m" --width 9999 --height 9999 --colour White,255,255,255 \
  --colour Blue,0,0,255 --projection equirectangular --cm 0 --top 80 --bottom -80 --true 0 >/dev/null
"$batch" convert "$work/map.o3m" "$work/start.bmp"
to_bmp=("$work/o.log" "$batch" convert "$work/map.o3m" "$work/map.bmp")
to_bmp_clean=("$work/map.bmp")
to_o3m=("$work/o.log" "$batch" convert "$work/start.bmp" "$work/back.o3m")
to_o3m_clean=("$work/back.o3m")
cp_o3m=("$work/c.log" cp "$work/map.o3m" "$work/copy.o3m")
cp_o3m_clean=("$work/copy.o3m")
cp_bmp=("$work/c.log" cp "$work/start.bmp" "$work/copy.bmp")
cp_bmp_clean=("$work/copy.bmp")

paired to_bmp cp_o3m
why=""
cmp -s "$work/map.bmp" "$work/start.bmp" || why="O3M -> BMP gives another BMP each time"
bench_row "\`convert\` map 9999 x 9999 O3M → BMP / \`cp\` of the O3M" "$why"
paired to_o3m cp_bmp
"$batch" convert "$work/back.o3m" "$work/again.bmp"
why=""
cmp -s "$work/again.bmp" "$work/start.bmp" || why="the BMP -> O3M -> BMP round trip changed the picture"
bench_row "\`convert\` map 9999 x 9999 BMP → O3M / \`cp\` of the BMP" "$why"
[ "$bench_failed" -eq 0 ]
