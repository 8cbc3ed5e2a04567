-- The income reports' procedures: the department income and the daily income by item. Each run
-- is one set-based statement over the fee lines of the period, whose moment and operator are their
-- document's (SF_BRFY00.CZRQ00, CZSJ00), written under a new batch id with its caption rows.

-- A period's bounds as the reports pass them; a message when they are no date or time.
create function kv_report_period_error(a_ksrq varchar, a_kssj varchar, a_jsrq varchar, a_jssj varchar)
returns varchar language sql immutable as $$
    select case
        when coalesce(a_ksrq, '') !~ '^[0-9]{8}$' or coalesce(a_jsrq, '') !~ '^[0-9]{8}$' then '统计日期不正确!'
        when coalesce(a_kssj, '') !~ '^[0-2][0-9]:[0-5][0-9]:[0-5][0-9]$'
          or coalesce(a_jssj, '') !~ '^[0-2][0-9]:[0-5][0-9]:[0-5][0-9]$' then '统计时间不正确!'
    end
$$;
CALL kv_grant('kv_report_period_error', 'desk');

-- The class of a fee line at a statistics level: 0 the invoice item's number, 1 the first-level
-- (two-character) accounting item, 2 the second-level (four-character) one; null when the
-- dictionary has no such item.
create function kv_income_class_sql(a_level integer) returns text language sql immutable as $$
    select case a_level when 0 then 'fp.BH0000::text' else 'h.BH0000' end
$$;
CALL kv_grant('kv_income_class_sql', 'owner');

-- The fee lines of a period with what the reports group them by; $1-$4 the period. Only the
-- joins a report reads are made (the settlement for how a document was paid, the patient for his
-- category or contract unit).
create function kv_income_lines_sql(a_level integer, a_settlement boolean, a_patient boolean) returns text
language sql immutable as $$
    select 'select m.HJJE00 as je, m.JMJE00 as jm, ' || kv_income_class_sql(a_level) || ' as cls,
                   coalesce(m.KDKS00, m.ZXKS00, 0) as ks, d.MZID00 as visit, d.JFLBID, d.JZDH00, d.BRFB00, '
           || case when a_settlement then 'coalesce(j.YBDJH0, ''0'')' else '''0''' end || ' as ybdjh, '
           || case when a_patient then 'p.YBLB00, p.TYDWID' else 'null::varchar as YBLB00, null::integer as TYDWID' end
           || ', ' || case when a_level > 0 then 'x.HSXMBH' else 'null::varchar as HSXMBH' end || '
              from SF_BRFY00 d
              join SF_FYMX00 m on m.DJH000 = d.DJH000'
           || case when a_level = 0 then ' left join BM_FPXM00 fp on fp.FPXMID = m.FPXMID' else '' end
           || case when a_level > 0 then ' left join BM_YYSFXM x on x.SFXMID = m.XMBH00' else '' end
           || case a_level when 1 then ' left join bm_yyhsxm h on h.BH0000 = substr(x.HSXMBH, 1, 2)'
                           when 2 then ' left join bm_yyhsxm h on h.BH0000 = substr(x.HSXMBH, 1, 4) and length(x.HSXMBH) >= 4'
                           else '' end
           || case when a_settlement then ' left join sf_jzb000 j on j.JZDH00 = d.JZDH00 and d.JZDH00 <> 0' else '' end
           || case when a_patient then ' left join BM_BRXXB0 p on p.BRID00 = d.BRID00' else '' end || '
             where (d.CZRQ00, d.CZSJ00) >= ($1::varchar, $2::varchar)
               and (d.CZRQ00, d.CZSJ00) <= ($3::varchar, $4::varchar)'
$$;
CALL kv_grant('kv_income_lines_sql', 'owner');

-- Department income: one row per department (0 the lines without one, 999999999 the total) with
-- the visit count in YPHJ00 and one column per class; the caption map names each column's class.
-- AS_TJLB00 the level; AS_BRLB00 the patients' insurance category (-1 all); AS_HSXMBH the
-- accounting item whose classes are reported ("00" all); AS_YYID00 the departments' hospital ("0"
-- all); as_XSFS00 "1" only the classes with fees, "0" every class of the level.
create procedure SP_SF_KSSRTJ(AS_KSRQ00 varchar, AS_KSSJ00 varchar, AS_JSRQ00 varchar, AS_JSSJ00 varchar,
                              AS_TJLB00 numeric, AS_BRLB00 varchar, AS_HSXMBH varchar,
                              AS_YYID00 varchar default '0', as_XSFS00 varchar default '0',
                              inout AD_ID0000 numeric default null, inout AS_YHMSG0 varchar default null,
                              inout AS_SYSMSG varchar default null)
language plpgsql as $$
declare
    v_level integer := coalesce(AS_TJLB00, 0)::integer;
    v_brlb varchar := coalesce(nullif(trim(AS_BRLB00), ''), '-1');
    v_item varchar := coalesce(nullif(trim(AS_HSXMBH), ''), '00');
    v_yy varchar := coalesce(nullif(trim(AS_YYID00), ''), '0');
    v_lines text;
    v_where text := '';
    v_cols text := '';
    v_sums text := '';
    v_names text := '';
    v_bad varchar;
    c record;
begin
    perform kv_require_module('Action_BB_KSHSXMSR', 'Action_BB_KSHSXMSR_TD');
    AS_YHMSG0 := ''; AS_SYSMSG := ''; AD_ID0000 := 0;
    AS_YHMSG0 := coalesce(kv_report_period_error(AS_KSRQ00, AS_KSSJ00, AS_JSRQ00, AS_JSSJ00), '');
    if AS_YHMSG0 <> '' then
        AS_SYSMSG := concat(AS_KSRQ00, ' ', AS_KSSJ00, '-', AS_JSRQ00, ' ', AS_JSSJ00); return;
    end if;
    if v_level not in (0, 1, 2) then
        AS_YHMSG0 := '核算级别不正确!'; AS_SYSMSG := concat('AS_TJLB00=', AS_TJLB00); return;
    end if;
    AD_ID0000 := nextval('SQ_BM_YYSFTJ_ID0000');
    v_lines := kv_income_lines_sql(v_level, false, v_brlb <> '-1');
    if v_brlb <> '-1' then v_where := v_where || ' and l.YBLB00 = $5'; end if;
    if v_yy <> '0' then
        v_where := v_where || ' and l.ks in (select b.BMBH00 from BM_BMBM00 b where rtrim(b.YYID00) = rtrim($6))';
    end if;
    if v_level > 0 and v_item <> '00' then v_where := v_where || ' and l.HSXMBH like $7 || ''%'''; end if;

    -- the columns: invoice items by their own number, accounting items numbered in code order
    create temp table if not exists kv_income_columns (n integer, code varchar) on commit drop;
    truncate kv_income_columns;
    if v_level = 0 then
        insert into kv_income_columns
        select f.BH0000, f.BH0000::text from BM_FPXM00 f where f.BH0000 is not null group by f.BH0000;
        select string_agg(code, ',') into v_bad from kv_income_columns where n not between 1 and 250;
        if v_bad is not null then
            AS_YHMSG0 := '票据项目编号须在1到250之间!'; AS_SYSMSG := concat('BH0000=', v_bad); AD_ID0000 := 0; return;
        end if;
    else
        insert into kv_income_columns
        select row_number() over (order by h.BH0000), h.BH0000
          from bm_yyhsxm h
         where length(h.BH0000) = case v_level when 1 then 2 else 4 end
           and (v_item = '00' or h.BH0000 like v_item || '%');
        if (select count(*) from kv_income_columns) > 250 then
            AS_YHMSG0 := '核算项目超过250个!'; AS_SYSMSG := concat('AS_TJLB00=', v_level); AD_ID0000 := 0; return;
        end if;
    end if;
    for c in select n, code from kv_income_columns order by n loop
        v_cols := v_cols || format(', SFXM%s', case when c.n < 10 then '0' || c.n else c.n::text end);
        v_sums := v_sums || format(', sum(l.je) filter (where l.cls = %L) as c%s', c.code, c.n);
        v_names := v_names || format(', c%s', c.n);
    end loop;
    -- the rows in a table made from a select, which the server may share among its workers (an
    -- insert's select it runs alone), then into the result table; the visits counted as integers
    -- (MZID00 is numeric(12,0)): the distinct count then sorts machine words instead of decimals,
    -- the dearest part of the statement
    drop table if exists kv_income_department_rows;
    execute format('create temp table kv_income_department_rows on commit drop as
                    select case when grouping(l.ks) = 1 then 999999999 else l.ks end as bmbh,
                           coalesce(sum(l.je), 0) as xmhj, count(distinct l.visit::bigint) as yphj%s
                      from (%s) l
                     where true %s
                     group by grouping sets ((l.ks), ())
                    having count(*) > 0', v_sums, v_lines, v_where)
      using AS_KSRQ00, AS_KSSJ00, AS_JSRQ00, AS_JSSJ00, v_brlb, v_yy, v_item;
    execute format('insert into BM_YYSFTJ (ID0000, BMBH00, XMHJ00, YPHJ00%s)
                    select $1, bmbh, xmhj, yphj%s from kv_income_department_rows', v_cols, v_names)
      using AD_ID0000;
    drop table kv_income_department_rows;
    -- only the classes with fees when asked: those whose column the total row fills
    insert into BM_GHKSTJ_KSDY00 (ID0000, BH0000, GHKSMC, GHKSBH)
    select AD_ID0000, case when k.n < 10 then '0' || k.n else k.n::text end, k.code, k.n
      from kv_income_columns k, BM_YYSFTJ t
     where t.ID0000 = AD_ID0000 and t.BMBH00 = 999999999
       and (coalesce(as_XSFS00, '0') <> '1'
            or (to_jsonb(t) ->> ('sfxm' || case when k.n < 10 then '0' || k.n else k.n::text end)) is not null);
end $$;
CALL kv_grant('SP_SF_KSSRTJ', 'definer');

-- The daily income by item into BM_GHKSTJ: GHRQ00 the item's code ('99999' the total row), GHKS01
-- its place, GHKS02 the total, GHKS03 cash, GHKS04 account (card), GHKS05 insurance, GHKS06 to
-- GHKS20 the patient fee classes but 1 and 3 in FBBH00 order, GHKS99 the reductions; the lines
-- without a class of the level come last before the total (GHKS01 99998). A document is
-- insurance when its settlement is insured, cash when it is of the cash category, account otherwise.
create function kv_income_daily(a_id numeric, a_ksrq varchar, a_kssj varchar, a_jsrq varchar, a_jssj varchar,
                                a_level integer, a_without_units boolean) returns void
language plpgsql as $$
declare
    v_cols text := '';
    v_sums text := '';
    v_names text := '';
    v_totals text := '';
    c record;
begin
    for c in select FBBH00, row_number() over (order by FBBH00) as n
               from BM_BRFBB0 where FBBH00 not in (1, 3) order by FBBH00 limit 15 loop
        v_cols := v_cols || format(', GHKS%s', lpad((c.n + 5)::text, 2, '0'));
        v_sums := v_sums || format(', coalesce(sum(l.je) filter (where l.BRFB00 = %s), 0) as k%s', c.FBBH00, c.n + 5);
        v_names := v_names || format(', k%s', c.n + 5);
        v_totals := v_totals || format(', sum(k%s)', c.n + 5);
    end loop;
    -- the items' sums in one pass the server may share among its workers (a table made from a
    -- select may be; an insert's select is not), then the items and their total row
    drop table if exists kv_income_daily_rows;
    execute format('create temp table kv_income_daily_rows on commit drop as
                    select l.cls, coalesce(sum(l.je), 0) as k02,
                           coalesce(sum(l.je) filter (where l.ybdjh = ''0'' and l.JFLBID = 0), 0) as k03,
                           coalesce(sum(l.je) filter (where l.ybdjh = ''0'' and coalesce(l.JFLBID, 1) <> 0), 0) as k04,
                           coalesce(sum(l.je) filter (where l.ybdjh <> ''0''), 0) as k05%s,
                           coalesce(sum(l.jm), 0) as k99
                      from (%s) l
                     where %s
                     group by l.cls',
                   v_sums, kv_income_lines_sql(a_level, true, a_without_units),
                   case when a_without_units then 'coalesce(l.TYDWID, 0) = 0' else 'true' end)
      using a_ksrq, a_kssj, a_jsrq, a_jssj;
    execute format('insert into BM_GHKSTJ (ID0000, GHRQ00, GHKS01, GHKS02, GHKS03, GHKS04, GHKS05%s, GHKS99)
                    select $1, coalesce(r.cls, ''''), case when r.cls is null then 99998 else %s end,
                           k02, k03, k04, k05%s, k99
                      from kv_income_daily_rows r
                    union all
                    select $1, ''99999'', 99999, sum(k02), sum(k03), sum(k04), sum(k05)%s, sum(k99)
                      from kv_income_daily_rows having count(*) > 0',
                   v_cols,
                   case when a_level = 0 then 'r.cls::numeric'
                        else '(select count(*) from bm_yyhsxm h where length(h.BH0000) = length(r.cls) and h.BH0000 <= r.cls)' end,
                   v_names, v_totals)
      using a_id;
    drop table kv_income_daily_rows;
end $$;
CALL kv_grant('kv_income_daily', 'owner');

-- One run of the daily income: the period checked, a new batch, its rows.
create function kv_income_daily_run(a_ksrq varchar, a_kssj varchar, a_jsrq varchar, a_jssj varchar, a_level numeric,
                                    a_without_units boolean, out o_id numeric, out o_msg varchar, out o_sys varchar)
language plpgsql as $$
begin
    o_msg := coalesce(kv_report_period_error(a_ksrq, a_kssj, a_jsrq, a_jssj), ''); o_sys := ''; o_id := 0;
    if o_msg <> '' then o_sys := concat(a_ksrq, ' ', a_kssj, '-', a_jsrq, ' ', a_jssj); return; end if;
    o_id := nextval('SQ_BM_ghkstj_ID0000');
    perform kv_income_daily(o_id, a_ksrq, a_kssj, a_jsrq, a_jssj, least(greatest(coalesce(a_level, 0)::integer, 0), 2),
                            a_without_units);
end $$;
CALL kv_grant('kv_income_daily_run', 'owner');

create procedure SP_SF_MZSRTJHSXM(AS_KSRQ00 varchar, AS_KSSJ00 varchar, AS_JSRQ00 varchar, AS_JSSJ00 varchar,
                                  AS_TJXMLB numeric, inout AD_ID0000 numeric default null,
                                  inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null)
language plpgsql as $$
begin
    perform kv_require_module('Action_BB_MZRSRBB');
    select o_id, o_msg, o_sys into AD_ID0000, AS_YHMSG0, AS_SYSMSG
      from kv_income_daily_run(AS_KSRQ00, AS_KSSJ00, AS_JSRQ00, AS_JSSJ00, AS_TJXMLB, false);
end $$;
CALL kv_grant('SP_SF_MZSRTJHSXM', 'definer');

-- The same without the documents of patients of contract units (their fees are the unit's).
create procedure SP_SF_KCDWFY(AS_KSRQ00 varchar, AS_KSSJ00 varchar, AS_JSRQ00 varchar, AS_JSSJ00 varchar,
                              AS_TJXMLB numeric, inout AD_ID0000 numeric default null,
                              inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null)
language plpgsql as $$
begin
    perform kv_require_module('Action_BB_MZRSRBB');
    select o_id, o_msg, o_sys into AD_ID0000, AS_YHMSG0, AS_SYSMSG
      from kv_income_daily_run(AS_KSRQ00, AS_KSSJ00, AS_JSRQ00, AS_JSSJ00, AS_TJXMLB, true);
end $$;
CALL kv_grant('SP_SF_KCDWFY', 'definer');

-- Removes result batches older than the days of system parameter BM_BBJGBLTS (default 7) from the
-- reports' result tables; returns the rows removed.
create function kv_purge_report_results() returns bigint
language plpgsql as $$
declare
    v_days integer;
    v_before timestamp;
    v_n bigint := 0;
    v_part bigint;
    t text;
begin
    select case when trim(VALUE0) ~ '^[0-9]+$' then trim(VALUE0)::integer end into v_days
      from XT_XTCS00 where upper(trim(NAME00)) = 'BM_BBJGBLTS' limit 1;
    v_before := localtimestamp - make_interval(days => coalesce(v_days, 7));
    foreach t in array array['BM_YYSFTJ', 'BM_GHKSTJ', 'BM_GHKSTJ_KSDY00', 'BM_MZSRTJ', 'BM_SFYGZL_TEMP00',
                             'BM_XMTJ00', 'BM_ZHTJ00_TEMP00', 'BM_JKBPJ_TJ', 'BM_XMPJS0', 'SF_ICSYQK'] loop
        execute format('delete from %I where CJSJ00 < $1', lower(t)) using v_before;
        get diagnostics v_part = row_count;
        v_n := v_n + v_part;
    end loop;
    return v_n;
end $$;
CALL kv_grant('kv_purge_report_results', 'owner');
