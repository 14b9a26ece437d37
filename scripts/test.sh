#!/usr/bin/env bash
# Installs what is missing, builds, starts the peers the tests need (a private Xvfb) and
# runs ctest. Exits with ctest's status.
#   scripts/test.sh                     build/ (Release, shared with scripts/run.sh)
#   scripts/test.sh --sanitize          build-asan/ with AddressSanitizer and UBSan
#   scripts/test.sh --sanitize=thread   build-tsan/ with ThreadSanitizer
#   any further arguments go to ctest, e.g. scripts/test.sh -R '^services\.'
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

dir=build
cmake_args=()
case "${1:-}" in
  --sanitize | --sanitize=address)
    dir=build-asan; cmake_args=(-DTARVIK_SANITIZE=address -DTARVIK_BENCH=OFF); shift ;;
  --sanitize=thread)
    dir=build-tsan; cmake_args=(-DTARVIK_SANITIZE=thread -DTARVIK_BENCH=OFF); shift ;;
esac

bash "$ROOT/scripts/install-deps.sh"
# A sanitized build keeps line tables only and shares the src/ libraries among its programs
# (CMakeLists.txt), which keeps it within a few gigabytes.
type=Release
[[ "$dir" == build ]] || type=RelWithDebInfo
configure_and_build "$dir" "$type" "${cmake_args[@]}"

trap stop_xvfb EXIT
start_xvfb

# intercept_tls_get_addr=0: GCC 12's leak checker guesses the bounds of a thread's dynamic TLS
# block from a header an old glibc kept before it; with ours the block is a plain malloc chunk,
# and one 16 bytes past a page boundary made its exit-time scan read a wild address ("Tracer
# caught signal 11"). Without the hook those blocks are still scanned as the dynamic linker's
# allocations (harness.leak_scan).
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0:suppressions=$ROOT/tests/support/asan.supp"
export LSAN_OPTIONS="suppressions=$ROOT/tests/support/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TSAN_OPTIONS="suppressions=$ROOT/tests/support/tsan.supp:halt_on_error=1"

cd "$ROOT/$dir"
# Many tests spend their time waiting on a child, a display or a deadline, so ctest runs a
# few more at once than there are cores (at least four), which keeps a 2-core machine busy.
# Those that keep real time (sound, the desktop on a display) hold two slots each.
TEST_JOBS=${TEST_JOBS:-$((JOBS < 4 ? 4 : JOBS))}
status=0
ctest --output-on-failure --parallel "$TEST_JOBS" --timeout 600 "$@" || status=$?
exit $status
