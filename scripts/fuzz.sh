#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (build-fuzz/) and runs one.
#   scripts/fuzz.sh TARGET SECONDS     e.g. scripts/fuzz.sh json_atomic_write 30
# TARGET is the fuzz file's name with or without its "_fuzz" ending. The corpus starts from
# its seeds in fuzz/seeds/; new inputs go to build-fuzz/corpus/, crashes to build-fuzz/artifacts/.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

target=${1:?usage: scripts/fuzz.sh TARGET SECONDS}
seconds=${2:-30}

bash "$ROOT/scripts/install-deps.sh"
CC=clang CXX=clang++ configure_and_build build-fuzz RelWithDebInfo -DTARVIK_FUZZ=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++

stem=${target%_fuzz}
seeds="$ROOT/fuzz/seeds/$stem"
[[ -d "$seeds" ]] || seeds="$ROOT/fuzz/seeds/${stem}_fuzz"
[[ -d "$seeds" ]] || { echo "fuzz.sh: no seeds for $target in fuzz/seeds/" >&2; exit 2; }
corpus="$ROOT/build-fuzz/corpus/$stem"
mkdir -p "$corpus" "$ROOT/build-fuzz/artifacts"
# The tests' leak suppressions: allocations outside libraries keep until exit (SDL's among
# them) are not the target's leaks.
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$ROOT/tests/support/lsan.supp:print_suppressions=0}
"$ROOT/build-fuzz/fuzz/fuzz_$stem" -max_total_time="$seconds" -print_final_stats=1 \
  -artifact_prefix="$ROOT/build-fuzz/artifacts/" "$corpus" "$seeds"
