#!/usr/bin/env bash
# Sets up the machine, builds the program and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
export CCACHE_BASEDIR="$PWD"
export CCACHE_NOHASHDIR=1
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"
# The demo portal runs beside the program unless the portal's addresses are given already; the
# program is pointed at it through the environment it prints.
if [ -z "${LM_PORTAL_CLIENT_API:-}" ] && [ -x build/bin/demo-portal ]; then
  portal_env=$(mktemp)
  build/bin/demo-portal >"$portal_env" 2>/dev/null &
  portal_pid=$!
  trap 'kill "$portal_pid" 2>/dev/null; rm -f "$portal_env"' EXIT
  for _ in $(seq 100); do
    grep -q '^export LM_PORTAL_CA_FILE=' "$portal_env" && break
    sleep 0.1
  done
  eval "$(grep -E '^export LM_(PORTAL_[A-Z_]*|TRUSTED_CA_FILE)=' "$portal_env")"
fi
# Without a desktop session the program runs on a virtual X display.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run: no display; starting on a virtual X display (xvfb-run)" >&2
  xvfb-run -a build/bin/lumora "$@"
else
  build/bin/lumora "$@"
fi
