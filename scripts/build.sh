#!/usr/bin/env bash
# Configures (once) and builds into build/: everything, or only the targets named
# (build.sh program: the program and the libraries it loads).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="${KAVREL_BUILD_DIR:-$root/build}"
# Let clones in other folders share compiled objects, also those built with precompiled headers.
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=true
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"
# KAVREL_DEBUG_INFO=no (the CI's run) leaves the debug information out: a quarter less compile time.
config=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
if [ "${KAVREL_DEBUG_INFO:-yes}" = no ]; then
    config+=("-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -DNDEBUG")
fi
if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$root" -B "$build" -G Ninja "${config[@]}"
fi
targets=()
if [ $# -gt 0 ]; then targets=(--target "$@"); fi
cmake --build "$build" --parallel "${KAVREL_JOBS:-$(nproc)}" "${targets[@]}"
