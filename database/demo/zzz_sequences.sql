-- Runs after every other demo file: each sequence is moved past the demo rows that stand in its
-- way, so a desk's next document, line, patient or paper never meets a demo row's key. A sequence
-- numbers the column its name says (SQ_<table>_<column>), the column it belongs to or whose
-- default takes from it, or one listed here (a fee document takes the payment sequence's number or
-- the fee sequence's). In its way: a demo number within a million of where it stands, and then of
-- where that leaves it; the demo's blocks further on stay, as the desks' and the tests' numbers
-- keep below them, and so does what no column of the name could take (a numeric(12) column keeps
-- a paper's number). A text column counts its trailing digits (record numbers are '*' or 'HZF' and
-- the number). Left out: the card numbers, whose taker steps past a number in use itself.
do $$
declare
    r record;
    v_max numeric;
    v_col numeric;
    v_next numeric;
    v_low numeric;
    v_cap numeric;
    v_start numeric;
    v_step numeric;
begin
    for r in
        with s as (select c.oid, c.relname from pg_class c where c.relkind = 'S' and c.relnamespace = 'public'::regnamespace),
        fed as (
            select s.relname as seq, t.relname as tab, a.attname as col
              from s join pg_class t on t.relkind = 'r' and t.relnamespace = 'public'::regnamespace
              join pg_attribute a on a.attrelid = t.oid and a.attnum > 0 and not a.attisdropped
             where s.relname = 'sq_' || t.relname || '_' || a.attname
            union
            select s.relname, t.relname, a.attname
              from s join pg_depend d on d.objid = s.oid and d.classid = 'pg_class'::regclass and d.deptype in ('a', 'i')
              join pg_class t on t.oid = d.refobjid join pg_attribute a on a.attrelid = t.oid and a.attnum = d.refobjsubid
            union
            select s.relname, t.relname, a.attname
              from s join pg_depend d on d.refobjid = s.oid and d.classid = 'pg_attrdef'::regclass
              join pg_attrdef ad on ad.oid = d.objid join pg_class t on t.oid = ad.adrelid
              join pg_attribute a on a.attrelid = ad.adrelid and a.attnum = ad.adnum
            union
            select l.seq, l.tab, l.col
              from (values ('sq_bm_gyfphz_hzdlb0_id0000', 'bm_gyfphz', 'hzdlb0'), ('sq_sf_fppdxh', 'sf_fppdxh', 'pdxh00'),
                           ('sq_sf_temp00_id0000', 'bm_sfcfmx_temp00', 'id0000'), ('sq_ys_cfmx00_cfid00', 'yf_mzcfmx', 'cfid00'),
                           ('sq_bm_pjhxmx_hxid', 'bm_pjhxmx', 'pjhxid'),
                           ('sq_sf_brjfb0_djh000', 'sf_brfy00', 'djh000'), ('sq_sf_brjfb0_djh000', 'sf_fymx00', 'djh000'),
                           ('sq_sf_brfy00_djh000', 'sf_brjfb0', 'djh000'), ('sq_sf_brfy00_djh000', 'sf_fymx00', 'djh000')) l(seq, tab, col))
        select f.seq, array_agg(f.tab::text) as tabs, array_agg(f.col::text) as cols,
               array_agg(format_type(a.atttypid, null)) as typs
          from fed f join pg_attribute a on a.attrelid = f.tab::regclass and a.attname = f.col
         where f.seq <> 'sq_ic_yhxx00_ickh00'
         group by f.seq
    loop
        -- the limit of the narrowest numeric column of the names
        select coalesce(min(case when a.atttypid = 'numeric'::regtype and a.atttypmod > 0
                                 then 10::numeric ^ (((a.atttypmod - 4) >> 16) - ((a.atttypmod - 4) & 65535))
                                 when a.atttypid = 'integer'::regtype then 2147483647
                                 when a.atttypid = 'bigint'::regtype then 9223372036854775807 end), 1e18)
          into v_cap
          from pg_attribute a join pg_class t on t.oid = a.attrelid and t.relkind = 'r' and t.relnamespace = 'public'::regnamespace
         where a.attname = any (r.cols) and a.attnum > 0 and not a.attisdropped;
        execute format('select case when is_called then last_value + 1 else last_value end from %I', r.seq) into v_next;
        v_low := v_next;
        loop
            v_max := null;
            for i in 1 .. cardinality(r.tabs) loop
                if r.typs[i] in ('character varying', 'text', 'character') then
                    execute format('select max(n) from (select substring(%I from ''([0-9]{1,18})$'')::numeric n from %I) x'
                                   ' where n >= $1 and n < least($1 + 1000000, $2)', r.cols[i], r.tabs[i])
                       into v_col using v_low, v_cap;
                elsif r.typs[i] in ('numeric', 'integer', 'bigint', 'smallint') then
                    execute format('select max(%1$I) from %2$I where %1$I >= $1 and %1$I < least($1 + 1000000, $2)',
                                   r.cols[i], r.tabs[i])
                       into v_col using v_low, v_cap;
                else
                    v_col := null;
                end if;
                v_max := greatest(v_max, v_col);
            end loop;
            exit when v_max is null;
            v_low := v_max + 1;
        end loop;
        -- a sequence that steps by more than one keeps to its own numbers (start + a multiple of the step)
        select ps.start_value, ps.increment_by into v_start, v_step from pg_sequences ps
         where ps.schemaname = 'public' and ps.sequencename = r.seq;
        v_step := coalesce(v_step, 1);
        if v_step > 1 then
            v_low := v_start + ceil((v_low - v_start) / v_step) * v_step;
        end if;
        if v_low > v_next then
            perform setval(r.seq::regclass, (v_low - v_step)::bigint, true);
        end if;
    end loop;
end $$;
