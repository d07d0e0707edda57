#!/usr/bin/env bash
# Times orva-batch plix against mawk and Miller ("mlr --icsv --ocsv put") doing the same work on
# the same generated 1,000,000-record CSV file, for two algorithms: a sum into a new field, and
# one with an if, a function call and a comparison. Prints the times and the ratios, checks
# that the three agree on the new field, and fails when ORVA is not the fastest.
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

work=$(mktemp -d "${TMPDIR:-/tmp}/orva-bench-plix.XXXXXX")
trap 'rm -rf "$work"' EXIT
csv="$work/input.csv"
awk -v n="$records" 'BEGIN {
  srand(20261223);
  print "id,x,y,name";
  for (i = 1; i <= n; i++)
    printf "%d,%.4f,%.4f,st%d\n", i, rand() * 1000, rand() * 1000, i % 977;
}' > "$csv"
echo "input: $records records, $(du -h "$csv" | cut -f1)"

source "$root/bench/timing.sh"
# The last column of every record of two CSV files agrees to 0.01 (ORVA shows two decimals).
agree() {
  paste -d, <(tail -n +2 "$1" | tr -d '\r' | awk -F, '{ print $NF }') \
            <(tail -n +2 "$2" | awk -F, '{ print $NF }') |
    awk -F, '{ d = $1 - $2; if (d < 0) d = -d; if (d > 0.01 || NF != 2) bad++ }
             END { exit bad > 0 || NR == 0 }'
}

status=0
printf "%-28s %10s %10s %10s %12s %12s\n" "algorithm" "orva s" "mawk s" "mlr s" "orva/mawk" "orva/mlr"
run() {  # name, plix text, awk action, mlr expression
  local name=$1
  printf '%s' "$2" > "$work/alg.plx"
  bench_stdout="$work/orva.log" best "$batch" plix "$csv" "$work/alg.plx" "$work/orva.csv"
  local o=$secs
  bench_stdout="$work/mawk.csv" best mawk -F, "NR == 1 { print \$0 \",z\"; next } { $3; print \$0 \",\" z }" "$csv"
  local m=$secs
  bench_stdout="$work/mlr.csv" best mlr --icsv --ocsv put "$4" "$csv"
  local l=$secs
  agree "$work/orva.csv" "$work/mawk.csv" || { echo "plix_apply: $name: ORVA and mawk differ" >&2; status=1; }
  agree "$work/orva.csv" "$work/mlr.csv" || { echo "plix_apply: $name: ORVA and Miller differ" >&2; status=1; }
  printf "%-28s %10.2f %10.2f %10.2f %12.2f %12.2f\n" "$name" "$o" "$m" "$l" \
    "$(awk -v a="$o" -v b="$m" 'BEGIN { print a / b }')" "$(awk -v a="$o" -v b="$l" 'BEGIN { print a / b }')"
  if awk -v a="$o" -v b="$m" -v c="$l" 'BEGIN { exit !(a >= b || a >= c) }'; then
    echo "plix_apply: $name: ORVA is not the fastest" >&2; status=1
  fi
}
run "z = x + y" "double z; z = x + y;" 'z = $2 + $3' '$z = $x + $y'
run "if, sqrt and a comparison" \
  "double z; if (x > y) z = sqrt(x); else z = y - x;" \
  'if ($2 > $3) z = sqrt($2); else z = $3 - $2' \
  'if ($x > $y) { $z = sqrt($x) } else { $z = $y - $x }'
exit $status
