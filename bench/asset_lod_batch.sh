#!/usr/bin/env bash
# LOD generation of the asset library's batch mode, serial against --parallel, on renamed
# copies of Debian's 2CylinderEngine.glb (assimp-testmodels) in a temporary folder with HOME
# and the XDG folders inside it. Prints the times of each run, their medians, the peak RSS
# of each mode and the speed-up.
#   bench/asset_lod_batch.sh [--quick] [BUILD_DIR]
#   --quick: 4 copies and one run per mode (default: max(4, nproc) copies, three runs)
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$ROOT/bench/bench_args.sh"
bench_parse_args "$0" "$@"
program=$build/apps/asset_library/tarvik_asset_library
sample=/usr/share/assimp/models/glTF2/2CylinderEngine-glTF-Binary/2CylinderEngine.glb

[[ -f "$sample" ]] || { echo "asset_lod_batch: missing $sample (install assimp-testmodels)" >&2; exit 1; }
if [[ ! -x "$program" ]]; then
  cmake --build "$build" --target tarvik_asset_library --parallel "${JOBS:-3}" >/dev/null ||
    { echo "asset_lod_batch: cannot build $program" >&2; exit 1; }
fi
[[ -x /usr/bin/time ]] || { echo "asset_lod_batch: /usr/bin/time is missing (package time)" >&2; exit 1; }

cpus=$(nproc)
if ((quick)); then copies=4; runs=1; else copies=$((cpus > 4 ? cpus : 4)); runs=3; fi

work=$(mktemp -d "${TMPDIR:-/tmp}/asset-lod-batch.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/models" "$work/home"
for ((i = 1; i <= copies; i++)); do
  cp "$sample" "$work/models/engine_$i.glb"
done

# run_batch MODE...: prints "<ms> <peak RSS KiB>" of one regeneration of every copy.
run_batch() {
  local start end
  start=$(date +%s%N)
  env -u DISPLAY -u WAYLAND_DISPLAY HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share" \
    XDG_CACHE_HOME="$work/home/.cache" XDG_CONFIG_HOME="$work/home/.config" XDG_STATE_HOME="$work/home/.local/state" \
    /usr/bin/time -f '%M' -o "$work/rss" \
    "$program" --asset-path "$work/models" --generate-lods --regenerate-lods "$@" >"$work/out" 2>"$work/err" ||
    { echo "asset_lod_batch: the batch failed:" >&2; cat "$work/err" >&2; exit 1; }
  end=$(date +%s%N)
  grep -q "failed 0\$" "$work/out" || { echo "asset_lod_batch: unexpected summary:" >&2; tail -1 "$work/out" >&2; exit 1; }
  echo "$(((end - start) / 1000000)) $(tail -1 "$work/rss")"
}

median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
maximum() { printf '%s\n' "$@" | sort -n | tail -1; }

echo "asset_lod_batch: $copies copies of 2CylinderEngine.glb, nproc $cpus, $runs run(s) per mode"
printf '%-5s %12s %12s\n' run "serial ms" "parallel ms"
serial=() parallel=() serial_rss=() parallel_rss=()
for ((r = 1; r <= runs; r++)); do
  read -r ms rss < <(run_batch)
  serial+=("$ms"); serial_rss+=("$rss")
  read -r ms rss < <(run_batch --parallel)
  parallel+=("$ms"); parallel_rss+=("$rss")
  workers=$(sed -n 's/^LOD parallel mode: \([0-9]*\) CPU workers.*/\1/p' "$work/out")
  printf '%-5s %12s %12s\n' "$r" "${serial[-1]}" "${parallel[-1]}"
done

s=$(median "${serial[@]}")
p=$(median "${parallel[@]}")
echo "serial ms: $s (median)"
echo "parallel ms: $p (median)"
echo "peak RSS: serial $(maximum "${serial_rss[@]}") KiB, parallel $(maximum "${parallel_rss[@]}") KiB"
echo "parallel speed-up: $(awk -v s="$s" -v p="$p" 'BEGIN { printf "%.2f", (p > 0 ? s / p : 0) }') (${workers:-?} workers)"
