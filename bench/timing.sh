# Timing helpers of the benchmark scripts (sourced): measure runs a command under /usr/bin/time
# and sets secs and kb (peak memory); best keeps the fastest of three runs. Both need $work;
# the command's output goes to ${bench_stdout:-$work/stdout}.
measure() {
  local log="$work/time.log"
  /usr/bin/time -f "%e %M" -o "$log" "$@" > "${bench_stdout:-$work/stdout}" 2> "$work/stderr" || {
    echo "failed: $*" >&2; tail -5 "$work/stderr" >&2; exit 1; }
  read -r secs kb < <(tail -1 "$log")
}
best() {
  local s=999999 k=0
  for _ in 1 2 3; do
    measure "$@"
    if awk -v a="$secs" -v b="$s" 'BEGIN { exit !(a < b) }'; then s=$secs; k=$kb; fi
  done
  secs=$s; kb=$k
}
