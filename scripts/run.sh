#!/usr/bin/env bash
# Sets up, builds and runs Ostrel.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

"$here/scripts/setup.sh"
dir=$("$here/scripts/build.sh" | tail -n 1)
exec "$dir/bin/ostrel" "$@"
