#!/usr/bin/env bash
# Sets up, builds and runs every test headless.
# OSTREL_SANITIZE=1 runs them in a separate build with AddressSanitizer and UBSan.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

"$here/scripts/setup.sh"
# The build's own output is shown only when it fails, so that a log tells why.
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! "$here/scripts/build.sh" >"$log" 2>&1; then
  cat "$log"
  exit 1
fi
dir=$(tail -n 1 "$log")

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$here/tests/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
cd "$dir"
ctest --output-on-failure --no-tests=error "$@"
