-- The doctors' monthly workload bonus: the computation into BM_YYSFTJ (one set-based statement over
-- the month's lines, each dated by its own document), and the month ledger BM_GZJLTJ: extraction,
-- the hand corrections, deletions and the audit. Every write of a month takes the month's advisory
-- lock first and touches only rows not audited, so two desks and an auditor on one month queue up.

-- The nine categories' column numbers: category k (1-9) uses 10(k-1)+1 to +4 computed, +5 to +8 stored.
create function kv_bonus_column(a_category integer, a_offset integer) returns text language sql immutable as
$$ select 'SFXM' || lpad(((a_category - 1) * 10 + a_offset)::text, 2, '0') $$;
CALL kv_grant('kv_bonus_column', 'owner');

-- A month "YYYYMM" the ledger can hold.
create function kv_bonus_month_ok(a_month varchar) returns boolean language sql immutable as
$$ select coalesce(a_month ~ '^[0-9]{4}(0[1-9]|1[0-2])$' and left(a_month, 4)::integer >= 1900, false) $$;
CALL kv_grant('kv_bonus_month_ok', 'owner');

create function kv_bonus_lock(a_month varchar) returns void language sql as
$$ select pg_advisory_xact_lock(hashtext('BM_GZJLTJ'), hashtext(a_month)) $$;
CALL kv_grant('kv_bonus_lock', 'owner');

-- The start of every ledger entry: the window's right, a month the ledger can hold ('' when it is
-- one; then the month's lock is taken).
create function kv_bonus_open(a_month varchar) returns varchar language plpgsql as $$
begin
    perform kv_require_module('Action_CX_JJHSB');
    if not kv_bonus_month_ok(a_month) then return '统计月份不正确!'; end if;
    perform kv_bonus_lock(a_month);
    return '';
end $$;
CALL kv_grant('kv_bonus_open', 'owner');

-- The month's figures per doctor, category and day, each line dated by its own document.
create function kv_bonus_days(a_from varchar, a_to varchar)
returns table (ys integer, cat integer, rq varchar, v numeric) language plpgsql stable as $$
#variable_conflict use_column
begin
    return query
    with therapy as (
        select distinct SFXMID from xt_zlsfgx
    ), lines as (
        -- examinations: what was executed of the charged medical-technology orders, for the ordering doctor
        select o.KDYS00 as ys, 1 as cat, z.ZXRQ00 as rq,
               case when coalesce(o.SL0000, 0) = 0 then 0
                    else round(i.SL0000 * i.JJJE00 * i.SFCS00 * z.ZXCS00 / o.SL0000, 2) end as v
          from yj_ywzxjl z
          join YJ_YW0000 o on o.YJDJH0 = z.YJDJH0 and o.SFDJH0 > 0
          join YJ_YWJJ00 i on i.YJDJH0 = o.YJDJH0 and i.CXDJH0 is null
         where z.ZXRQ00 between a_from and a_to
        union all
        -- charged lines on the day of their document; the syndrome-differentiation items first
        select m.KDYS00, case when t.SFXMID is not null then 6 else c.JJLB00 end, d.CZRQ00, m.HJJE00
          from SF_BRFY00 d
          join SF_FYMX00 m on m.DJH000 = d.DJH000
          left join BM_CWJJXM c on c.FPXMID = m.FPXMID
          left join therapy t on t.SFXMID = m.XMBH00
         where d.CZRQ00 between a_from and a_to and (c.JJLB00 is not null or t.SFXMID is not null)
        union all
        -- afternoon clinics: the days a doctor saw registered patients from noon on
        select r.JZYS00, 7, r.GHRQ00, 1
          from SF_BRXXB0 r
         where r.GHRQ00 between a_from and a_to and r.THBZ00 = '1' and r.GHSJ00 >= '12:00:00'
         group by r.JZYS00, r.GHRQ00
        union all
        -- booked appointments that were kept
        select r.JZYS00, 8, r.GHRQ00, 1
          from SF_BRXXB0 r
         where r.GHRQ00 between a_from and a_to and r.THBZ00 = '1' and r.SFYY00 = 'Y'
        union all
        select x.YSBH00, 9, x.XZRQ00, 1 from MZ_BLXZ00 x where x.XZRQ00 between a_from and a_to
    )
    select l.ys, l.cat, l.rq::varchar, sum(l.v) from lines l group by l.ys, l.cat, l.rq;
end $$;
CALL kv_grant('kv_bonus_days', 'owner');

-- The month's figures per doctor (his own department and hospital), category and kind of day, the
-- bonus of each cell rounded once; then the doctor rows (0), department totals (1) and the total (2).
-- a_mode 'A' both kinds of day in their own columns; '0' normal shifts, '1' holidays, each in the
-- normal-shift columns.
create function kv_bonus_compute(a_from varchar, a_to varchar, a_mode varchar, a_yslb varchar, a_kdks numeric,
                                 a_yyid varchar, out o_id numeric, out o_msg varchar, out o_sys varchar)
language plpgsql as $$
declare
    v_month varchar := left(coalesce(a_from, ''), 6);
    v_first date;
    v_holidays text[];
    v_cols text := '';
    v_sums text := '';
    v_na text; v_nb text; v_ha text; v_hb text;
begin
    o_id := 0; o_msg := ''; o_sys := '';
    if not kv_bonus_month_ok(v_month) or a_from <> v_month || '01' or coalesce(a_to, '') <> v_month || '31' then
        o_msg := '统计日期不正确!'; o_sys := concat(a_from, '-', a_to); return;
    end if;
    if coalesce(a_yslb, '') not in ('-1', '0', '1') or a_kdks is null or a_yyid is null
       or coalesce(a_mode, '') not in ('A', '0', '1') then
        o_msg := '统计条件不正确!'; o_sys := concat('AS_YSLB00=', a_yslb, ' AS_KDKS00=', a_kdks, ' AS_YYID00=', a_yyid); return;
    end if;
    v_first := to_date(v_month || '01', 'YYYYMMDD');
    if to_regclass('pg_temp.kv_bonus_cells') is not null then drop table kv_bonus_cells; end if;
    -- the month's days off: by the calendar's exceptions, else the weekend
    v_holidays := array(select to_char(g, 'YYYYMMDD')
                          from generate_series(v_first, (v_first + interval '1 month - 1 day')::date, interval '1 day') g
                         where coalesce((select j.JJRBZ0 = '1' from BM_JJR000 j where j.RQ0000 = to_char(g, 'YYYYMMDD')),
                                        extract(isodow from g) >= 6));
    create temp table kv_bonus_cells on commit drop as
    with days as (
        select * from kv_bonus_days(a_from, a_to)
    ), sums as (
        -- one row per doctor and category before the doctors are looked up
        select d.ys, d.cat, coalesce(sum(d.v) filter (where not d.rq = any (v_holidays)), 0) as na,
               coalesce(sum(d.v) filter (where d.rq = any (v_holidays)), 0) as ha
          from days d
         group by d.ys, d.cat
    ), figures as (
        select s.ys, coalesce(e.BMBH00, 0) as ks, e.YSPQLB as lb, s.cat, s.na, s.ha
          from sums s
          join BM_YGBM00 e on e.YGBH00 = s.ys
          left join BM_BMBM00 b on b.BMBH00 = e.BMBH00
         where (a_yslb = '-1' or e.YSPQLB = a_yslb) and (a_kdks = -1 or e.BMBH00 = a_kdks)
           and (a_yyid = '-1' or b.YYID00 = a_yyid)
    )
    select f.ys, f.ks, f.lb, f.cat, f.na, round(f.na * r.ZCBL00, 2) as nb, f.ha, round(f.ha * r.JJBL00, 2) as hb
      from figures f join BM_CWJJLB r on r.JJLB00 = f.cat;

    if a_mode = 'A' then v_na := 'na'; v_nb := 'nb'; v_ha := 'ha'; v_hb := 'hb';
    elsif a_mode = '0' then v_na := 'na'; v_nb := 'nb'; v_ha := '0'; v_hb := '0';
    else v_na := 'ha'; v_nb := 'hb'; v_ha := '0'; v_hb := '0';
    end if;
    for k in 1..9 loop
        v_cols := v_cols || format(', %s, %s, %s, %s', kv_bonus_column(k, 1), kv_bonus_column(k, 2),
                                   kv_bonus_column(k, 3), kv_bonus_column(k, 4));
        v_sums := v_sums || format(', coalesce(sum(%1$s) filter (where cat = %5$s), 0) as %6$s, coalesce(sum(%2$s) filter (where cat = %5$s), 0) as %7$s,'
                                   ' coalesce(sum(%3$s) filter (where cat = %5$s), 0) as %8$s, coalesce(sum(%4$s) filter (where cat = %5$s), 0) as %9$s',
                                   v_na, v_nb, v_ha, v_hb, k, kv_bonus_column(k, 1), kv_bonus_column(k, 2),
                                   kv_bonus_column(k, 3), kv_bonus_column(k, 4));
    end loop;
    o_id := nextval('SQ_BM_YYSFTJ_ID0000');
    execute format(
        'insert into BM_YYSFTJ (ID0000, BMBH00, SFXM200, SFXM201, SFXM202%1$s, SFXM111, SFXM112, SFXM113, SFXM114,
                                SFXM115, SFXM116, XMHJ00)
         select $1, g.ysbh, g.ksbh, g.kind, g.lb%3$s, g.a1, g.b1, g.a2, g.b2, g.a1 + g.a2, g.b1 + g.b2, g.a1 + g.a2 + g.b1 + g.b2
           from (select case when grouping(ys) = 0 then ys else 0 end as ysbh,
                        case when grouping(ks) = 0 then ks else 0 end as ksbh,
                        case when grouping(ys) = 0 then 0 when grouping(ks) = 0 then 1 else 2 end as kind,
                        case when grouping(ys) = 0 then min(lb)::numeric end as lb%2$s,
                        coalesce(sum(%4$s) filter (where cat <= 6), 0) as a1, coalesce(sum(%5$s), 0) as b1,
                        coalesce(sum(%6$s) filter (where cat <= 6), 0) as a2, coalesce(sum(%7$s), 0) as b2
                   from kv_bonus_cells
                  group by grouping sets ((ks, ys), (ks), ())) g',
        v_cols, v_sums, replace(v_cols, ', SFXM', ', g.SFXM'), v_na, v_nb, v_ha, v_hb)
      using o_id;
    insert into BM_GZJLTJ_PC (ID0000, KSRQ00, JSRQ00, TJFS00, YSLB00, KDKS00, YYID00)
    values (o_id, a_from, a_to, a_mode, a_yslb, a_kdks, a_yyid);
    drop table kv_bonus_cells;
end $$;
CALL kv_grant('kv_bonus_compute', 'owner');

-- "全部": both kinds of day, each in its own columns.
create procedure SP_SF_CWJJSHTJ_ALL(AS_KSRQ00 varchar, AS_JSRQ00 varchar, AS_YSLB00 varchar, AS_KDKS00 numeric,
                                    AS_YYID00 varchar, inout AD_ID0000 numeric default null,
                                    inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null)
language plpgsql security definer set search_path = public, pg_temp as $$
begin
    perform kv_require_module('Action_CX_JJHSB');
    select o_id, o_msg, o_sys into AD_ID0000, AS_YHMSG0, AS_SYSMSG
      from kv_bonus_compute(AS_KSRQ00, AS_JSRQ00, 'A', AS_YSLB00, AS_KDKS00, AS_YYID00);
end $$;
CALL kv_grant('SP_SF_CWJJSHTJ_ALL', 'definer');

-- "正常班" (as_TJFS00 '0') or "节假日" ('1'): that kind of day in the normal-shift columns.
create procedure SP_SF_CWJJSHTJ(as_KSRQ00 varchar, as_JSRQ00 varchar, as_YSLB00 varchar, as_KDKS00 numeric,
                                as_TJFS00 varchar, as_yyid00 varchar, inout AD_ID0000 numeric default null,
                                inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null)
language plpgsql security definer set search_path = public, pg_temp as $$
begin
    perform kv_require_module('Action_CX_JJHSB');
    if coalesce(as_TJFS00, '') not in ('0', '1') then
        AD_ID0000 := 0; AS_YHMSG0 := '统计条件不正确!'; AS_SYSMSG := concat('as_TJFS00=', as_TJFS00); return;
    end if;
    select o_id, o_msg, o_sys into AD_ID0000, AS_YHMSG0, AS_SYSMSG
      from kv_bonus_compute(as_KSRQ00, as_JSRQ00, as_TJFS00, as_YSLB00, as_KDKS00, as_yyid00);
end $$;
CALL kv_grant('SP_SF_CWJJSHTJ', 'definer');

-- Extraction: the doctor rows of the month's "全部" run over every department and doctor category
-- (any hospital) into the ledger, once. Refusals are errors (the entry has no message outputs).
create procedure SP_BM_GZJLTJ_INSERT(as_TJRQ00 varchar, as_CZY000 numeric, as_ID0000 numeric)
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    v_from text := '';
    v_to text := '';
begin
    if kv_bonus_open(as_TJRQ00) <> '' then raise exception '统计月份不正确: %', as_TJRQ00; end if;
    if exists (select 1 from BM_GZJLTJ where TJRQ00 = as_TJRQ00) then
        raise exception '本月数据已提取，不允许重复操作！';
    end if;
    if not exists (select 1 from BM_GZJLTJ_PC p
                    where p.ID0000 = as_ID0000 and p.KSRQ00 = as_TJRQ00 || '01' and p.TJFS00 = 'A'
                      and p.YSLB00 = '-1' and p.KDKS00 = -1) then
        raise exception '请选择全部进行统计后再提取数据！(批次 % 不是 % 月全部科室、全部医生类别的统计)', as_ID0000, as_TJRQ00;
    end if;
    for k in 1..9 loop
        for j in 1..4 loop
            v_to := v_to || ', ' || kv_bonus_column(k, j + 4);
            v_from := v_from || ', coalesce(t.' || kv_bonus_column(k, j) || ', 0)';
        end loop;
    end loop;
    execute format(
        'insert into BM_GZJLTJ (TJRQ00, BMBH00, SFXM200, SFXM201, YYID00, YSLB00, ID0000, ZT0000, CZRQ00, CZSJ00, CZR000%1$s,
                                SFXM111, SFXM112, SFXM113, SFXM114, SFXM115, SFXM116, XMHJ00)
         select $1, t.BMBH00, t.SFXM200, 0, coalesce(b.YYID00, ''''), coalesce(t.SFXM202::integer::text, ''0''), $2, ''0'',
                to_char(localtimestamp, ''YYYYMMDD''), to_char(localtimestamp, ''HH24:MI:SS''), kv_operator_or($3)%2$s,
                t.SFXM111, t.SFXM112, t.SFXM113, t.SFXM114, t.SFXM115, t.SFXM116, t.XMHJ00
           from BM_YYSFTJ t left join BM_BMBM00 b on b.BMBH00 = t.SFXM200
          where t.ID0000 = $2 and t.SFXM201 = 0', v_to, v_from)
      using as_TJRQ00, as_ID0000, as_CZY000;
end $$;
CALL kv_grant('SP_BM_GZJLTJ_INSERT', 'definer');

-- After every change of a month: each open doctor row's totals from its cells, then the open total
-- rows made anew from the doctor rows (an audited total row stays as audited).
create procedure SP_SF_CWJJSHTJ_MODIFY(AS_KSRQ00 varchar, inout AS_YHMSG0 varchar default null,
                                       inout AS_SYSMSG varchar default null)
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    v_cells text := '';
    v_sums text := '';
    a1 text := ''; b1 text := ''; a2 text := ''; b2 text := '';
begin
    AS_YHMSG0 := kv_bonus_open(AS_KSRQ00); AS_SYSMSG := '';
    if AS_YHMSG0 <> '' then AS_SYSMSG := concat('AS_KSRQ00=', AS_KSRQ00); return; end if;
    for k in 1..9 loop
        if k <= 6 then
            a1 := a1 || ' + ' || kv_bonus_column(k, 5);
            a2 := a2 || ' + ' || kv_bonus_column(k, 7);
        end if;
        b1 := b1 || ' + ' || kv_bonus_column(k, 6);
        b2 := b2 || ' + ' || kv_bonus_column(k, 8);
        for j in 5..8 loop
            v_cells := v_cells || ', ' || kv_bonus_column(k, j);
            v_sums := v_sums || ', sum(' || kv_bonus_column(k, j) || ')';
        end loop;
    end loop;
    a1 := substr(a1, 4); b1 := substr(b1, 4); a2 := substr(a2, 4); b2 := substr(b2, 4);
    execute format('update BM_GZJLTJ set SFXM111 = %1$s, SFXM112 = %2$s, SFXM113 = %3$s, SFXM114 = %4$s,
                           SFXM115 = %1$s + %3$s, SFXM116 = %2$s + %4$s, XMHJ00 = %1$s + %3$s + %2$s + %4$s
                     where TJRQ00 = $1 and SFXM201 = 0 and ZT0000 = ''0'' and SHRQ00 is null', a1, b1, a2, b2)
      using AS_KSRQ00;
    delete from BM_GZJLTJ where TJRQ00 = AS_KSRQ00 and SFXM201 <> 0 and ZT0000 = '0' and SHRQ00 is null;
    execute format(
        'insert into BM_GZJLTJ (TJRQ00, BMBH00, SFXM200, SFXM201, YYID00, YSLB00, ID0000, ZT0000, CZRQ00, CZSJ00, CZR000%1$s,
                                SFXM111, SFXM112, SFXM113, SFXM114, SFXM115, SFXM116, XMHJ00)
         select $1, case when grouping(SFXM200) = 0 then SFXM200 else 0 end, case when grouping(SFXM200) = 0 then SFXM200 else 0 end,
                case when grouping(SFXM200) = 0 then (case when grouping(YSLB00) = 0 then 4 else 5 end)
                     when grouping(YYID00) = 0 then (case when grouping(YSLB00) = 0 then 6 else 3 end)
                     else (case when grouping(YSLB00) = 0 then 7 else 2 end) end,
                case when grouping(YYID00) = 0 then YYID00 else '''' end,
                case when grouping(YSLB00) = 0 then YSLB00 else ''A'' end,
                min(ID0000), ''0'', to_char(localtimestamp, ''YYYYMMDD''), to_char(localtimestamp, ''HH24:MI:SS''),
                kv_session_operator()%2$s,
                sum(SFXM111), sum(SFXM112), sum(SFXM113), sum(SFXM114), sum(SFXM115), sum(SFXM116), sum(XMHJ00)
           from BM_GZJLTJ
          where TJRQ00 = $1 and SFXM201 = 0
          group by grouping sets ((SFXM200, YYID00), (SFXM200, YYID00, YSLB00), (YYID00), (YYID00, YSLB00), (YSLB00), ())
         having count(*) > 0
         on conflict on constraint BM_GZJLTJ_KEY do nothing', v_cells, v_sums)
      using AS_KSRQ00;
end $$;
CALL kv_grant('SP_SF_CWJJSHTJ_MODIFY', 'definer');

-- The edit grid's save: as_ROWS a JSON array of the changed rows, each
-- {"new": true|false, "BMBH00", "SFXM200", "YYID00", "YSLB00", "ID0000", "cells": {"SFXM05": "12.5", ...}}
-- (a stored row: its key as loaded and only the cells changed). A stored row is written only while
-- open; one that is not (audited, or gone) refuses the whole save.
create procedure SP_BM_GZJLTJ_SAVE(as_TJRQ00 varchar, as_CZY000 numeric, as_ROWS text,
                                   inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null)
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    v_rows jsonb;
    v_cols text[] := array['SFXM05', 'SFXM06', 'SFXM15', 'SFXM16', 'SFXM17', 'SFXM18', 'SFXM25', 'SFXM26',
                           'SFXM35', 'SFXM36', 'SFXM45', 'SFXM46', 'SFXM47', 'SFXM48', 'SFXM55', 'SFXM56',
                           'SFXM65', 'SFXM66', 'SFXM75', 'SFXM76', 'SFXM85', 'SFXM86'];
    v_set text := '';
    v_ins text := '';
    v_vals text := '';
    v_bad text;
    v_updates integer;
    v_c text;
    v_done integer;
begin
    AS_YHMSG0 := kv_bonus_open(as_TJRQ00); AS_SYSMSG := '';
    if AS_YHMSG0 <> '' then AS_SYSMSG := concat('as_TJRQ00=', as_TJRQ00); return; end if;
    begin
        v_rows := as_ROWS::jsonb;
    exception when others then
        AS_YHMSG0 := '保存出错.'; AS_SYSMSG := 'as_ROWS'; return;
    end;
    if jsonb_typeof(v_rows) <> 'array' then AS_YHMSG0 := '保存出错.'; AS_SYSMSG := 'as_ROWS'; return; end if;
    -- every cell a known column and a plain decimal of the column's size
    select string_agg(concat(c.key, '=', c.value #>> '{}'), ', ') into v_bad
      from jsonb_array_elements(v_rows) r, jsonb_each(coalesce(r->'cells', '{}'::jsonb)) c
     where c.key <> all (v_cols) or jsonb_typeof(c.value) <> 'string'
        or not (c.value #>> '{}') ~ '^-?[0-9]{1,14}(\.[0-9]{1,2})?$';
    if v_bad is not null then AS_YHMSG0 := '保存出错.'; AS_SYSMSG := v_bad; return; end if;
    select string_agg(concat(r->>'BMBH00'), ', ') into v_bad
      from jsonb_array_elements(v_rows) r
     where (r->>'new')::boolean
       and not exists (select 1 from BM_YGBM00 e where e.YGBH00::text = r->>'BMBH00');
    if v_bad is not null then AS_YHMSG0 := '医生不能为空！'; AS_SYSMSG := concat('BMBH00=', v_bad); return; end if;
    foreach v_c in array v_cols loop
        v_set := v_set || format(', %1$s = case when e.c ? %2$L then (e.c->>%2$L)::numeric else g.%1$s end', v_c, v_c);
        v_ins := v_ins || ', ' || v_c;
        v_vals := v_vals || format(', coalesce((r->''cells''->>%L)::numeric, 0)', v_c);
    end loop;
    -- stored rows: the changed cells, only while the row is open
    select count(*) into v_updates from jsonb_array_elements(v_rows) r where not (r->>'new')::boolean;
    execute format(
        'update BM_GZJLTJ g set %s
           from (select r->>''BMBH00'' as ys, r->>''YYID00'' as yy, r->>''YSLB00'' as lb, coalesce(r->''cells'', ''{}'') as c
                   from jsonb_array_elements($1) r where not (r->>''new'')::boolean) e
          where g.TJRQ00 = $2 and g.BMBH00::text = e.ys and g.SFXM201 = 0 and g.YYID00 = e.yy and g.YSLB00 = e.lb
            and g.ZT0000 = ''0'' and g.SHRQ00 is null', substr(v_set, 3))
      using v_rows, as_TJRQ00;
    get diagnostics v_done = row_count;
    if v_done <> v_updates then
        AS_YHMSG0 := '数据已审核，不允许修改！'; AS_SYSMSG := concat(as_TJRQ00, ': ', v_updates - v_done, ' 行未能修改'); return;
    end if;
    -- new rows: a month with an audited row of the hospital takes none
    if exists (select 1 from jsonb_array_elements(v_rows) r
                 join BM_YGBM00 e on e.YGBH00::text = r->>'BMBH00'
                 left join BM_BMBM00 b on b.BMBH00::text = r->>'SFXM200'
                 join BM_GZJLTJ g on g.TJRQ00 = as_TJRQ00 and g.YYID00 = coalesce(b.YYID00, r->>'YYID00', '')
                                 and (g.ZT0000 <> '0' or g.SHRQ00 is not null)
                where (r->>'new')::boolean) then
        AS_YHMSG0 := '数据已审核，不允许修改！'; AS_SYSMSG := as_TJRQ00; return;
    end if;
    begin
        execute format(
            'insert into BM_GZJLTJ (TJRQ00, BMBH00, SFXM200, SFXM201, YYID00, YSLB00, ID0000, ZT0000, CZRQ00, CZSJ00, CZR000%s)
             select $2, e.YGBH00, coalesce(b.BMBH00, 0), 0, coalesce(b.YYID00, nullif(r->>''YYID00'', ''-1''), ''''),
                    r->>''YSLB00'', coalesce((r->>''ID0000'')::numeric, 0), ''0'', to_char(localtimestamp, ''YYYYMMDD''),
                    to_char(localtimestamp, ''HH24:MI:SS''), kv_operator_or($3)%s
               from jsonb_array_elements($1) r
               join BM_YGBM00 e on e.YGBH00::text = r->>''BMBH00''
               left join BM_BMBM00 b on b.BMBH00::text = r->>''SFXM200''
              where (r->>''new'')::boolean', v_ins, v_vals)
          using v_rows, as_TJRQ00, as_CZY000;
    exception
        when unique_violation then
            AS_YHMSG0 := '该医生本月已有数据，不能重复新增！'; AS_SYSMSG := as_TJRQ00; return;
        when check_violation or not_null_violation or string_data_right_truncation then
            AS_YHMSG0 := '保存出错.'; AS_SYSMSG := SQLERRM; return;
    end;
end $$;
CALL kv_grant('SP_BM_GZJLTJ_SAVE', 'definer');

-- Deletes one doctor's open row of the month and category.
create procedure SP_BM_GZJLTJ_DELETE(as_TJRQ00 varchar, as_BMBH00 numeric, as_YSLB00 varchar,
                                     inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null)
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    v_done integer;
begin
    AS_YHMSG0 := kv_bonus_open(as_TJRQ00); AS_SYSMSG := '';
    if AS_YHMSG0 <> '' then AS_SYSMSG := concat('as_TJRQ00=', as_TJRQ00); return; end if;
    delete from BM_GZJLTJ
     where TJRQ00 = as_TJRQ00 and BMBH00 = as_BMBH00 and SFXM201 = 0 and YSLB00 = as_YSLB00
       and SHRQ00 is null and ZT0000 = '0';
    get diagnostics v_done = row_count;
    if v_done = 0 then
        AS_YHMSG0 := case when exists (select 1 from BM_GZJLTJ where TJRQ00 = as_TJRQ00 and BMBH00 = as_BMBH00
                                          and SFXM201 = 0 and YSLB00 = as_YSLB00)
                          then '已审核不允许删除！' else '数据已被删除！' end;
        AS_SYSMSG := concat(as_TJRQ00, ' BMBH00=', as_BMBH00, ' YSLB00=', as_YSLB00);
    end if;
end $$;
CALL kv_grant('SP_BM_GZJLTJ_DELETE', 'definer');

-- Deletes the whole month while none of it is audited.
create procedure SP_BM_GZJLTJ_DELETEMONTH(as_TJRQ00 varchar, inout AS_YHMSG0 varchar default null,
                                          inout AS_SYSMSG varchar default null)
language plpgsql security definer set search_path = public, pg_temp as $$
begin
    AS_YHMSG0 := kv_bonus_open(as_TJRQ00); AS_SYSMSG := '';
    if AS_YHMSG0 <> '' then AS_SYSMSG := concat('as_TJRQ00=', as_TJRQ00); return; end if;
    if exists (select 1 from BM_GZJLTJ where TJRQ00 = as_TJRQ00 and (ZT0000 <> '0' or SHRQ00 is not null)) then
        AS_YHMSG0 := '数据已审核，不允许删除！'; AS_SYSMSG := as_TJRQ00; return;
    end if;
    if not exists (select 1 from BM_GZJLTJ where TJRQ00 = as_TJRQ00) then
        AS_YHMSG0 := '本月数据未提取！'; AS_SYSMSG := as_TJRQ00; return;
    end if;
    delete from BM_GZJLTJ where TJRQ00 = as_TJRQ00 and SHRQ00 is null and ZT0000 = '0';
end $$;
CALL kv_grant('SP_BM_GZJLTJ_DELETEMONTH', 'definer');

-- The audit: every open row of the month, or with as_YYID00 a hospital only its departments' rows and
-- its own totals.
create procedure SP_BM_GZJLTJ_AUDIT(as_TJRQ00 varchar, as_CZY000 numeric, as_YYID00 varchar,
                                    inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null)
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    v_done integer;
begin
    AS_YHMSG0 := kv_bonus_open(as_TJRQ00); AS_SYSMSG := '';
    if AS_YHMSG0 <> '' then AS_SYSMSG := concat('as_TJRQ00=', as_TJRQ00); return; end if;
    if as_YYID00 is null then AS_YHMSG0 := '统计条件不正确!'; AS_SYSMSG := 'as_YYID00'; return; end if;
    if not exists (select 1 from BM_GZJLTJ where TJRQ00 = as_TJRQ00) then
        AS_YHMSG0 := '本月数据未提取不能审核！'; AS_SYSMSG := as_TJRQ00; return;
    end if;
    update BM_GZJLTJ g
       set SHRQ00 = to_char(localtimestamp, 'YYYYMMDD'), SHSJ00 = to_char(localtimestamp, 'HH24:MI:SS'), ZT0000 = '1',
           SHR000 = kv_operator_or(as_CZY000)
     where g.TJRQ00 = as_TJRQ00 and g.ZT0000 = '0' and g.SHRQ00 is null
       and (as_YYID00 = '-1'
            or g.SFXM200 in (select b.BMBH00 from BM_BMBM00 b where b.YYID00 = as_YYID00)
            or (g.SFXM201 in (3, 6) and g.YYID00 = as_YYID00));
    get diagnostics v_done = row_count;
    if v_done = 0 then AS_YHMSG0 := '数据已审核！'; AS_SYSMSG := concat(as_TJRQ00, ' ', as_YYID00); end if;
end $$;
CALL kv_grant('SP_BM_GZJLTJ_AUDIT', 'definer');
