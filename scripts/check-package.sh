#!/usr/bin/env bash
# Builds the Debian package, installs it with its dependencies, checks that both programs start,
# and removes it again. Needs root (or sudo).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
deb=$("$here/scripts/package.sh" | tail -n 1)
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get install -y --no-install-recommends "$deb" >/dev/null
trap '$sudo apt-get remove -y ostrel >/dev/null' EXIT

/usr/bin/ostrel --version
/usr/bin/dialsim --help >/dev/null
test -f /usr/share/applications/ostrel.desktop
test -f /usr/share/icons/hicolor/scalable/apps/ostrel.svg
test -f /usr/share/man/man1/ostrel.1.gz || test -f /usr/share/man/man1/ostrel.1

# A headless start against the installed dialsim, ended by SIGTERM through the normal shutdown.
work=$(mktemp -d)
/usr/bin/dialsim --port 0 --port-file "$work/port" 2>/dev/null &
sim=$!
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.1; done
XDG_CONFIG_HOME=$work/config XDG_STATE_HOME=$work/state QT_QPA_PLATFORM=offscreen \
  /usr/bin/ostrel /s 127.0.0.1 /p "$(cat "$work/port")" 2>/dev/null &
app=$!
for _ in $(seq 100); do [ -s "$work/state/ostrel/ostrel.log" ] || [ -f "$work/config/ostrel/user.reg" ] && break; sleep 0.1; done
sleep 1
kill -TERM "$app"
wait "$app"
kill "$sim"
grep -q "Ostrel Started" "$work/state/ostrel/ostrel.log"
test -f "$work/config/ostrel/user.reg"
echo "package installs and runs: ok"
rm -rf "$work"
