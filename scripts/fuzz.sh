#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz/ and runs each for a bounded time.
# FUZZ_SECONDS sets the time per target (default 60).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh"
dir=$here/build-fuzz
CC=clang CXX=clang++ cmake -S "$here" -B "$dir" -G Ninja -DOSTREL_FUZZ=ON -DOSTREL_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
targets=(fuzz_reader fuzz_settings fuzz_commandline fuzz_password fuzz_logtrim fuzz_conversation fuzz_instance
  fuzz_printing fuzz_linkstatus fuzz_dbuslink fuzz_reconnect)
cmake --build "$dir" --target "${targets[@]}"
for target in "${targets[@]}"; do
  corpus=$dir/corpus/$target
  mkdir -p "$corpus"
  # Seed inputs, where a target has them, are read; what the run finds goes to the corpus.
  seeds=()
  [ -d "$here/tests/fuzz/seeds/$target" ] && seeds=("$here/tests/fuzz/seeds/$target")
  # A dictionary of the input's words, where a target has one.
  dict=()
  [ -f "$here/tests/fuzz/seeds/$target.dict" ] && dict=(-dict="$here/tests/fuzz/seeds/$target.dict")
  echo "== $target for ${FUZZ_SECONDS:-60} s"
  log=$dir/$target.log
  # A failure shows its report and stack; a clean run only its last lines.
  started=$(date +%s.%N)
  if ! "$dir/bin/$target" -max_total_time="${FUZZ_SECONDS:-60}" -max_len=65536 -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$dir/" "${dict[@]}" "$corpus" "${seeds[@]}" >"$log" 2>&1; then
    grep -v '^#[0-9]' "$log" | tail -n 80
    exit 1
  fi
  grep '^#[0-9]' "$log" | tail -n 2
  # The benchmark line: inputs run per second of the whole run, on one core.
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  awk -v runs="${runs:-0}" -v from="$started" -v to="$(date +%s.%N)" -v t="$target" \
    'BEGIN { printf "%s: %d inputs in %.0f s, %.0f inputs/s\n", t, runs, to - from, runs / (to - from) }'
done
