#!/usr/bin/env bash
# The fuzz targets of the readers of outside input, built with clang into build-fuzz/
# ($KAVREL_FUZZ_BUILD_DIR) apart from the normal build.
#   fuzz.sh smoke              build, then run every target a fixed number of runs on its seeds
#   fuzz.sh long TARGET RUNS [SECONDS]
#                              one target for RUNS executions (-1: no limit), or until SECONDS
#                              have passed; new inputs kept in build-fuzz/corpus/TARGET
#   fuzz.sh build              build only
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="${KAVREL_FUZZ_BUILD_DIR:-$root/build-fuzz}"
seeds="$root/tests/fuzz/seeds"
smoke_runs="${KAVREL_FUZZ_SMOKE_RUNS:-10000}"
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=true

build_all() {
    if [ ! -f "$build/build.ninja" ]; then
        CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKAVREL_FUZZ=ON
    fi
    cmake --build "$build" --parallel "${KAVREL_JOBS:-$(nproc)}"
}

targets() {
    for f in "$root"/tests/fuzz/fuzz_*.cpp; do basename "$f" .cpp; done
}

# A crash, a hang (an input over 10 s), a leak and undefined behaviour each end a run as a finding.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export QT_QPA_PLATFORM=offscreen

run_target() {  # name runs [corpus dir] [seconds]
    local name=$1 runs=$2 corpus=${3:-} seconds=${4:-0}
    # Settings, replies and card texts are small; a template file is some kilobytes.
    local max_len=4096
    [ "$name" = fuzz_report_template ] && max_len=32768
    local args=(-runs="$runs" -timeout=10 -rss_limit_mb=2048 -max_len="$max_len" -print_final_stats=1
                -max_total_time="$seconds" -artifact_prefix="$build/artifacts/$name-")
    mkdir -p "$build/artifacts"
    # New inputs go to the first folder, never into the seeds.
    if [ -z "$corpus" ]; then
        corpus="$build/smoke-corpus/$name"
        rm -rf "$corpus"
    fi
    mkdir -p "$corpus"
    "$build/fuzz/$name" "${args[@]}" "$corpus" "$seeds/${name#fuzz_}"
}

case "${1:-smoke}" in
    build) build_all ;;
    smoke)
        build_all
        start=$(date +%s)
        failed=()
        for t in $(targets); do
            echo "== $t ($smoke_runs runs)"
            if ! run_target "$t" "$smoke_runs" >"$build/$t.smoke.log" 2>&1; then
                tail -n 40 "$build/$t.smoke.log"
                failed+=("$t")
            else
                grep -E '^stat::number_of_executed_units|^Done' "$build/$t.smoke.log" || true
            fi
        done
        echo "smoke: $(( $(date +%s) - start )) s"
        if [ ${#failed[@]} -gt 0 ]; then
            echo "fuzz targets failed: ${failed[*]} (inputs in $build/artifacts)"
            exit 1
        fi
        ;;
    long)
        [ $# -ge 3 ] || { echo "usage: fuzz.sh long TARGET RUNS [SECONDS]" >&2; exit 2; }
        build_all
        run_target "$2" "$3" "$build/corpus/$2" "${4:-0}"
        ;;
    *) echo "usage: fuzz.sh [smoke|long TARGET RUNS|build]" >&2; exit 2 ;;
esac
