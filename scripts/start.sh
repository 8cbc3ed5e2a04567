#!/usr/bin/env bash
# First command: installs what is missing, builds, starts the local demo database and opens Kavrel.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="${KAVREL_BUILD_DIR:-$root/build}"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" program  # the tests are built by scripts/test.sh
"$root/tools/kavrel-db" local "$build/bin"
cd "$build/bin"
# The simulator plays the insurance interface program on the exchange folder of Login.INI's [YBJK].
./yysfjk-sim --dir "$build/bin/YBJK" & sim=$!
trap 'kill $sim 2>/dev/null || true' EXIT
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    ./kavrel "$@"
    exit
fi
# No screen: run on a virtual one and leave a screenshot of the first window.
echo "No display: Kavrel runs on a virtual screen; a screenshot goes to $build/kavrel-screen.png (Ctrl-C ends)."
xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
    ./kavrel "$@" & pid=$!
    sleep 4; /usr/bin/import -window root "'"$build"'/kavrel-screen.png" || true
    wait $pid' kavrel "$@"
