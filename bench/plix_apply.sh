#!/usr/bin/env bash
# Times orva-batch plix beside mawk and Miller ("mlr --icsv --ocsv put") doing the same work on
# generated 1,000,000-record CSV files of 6 and of 20 fields, for three algorithms: one new
# field (z = TEMP·9/5 + 32), a filter that keeps the records with TEMP > 20, and three
# statements with an if. Each pair is checked to agree (the same records, by id, and the new
# field to 0.01, the two decimals ORVA shows) before its ratio is printed.
# Usage: ORVA_BUILD=<release build dir> bench/plix_apply.sh [records]   (or scripts/bench plix_apply)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${ORVA_BUILD:-$root/build/bench}
batch="$build/apps/orva-batch/orva-batch"
records=${1:-1000000}
[ -x "$batch" ] || { echo "plix_apply: $batch is not built" >&2; exit 1; }
command -v mlr >/dev/null || "$root/scripts/bootstrap" miller
command -v mawk >/dev/null || "$root/scripts/bootstrap" mawk
[ -x /usr/bin/time ] || "$root/scripts/bootstrap" time
source "$root/bench/timing.sh"
bench_work plix
[ -n "${BENCH_NO_HEADER:-}" ] || { bench_machine; bench_header; }
n=$(awk -v n="$records" 'BEGIN { printf(n >= 1e6 ? "%gM" : "%gk", n >= 1e6 ? n / 1e6 : n / 1e3) }')

# id, name, x, y, TEMP, then more numeric fields up to the count.
make_input() {  # fields, file
  awk -v n="$records" -v fields="$1" 'BEGIN {
    srand(20261223);
    printf "id,name,x,y,TEMP"; for (f = 6; f <= fields; f++) printf ",v%d", f; print "";
    for (i = 1; i <= n; i++) {
      printf "%d,st%d,%.4f,%.4f,%.2f", i, i % 977, rand() * 1000, rand() * 1000, rand() * 50 - 5;
      for (f = 6; f <= fields; f++) printf ",%.3f", rand() * 100;
      print "";
    }
  }' > "$2"
}

# The same records (by id) and the last field of both files within 0.01; ORVA's file first.
agree() {
  paste -d, <(tail -n +2 "$1" | tr -d '\r' | awk -F, '{ print $1 "," $NF }') \
            <(tail -n +2 "$2" | awk -F, '{ print $1 "," $NF }') |
    awk -F, '{ d = $2 - $4; if (d < 0) d = -d
               if (NF != 4 || $1 != $3 || d > 0.01) { printf "record %d: %s against %s\n", NR, $1 "," $2, $3 "," $4; exit 1 } }
             END { if (NR == 0) { print "no records"; exit 1 } }'
}

run() {  # fields, name, plix text, awk program, mlr expression
  local fields=$1 name=$2 why
  printf '%s' "$3" > "$work/alg.plx"
  orva=("$work/orva.log" "$batch" plix "$csv" "$work/alg.plx" "$work/orva.csv")
  orva_clean=("$work/orva.csv")
  awk_side=("$work/mawk.csv" mawk -F, "$4" "$csv")
  mlr_side=("$work/mlr.csv" mlr --icsv --ocsv put "$5" "$csv")
  paired orva awk_side
  why=$(agree "$work/orva.csv" "$work/mawk.csv") || true
  bench_row "\`plix\` $name, $n records of $fields fields / mawk" "$why"
  paired orva mlr_side
  why=$(agree "$work/orva.csv" "$work/mlr.csv") || true
  bench_row "the same / \`mlr put\`" "$why"
}

for fields in 6 20; do
  csv="$work/input$fields.csv"
  make_input "$fields" "$csv"
  run "$fields" "z = TEMP·9/5 + 32" "double z; z = TEMP * 9 / 5 + 32;" \
    'NR == 1 { print $0 ",z"; next } { print $0 "," ($5 * 9 / 5 + 32) }' '$z = $TEMP * 9 / 5 + 32'
  run "$fields" "keep TEMP > 20" "if (TEMP <= 20) return(delete);" \
    'NR == 1 || $5 > 20' 'filter $TEMP > 20'
  run "$fields" "three statements with an if" \
    "double f, d; f = TEMP * 9 / 5 + 32; d = sqrt(x * x + y * y); if (d > 700) d = d - f; else d = d + f;" \
    'NR == 1 { print $0 ",f,d"; next } { f = $5 * 9 / 5 + 32; d = sqrt($3 * $3 + $4 * $4); if (d > 700) d = d - f; else d = d + f; print $0 "," f "," d }' \
    '$f = $TEMP * 9 / 5 + 32; $d = sqrt($x * $x + $y * $y); if ($d > 700) { $d = $d - $f } else { $d = $d + $f }'
  rm -f "$csv"
done
[ "$bench_failed" -eq 0 ]
