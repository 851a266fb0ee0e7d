#!/usr/bin/env bash
# Builds the Debian package into build-package/ (installing to /usr), with its debug symbols in
# a separate -dbgsym package, and prints the package's path.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh"
dir=$here/build-package
cmake -S "$here" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
  -DOSTREL_BUILD_TESTS=OFF -DOSTREL_WERROR=ON >/dev/null
cmake --build "$dir" --parallel "$(nproc)" >/dev/null
rm -f "$dir"/ostrel_*.deb "$dir"/ostrel-dbgsym_*.ddeb
(cd "$dir" && cpack >/dev/null)
ls "$dir"/ostrel_*.deb
