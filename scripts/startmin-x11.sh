#!/usr/bin/env bash
# Starts Ostrel with Start Minimized checked N times (default 20) on a private Xvfb display under
# openbox, with no notification area of any kind, against the bundled dial server on 127.0.0.1,
# and reports how the window manager holds the main window each time: it must be iconic from the
# moment it is managed. Sets up and builds build/ first; with BUILD_DIR it uses that folder as
# it is built.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
if [ -z "${BUILD_DIR:-}" ]; then
  "$here/scripts/setup.sh"
  "$here/scripts/build.sh" >/dev/null
fi
bin=${BUILD_DIR:-$here/build}/bin
runs=${1:-20}

for tool in Xvfb openbox xdotool xprop; do
  command -v "$tool" >/dev/null || { echo "needs $tool" >&2; exit 1; }
done

# No session bus and no XEmbed tray: nothing can host the icon.
source "$here/scripts/xvfb-session.sh"

openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done

"$bin/dialsim" --port 0 --port-file "$work/port" >"$work/dialsim.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
  [ -s "$work/port" ] && break
  sleep 0.1
done
port=$(cat "$work/port")

# The state the window manager gives the window: Iconic or Normal (WM_STATE), and whether
# _NET_WM_STATE says hidden.
wm_state() {
  local state
  state=$(xprop -id "$1" WM_STATE 2>/dev/null | sed -n 's/.*window state: //p')
  if xprop -id "$1" _NET_WM_STATE 2>/dev/null | grep -q _NET_WM_STATE_HIDDEN; then
    state="$state+hidden"
  fi
  echo "$state"
}

iconic=0
for run in $(seq "$runs"); do
  dir="$work/run$run"
  mkdir -p "$dir/config" "$dir/state"
  printf '[MAIN]\nServer=127.0.0.1\nPort=%s\n[USER]\nStartMinimized=1\nAutoConnect=1\n' \
    "$port" >"$dir/ostrel.ini"
  XDG_CONFIG_HOME="$dir/config" XDG_STATE_HOME="$dir/state" \
    "$bin/ostrel" /f "$dir/ostrel.ini" /s 127.0.0.1 /p "$port" >"$dir/out.log" 2>&1 &
  ostrel=$!
  window=
  for _ in $(seq 200); do
    # The program's windows named "Ostrel" include the group leader, which is never managed.
    for candidate in $(xdotool search --pid "$ostrel" --name '^Ostrel$' 2>/dev/null || true); do
      if [ -n "$(wm_state "$candidate")" ]; then
        window=$candidate
        break
      fi
    done
    [ -n "$window" ] && break
    sleep 0.05
  done
  first=$(wm_state "$window")
  # Whatever the program or the window manager does next has time to happen.
  sleep 1.5
  last=$(wm_state "$window")
  if [ "$first" = "Iconic+hidden" ] && [ "$last" = "Iconic+hidden" ]; then
    iconic=$((iconic + 1))
  fi
  echo "start $run: managed as ${first:-unmanaged}, then ${last:-unmanaged}"
  kill "$ostrel"
  wait "$ostrel" || true
done
echo "iconic from the start: $iconic of $runs"
[ "$iconic" = "$runs" ]
