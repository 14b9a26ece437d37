#!/usr/bin/env bash
# Terminal throughput: this desktop's terminal (term_host, the shell layer with one terminal
# window) against st and xterm, side by side on one private Xvfb (1280x1024x24), each at 80 x
# 24 cells. Every terminal runs the same script, which times `cat FILE` from inside the shell
# ("inner"); the driver times the terminal from start to exit ("outer"). Streams: "seq" (the
# seq output, 4,988,895 bytes) and "dense" (full-screen colour repaints), both written by
# term_parse_bench --write-streams. Three interleaved runs per terminal and stream (one with
# --quick); the medians are printed, then one ratio line per stream and measure:
#   ratio terminal_throughput stream=seq measure=inner ours/st=... ours/xterm=...
# Ours also says where its outer time went (term_host's timing line, medians, milliseconds
# since the host started): SDL video up (video_ms), the GL context and renderer (gl_ms), the
# first frame drawn (first_frame_ms), the window fitted to the grid (fitted_ms), the line
# typed (line_ms), the shell ended (end_ms), and the frames drawn:
#   terminal_throughput startup terminal=ours stream=seq video_ms=... frames=...
# Without --quick it also reports the context switches per second of the terminal's reader
# thread over 10 s idle, against an idle xterm's.
#
# xterm jump-scrolls and this terminal draws at the frame rate, so wall time is compared, not
# frames drawn.
#
#   bench/terminal_throughput.sh [--quick] [BUILD_DIR]     (BUILD_DIR defaults to build)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/lib.sh"
source "$(dirname "${BASH_SOURCE[0]}")/bench_args.sh"

bench_parse_args "$0" "$@"
runs=3
idle=1
if ((quick)); then
  runs=1
  idle=0
fi
host=$build/tests/tools/terminal/term_host
parse=$build/bench/term_parse_bench
for program in "$host" "$parse"; do
  if [[ ! -x "$program" ]]; then
    echo "terminal_throughput: $program not found (build first)" >&2
    exit 1
  fi
done
for peer in st xterm; do
  if ! command -v "$peer" >/dev/null; then
    echo "terminal_throughput: $peer not installed (scripts/install-deps.sh)" >&2
    exit 1
  fi
done

work=$(mktemp -d)
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do
    kill -TERM "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  stop_xvfb
  rm -rf "$work"
}
trap cleanup EXIT

start_xvfb 1280x1024x24
# The terminal's shell must not read or write the real home.
export HOME=$work/home TARVIK_RUNTIME_DIR=$work/runtime
mkdir -p "$HOME" "$TARVIK_RUNTIME_DIR"

mkdir -p "$work/streams"
"$parse" --write-streams "$work/streams" >/dev/null
echo "terminal_throughput: streams seq $(stat -c %s "$work/streams/seq") bytes," \
  "dense $(stat -c %s "$work/streams/dense") bytes"

# The script every terminal runs: cat FILE timed from inside, in microseconds, into OUT.
cat >"$work/cat.sh" <<'EOF'
start=$(date +%s%N)
cat "$1"
end=$(date +%s%N)
echo $(((end - start) / 1000)) >"$2"
EOF

now_us() { echo $(($(date +%s%N) / 1000)); }

# run_one TERMINAL STREAM: runs the terminal once; prints "inner_us outer_us".
run_one() {
  local terminal=$1 stream=$2
  local file=$work/streams/$stream out=$work/inner.$terminal.$stream
  rm -f "$out"
  local start end
  start=$(now_us)
  case $terminal in
    ours) timeout 600 "$host" --grid 80x24 --line "exec bash $work/cat.sh $file $out" >"$work/host.log" 2>&1 ;;
    st) timeout 600 st -g 80x24 -e bash "$work/cat.sh" "$file" "$out" >/dev/null 2>&1 ;;
    xterm) timeout 600 xterm -geometry 80x24 -e bash "$work/cat.sh" "$file" "$out" >/dev/null 2>&1 ;;
  esac
  end=$(now_us)
  if [[ ! -s "$out" ]]; then
    echo "terminal_throughput: $terminal did not finish the $stream stream" >&2
    [[ $terminal == ours ]] && cat "$work/host.log" >&2
    exit 1
  fi
  [[ $terminal == ours ]] && grep '^term_host: timing ' "$work/host.log" >>"$work/timing.$stream"
  echo "$(<"$out") $((end - start))"
}

median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
seconds() { awk -v us="$1" 'BEGIN { printf "%.3f", us / 1e6 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

terminals=(ours st xterm)
streams=(seq dense)
declare -A inner outer
for ((run = 1; run <= runs; run++)); do
  for stream in "${streams[@]}"; do
    for terminal in "${terminals[@]}"; do
      result=$(run_one "$terminal" "$stream")
      read -r in out <<<"$result"
      inner[$terminal.$stream]+="$in "
      outer[$terminal.$stream]+="$out "
      echo "terminal_throughput: run $run $terminal $stream inner $(seconds "$in") s outer $(seconds "$out") s"
    done
  done
done

declare -A med
for stream in "${streams[@]}"; do
  for terminal in "${terminals[@]}"; do
    # shellcheck disable=SC2086
    med[$terminal.$stream.inner]=$(median ${inner[$terminal.$stream]})
    # shellcheck disable=SC2086
    med[$terminal.$stream.outer]=$(median ${outer[$terminal.$stream]})
    echo "terminal_throughput terminal=$terminal stream=$stream runs=$runs" \
      "inner_s=$(seconds "${med[$terminal.$stream.inner]}") outer_s=$(seconds "${med[$terminal.$stream.outer]}")"
  done
done
timing_fields=(video_ms gl_ms first_frame_ms fitted_ms line_ms end_ms frames)
for stream in "${streams[@]}"; do
  line="terminal_throughput startup terminal=ours stream=$stream"
  for field in "${timing_fields[@]}"; do
    # shellcheck disable=SC2046
    line+=" $field=$(median $(sed -n "s/.* $field=\([0-9-]*\).*/\1/p" "$work/timing.$stream"))"
  done
  echo "$line"
done
for stream in "${streams[@]}"; do
  for measure in inner outer; do
    echo "ratio terminal_throughput stream=$stream measure=$measure" \
      "ours/st=$(ratio "${med[ours.$stream.$measure]}" "${med[st.$stream.$measure]}")" \
      "ours/xterm=$(ratio "${med[ours.$stream.$measure]}" "${med[xterm.$stream.$measure]}")"
  done
done

((idle)) || exit 0

# ---- Idle wake-ups: the reader thread against an idle xterm ------------------------------
# voluntary + involuntary context switches of one thread.
switches() {
  awk '/^(voluntary|nonvoluntary)_ctxt_switches/ { n += $2 } END { print n }' "$1"
}
"$host" --grid 80x24 >"$work/idle.log" 2>&1 &
host_pid=$!
pids+=("$host_pid")
xterm -geometry 80x24 -e bash --norc >/dev/null 2>&1 &
xterm_pid=$!
pids+=("$xterm_pid")
reader=""
for _ in $(seq 1 300); do
  for task in /proc/"$host_pid"/task/*; do
    if [[ "$(cat "$task/comm" 2>/dev/null)" == term-reader ]]; then
      reader=$task
      break 2
    fi
  done
  sleep 0.1
done
if [[ -z "$reader" ]]; then
  echo "terminal_throughput: the terminal's reader thread did not start" >&2
  cat "$work/idle.log" >&2
  exit 1
fi
sleep 3
ours_before=$(switches "$reader/status")
xterm_before=$(switches "/proc/$xterm_pid/task/$xterm_pid/status")
sleep 10
ours_after=$(switches "$reader/status")
xterm_after=$(switches "/proc/$xterm_pid/task/$xterm_pid/status")
echo "terminal_throughput idle_context_switches_per_s window_s=10" \
  "ours_reader=$(awk -v n=$((ours_after - ours_before)) 'BEGIN { printf "%.1f", n / 10 }')" \
  "xterm=$(awk -v n=$((xterm_after - xterm_before)) 'BEGIN { printf "%.1f", n / 10 }')"
