#!/usr/bin/env bash
# Processor time of the asset library sitting idle: the program runs on a private Xvfb with
# an empty catalogue (HOME and XDG_* in a temporary folder), settles for 5 s, then its CPU
# time is read from /proc/<pid>/stat over 10 s (3 s with --quick). An idle viewer should be
# near zero: it sleeps in the event wait and wakes about four times a second.
#
#   bench/asset_idle_cpu.sh [--quick] [BUILD_DIR]     (BUILD_DIR defaults to build)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/lib.sh"
source "$(dirname "${BASH_SOURCE[0]}")/bench_args.sh"

bench_parse_args "$0" "$@"
window=10
((quick)) && window=3
program=$build/apps/asset_library/tarvik_asset_library
if [[ ! -x "$program" ]]; then
  echo "asset_idle_cpu: $program not found (build first)" >&2
  exit 1
fi

sandbox=$(mktemp -d)
pid=""
cleanup() {
  if [[ -n "$pid" ]] && kill -0 "$pid" 2>/dev/null; then
    kill -TERM "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  fi
  stop_xvfb
  rm -rf "$sandbox"
}
trap cleanup EXIT

start_xvfb
mkdir -p "$sandbox/home"
HOME=$sandbox/home XDG_DATA_HOME=$sandbox/data XDG_CACHE_HOME=$sandbox/cache \
  XDG_CONFIG_HOME=$sandbox/config XDG_STATE_HOME=$sandbox/state SDL_VIDEODRIVER=x11 \
  "$program" 2>"$sandbox/stderr.log" &
pid=$!

# utime + stime in clock ticks; the command name in parentheses may hold spaces.
cpu_ticks() {
  local stat
  stat=$(<"/proc/$1/stat")
  stat=${stat##*) }
  read -r -a fields <<<"$stat"
  echo $((fields[11] + fields[12]))
}

sleep 5
if ! kill -0 "$pid" 2>/dev/null; then
  echo "asset_idle_cpu: the program ended during start-up:" >&2
  cat "$sandbox/stderr.log" >&2
  exit 1
fi
# Times the main thread went to sleep: its wake-ups.
main_sleeps() {
  awk '/^voluntary_ctxt_switches/ { print $2 }' "/proc/$1/task/$1/status"
}

before=$(cpu_ticks "$pid")
sleeps_before=$(main_sleeps "$pid")
sleep "$window"
after=$(cpu_ticks "$pid")
sleeps_after=$(main_sleeps "$pid")
hz=$(getconf CLK_TCK)
awk -v ticks=$((after - before)) -v hz="$hz" -v seconds="$window" \
  'BEGIN { printf "idle cpu: %.2f%% of one core\n", 100 * ticks / hz / seconds }'
awk -v sleeps=$((sleeps_after - sleeps_before)) -v seconds="$window" \
  'BEGIN { printf "main thread wake-ups: %.1f per second\n", sleeps / seconds }'
