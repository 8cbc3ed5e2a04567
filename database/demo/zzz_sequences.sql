-- Runs after every other demo file: each sequence is moved past the highest number the demo rows
-- hold in the column it numbers, so the desks' next documents, lines, patients and papers never
-- meet a demo row's key. A sequence numbers the column its name says (SQ_<table>_<column>), the
-- column it belongs to or whose default takes from it, or the one listed here. A text column
-- counts its trailing digits (record numbers are '*' or 'HZF' and the number). Left out: the card
-- numbers, whose taker steps past a number in use itself and whose demo cards are of another
-- series, and the balance runs' 'PJR' tags.
do $$
declare
    r record;
    v_max numeric;
    v_next numeric;
begin
    for r in
        with s as (select c.oid, c.relname from pg_class c where c.relkind = 'S' and c.relnamespace = 'public'::regnamespace)
        select s.relname as seq, t.relname as tab, a.attname as col, format_type(a.atttypid, null) as typ
          from s
          join pg_class t on t.relkind = 'r' and t.relnamespace = 'public'::regnamespace
          join pg_attribute a on a.attrelid = t.oid and a.attnum > 0 and not a.attisdropped
         where s.relname = 'sq_' || t.relname || '_' || a.attname and s.relname <> 'sq_ic_yhxx00_ickh00'
        union
        select s.relname, t.relname, a.attname, format_type(a.atttypid, null)
          from s join pg_depend d on d.objid = s.oid and d.classid = 'pg_class'::regclass and d.deptype in ('a', 'i')
          join pg_class t on t.oid = d.refobjid
          join pg_attribute a on a.attrelid = t.oid and a.attnum = d.refobjsubid
        union
        select s.relname, t.relname, a.attname, format_type(a.atttypid, null)
          from s join pg_depend d on d.refobjid = s.oid and d.classid = 'pg_attrdef'::regclass
          join pg_attrdef ad on ad.oid = d.objid join pg_class t on t.oid = ad.adrelid
          join pg_attribute a on a.attrelid = ad.adrelid and a.attnum = ad.adnum
        union
        select l.seq, l.tab, l.col, format_type(a.atttypid, null)
          from (values ('sq_bm_gyfphz_hzdlb0_id0000', 'bm_gyfphz', 'hzdlb0'),
                       ('sq_sf_fppdxh', 'sf_fppdxh', 'pdxh00'),
                       ('sq_sf_temp00_id0000', 'bm_sfcfmx_temp00', 'id0000'),
                       ('sq_ys_cfmx00_cfid00', 'yf_mzcfmx', 'cfid00')) l(seq, tab, col)
          join pg_attribute a on a.attrelid = l.tab::regclass and a.attname = l.col
    loop
        if r.typ in ('character varying', 'text', 'character') then
            execute format('select max(substring(%I from ''([0-9]{1,18})$'')::numeric) from %I', r.col, r.tab) into v_max;
        else
            execute format('select max(%I) from %I', r.col, r.tab) into v_max;
        end if;
        execute format('select case when is_called then last_value + 1 else last_value end from %I', r.seq) into v_next;
        if v_max >= v_next then
            perform setval(r.seq::regclass, v_max::bigint, true);
        end if;
    end loop;
end $$;
