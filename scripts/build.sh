#!/usr/bin/env bash
# Configures and builds Ostrel into a build folder (default: build/), warnings as errors.
# OSTREL_SANITIZE=1 builds with AddressSanitizer and UndefinedBehaviorSanitizer into build-asan/,
# with clang unless CXX names another compiler. OSTREL_BUILD_TYPE sets the build type
# (default RelWithDebInfo); OSTREL_BENCHMARKS=1 builds the benchmarks too; OSTREL_BUILD_DIR
# overrides the folder; CXX chooses the compiler. Arguments name the targets to build (default:
# all of them).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

extra=(-DOSTREL_WERROR=ON)
if [ "${OSTREL_SANITIZE:-0}" = 1 ]; then
  dir=${OSTREL_BUILD_DIR:-$here/build-asan}
  export CXX=${CXX:-clang++}
  extra+=(-DOSTREL_SANITIZE=ON -DCMAKE_BUILD_TYPE=${OSTREL_BUILD_TYPE:-Debug})
else
  dir=${OSTREL_BUILD_DIR:-$here/build}
  extra+=(-DCMAKE_BUILD_TYPE=${OSTREL_BUILD_TYPE:-RelWithDebInfo})
fi
[ "${OSTREL_BENCHMARKS:-0}" = 1 ] && extra+=(-DOSTREL_BUILD_BENCHMARKS=ON)

# A folder configured for another compiler starts afresh: CMake keeps the first one it found.
if [ -n "${CXX:-}" ] && [ -f "$dir/CMakeCache.txt" ]; then
  wanted=$(command -v "$CXX" || echo "$CXX")
  if ! grep -qxF "CMAKE_CXX_COMPILER:FILEPATH=$wanted" "$dir/CMakeCache.txt" &&
    ! grep -qxF "CMAKE_CXX_COMPILER:STRING=$wanted" "$dir/CMakeCache.txt"; then
    rm -rf "$dir/CMakeCache.txt" "$dir/CMakeFiles"
  fi
fi

cmake -S "$here" -B "$dir" -G Ninja "${extra[@]}" >/dev/null
targets=()
[ $# -gt 0 ] && targets=(--target "$@")
cmake --build "$dir" --parallel "$(nproc)" "${targets[@]}"
echo "$dir"
