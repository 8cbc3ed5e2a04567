#!/usr/bin/env bash
# First command: installs what is missing, builds, starts the local demo database and opens Kavrel.
# It says in a line what each step does; the steps' own output goes to build/start.log, named when
# a step fails.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="${KAVREL_BUILD_DIR:-$root/build}"
mkdir -p "$build"
log="$build/start.log"
: > "$log"

step() {
    local what="$1"
    shift
    echo "$what"
    if ! "$@" >> "$log" 2>&1; then
        echo "That failed. What it printed is in $log:" >&2
        tail -n 20 "$log" >&2
        exit 1
    fi
}

step "Checking the packages Kavrel needs (installing the missing ones)..." "$root/scripts/install-deps.sh"
# the tests are built by scripts/test.sh
step "Building the program (the first build takes a few minutes)..." "$root/scripts/build.sh" program
step "Starting the local database with the demo hospital..." "$root/tools/kavrel-db" local "$build/bin"
cd "$build/bin"
echo "Starting the insurance interface simulator..."
# The simulator plays the insurance interface program on the exchange folder of Login.INI's [YBJK].
# The demo's insured settlement to cancel was charged there: the scheme's ledger knows its document.
mkdir -p "$build/bin/YBJK"
grep -qs '^charge DJDEMO0047 ' "$build/bin/YBJK/yysfjk-sim-ledger.txt" ||
    echo 'charge DJDEMO0047 50.00' >> "$build/bin/YBJK/yysfjk-sim-ledger.txt"
./yysfjk-sim --dir "$build/bin/YBJK" >> "$log" 2>&1 & sim=$!
trap 'kill $sim 2>/dev/null || true' EXIT
echo "Opening Kavrel: log in as DEMO / demo1234 (the README lists the other demo operators)."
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
