# Timing helpers of the benchmark scripts (sourced).
#
# Both sides of a comparison run in one folder ($work, in /dev/shm when it is writable, so
# neither side times a disk the other does not), in alternating pairs (ORVA then the peer,
# the peer then ORVA, …), and each side's figure is the median of its runs. A ratio is printed
# only when the outputs of both sides agree; otherwise the row says where they differ.
#
#   bench_work NAME            makes $work (removed on exit) and sets $folder
#   side=(STDOUT CMD ARG…)     a command as an array: where its standard output goes, then argv
#   paired A B                 BENCH_PAIRS pairs (default 5) of the arrays named A and B; sets
#                              a_wall a_cpu a_kb and b_wall b_cpu b_kb (medians; cpu is user
#                              plus system time, kb the peak memory). Files named in an array
#                              A_clean are removed before every run of A.
#   single A                   the same for one side (sets a_*), for rows against a floor
#   bench_row LABEL WHY        a table row: ORVA / peer wall and cpu, both peaks; WHY, when not
#                              empty, is the disagreement and is printed instead of the ratios
#   bench_machine              the machine and the load, for the header
bench_pairs=${BENCH_PAIRS:-5}

bench_work() {
  if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then folder=/dev/shm; else folder=${TMPDIR:-/tmp}; fi
  work=$(mktemp -d "$folder/orva-bench-$1.XXXXXX")
  trap 'rm -rf "$work"' EXIT
}

bench_machine() {
  echo "machine: $(nproc) cores, $(lscpu 2>/dev/null | sed -n 's/^Model name: *//p' | head -1); load $(cut -d' ' -f1-3 /proc/loadavg); files in $folder"
}

# One run of the array named $1; sets t_wall t_cpu t_kb.
bench_once() {
  local -n cmd=$1
  local out=${cmd[0]} log="$work/time.log" t0 t1 u s
  if declare -p "$1_clean" >/dev/null 2>&1; then
    local -n clean="$1_clean"
    rm -f "${clean[@]}"
  fi
  t0=$(date +%s%N)
  /usr/bin/time -f "%U %S %M" -o "$log" "${cmd[@]:1}" > "$out" 2> "$work/stderr" || {
    echo "failed: ${cmd[*]:1}" >&2; tail -5 "$work/stderr" >&2; exit 1; }
  t1=$(date +%s%N)
  read -r u s t_kb < <(tail -1 "$log")
  t_wall=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.4f", (b - a) / 1e9 }')
  t_cpu=$(awk -v a="$u" -v b="$s" 'BEGIN { printf "%.2f", a + b }')
}

bench_median() { tr ' ' '\n' | sed '/^$/d' | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

paired() {
  local aw="" ac="" ak="" bw="" bc="" bk="" i
  for ((i = 0; i < bench_pairs; i++)); do
    if ((i % 2 == 0)); then
      bench_once "$1"; aw+=" $t_wall"; ac+=" $t_cpu"; ak+=" $t_kb"
      bench_once "$2"; bw+=" $t_wall"; bc+=" $t_cpu"; bk+=" $t_kb"
    else
      bench_once "$2"; bw+=" $t_wall"; bc+=" $t_cpu"; bk+=" $t_kb"
      bench_once "$1"; aw+=" $t_wall"; ac+=" $t_cpu"; ak+=" $t_kb"
    fi
  done
  a_wall=$(bench_median <<<"$aw"); a_cpu=$(bench_median <<<"$ac"); a_kb=$(bench_median <<<"$ak")
  b_wall=$(bench_median <<<"$bw"); b_cpu=$(bench_median <<<"$bc"); b_kb=$(bench_median <<<"$bk")
}

single() {
  local aw="" ac="" ak="" i
  for ((i = 0; i < bench_pairs; i++)); do
    bench_once "$1"; aw+=" $t_wall"; ac+=" $t_cpu"; ak+=" $t_kb"
  done
  a_wall=$(bench_median <<<"$aw"); a_cpu=$(bench_median <<<"$ac"); a_kb=$(bench_median <<<"$ak")
}

bench_ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b <= 0) b = 0.005; printf(a / b < 0.1 ? "%.3f" : "%.2f", a / b) }'; }
bench_mb() { awk -v k="$1" 'BEGIN { printf "%.0f MB", k / 1024 }'; }

bench_header() {
  echo "| run | ORVA / peer (wall) | ORVA / peer (cpu) | ORVA s | ORVA peak | peer peak |"
  echo "|---|---|---|---|---|---|"
}

bench_row() {
  if [ -n "$2" ]; then
    printf '| %s | outputs differ: %s | | | | |\n' "$1" "$2"
    bench_failed=1
    return
  fi
  printf '| %s | %s | %s | %.2f | %s | %s |\n' "$1" "$(bench_ratio "$a_wall" "$b_wall")" \
    "$(bench_ratio "$a_cpu" "$b_cpu")" "$a_wall" "$(bench_mb "$a_kb")" "$(bench_mb "$b_kb")"
}
bench_failed=0

# Numeric columns of two delimited files agree: same line count, and every field numerically
# within TOL (text fields equal). Usage: same_numbers FILE1 FILE2 TOL [SEP]; prints the first
# disagreement and fails.
same_numbers() {
  local sep=${4:-,}
  paste -d'\t' <(tr -d '\r' < "$1") <(tr -d '\r' < "$2") | awk -F'\t' -v tol="$3" -v sep="$sep" '
    function num(s) { return s ~ /^[ ]*[-+]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][-+]?[0-9]+)?[ ]*$/ }
    {
      if (NF != 2) { printf "line %d: one file ends early\n", NR; bad = 1; exit }
      n = split($1, a, sep); m = split($2, b, sep)
      if (n != m) { printf "line %d: %d fields against %d\n", NR, n, m; bad = 1; exit }
      for (i = 1; i <= n; i++) {
        if (num(a[i]) && num(b[i])) {
          d = a[i] - b[i]; if (d < 0) d = -d
          if (d > tol) { printf "line %d field %d: %s against %s\n", NR, i, a[i], b[i]; bad = 1; exit }
        } else if (a[i] != b[i]) { printf "line %d field %d: %s against %s\n", NR, i, a[i], b[i]; bad = 1; exit }
      }
    }
    END { if (!bad && NR == 0) { print "no output"; bad = 1 } exit bad }'
}
