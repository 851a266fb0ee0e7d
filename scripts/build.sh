#!/usr/bin/env bash
# Configures and builds Ostrel into a build folder (default: build/).
# OSTREL_SANITIZE=1 builds with AddressSanitizer and UndefinedBehaviorSanitizer into build-asan/.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

if [ "${OSTREL_SANITIZE:-0}" = 1 ]; then
  dir=${OSTREL_BUILD_DIR:-$here/build-asan}
  extra=(-DOSTREL_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug)
else
  dir=${OSTREL_BUILD_DIR:-$here/build}
  extra=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
fi

cmake -S "$here" -B "$dir" -G Ninja "${extra[@]}" >/dev/null
cmake --build "$dir" --parallel "$(nproc)"
echo "$dir"
