#!/usr/bin/env bash
# Builds the Debian package and checks it as a distribution would: lintian (errors and warnings),
# the AppStream metainfo and the desktop file, the programs' hardening; then installs it with its
# dependencies, checks that both programs start, and removes it again. Needs root (or sudo).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
deb=$("$here/scripts/package.sh" | tail -n 1)
dir=$(dirname "$deb")

echo "== lintian"
# Errors and warnings fail the check; lintian's own exit status follows --fail-on.
lintian --fail-on error,warning --tag-display-limit 0 "$deb"

echo "== the packaged programs' hardening"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dpkg-deb -x "$deb" "$work/root"
programs=("$work/root/usr/bin/ostrel" "$work/root/usr/lib/ostrel/dialsim")
# A program is marked as protected against control-flow hijacking only when every object linked
# into it is, the C library's start files included; where those lack the mark (Debian 12), the
# program's own code is checked for the branch targets the flag puts in instead.
skip=()
crt=$(gcc -print-file-name=crti.o)
if [ "$(uname -m)" != x86_64 ]; then
  skip=(--nocfprotection)
elif [ "$(readelf -n "$crt" | grep -c 'x86 feature: IBT')" = 0 ]; then
  skip=(--nocfprotection)
  for program in "${programs[@]}"; do
    [ "$(objdump -d "$program" | grep -c endbr64)" -gt 0 ] || {
      echo "$program: no branch targets" >&2
      exit 1
    }
  done
  echo "($crt has no IBT mark: the programs' own code was checked for endbr64 instead)"
fi
hardening-check "${skip[@]}" "${programs[@]}"

echo "== metainfo and desktop file"
appstreamcli validate --no-net "$work/root/usr/share/metainfo/org.ostrel.Ostrel.metainfo.xml"
desktop-file-validate "$work/root/usr/share/applications/org.ostrel.Ostrel.desktop"

echo "== install and start"
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get install -y --no-install-recommends "$deb" >/dev/null
trap '$sudo apt-get remove -y ostrel >/dev/null; rm -rf "$work"' EXIT

/usr/bin/ostrel --version
/usr/lib/ostrel/dialsim --help >/dev/null
if command -v dialsim >/dev/null; then echo "dialsim is on the PATH" >&2; exit 1; fi
test -f /usr/share/applications/org.ostrel.Ostrel.desktop
test -f /usr/share/metainfo/org.ostrel.Ostrel.metainfo.xml
test -f /usr/share/icons/hicolor/scalable/apps/ostrel.svg
test -f /usr/share/man/man1/ostrel.1.gz
test -f /usr/share/man/man1/dialsim.1.gz
# The program, the package and the metainfo carry one version.
version=$(dpkg-query -W -f='${Version}' ostrel)
[ "$(/usr/bin/ostrel --version)" = "ostrel $version" ]
grep -q "<release version=\"$version\"" /usr/share/metainfo/org.ostrel.Ostrel.metainfo.xml

# A headless start against the installed dialsim, ended by SIGTERM through the normal shutdown.
/usr/lib/ostrel/dialsim --port 0 --port-file "$work/port" 2>/dev/null &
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
