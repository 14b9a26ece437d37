#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (build-fuzz/) and runs one.
#   scripts/fuzz.sh TARGET SECONDS     e.g. scripts/fuzz.sh json_atomic_write 30
# The corpus starts from fuzz/seeds/TARGET; new inputs go to build-fuzz/corpus/TARGET,
# crashes to build-fuzz/artifacts/.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

target=${1:?usage: scripts/fuzz.sh TARGET SECONDS}
seconds=${2:-30}

bash "$ROOT/scripts/install-deps.sh"
CC=clang CXX=clang++ configure_and_build build-fuzz RelWithDebInfo -DTARVIK_FUZZ=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++

corpus="$ROOT/build-fuzz/corpus/$target"
mkdir -p "$corpus" "$ROOT/build-fuzz/artifacts"
"$ROOT/build-fuzz/fuzz/fuzz_$target" -max_total_time="$seconds" -print_final_stats=1 \
  -artifact_prefix="$ROOT/build-fuzz/artifacts/" "$corpus" "$ROOT/fuzz/seeds/$target"
