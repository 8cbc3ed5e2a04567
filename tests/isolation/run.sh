#!/usr/bin/env bash
# Race tests: every file of races/ (the isolation tester's input, one per contended procedure) run
# by PostgreSQL's isolation tester against a fresh database made from the test template.
#   run.sh HOST PORT TEMPLATE OUTDIR [NAME...]
# Results and regression.diffs land in OUTDIR; a name alone runs just that one.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
host=$1 port=$2 tpl=$3 out=$4
shift 4
regress=/usr/lib/postgresql/15/lib/pgxs/src/test/isolation/pg_isolation_regress
[ -x "$regress" ] || regress=""
[ -n "$regress" ] || { echo "pg_isolation_regress not found (postgresql-client-15)" >&2; exit 1; }

if [ $# -gt 0 ]; then
    names=("$@")
else
    names=()
    for f in "$here"/races/*.race; do names+=("$(basename "$f" .race)"); done
fi
# The tester reads INPUTDIR/specs/NAME.spec and INPUTDIR/expected/NAME.out.
input="$out/input"
rm -rf "$input"; mkdir -p "$input/specs"
for n in "${names[@]}"; do cp "$here/races/$n.race" "$input/specs/$n.spec"; done
ln -s "$here/expected" "$input/expected"

db="kv_races_$$"
admin() { PGOPTIONS=-cclient_min_messages=warning psql -X -q -v ON_ERROR_STOP=1 -h "$host" -p "$port" -U postgres -d postgres -c "$1"; }
admin "DROP DATABASE IF EXISTS $db"
admin "CREATE DATABASE $db TEMPLATE $tpl STRATEGY FILE_COPY"
trap 'admin "DROP DATABASE IF EXISTS $db WITH (FORCE)" || true' EXIT

mkdir -p "$out"
# The tester's sessions would run in the time zone the regression driver sets (PST8PDT), so from
# midnight UTC on their current_date was another day than the demo's rows; they run in the server's
# zone, as the desks do.
tz=$(PGOPTIONS=-cclient_min_messages=warning psql -X -q -At -h "$host" -p "$port" -U postgres -d postgres -c "show timezone")
rc=0
"$regress" --use-existing --host="$host" --port="$port" --user=postgres --dbname="$db" \
    --launcher="env PGTZ=$tz" \
    --inputdir="$input" --outputdir="$out" "${names[@]}" || rc=$?
[ $rc -eq 0 ] || { [ -f "$out/regression.diffs" ] && cat "$out/regression.diffs"; }
exit $rc
