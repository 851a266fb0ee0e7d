#!/usr/bin/env bash
# Sets up and builds the two programs it runs (scripts/test.sh builds the tests), starts the
# bundled dial server on a free loopback port and runs Ostrel connected to it. The demo keeps
# its settings and log in build/demo/, so the user's own files are never touched; the dial
# server stops when Ostrel exits.
# Extra arguments go to Ostrel (for instance /debug).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

"$here/scripts/setup.sh"
dir=$("$here/scripts/build.sh" ostrel dialsim | tail -n 1)
demo=$dir/demo
mkdir -p "$demo"
rm -f "$demo/port"

"$dir/bin/dialsim" --port 0 --port-file "$demo/port" --fail-dials 1 --dial-seconds 3 &
sim=$!
trap 'kill "$sim" 2>/dev/null || true' EXIT
for _ in $(seq 100); do
  [ -s "$demo/port" ] && break
  kill -0 "$sim" 2>/dev/null || { echo "dialsim did not start" >&2; exit 1; }
  sleep 0.1
done
port=$(cat "$demo/port")

if [ ! -f "$demo/ostrel.ini" ]; then
  cat > "$demo/ostrel.ini" <<INI
[MAIN]
Server=127.0.0.1
Port=$port
[USER]
AutoConnect=1
UseAuth=0
Redial=3
INI
  chmod 600 "$demo/ostrel.ini"
fi

XDG_CONFIG_HOME=$demo/config XDG_STATE_HOME=$demo/state \
  "$dir/bin/ostrel" /f "$demo/ostrel.ini" /s 127.0.0.1 /p "$port" "$@"
