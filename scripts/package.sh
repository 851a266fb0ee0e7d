#!/usr/bin/env bash
# Builds the Debian package into build-package/ (installing to /usr) and prints its path.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh"
dir=$here/build-package
cmake -S "$here" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DOSTREL_BUILD_TESTS=OFF >/dev/null
cmake --build "$dir" --parallel "$(nproc)" >/dev/null
(cd "$dir" && cpack >/dev/null)
ls "$dir"/ostrel_*.deb
