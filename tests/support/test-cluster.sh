#!/usr/bin/env bash
# The throw-away cluster of a test run: start DIR PORT TEMPLATE [BINDIR] | stop DIR
# The template belongs to the main account; its credentials (Secrets.INI, FirstLogin.INI) lie in DIR.
set -euo pipefail
tool="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../tools" && pwd)/kavrel-db"
case "$1" in
    start)
        dir=$2 port=$3 tpl=$4 bin=${5:-}
        "$tool" cluster-stop "$dir" || true
        rm -rf "$dir"
        "$tool" cluster-start "$dir" "$port" --fast
        "$tool" create "$tpl" --demo --owner kavrel --host "$dir/sock" --port "$port" --user postgres
        # the scheme's front database beside it (${tpl}_ybjk), which each test program copies
        "$tool" create-front "${tpl}_ybjk" --host "$dir/sock" --port "$port" --user postgres
        "$tool" credentials "$tpl" --demo --front "${tpl}_ybjk" --dir "$dir" ${bin:+--bin "$bin"} --host "$dir/sock" --port "$port" --user postgres
        ;;
    stop)
        "$tool" cluster-stop "$2"
        rm -rf "$2"
        ;;
esac
