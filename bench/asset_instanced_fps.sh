#!/usr/bin/env bash
# Frame rate of the asset library's instanced benchmark on the software renderer: the
# program runs on a private 1440 x 900 Xvfb (HOME and XDG_* in a temporary folder) with
# BoxTextured.glb, culling on and LOD Auto, first at 1,000 and then at 10,000 instances. The
# fps= values of its "Benchmark sample:" lines are averaged over 10 s (3 s with --quick)
# after a 2 s warm-up; a run whose workload paused is discarded. Nothing is asserted.
#
#   bench/asset_instanced_fps.sh [--quick] [BUILD_DIR]     (BUILD_DIR defaults to build)
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$ROOT/bench/bench_args.sh"

bench_parse_args "$0" "$@"
window=10
((quick)) && window=3
program=$build/apps/asset_library/tarvik_asset_library
model=/usr/share/assimp/models/glTF2/BoxTextured-glTF-Binary/BoxTextured.glb
if [[ ! -x "$program" ]]; then
  echo "asset_instanced_fps: $program not found (build first)" >&2
  exit 1
fi
if [[ ! -f "$model" ]]; then
  echo "asset_instanced_fps: $model not found (assimp-testmodels)" >&2
  exit 1
fi

sandbox=$(mktemp -d)
pid=""
xvfb=""
cleanup() {
  if [[ -n "$pid" ]] && kill -0 "$pid" 2>/dev/null; then
    kill -TERM "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  fi
  if [[ -n "$xvfb" ]]; then
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
  fi
  [[ -n "${KEEP:-}" ]] && echo "kept $sandbox" >&2 || rm -rf "$sandbox"
}
trap cleanup EXIT

fifo=$sandbox/display
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1440x900x24 -nolisten tcp -noreset 3>"$fifo" 2>/dev/null &
xvfb=$!
if ! read -r -t 15 number <"$fifo"; then
  echo "asset_instanced_fps: Xvfb did not start" >&2
  exit 1
fi
export DISPLAY=":$number"

mkdir -p "$sandbox/home" "$sandbox/models"
cp "$model" "$sandbox/models/BoxTextured.glb"

# Runs one instance count; prints the mean fps of the measured window, or that it paused.
measure() {
  local instances=$1 out=$sandbox/stdout-$1.log err=$sandbox/stderr-$1.log
  HOME=$sandbox/home XDG_DATA_HOME=$sandbox/data XDG_CACHE_HOME=$sandbox/cache \
    XDG_CONFIG_HOME=$sandbox/config XDG_STATE_HOME=$sandbox/state SDL_VIDEODRIVER=x11 \
    LIBGL_ALWAYS_SOFTWARE=1 "$program" --asset-path "$sandbox/models" \
    --benchmark "$sandbox/models/BoxTextured.glb" --instances "$instances" --lod auto --fps-limit 1000 \
    >"$out" 2>"$err" &
  pid=$!
  # The first frame, with the model's upload, is slow enough to pause the workload until its
  # probe 5 s later; a paused program logs at most one sample in 5 s, so the warm-up starts
  # from the third sample.
  local waited=0
  until (($(grep -c "^Benchmark sample:" "$out" 2>/dev/null || true) >= 3)); do
    if ! kill -0 "$pid" 2>/dev/null || ((waited > 1200)); then
      echo "asset_instanced_fps: no samples at $instances instances:" >&2
      cat "$err" >&2
      exit 1
    fi
    sleep 0.1
    waited=$((waited + 1))
  done
  sleep 2
  local skip
  skip=$(grep -c "^Benchmark sample:" "$out" || true)
  sleep "$window"
  kill -TERM "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  pid=""
  # A paused workload logs no samples for 5 s at a time, and its slow frame reached 250 ms.
  tail -n +$((skip + 1)) "$out" | grep "^Benchmark sample:" |
    sed -n 's/.*fps=\([0-9.e+-]*\) cpu_ms=\([0-9.e+-]*\) .*/\1 \2/p' |
    awk -v window="$window" '{ sum += $1; n++; if ($2 >= 250) paused = 1 }
      END { if (paused || n < window * 0.8) printf "paused, discarded (%d samples, mean %.1f)\n", n, n ? sum / n : 0;
            else printf "%.1f\n", sum / n }'
}

fps1000=$(measure 1000)
fps10000=$(measure 10000)
renderer=$(sed -n 's/.*\(renderer=.*\)\.$/\1/p' "$sandbox/stderr-1000.log" | head -n 1)
echo "nproc: $(nproc)"
echo "${renderer:-renderer=unknown}"
echo "fps 1000: $fps1000"
echo "fps 10000: $fps10000"
if [[ "$fps1000" =~ ^[0-9.]+$ && "$fps10000" =~ ^[0-9.]+$ ]]; then
  awk -v a="$fps1000" -v b="$fps10000" 'BEGIN { if (b > 0) printf "fps ratio 1000/10000: %.2f\n", a / b; else print "fps ratio 1000/10000: -" }'
else
  echo "fps ratio 1000/10000: -"
fi
