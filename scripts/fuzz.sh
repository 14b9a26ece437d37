#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (build-fuzz/) and runs one, or every one in turn.
#   scripts/fuzz.sh TARGET SECONDS     e.g. scripts/fuzz.sh json_atomic_write 30
#   scripts/fuzz.sh --all SECONDS      every target for SECONDS each, FUZZ_PARALLEL (4) at a time
# TARGET is the fuzz file's name with or without its "_fuzz" ending. The corpus starts from
# its seeds in fuzz/seeds/; new inputs go to build-fuzz/corpus/, crashes to build-fuzz/artifacts/.
# With --all each run's output goes to build-fuzz/logs/<stem>.log, a table of the executions
# and results is printed, and the exit status is 1 when any target found something.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

usage="usage: scripts/fuzz.sh TARGET SECONDS | --all SECONDS"
target=${1:?$usage}
seconds=${2:-30}

bash "$ROOT/scripts/install-deps.sh"
CC=clang CXX=clang++ configure_and_build build-fuzz RelWithDebInfo -DTARVIK_FUZZ=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++

# The tests' leak suppressions: what outside libraries keep until exit (Mesa, X11, D-Bus) is
# not the target's leak; SDL's surfaces and streams are, since the project makes them.
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$ROOT/tests/support/lsan.supp:print_suppressions=0}

# seeds_of STEM: the target's seed folder.
seeds_of() {
  local stem=$1
  if [[ -d "$ROOT/fuzz/seeds/$stem" ]]; then
    echo "$ROOT/fuzz/seeds/$stem"
  elif [[ -d "$ROOT/fuzz/seeds/${stem}_fuzz" ]]; then
    echo "$ROOT/fuzz/seeds/${stem}_fuzz"
  else
    return 1
  fi
}

# run_target STEM SECONDS [libFuzzer flags...]: one run; its exit status is libFuzzer's.
# An input that runs a minute is a finding (libFuzzer's own default is 20 minutes); so is one
# allocation of 256 MiB, which no input of these parsers needs: a reader that allocates what a
# small input claims is found on a machine with memory to spare, before it costs a user's.
run_target() {
  local stem=$1 secs=$2
  shift 2
  local seeds corpus
  seeds=$(seeds_of "$stem") || { echo "fuzz.sh: no seeds for $stem in fuzz/seeds/" >&2; return 2; }
  corpus="$ROOT/build-fuzz/corpus/$stem"
  mkdir -p "$corpus" "$ROOT/build-fuzz/artifacts"
  "$ROOT/build-fuzz/fuzz/fuzz_$stem" -max_total_time="$secs" -timeout=60 -rss_limit_mb=2048 \
    -malloc_limit_mb=256 -print_final_stats=1 -artifact_prefix="$ROOT/build-fuzz/artifacts/${stem}-" \
    "$@" "$corpus" "$seeds"
}

if [[ "$target" != "--all" ]]; then
  stem=${target%_fuzz}
  run_target "$stem" "$seconds"
  exit
fi

parallel=${FUZZ_PARALLEL:-4}
logs="$ROOT/build-fuzz/logs"
mkdir -p "$logs"
stems=()
for binary in "$ROOT"/build-fuzz/fuzz/fuzz_*; do
  [[ -x "$binary" ]] && stems+=("${binary##*/fuzz_}")
done
# Every target the sources name must have been built.
for source in "$ROOT"/fuzz/*.cpp; do
  name=$(basename "$source" .cpp)
  [[ "$name" == replay_main ]] && continue
  stem=${name%_fuzz}
  [[ -x "$ROOT/build-fuzz/fuzz/fuzz_$stem" ]] || { echo "fuzz.sh: fuzz_$stem was not built" >&2; exit 1; }
done
echo "fuzz.sh: ${#stems[@]} targets, $seconds s each, $parallel at a time"

running=0
for stem in "${stems[@]}"; do
  if (( running >= parallel )); then
    wait -n || true
    running=$((running - 1))
  fi
  (
    rc=0
    run_target "$stem" "$seconds" >"$logs/$stem.log" 2>&1 || rc=$?
    echo "$rc" >"$logs/$stem.status"
  ) &
  running=$((running + 1))
done
wait

failed=0
total=0
printf '%-32s %14s  %s\n' target executions result
for stem in "${stems[@]}"; do
  status=$(cat "$logs/$stem.status" 2>/dev/null || echo 1)
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$logs/$stem.log" | tail -1)
  result=clean
  if [[ "$status" != 0 ]]; then
    failed=$((failed + 1))
    result=$(grep -m1 -oE '(ERROR|SUMMARY): [A-Za-z]+: [^(]*' "$logs/$stem.log" || true)
    result="FOUND (exit $status) ${result} - see build-fuzz/logs/$stem.log"
  fi
  total=$((total + ${runs:-0}))
  printf '%-32s %14s  %s\n' "$stem" "${runs:-?}" "$result"
done
echo "fuzz.sh: $total executions; ${failed} of ${#stems[@]} targets found something"
(( failed == 0 ))
