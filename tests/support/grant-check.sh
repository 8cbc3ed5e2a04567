#!/usr/bin/env bash
# The grant test: every table, view, sequence and routine of the template has an explicit grant
# decision (CALL kv_grant next to its CREATE), the definer routines run with a fixed search path,
# nothing is open to PUBLIC, and the desk writes no table of money, rights or operators, nor a
# column of one.
# Usage: grant-check.sh SOCKET PORT DATABASE
set -euo pipefail
out=$(psql -X -q -At -v ON_ERROR_STOP=1 -h "$1" -p "$2" -U postgres -d "$3" <<'SQL'
with objects as (
    select case c.relkind when 'v' then 'view' when 'm' then 'view' when 'S' then 'sequence' else 'table' end as kind,
           c.relname::text as name
      from pg_class c
     where c.relnamespace = 'public'::regnamespace and c.relkind in ('r', 'p', 'v', 'm', 'S')
       -- a serial column's sequence follows its table
       and not (c.relkind = 'S' and exists (select 1 from pg_depend d where d.classid = 'pg_class'::regclass
                                              and d.objid = c.oid and d.deptype in ('a', 'i')))
       and not exists (select 1 from pg_depend d where d.classid = 'pg_class'::regclass and d.objid = c.oid and d.deptype = 'e')
    union
    select case p.prokind when 'p' then 'procedure' else 'function' end, p.proname::text
      from pg_proc p
     where p.pronamespace = 'public'::regnamespace
       and not exists (select 1 from pg_depend d where d.classid = 'pg_proc'::regclass and d.objid = p.oid and d.deptype = 'e')
)
select 'no grant decision: ' || kind || ' ' || name from objects o
 where not exists (select 1 from kv_grants g where g.objname = o.name)
union all
select 'definer without its fixed search path: ' || p.oid::regprocedure::text
  from pg_proc p join kv_grants g on g.objname = p.proname
 where p.pronamespace = 'public'::regnamespace and g.decision = 'definer'
   and not (p.prosecdef and coalesce(array_to_string(p.proconfig, ','), '') like 'search_path=%')
union all
select 'open to every account: ' || p.oid::regprocedure::text
  from pg_proc p
 where p.pronamespace = 'public'::regnamespace and has_function_privilege('public', p.oid, 'EXECUTE')
   and not exists (select 1 from pg_depend d where d.classid = 'pg_proc'::regclass and d.objid = p.oid and d.deptype = 'e')
union all
select 'the desk writes ' || g.objname || ' directly: ' || privilege_type
  from kv_grants g cross join (values ('INSERT'), ('UPDATE'), ('DELETE')) v(privilege_type)
 where g.decision in ('read', 'owner') and to_regclass(g.objname) is not null
   and case when privilege_type = 'DELETE' then has_table_privilege('kavrel_desk', g.objname, privilege_type)
            else has_any_column_privilege('kavrel_desk', g.objname, privilege_type) end
order by 1;
SQL
)
if [ -n "$out" ]; then
    printf '%s\n' "$out"
    echo "grant-check: $(printf '%s\n' "$out" | wc -l) objects without a sound grant decision (see database/README.md)" >&2
    exit 1
fi
echo "grant-check: every object of $3 has its grant decision"
