#!/usr/bin/env bash
# Configures and builds the libraries, the program and one test of the windows with CMake's
# other generators: Unix Makefiles (CMake's default, as distributions build) and Ninja
# Multi-Config; scripts/build.sh covers Ninja. Debug builds: what is checked is that each
# generator finds every file, not the optimiser, and they compile fastest. Warnings are errors. Each build goes
# into its own folder (build-make/, build-multi/; OSTREL_GENERATOR_DIR sets their parent).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
parent=${OSTREL_GENERATOR_DIR:-$here}
# The test reads the layouts that uic builds, as every test of the main window does.
targets=(ostrel_core ostrel test_placement)

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

echo "== Unix Makefiles"
cmake -S "$here" -B "$parent/build-make" -G "Unix Makefiles" -DOSTREL_WERROR=ON \
  -DCMAKE_BUILD_TYPE=Debug "${launcher[@]}" >/dev/null
cmake --build "$parent/build-make" --parallel "$(nproc)" --target "${targets[@]}"

echo "== Ninja Multi-Config"
cmake -S "$here" -B "$parent/build-multi" -G "Ninja Multi-Config" -DOSTREL_WERROR=ON \
  "${launcher[@]}" >/dev/null
cmake --build "$parent/build-multi" --config Debug --parallel "$(nproc)" --target "${targets[@]}"
