#!/usr/bin/env bash
# Installs what is missing, builds (Release, build/) and starts the desktop program on the
# user's display; with --asset-library it starts the asset library instead. Any further
# arguments go to the program. Without a display the program runs on a private Xvfb, a
# screenshot is saved to build/screenshot.png after the first frames, and it is stopped.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

program=tarvik_desktop
if [[ "${1:-}" == "--asset-library" ]]; then
  program=tarvik_asset_library
  shift
fi

bash "$ROOT/scripts/install-deps.sh"
configure_and_build build Release
binary="$ROOT/build/apps/${program#tarvik_}/$program"

if [[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]]; then
  exec "$binary" "$@"
fi

# Arguments that only print (like --help) need no display at all.
for arg in "$@"; do
  case "$arg" in --help | -h) exec "$binary" "$@" ;; esac
done

trap stop_xvfb EXIT
start_xvfb
echo "run.sh: no display; running $program on Xvfb $DISPLAY for a screenshot" >&2
"$binary" "$@" &
pid=$!
sleep "${TARVIK_SCREENSHOT_DELAY:-3}"
if kill -0 "$pid" 2>/dev/null; then
  import -display "$DISPLAY" -window root "$ROOT/build/screenshot.png"
  echo "run.sh: saved $ROOT/build/screenshot.png" >&2
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  exit 0
fi
wait "$pid"
