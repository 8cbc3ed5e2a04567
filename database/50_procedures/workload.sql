-- The registration statistics and the doctors' workload: each run one set-based statement over the
-- period's registrations (VW_SF_GHLSXX, counted net of cancellations) or the input rows the window
-- gathered, written under a new batch id.

-- Registrations by day and department: BMMC00 the day "YYYY-MM-DD" ('合计' the total row, BMBH00
-- 999999999), one column per department (the caption map names it and its department in GHKSBH),
-- SFXM199 first visits, SFXM200 return visits, XMHJ00 all.
create procedure SP_SF_GHTJ00_RBB000(as_KSRQ00 varchar, as_KSSJ00 varchar, as_JSRQ00 varchar, as_JSSJ00 varchar,
                                     inout ad_ID0000 numeric default null, inout as_YHMSG0 varchar default null,
                                     inout as_SYSMSG varchar default null)
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    v_cols text := '';
    v_sums text := '';
    c record;
begin
    perform kv_require_module('Action_TJ_GHKSTJ');
    ad_ID0000 := 0; as_YHMSG0 := ''; as_SYSMSG := '';
    as_YHMSG0 := coalesce(kv_report_period_error(as_KSRQ00, as_KSSJ00, as_JSRQ00, as_JSSJ00), '');
    if as_YHMSG0 <> '' then as_SYSMSG := concat(as_KSRQ00, ' ', as_KSSJ00, '-', as_JSRQ00, ' ', as_JSSJ00); return; end if;
    ad_ID0000 := nextval('SQ_BM_YYSFTJ_ID0000');
    create temp table if not exists kv_ghtj_columns (n integer, ks integer, mc varchar) on commit drop;
    truncate kv_ghtj_columns;
    -- the departments with registrations in the period, in display order (at most 198 columns)
    insert into kv_ghtj_columns
    select row_number() over (order by min(b.PXXH00), v.GHKS00), v.GHKS00, min(v.GHKSMC)
      from VW_SF_GHLSXX v left join BM_BMBM00 b on b.BMBH00 = v.GHKS00
     where (v.CZRQ00, v.CZSJ00) between (as_KSRQ00, as_KSSJ00) and (as_JSRQ00, as_JSSJ00) and v.GHKS00 is not null
     group by v.GHKS00;
    if (select count(*) from kv_ghtj_columns) > 198 then
        as_YHMSG0 := '挂号科室超过198个!'; ad_ID0000 := 0; return;
    end if;
    for c in select n, ks from kv_ghtj_columns order by n loop
        v_cols := v_cols || format(', SFXM%s', lpad(c.n::text, 2, '0'));
        v_sums := v_sums || format(', sum(v.GHCS00) filter (where v.GHKS00 = %s)', c.ks);
    end loop;
    execute format('insert into BM_YYSFTJ (ID0000, BMBH00, BMMC00, XMHJ00, SFXM199, SFXM200%s)
                    select $5, case when grouping(v.CZRQ00) = 1 then 999999999 else 0 end,
                           case when grouping(v.CZRQ00) = 1 then ''合计''
                                else substr(v.CZRQ00, 1, 4) || ''-'' || substr(v.CZRQ00, 5, 2) || ''-'' || substr(v.CZRQ00, 7, 2) end,
                           sum(v.GHCS00), coalesce(sum(v.GHCS00) filter (where v.SFCZMC = ''初诊''), 0),
                           coalesce(sum(v.GHCS00) filter (where v.SFCZMC = ''复诊''), 0)%s
                      from VW_SF_GHLSXX v
                     where (v.CZRQ00, v.CZSJ00) between ($1::varchar, $2::varchar) and ($3::varchar, $4::varchar)
                     group by grouping sets ((v.CZRQ00), ())
                    having count(*) > 0', v_cols, v_sums)
      using as_KSRQ00, as_KSSJ00, as_JSRQ00, as_JSSJ00, ad_ID0000;
    insert into BM_GHKSTJ_KSDY00 (ID0000, BH0000, GHKSMC, GHKSBH)
    select ad_ID0000, lpad(n::text, 2, '0'), mc, ks from kv_ghtj_columns;
end $$;
CALL kv_grant('SP_SF_GHTJ00_RBB000', 'definer');

-- Registrations by department and category into BM_GHKSTJ: GHRQ00 the department's name, GHKS61
-- first visits, GHKS62 return visits, GHKS63 both, GHKS01 to GHKS39 the categories by their number
-- (a category above 39 counts in the total only), XMHJ00 all.
create procedure SP_SF_GHLBTJ_RBB000(as_KSRQ00 varchar, as_KSSJ00 varchar, as_JSRQ00 varchar, as_JSSJ00 varchar,
                                     inout ad_ID0000 numeric default null, inout as_YHMSG0 varchar default null,
                                     inout as_SYSMSG varchar default null)
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    v_cols text := '';
    v_sums text := '';
begin
    perform kv_require_module('Action_TJ_GHLBTJ');
    ad_ID0000 := 0; as_YHMSG0 := ''; as_SYSMSG := '';
    as_YHMSG0 := coalesce(kv_report_period_error(as_KSRQ00, as_KSSJ00, as_JSRQ00, as_JSSJ00), '');
    if as_YHMSG0 <> '' then as_SYSMSG := concat(as_KSRQ00, ' ', as_KSSJ00, '-', as_JSRQ00, ' ', as_JSSJ00); return; end if;
    ad_ID0000 := nextval('SQ_BM_ghkstj_ID0000');
    for i in 1..39 loop
        v_cols := v_cols || format(', GHKS%s', lpad(i::text, 2, '0'));
        v_sums := v_sums || format(', coalesce(sum(v.GHCS00) filter (where v.GHLB00 = %L), 0)', i::text);
    end loop;
    execute format('insert into BM_GHKSTJ (ID0000, GHRQ00, GHKS61, GHKS62, GHKS63, XMHJ00%s)
                    select $5, v.GHKSMC, coalesce(sum(v.GHCS00) filter (where v.SFCZMC = ''初诊''), 0),
                           coalesce(sum(v.GHCS00) filter (where v.SFCZMC = ''复诊''), 0),
                           coalesce(sum(v.GHCS00) filter (where v.SFCZMC in (''初诊'', ''复诊'')), 0), sum(v.GHCS00)%s
                      from VW_SF_GHLSXX v
                     where (v.CZRQ00, v.CZSJ00) between ($1::varchar, $2::varchar) and ($3::varchar, $4::varchar)
                       and v.GHKSMC is not null
                     group by v.GHKSMC', v_cols, v_sums)
      using as_KSRQ00, as_KSSJ00, as_JSRQ00, as_JSSJ00, ad_ID0000;
end $$;
CALL kv_grant('SP_SF_GHLBTJ_RBB000', 'definer');

-- The month's treatment volume as a calendar: for each week w (XMHJ00 1 to 6) a row of day numbers
-- (DYID00 1) and a row of registrations (DYID00 2), GHKS01 Sunday to GHKS07 Saturday; XMHJ00 10 the
-- registrations per weekday over the month, 11 the days of each weekday, 12 the average per day of
-- each weekday (whole numbers); 13 the three busiest weekdays (1 Sunday to 7 Saturday) as the
-- digits of GHKS01.
create procedure SP_SF_YFMZZLLQK(ad_ghrq00 date, inout ad_ID0000 numeric default null,
                                 inout as_YHMSG0 varchar default null, inout as_SYSMSG varchar default null)
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    v_first date := date_trunc('month', ad_ghrq00)::date;
    v_last date := (date_trunc('month', ad_ghrq00) + interval '1 month - 1 day')::date;
begin
    perform kv_require_module('Action_TJ_GHLBTJ');
    ad_ID0000 := 0; as_YHMSG0 := ''; as_SYSMSG := '';
    if ad_ghrq00 is null then as_YHMSG0 := '统计日期不正确!'; return; end if;
    ad_ID0000 := nextval('SQ_BM_ghkstj_ID0000');
    create temp table if not exists kv_calendar (d date, w integer, wd integer, n numeric) on commit drop;
    truncate kv_calendar;
    insert into kv_calendar
    select g::date, (extract(day from g)::integer + extract(dow from v_first)::integer - 1) / 7 + 1,
           extract(dow from g)::integer + 1, coalesce(c.n, 0)
      from generate_series(v_first, v_last, interval '1 day') g
      left join (select CZRQ00, sum(GHCS00) as n from VW_SF_GHLSXX
                  where CZRQ00 between to_char(v_first, 'YYYYMMDD') and to_char(v_last, 'YYYYMMDD')
                  group by CZRQ00) c on c.CZRQ00 = to_char(g, 'YYYYMMDD');
    insert into BM_GHKSTJ (ID0000, GHRQ00, XMHJ00, DYID00, GHKS01, GHKS02, GHKS03, GHKS04, GHKS05, GHKS06, GHKS07)
    select ad_ID0000, case k when 1 then concat('第', w, '周') else '挂号人次' end, w, k,
           max(case when wd = 1 then v end), max(case when wd = 2 then v end), max(case when wd = 3 then v end),
           max(case when wd = 4 then v end), max(case when wd = 5 then v end), max(case when wd = 6 then v end),
           max(case when wd = 7 then v end)
      from kv_calendar, lateral (values (1, extract(day from d)::numeric), (2, n)) x(k, v)
     group by w, k;
    insert into BM_GHKSTJ (ID0000, GHRQ00, XMHJ00, DYID00, GHKS01, GHKS02, GHKS03, GHKS04, GHKS05, GHKS06, GHKS07)
    select ad_ID0000, case r when 10 then '本月合计' when 11 then '天数' else '日平均' end, r, 2,
           max(case when wd = 1 then v end), max(case when wd = 2 then v end), max(case when wd = 3 then v end),
           max(case when wd = 4 then v end), max(case when wd = 5 then v end), max(case when wd = 6 then v end),
           max(case when wd = 7 then v end)
      from (select wd, sum(n) as s, count(*) as c from kv_calendar group by wd) t,
           lateral (values (10, s), (11, c), (12, round(s / c))) x(r, v)
     group by r;
    insert into BM_GHKSTJ (ID0000, GHRQ00, XMHJ00, DYID00, GHKS01)
    select ad_ID0000, '就诊最多', 13, 2, string_agg(wd::text, '' order by s desc, wd)::numeric
      from (select wd, sum(n) as s from kv_calendar group by wd order by sum(n) desc, wd limit 3) t;
end $$;
CALL kv_grant('SP_SF_YFMZZLLQK', 'definer');

-- Valid registrations per doctor: GHRQ00 the doctor's name, GHKS04 普通, GHKS05 副主任, GHKS06 主任,
-- GHKS07 急诊, GHKS08 专科号, GHKS09 the other categories, GHKS71 all; GHKS70 the department's display
-- order and GHKS72 the doctor's number (the sort keys); as_KSID00 a department, -1 all.
create procedure SP_SF_YSYXGH_TJ(as_KSRQ00 varchar, as_KSSJ00 varchar, as_JSRQ00 varchar, as_JSSJ00 varchar,
                                 as_KSID00 numeric, inout ad_ID0000 numeric default null,
                                 inout as_YHMSG0 varchar default null, inout as_SYSMSG varchar default null)
language plpgsql security definer set search_path = public, pg_temp as $$
begin
    perform kv_require_module('Action_tj_ysyxghtj');
    ad_ID0000 := 0; as_YHMSG0 := ''; as_SYSMSG := '';
    as_YHMSG0 := coalesce(kv_report_period_error(as_KSRQ00, as_KSSJ00, as_JSRQ00, as_JSSJ00), '');
    if as_YHMSG0 <> '' then as_SYSMSG := concat(as_KSRQ00, ' ', as_KSSJ00, '-', as_JSRQ00, ' ', as_JSSJ00); return; end if;
    ad_ID0000 := nextval('SQ_BM_ghkstj_ID0000');
    insert into BM_GHKSTJ (ID0000, GHRQ00, GHKS04, GHKS05, GHKS06, GHKS07, GHKS08, GHKS09, GHKS71, GHKS70, GHKS72)
    select ad_ID0000, coalesce(nullif(trim(v.JZYSXM), ''), '无医生'),
           coalesce(sum(v.GHCS00) filter (where c.k = 4), 0), coalesce(sum(v.GHCS00) filter (where c.k = 5), 0),
           coalesce(sum(v.GHCS00) filter (where c.k = 6), 0), coalesce(sum(v.GHCS00) filter (where c.k = 7), 0),
           coalesce(sum(v.GHCS00) filter (where c.k = 8), 0), coalesce(sum(v.GHCS00) filter (where c.k = 9), 0),
           sum(v.GHCS00), min(coalesce(b.PXXH00, 0)), coalesce(v.JZYS00, 0)
      from VW_SF_GHLSXX v
      left join BM_BMBM00 b on b.BMBH00 = v.GHKS00
      cross join lateral (select case when v.GHLBMC like '%副主任%' then 5 when v.GHLBMC like '%主任%' then 6
                                      when v.GHLBMC like '%急诊%' then 7 when v.GHLBMC like '%专科%' then 8
                                      when v.GHLBMC like '%普通%' then 4 else 9 end as k) c
     where (v.CZRQ00, v.CZSJ00) between (as_KSRQ00, as_KSSJ00) and (as_JSRQ00, as_JSSJ00)
       and (coalesce(as_KSID00, -1) = -1 or v.GHKS00 = as_KSID00)
     group by coalesce(v.JZYS00, 0), coalesce(nullif(trim(v.JZYSXM), ''), '无医生')
    having sum(v.GHCS00) <> 0;
end $$;
CALL kv_grant('SP_SF_YSYXGH_TJ', 'definer');

-- The doctors' workload by item: the input rows of AD_INID00 (BMBH00 doctor, SFXM02 charge item,
-- SFXM199 department, SFXM03 amount) spread into one column per invoice item (AS_TJLB00 "0": the
-- column is the item's number BH0000) or per accounting item of the level AS_HSLB00 (numbered in
-- the statistics order, SFXM110 left free; the caption map names each column's item code), grouped
-- by the dimensions of AD_XSNR00 ("挂号科室," the department, "就诊医生," the doctor, else both); XMHJ00
-- the row total, YPHJ00 the drugs (invoice items whose name holds "药"); the total row has
-- 9999999999 in BMBH00 and SFXM199.
create procedure SP_SF_MZYS00_TJ0000(AD_INID00 numeric, AS_TJLB00 varchar, AS_HSLB00 varchar,
                                     inout AD_ID0000 numeric default null, AD_XSNR00 varchar default '',
                                     inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null)
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    v_kind varchar := coalesce(trim(AS_TJLB00), '0');
    v_level integer := case when trim(AS_HSLB00) = '2' then 4 else 2 end;
    v_dims varchar := coalesce(AD_XSNR00, '');
    v_doc text;
    v_dept text;
    v_cols text := '';
    v_sums text := '';
    v_bad varchar;
    c record;
begin
    perform kv_require_module('Action_TJ_YSGZLTJ');
    AD_ID0000 := 0; AS_YHMSG0 := ''; AS_SYSMSG := '';
    if v_kind not in ('0', '1') then AS_YHMSG0 := '统计类别不正确!'; AS_SYSMSG := concat('AS_TJLB00=', AS_TJLB00); return; end if;
    create temp table if not exists kv_mzys_columns (n integer, code varchar) on commit drop;
    truncate kv_mzys_columns;
    create temp table if not exists kv_mzys_lines (ys numeric, ks numeric, code varchar, je numeric, yp boolean) on commit drop;
    truncate kv_mzys_lines;
    insert into kv_mzys_lines
    select i.BMBH00, i.SFXM199,
           case when v_kind = '0' then f.BH0000::text else substr(x.HSXMBH, 1, v_level) end,
           i.SFXM03, coalesce(f.XMMC00 like '%药%', false)
      from BM_YYSFTJ i
      left join BM_YYSFXM x on x.SFXMID = i.SFXM02
      left join BM_FPXM00 f on f.FPXMID = x.MZFPID
     where i.ID0000 = AD_INID00;
    if v_kind = '0' then
        insert into kv_mzys_columns select distinct code::integer, code from kv_mzys_lines where code is not null;
        select string_agg(code, ',') into v_bad from kv_mzys_columns where n not between 1 and 129 or n = 110;
        if v_bad is not null then
            AS_YHMSG0 := '票据项目编号须在1到129之间(110除外)!'; AS_SYSMSG := concat('BH0000=', v_bad); return;
        end if;
    else
        insert into kv_mzys_columns
        select case when p < 110 then p else p + 1 end, code
          from (select row_number() over (order by min(coalesce(nullif(trim(o.XLH000), '')::integer, 99999)), l.code)::integer as p,
                       l.code
                  from kv_mzys_lines l left join BM_PARAMS o on trim(o.BH0000) = l.code
                 where l.code is not null and length(l.code) = v_level
                 group by l.code) t;
        if (select max(n) from kv_mzys_columns) > 129 then
            AS_YHMSG0 := '核算项目超过128个!'; AS_SYSMSG := concat('AS_HSLB00=', AS_HSLB00); return;
        end if;
    end if;
    for c in select n, code from kv_mzys_columns order by n loop
        v_cols := v_cols || format(', SFXM%s', lpad(c.n::text, 2, '0'));
        v_sums := v_sums || format(', sum(l.je) filter (where l.code = %L)', c.code);
    end loop;
    v_doc := case when v_dims = '挂号科室,' then 'null::numeric' else 'l.ys' end;
    v_dept := case when v_dims = '就诊医生,' then 'null::numeric' else 'l.ks' end;
    AD_ID0000 := nextval('SQ_BM_YYSFTJ_ID0000');
    execute format('insert into BM_YYSFTJ (ID0000, BMBH00, SFXM199, XMHJ00, YPHJ00%s)
                    select $1, case when grouping(g.ys, g.ks) = 3 then 9999999999 else g.ys end,
                           case when grouping(g.ys, g.ks) = 3 then 9999999999 else g.ks end,
                           coalesce(sum(l.je), 0), coalesce(sum(l.je) filter (where l.yp), 0)%s
                      from kv_mzys_lines l cross join lateral (select %s as ys, %s as ks) g
                     group by grouping sets ((g.ys, g.ks), ())
                    having count(*) > 0', v_cols, v_sums, v_doc, v_dept)
      using AD_ID0000;
    insert into BM_GHKSTJ_KSDY00 (ID0000, BH0000, GHKSMC, GHKSBH)
    select AD_ID0000, lpad(n::text, 2, '0'), code, n from kv_mzys_columns;
end $$;
CALL kv_grant('SP_SF_MZYS00_TJ0000', 'definer');

-- The departments' labour fees: treatment (invoice items 12, 13, 14, 16) in SFXM01 to SFXM04 and
-- functional examinations (8 to 11) in SFXM11 to SFXM14: 1 executed and ordered by the department,
-- 2 ordered by it and executed by another, 3 executed by it for another, 4 the charged lines it
-- ordered. An execution counts its share of the order: items × times × executed ÷ ordered, priced,
-- to the fen (nothing when the order has no quantity). XMHJ00 the row's columns, SFXM99 the sort key
-- (1 the total row, BMBH00 -1). AS_YYID00 "%" every branch; AD_SFXMID, AD_BMBH00 0 every item and
-- department.
create procedure SP_SF_MZKSHS_TJ0000(AS_KSRQ00 varchar, AS_KSSJ00 varchar, AS_JSRQ00 varchar, AS_JSSJ00 varchar,
                                     AS_YYID00 varchar, AD_SFXMID numeric, AD_BMBH00 numeric,
                                     inout AD_ID0000 numeric default null, inout AS_YHMSG0 varchar default null,
                                     inout AS_SYSMSG varchar default null)
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    v_yy varchar := coalesce(nullif(trim(AS_YYID00), ''), '%');
    v_item numeric := coalesce(AD_SFXMID, 0);
    v_dept numeric := coalesce(AD_BMBH00, 0);
begin
    perform kv_require_module('Action_TJ_KSGZLHS');
    AD_ID0000 := 0; AS_YHMSG0 := ''; AS_SYSMSG := '';
    AS_YHMSG0 := coalesce(kv_report_period_error(AS_KSRQ00, AS_KSSJ00, AS_JSRQ00, AS_JSSJ00), '');
    if AS_YHMSG0 <> '' then AS_SYSMSG := concat(AS_KSRQ00, ' ', AS_KSSJ00, '-', AS_JSRQ00, ' ', AS_JSSJ00); return; end if;
    AD_ID0000 := nextval('SQ_BM_YYSFTJ_ID0000');
    insert into BM_YYSFTJ (ID0000, BMBH00, SFXM99, SFXM01, SFXM02, SFXM03, SFXM04, SFXM11, SFXM12, SFXM13, SFXM14, XMHJ00)
    select AD_ID0000, case when grouping(w.ks) = 1 then -1 else w.ks end, grouping(w.ks),
           sum(w.je) filter (where w.k = 1 and w.cls = 'A'), sum(w.je) filter (where w.k = 2 and w.cls = 'A'),
           sum(w.je) filter (where w.k = 3 and w.cls = 'A'), sum(w.je) filter (where w.k = 4 and w.cls = 'A'),
           sum(w.je) filter (where w.k = 1 and w.cls = 'B'), sum(w.je) filter (where w.k = 2 and w.cls = 'B'),
           sum(w.je) filter (where w.k = 3 and w.cls = 'B'), sum(w.je) filter (where w.k = 4 and w.cls = 'B'),
           coalesce(sum(w.je), 0)
      from (-- executions, each counted for the ordering and for the executing department
            select s.ks, s.k, e.cls, e.je
              from (select o.KDKS00 as kd, z.ZXKSBH as zx,
                           case when x.MZFPID in (12, 13, 14, 16) then 'A' else 'B' end as cls,
                           case when coalesce(o.SL0000, 0) = 0 then 0
                                else round(i.SL0000 * i.JJJE00 * i.SFCS00 * z.ZXCS00 / o.SL0000, 2) end as je
                      from yj_ywzxjl z
                      join YJ_YW0000 o on o.YJDJH0 = z.YJDJH0 and o.SFDJH0 > 0
                      join YJ_YWJJ00 i on i.YJDJH0 = o.YJDJH0
                      join BM_YYSFXM x on x.SFXMID = i.SFXMID and x.MZFPID in (8, 9, 10, 11, 12, 13, 14, 16)
                     where z.ZXRQ00 between AS_KSRQ00 and AS_JSRQ00
                       and (z.ZXRQ00, z.ZXSJ00) between (AS_KSRQ00, AS_KSSJ00) and (AS_JSRQ00, AS_JSSJ00)
                       and (v_item = 0 or i.SFXMID = v_item)) e
             cross join lateral (values (e.zx, case when e.zx = e.kd then 1 else 3 end),
                                        (e.kd, case when e.zx = e.kd then null else 2 end)) s(ks, k)
             where s.k is not null
            union all
            -- the charged lines each department ordered
            select m.KDKS00, 4, case when x.MZFPID in (12, 13, 14, 16) then 'A' else 'B' end, m.HJJE00
              from SF_BRFY00 d
              join SF_FYMX00 m on m.DJH000 = d.DJH000
              join BM_YYSFXM x on x.SFXMID = m.XMBH00 and x.MZFPID in (8, 9, 10, 11, 12, 13, 14, 16)
             where (d.CZRQ00, d.CZSJ00) between (AS_KSRQ00, AS_KSSJ00) and (AS_JSRQ00, AS_JSSJ00)
               and (v_item = 0 or m.XMBH00 = v_item)) w
      left join BM_BMBM00 b on b.BMBH00 = w.ks
     where w.ks is not null
       and (v_yy = '%' or rtrim(b.YYID00) = rtrim(v_yy))
       and (v_dept = 0 or w.ks = v_dept)
     group by grouping sets ((w.ks), ())
    having count(*) > 0;
end $$;
CALL kv_grant('SP_SF_MZKSHS_TJ0000', 'definer');

-- The doctors' partial workload: per ordering department (0 the lines without one, 999999999 the
-- total) and per department and doctor (SFXM99 the doctor, 0 on the department rows) the amounts of
-- the accounting items of level AS_HSLB00 ("1" two-character, "2" four-character codes), numbered
-- in the statistics order into SFXM01 to SFXM75 and SFXM87 to SFXM98; the caption map names each
-- column's code. AS_KSBH00 one department, -1 all.
create procedure SP_SF_MZYSBFGZLTJ(AS_KSRQ00 varchar, AS_KSSJ00 varchar, AS_JSRQ00 varchar, AS_JSSJ00 varchar,
                                   AS_KSBH00 numeric, AS_HSLB00 varchar, inout AD_ID0000 numeric default null,
                                   inout AD_YHMSG0 varchar default null, inout AD_SYSMSG varchar default null)
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    v_len integer := case when trim(AS_HSLB00) = '2' then 4 else 2 end;
    v_cols text := '';
    v_sums text := '';
    c record;
begin
    perform kv_require_module('Action_TJ_MZYSBFGZLTJ');
    AD_ID0000 := 0; AD_YHMSG0 := ''; AD_SYSMSG := '';
    AD_YHMSG0 := coalesce(kv_report_period_error(AS_KSRQ00, AS_KSSJ00, AS_JSRQ00, AS_JSSJ00), '');
    if AD_YHMSG0 <> '' then AD_SYSMSG := concat(AS_KSRQ00, ' ', AS_KSSJ00, '-', AS_JSRQ00, ' ', AS_JSSJ00); return; end if;
    create temp table if not exists kv_bfgzl_lines (ks integer, ys integer, code varchar, je numeric) on commit drop;
    truncate kv_bfgzl_lines;
    insert into kv_bfgzl_lines
    select coalesce(m.KDKS00, 0), coalesce(m.KDYS00, 0), substr(x.HSXMBH, 1, v_len), m.HJJE00
      from SF_BRFY00 d join SF_FYMX00 m on m.DJH000 = d.DJH000
      left join BM_YYSFXM x on x.SFXMID = m.XMBH00
     where (d.CZRQ00, d.CZSJ00) between (AS_KSRQ00, AS_KSSJ00) and (AS_JSRQ00, AS_JSSJ00)
       and (coalesce(AS_KSBH00, -1) = -1 or m.KDKS00 = AS_KSBH00);
    create temp table if not exists kv_bfgzl_columns (n integer, code varchar) on commit drop;
    truncate kv_bfgzl_columns;
    insert into kv_bfgzl_columns
    select case when p <= 75 then p else p + 11 end, code
      from (select row_number() over (order by min(coalesce(nullif(trim(o.XLH000), '')::integer, 99999)), l.code)::integer as p, l.code
              from kv_bfgzl_lines l left join BM_PARAMS o on trim(o.BH0000) = l.code
             where length(l.code) = v_len group by l.code) t;
    if (select max(n) from kv_bfgzl_columns) > 98 then
        AD_YHMSG0 := '核算项目超过87个!'; AD_SYSMSG := concat('AS_HSLB00=', AS_HSLB00); return;
    end if;
    for c in select n, code from kv_bfgzl_columns order by n loop
        v_cols := v_cols || format(', SFXM%s', lpad(c.n::text, 2, '0'));
        v_sums := v_sums || format(', sum(l.je) filter (where l.code = %L)', c.code);
    end loop;
    AD_ID0000 := nextval('SQ_BM_YYSFTJ_ID0000');
    execute format('insert into BM_YYSFTJ (ID0000, BMBH00, SFXM99, XMHJ00%s)
                    select $1, case when grouping(l.ks) = 1 then 999999999 else l.ks end,
                           case when grouping(l.ys) = 1 then 0 else l.ys end, coalesce(sum(l.je), 0)%s
                      from kv_bfgzl_lines l
                     group by grouping sets ((l.ks, l.ys), (l.ks), ())
                    -- lines without a doctor count in their department only
                    having count(*) > 0 and not (grouping(l.ys) = 0 and l.ys = 0)', v_cols, v_sums)
      using AD_ID0000;
    insert into BM_GHKSTJ_KSDY00 (ID0000, BH0000, GHKSMC, GHKSBH)
    select AD_ID0000, lpad(n::text, 2, '0'), code, n from kv_bfgzl_columns;
end $$;
CALL kv_grant('SP_SF_MZYSBFGZLTJ', 'definer');

-- The doctors' computer use: per doctor a row of the period's figures (LB0000 1, "合计") and one of
-- the average per day with work (LB0000 2, "日均"): charged visits, prescriptions (documents with
-- drug lines), treatment items (lines of other items), insured patients and their prescriptions and
-- items, and the herbal, Western and patent-medicine lines.
create procedure SP_SF_YSDNSYQK_EDIT00(AS_KSRQ00 varchar, AS_KSSJ00 varchar, AS_JSRQ00 varchar, AS_JSSJ00 varchar,
                                       inout AS_ID0000 numeric default null, inout AS_YHMSG0 varchar default null,
                                       inout AS_SYSMSG varchar default null)
language plpgsql security definer set search_path = public, pg_temp as $$
begin
    perform kv_require_module('Action_tj_ysdnsyqktj');
    AS_ID0000 := 0; AS_YHMSG0 := ''; AS_SYSMSG := '';
    AS_YHMSG0 := coalesce(kv_report_period_error(AS_KSRQ00, AS_KSSJ00, AS_JSRQ00, AS_JSSJ00), '');
    if AS_YHMSG0 <> '' then AS_SYSMSG := concat(AS_KSRQ00, ' ', AS_KSSJ00, '-', AS_JSRQ00, ' ', AS_JSSJ00); return; end if;
    AS_ID0000 := nextval('SQ_BM_YYSFTJ_ID0000');
    insert into BM_SFYGZL_TEMP00 (id0000, YGBH00, LB0000, SRLX00, SFRC00, CFSL00, ZLXMSL, YBRS00, YBCFS0, YBZLXM, CYS000, XYS000, ZYS000)
    select AS_ID0000, t.ys, k.lb, case k.lb when 1 then '合计' else '日均' end,
           round(t.visits / k.d), round(t.rx / k.d), round(t.items / k.d), round(t.insured / k.d),
           round(t.insured_rx / k.d), round(t.insured_items / k.d), round(t.herbal / k.d), round(t.western / k.d),
           round(t.patent / k.d)
      from (select l.ys, count(distinct l.visit) as visits, count(distinct l.doc) filter (where l.drug) as rx,
                   count(*) filter (where not l.drug) as items,
                   count(distinct l.patient) filter (where l.insured) as insured,
                   count(distinct l.doc) filter (where l.drug and l.insured) as insured_rx,
                   count(*) filter (where not l.drug and l.insured) as insured_items,
                   count(*) filter (where l.fp like '%草药%') as herbal, count(*) filter (where l.fp like '%西药%') as western,
                   count(*) filter (where l.fp like '%中成药%') as patent, count(distinct l.rq) as days
              from (select m.KDYS00 as ys, d.MZID00 as visit, d.DJH000 as doc, d.BRID00 as patient, d.CZRQ00 as rq,
                           coalesce(f.XMMC00, '') as fp, coalesce(f.XMMC00 like '%药%', false) as drug,
                           coalesce(p.YBLB00, '0') <> '0' as insured
                      from SF_BRFY00 d join SF_FYMX00 m on m.DJH000 = d.DJH000
                      left join BM_YYSFXM x on x.SFXMID = m.XMBH00 left join BM_FPXM00 f on f.FPXMID = x.MZFPID
                      left join BM_BRXXB0 p on p.BRID00 = d.BRID00
                     where (d.CZRQ00, d.CZSJ00) between (AS_KSRQ00, AS_KSSJ00) and (AS_JSRQ00, AS_JSSJ00)
                       and m.KDYS00 is not null) l
             group by l.ys) t
     cross join lateral (values (1, 1::numeric), (2, greatest(t.days, 1)::numeric)) k(lb, d);
end $$;
CALL kv_grant('SP_SF_YSDNSYQK_EDIT00', 'definer');

-- The prescribed herbal share of a doctor (0 for a TCM doctor's own ratio, 1 for a TCM and Western
-- doctor's): the system parameters SF_ZYYSGDBL and SF_ZXYSGDBL (shares, default 0.60 and 0.30).
create function SF_SF_KSGDBL(a_ksbh numeric, a_key numeric, a_ysbh numeric, a_kind numeric) returns numeric
language sql stable security definer set search_path = public, pg_temp as $$
    select coalesce((select nullif(trim(VALUE0), '')::numeric from XT_XTCS00
                      where NAME00 = case when a_kind = 0 then 'SF_ZYYSGDBL' else 'SF_ZXYSGDBL' end
                        and trim(VALUE0) ~ '^[0-9]+(\.[0-9]+)?$' limit 1),
                    case when a_kind = 0 then 0.60 else 0.30 end)
$$;
CALL kv_grant('SF_SF_KSGDBL', 'definer');

-- The herbal-prescription share per department, doctor and registration category: SFXM01 the
-- ordering department, SFXM02 the doctor, SFXM03 the visit's category, SFXM13 the doctor's kind,
-- SFXM04 prescriptions with herbal lines, SFXM05 other drug prescriptions, XMHJ00 both, SFXM06 the
-- herbal share (0 to 1). AS_KSBH00, AS_GHLB00 one department or category, -1 all.
create procedure SP_SF_GZLTJ2(AS_KSRQ00 varchar, AS_JSRQ00 varchar, AS_KSSJ00 varchar, AS_JSSJ00 varchar,
                              AS_KSBH00 varchar, AS_GHLB00 varchar, inout AD_ID0000 numeric default null,
                              inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null)
language plpgsql security definer set search_path = public, pg_temp as $$
begin
    perform kv_require_module('Action_SF_YSGZLTJ');
    AD_ID0000 := 0; AS_YHMSG0 := ''; AS_SYSMSG := '';
    AS_YHMSG0 := coalesce(kv_report_period_error(AS_KSRQ00, AS_KSSJ00, AS_JSRQ00, AS_JSSJ00), '');
    if AS_YHMSG0 <> '' then AS_SYSMSG := concat(AS_KSRQ00, ' ', AS_KSSJ00, '-', AS_JSRQ00, ' ', AS_JSSJ00); return; end if;
    AD_ID0000 := nextval('SQ_BM_YYSFTJ_ID0000');
    insert into BM_YYSFTJ (ID0000, BMBH00, SFXM01, SFXM02, SFXM03, SFXM13, SFXM04, SFXM05, XMHJ00, SFXM06)
    select AD_ID0000, 0, t.ks, t.ys, t.lb, coalesce(nullif(y.YSFLBH, '')::numeric, 9),
           count(*) filter (where t.herbal), count(*) filter (where not t.herbal), count(*),
           round(count(*) filter (where t.herbal)::numeric / count(*), 4)
      from (select m.KDKS00 as ks, m.KDYS00 as ys, nullif(r.GHLB00, '')::numeric as lb, d.DJH000,
                   bool_or(f.XMMC00 like '%草药%') as herbal
              from SF_BRFY00 d join SF_FYMX00 m on m.DJH000 = d.DJH000
              join BM_YYSFXM x on x.SFXMID = m.XMBH00 join BM_FPXM00 f on f.FPXMID = x.MZFPID and f.XMMC00 like '%药%'
              left join SF_BRXXB0 r on r.GHID00 = d.MZID00
             where (d.CZRQ00, d.CZSJ00) between (AS_KSRQ00, AS_KSSJ00) and (AS_JSRQ00, AS_JSSJ00)
               and m.KDKS00 is not null and m.KDYS00 is not null
               and (coalesce(nullif(trim(AS_KSBH00), ''), '-1') = '-1' or m.KDKS00::text = trim(AS_KSBH00))
               and (coalesce(nullif(trim(AS_GHLB00), ''), '-1') = '-1' or r.GHLB00 = trim(AS_GHLB00))
             group by m.KDKS00, m.KDYS00, r.GHLB00, d.DJH000) t
      left join BM_YGBM00 y on y.YGBH00 = t.ys
     group by t.ks, t.ys, t.lb, y.YSFLBH;
end $$;
CALL kv_grant('SP_SF_GZLTJ2', 'definer');

-- Specialty workload into BM_GHKSTJ: per specialty (of the ordering doctor's schedule; BEIZHU its code,
-- "~" the lines of no specialty) a row with DYID00 1 and the specialty's name in GHRQ00, then one row
-- per ordering department (DYID00 the department) and, at the end, the total (DYID00 0, GHRQ00
-- '合计'); one column per invoice item or accounting item (as_TJFS00 "0", "1", "2"; the caption map
-- names each), XMHJ00 the row total, GHKS99 the visits. as_TJLB00 the payment (1 cash, 2 the
-- account, 3 other, 0 all); AS_FYFSLB the part (1 self-paid, 2 on account, 3 reduced, 0 the
-- amount); as_SJLB00 "1" the settlement's moment, else the charge's; as_KSMC00 a department's name
-- or "所有科室"; as_ZKBH00 a specialty, -1 all.
create procedure SP_SF_MZZKGH_TJ0000(as_KSRQ00 varchar, as_KSSJ00 varchar, as_JSRQ00 varchar, as_JSSJ00 varchar,
                                     as_TJLB00 varchar, AS_FYFSLB varchar, as_SJLB00 varchar, as_TJFS00 varchar,
                                     AS_YJHSXM varchar, as_KSMC00 varchar, as_ZKBH00 numeric,
                                     inout ad_ID0000 numeric default null, inout as_YHMSG0 varchar default null,
                                     inout as_SYSMSG varchar default null)
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    v_kind varchar := coalesce(trim(as_TJFS00), '0');
    v_cols text := '';
    v_sums text := '';
    c record;
begin
    perform kv_require_module('Action_BB_MZZKGHTJ');
    ad_ID0000 := 0; as_YHMSG0 := ''; as_SYSMSG := '';
    as_YHMSG0 := coalesce(kv_report_period_error(as_KSRQ00, as_KSSJ00, as_JSRQ00, as_JSSJ00), '');
    if as_YHMSG0 <> '' then as_SYSMSG := concat(as_KSRQ00, ' ', as_KSSJ00, '-', as_JSRQ00, ' ', as_JSSJ00); return; end if;
    if v_kind not in ('0', '1', '2') then as_YHMSG0 := '统计方式不正确!'; as_SYSMSG := concat('as_TJFS00=', as_TJFS00); return; end if;
    create temp table if not exists kv_zkgh_lines (zk varchar, ks integer, code varchar, je numeric, visit numeric) on commit drop;
    truncate kv_zkgh_lines;
    insert into kv_zkgh_lines
    select coalesce((select min(p.YSZKBH) from SF_YSPBB0 p where p.YSYGBH = m.KDYS00 and p.YSKSBH = m.KDKS00), '~'),
           m.KDKS00,
           case v_kind when '0' then f.BH0000::text when '1' then substr(x.HSXMBH, 1, 2) else substr(x.HSXMBH, 1, 4) end,
           case coalesce(trim(AS_FYFSLB), '0') when '1' then m.ZFJE00 when '2' then m.JZJE00 when '3' then m.JMJE00 else m.HJJE00 end,
           d.MZID00
      from SF_BRFY00 d
      join SF_FYMX00 m on m.DJH000 = d.DJH000
      left join BM_YYSFXM x on x.SFXMID = m.XMBH00
      left join BM_FPXM00 f on f.FPXMID = x.MZFPID
      left join sf_jzb000 j on j.JZDH00 = d.JZDH00 and d.JZDH00 <> 0
     where m.KDKS00 is not null
       and case when trim(as_SJLB00) = '1'
                then (j.JZRQ00, j.JZSJ00) between (as_KSRQ00, as_KSSJ00) and (as_JSRQ00, as_JSSJ00)
                else (d.CZRQ00, d.CZSJ00) between (as_KSRQ00, as_KSSJ00) and (as_JSRQ00, as_JSSJ00) end
       and case coalesce(trim(as_TJLB00), '0') when '1' then d.JFLBID = 0 when '2' then d.JFLBID = 1
                when '3' then d.JFLBID not in (0, 1) else true end
       and (coalesce(nullif(trim(as_KSMC00), ''), '所有科室') = '所有科室'
            or m.KDKS00 in (select b.BMBH00 from BM_BMBM00 b where b.BMMC00 = trim(as_KSMC00)));
    if coalesce(as_ZKBH00, -1) <> -1 then delete from kv_zkgh_lines where zk <> as_ZKBH00::text; end if;
    create temp table if not exists kv_zkgh_columns (n integer, code varchar, mc varchar) on commit drop;
    truncate kv_zkgh_columns;
    insert into kv_zkgh_columns
    select row_number() over (order by l.code), l.code,
           case v_kind when '0' then (select min(f.XMMC00) from BM_FPXM00 f where f.BH0000::text = l.code)
                else (select min(h.HSXMMC) from bm_yyhsxm h where h.BH0000 = l.code) end
      from (select distinct code from kv_zkgh_lines where code is not null) l;
    if (select count(*) from kv_zkgh_columns) > 98 then as_YHMSG0 := '统计项目超过98个!'; return; end if;
    for c in select n, code from kv_zkgh_columns order by n loop
        v_cols := v_cols || format(', GHKS%s', lpad(c.n::text, 2, '0'));
        v_sums := v_sums || format(', sum(l.je) filter (where l.code = %L)', c.code);
    end loop;
    ad_ID0000 := nextval('SQ_BM_ghkstj_ID0000');
    execute format('insert into BM_GHKSTJ (ID0000, DYID00, GHRQ00, BEIZHU, XMHJ00, GHKS99%s)
                    select $1, case when grouping(l.zk) = 1 then 0 when grouping(l.ks) = 1 then 1 else l.ks end,
                           case when grouping(l.zk) = 1 then ''合计'' when l.zk = ''~'' then ''无专科''
                                else coalesce((select z.ZKMC00 from BM_ZKMC00 z where z.ZKBM00 = l.zk), l.zk) end,
                           case when grouping(l.zk) = 1 then ''~~'' else l.zk end,
                           coalesce(sum(l.je), 0), count(distinct l.visit)%s
                      from kv_zkgh_lines l
                     group by grouping sets ((l.zk, l.ks), (l.zk), ())
                    having count(*) > 0', v_cols, v_sums)
      using ad_ID0000;
    insert into BM_GHKSTJ_KSDY00 (ID0000, BH0000, GHKSMC, GHKSBH)
    select ad_ID0000, lpad(n::text, 2, '0'), mc, n from kv_zkgh_columns;
end $$;
CALL kv_grant('SP_SF_MZZKGH_TJ0000', 'definer');

-- The departments' daily work report into BM_GHKSTJ (rows GHRQ00 '100', XMHJ00 the row order): three
-- lists side by side, each ending in its total row. Ward (BEIZH1, GHKS02-GHKS07 and GHKS13, GHKS01
-- 9999 on its total): the outpatient database keeps inpatient stays without ward or department, so
-- its one row is the total, GHKS02 the patients in hospital at the end date. Outpatient (BEIZH2,
-- GHKS08 the registrations net of cancellations, GHKS11 9999 on its total); auxiliary departments
-- (BEIZH3, GHKS09 the executions of their orders, GHKS10 9999 on its total). GHKS88 the row count.
create procedure SP_SF_MZZYKSGZRB(as_TJRQ00 varchar, as_JSRQ00 varchar, inout ad_ID0000 numeric default null,
                                  inout as_YHMSG0 varchar default null, inout as_SYSMSG varchar default null)
language plpgsql security definer set search_path = public, pg_temp as $$
begin
    perform kv_require_module('Action_TJ_GKSGZRBB');
    ad_ID0000 := 0; as_YHMSG0 := ''; as_SYSMSG := '';
    as_YHMSG0 := coalesce(kv_report_period_error(as_TJRQ00, '00:00:00', as_JSRQ00, '23:59:59'), '');
    if as_YHMSG0 = '' and as_JSRQ00 < as_TJRQ00 then as_YHMSG0 := '结束日期不能早于开始日期!'; end if;
    if as_YHMSG0 <> '' then as_SYSMSG := concat(as_TJRQ00, '-', as_JSRQ00); return; end if;
    ad_ID0000 := nextval('SQ_BM_ghkstj_ID0000');
    with ward as (
        select 1 as n, '合计'::varchar as mc, 9999 as total,
               (select count(*) from ZY_BRXXB0 z where z.RYRQ00 <= as_JSRQ00 and (z.CYRQ00 is null or z.CYRQ00 > as_JSRQ00)) as brs
    ), outpatient as (
        select row_number() over (order by grouping(v.GHKS00), min(b.PXXH00), v.GHKS00) as n,
               case when grouping(v.GHKS00) = 1 then '合计' else coalesce(trim(min(b.BMMC00)), trim(min(v.GHKSMC))) end as mc,
               case when grouping(v.GHKS00) = 1 then 9999 end as total, coalesce(sum(v.GHCS00), 0) as rs
          from VW_SF_GHLSXX v left join BM_BMBM00 b on b.BMBH00 = v.GHKS00
         where v.CZRQ00 between as_TJRQ00 and as_JSRQ00 and v.GHKS00 is not null
         group by grouping sets ((v.GHKS00), ())
    ), auxiliary as (
        select row_number() over (order by grouping(x.ZXKSBH), min(b.PXXH00), x.ZXKSBH) as n,
               case when grouping(x.ZXKSBH) = 1 then '合计' else coalesce(trim(min(b.BMMC00)), x.ZXKSBH::text) end as mc,
               case when grouping(x.ZXKSBH) = 1 then 9999 end as total, count(*) as rc
          from yj_ywzxjl x left join BM_BMBM00 b on b.BMBH00 = x.ZXKSBH
         where x.ZXRQ00 between as_TJRQ00 and as_JSRQ00 and x.ZXKSBH is not null
         group by grouping sets ((x.ZXKSBH), ())
    ), lines as (
        select g.n from generate_series(1, greatest((select max(n) from ward), (select coalesce(max(n), 0) from outpatient),
                                                    (select coalesce(max(n), 0) from auxiliary))) g(n)
    )
    insert into BM_GHKSTJ (ID0000, GHRQ00, XMHJ00, BEIZH1, GHKS01, GHKS02, GHKS03, GHKS04, GHKS05, GHKS06, GHKS07, GHKS13,
                           BEIZH2, GHKS08, GHKS11, BEIZH3, GHKS09, GHKS10, GHKS88)
    select ad_ID0000, '100', r.n, w.mc, w.total, w.brs, case when w.n is not null then 0 end, case when w.n is not null then 0 end,
           case when w.n is not null then 0 end, case when w.n is not null then 0 end, case when w.n is not null then 0 end,
           case when w.n is not null then 0 end,
           o.mc, o.rs, o.total, a.mc, a.rc, a.total, (select count(*) from lines)
      from lines r left join ward w on w.n = r.n left join outpatient o on o.n = r.n left join auxiliary a on a.n = r.n;
end $$;
CALL kv_grant('SP_SF_MZZYKSGZRB', 'definer');
