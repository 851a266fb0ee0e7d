#!/usr/bin/env bash
# Runs the start-up and poll benchmarks on a private Xvfb display with an XEmbed notification
# area (trayer), as on a desktop. Build first (./scripts/build.sh); BUILD_DIR overrides build/.
# Arguments name the benchmarks to run, each with its options in the same word
# (default: bench_startup bench_polls; e.g. "bench_startup --instructions").
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
if [ -z "${BUILD_DIR:-}" ]; then
  "$here/scripts/setup.sh"
  OSTREL_BENCHMARKS=1 "$here/scripts/build.sh" >/dev/null
fi
bin=${BUILD_DIR:-$here/build}/bin
benches=("$@")
[ ${#benches[@]} -gt 0 ] || benches=(bench_startup bench_polls)

for tool in Xvfb trayer; do
  command -v "$tool" >/dev/null || { echo "needs $tool (scripts/setup.sh installs it)" >&2; exit 1; }
done

# No session bus: the icon goes to the XEmbed tray, not to a StatusNotifierItem host.
source "$here/scripts/xvfb-session.sh"

trayer --edge top --align right --widthtype pixel --width 200 --height 32 >"$work/trayer.log" 2>&1 &
pids+=($!)
# The tray is up once its window is.
for _ in $(seq 100); do
  if command -v xdotool >/dev/null && xdotool search --class trayer >/dev/null 2>&1; then break; fi
  sleep 0.1
done

for bench in "${benches[@]}"; do
  read -r -a words <<<"$bench"
  echo "== $bench on $DISPLAY with trayer"
  "$bin/${words[0]}" "${words[@]:1}"
done
