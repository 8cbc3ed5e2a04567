#!/usr/bin/env bash
# Second command: installs what is missing, builds and runs every test.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="${KAVREL_BUILD_DIR:-$root/build}"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
(cd "$build" && ctest --output-on-failure --parallel "${KAVREL_JOBS:-$(nproc)}" "$@")
# The readers of outside input, each fuzzed for a fixed number of runs (a separate clang build).
"$root/scripts/fuzz.sh" smoke
