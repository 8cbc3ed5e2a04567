#!/usr/bin/env bash
# Second command: installs what is missing, builds and runs every test.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="${KAVREL_BUILD_DIR:-$root/build}"
"$root/scripts/install-deps.sh"
# The build's lines also go to build/build.log; the warnings it printed from our own files (not
# from system headers or generated moc files) are counted, not failed on.
mkdir -p "$build"
"$root/scripts/build.sh" 2>&1 | tee "$build/build.log"
warnings=$(grep -E '(^|/)(src|tests|bench|tools)/[^: ]*:[0-9]+:[0-9]+: warning:' "$build/build.log" |
    grep -Evc '^/usr/|_autogen/' || true)
echo "The build printed $warnings compiler warnings from our code (they are in $build/build.log)."
(cd "$build" && ctest --output-on-failure --parallel "${KAVREL_JOBS:-$(nproc)}" "$@")
# The readers of outside input, each fuzzed for a fixed number of runs (a separate clang build).
"$root/scripts/fuzz.sh" smoke
