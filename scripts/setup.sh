#!/usr/bin/env bash
# Installs the Debian packages that building, running, testing, packaging and benchmarking
# Ostrel need (as root, or through sudo).
set -euo pipefail

packages=(
  # building
  cmake ninja-build g++ pkg-config dpkg-dev file
  qt6-base-dev qt6-base-dev-tools libgl-dev qt6-l10n-tools qt6-translations-l10n
  # the accessibility test turns accessibility on through the platform's private interface
  qt6-base-private-dev
  # the usage history's database driver
  libqt6sql6-sqlite
  qtkeychain-qt6-dev
  # the second compiler, the sanitizers and the fuzzers
  clang libclang-rt-dev
  # the tests' fonts, X server, panel, session bus and window tools
  fonts-dejavu-core
  xvfb xdotool x11-utils lxqt-panel dbus-x11
  # the keyring's tests: a real Secret Service on a private bus; a status bar run headless
  gnome-keyring i3blocks
  # the X11 scripts' tray and window manager
  trayer openbox
  # the package's checks
  lintian appstream devscripts desktop-file-utils
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "run as root or install sudo: needs ${missing[*]}" >&2; exit 1; }
  sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update
$sudo apt-get install -y --no-install-recommends "${missing[@]}"
