-- The income summaries on the report frame: department income summary, cash-income audit,
-- department income daily, income summary daily, outpatient income, department item statistics
-- and patient fees. Each run checks its period and filters, then writes its batch in a few
-- set-based statements over the fee lines of the bound (CZRQ00, CZSJ00) range (or the
-- settlements' (JZRQ00, JZSJ00) range), never a loop over departments or items.

-- A period's bounds and their order; null when they are sound.
create function kv_income_period_check(a_ksrq varchar, a_kssj varchar, a_jsrq varchar, a_jssj varchar)
returns varchar language sql immutable as $$
    select coalesce(kv_report_period_error(a_ksrq, a_kssj, a_jsrq, a_jssj),
                    case when (a_ksrq, a_kssj) > (a_jsrq, a_jssj) then '开始时间不能晚于结束时间!' end)
$$;
CALL kv_grant('kv_income_period_check', 'owner');

-- The amount of a line by fee kind: "0" all, "1" self-paid, "2" on account, "3" reductions.
create function kv_income_fee(a_kind varchar, a_hjje numeric, a_zfje numeric, a_jzje numeric, a_jmje numeric)
returns numeric language sql immutable parallel safe as $$
    select case a_kind when '1' then a_zfje when '2' then a_jzje when '3' then a_jmje else a_hjje end
$$;
CALL kv_grant('kv_income_fee', 'owner');

-- The statistics category of a document's account: "0" all, "1" cash, "2" the prepayment
-- account, "3" every other account ("记账").
create function kv_income_category(a_tjlb varchar, a_jflbid integer) returns boolean
language sql immutable parallel safe as $$
    select case coalesce(nullif(trim(a_tjlb), ''), '0')
               when '1' then a_jflbid = 0 when '2' then a_jflbid = 1
               when '3' then coalesce(a_jflbid, -1) not in (0, 1) else true end
$$;
CALL kv_grant('kv_income_category', 'owner');

-- A cashier the report names: the text "name_login" matched whole against ZWXM00 || '_' ||
-- XKH000 (so a name holding "_" works), else a name that only one operator has; null for all
-- cashiers (blank, "0", "所有收费员"), -1 for a text no operator answers to.
create function kv_income_cashier(a_text varchar) returns numeric language sql stable as $$
    select case when coalesce(trim(a_text), '') in ('', '0', '所有收费员') then null
                else coalesce((select min(y.YGBH00) from VW_SF_SFY000 y
                                where concat(trim(y.ZWXM00), '_', trim(y.XKH000)) = trim(a_text)),
                              (select min(y.YGBH00) from VW_SF_SFY000 y where trim(y.ZWXM00) = trim(a_text)
                               having count(*) = 1),
                              -1) end
$$;
CALL kv_grant('kv_income_cashier', 'owner');

-- A department the report names: null for all ("所有科室" or blank), -1 for a name no department has.
create function kv_income_department(a_text varchar) returns numeric language sql stable as $$
    select case when coalesce(trim(a_text), '') in ('', '所有科室', '-1') then null
                else coalesce((select min(k.BMBH00) from VW_SF_KSSRMC k where trim(k.BMMC00) = trim(a_text)),
                              (select min(b.BMBH00) from BM_BMBM00 b where trim(b.BMMC00) = trim(a_text)), -1) end
$$;
CALL kv_grant('kv_income_department', 'owner');

-- The column number of a class code among the level's classes: invoice items by their own
-- number (1-99), accounting items by their place in code order; 0 where a line has no column
-- (its amount still counts in the row total and in column 00, so the columns add up to it).
create function kv_income_classes(a_level integer, a_parent varchar default '00')
returns table (n integer, code varchar, caption varchar) language sql stable as $$
    select f.BH0000, f.BH0000::varchar, min(f.XMMC00)::varchar from BM_FPXM00 f
     where a_level = 0 and f.BH0000 between 1 and 99 group by f.BH0000
    union all
    select row_number() over (order by h.BH0000)::integer, h.BH0000, h.HSXMMC
      from bm_yyhsxm h
     where a_level > 0
       and length(h.BH0000) = case when a_level = 1 and coalesce(a_parent, '00') = '00' then 2 else 4 end
       and (coalesce(a_parent, '00') = '00' or h.BH0000 like a_parent || '%')
$$;
CALL kv_grant('kv_income_classes', 'owner');

-- The lines of a period with their class code at a level (0 the invoice item's number, 1 the
-- first-level and 2 the second-level accounting code, 3 the first level under a chosen item is
-- its second level); $1-$4 the period, `a_settled` the settlements' moment instead of the
-- documents'. Only the joins the level needs.
create function kv_income_lines(a_level integer, a_settled boolean) returns text language sql immutable as $$
    select 'select l.*, ' || case a_level when 0 then 'fp.BH0000::varchar' else 'h.BH0000' end || ' as cls
              from VW_SF_SRMX00 l'
        || case when a_settled then ' join sf_jzb000 j on j.JZDH00 = l.JZDH00 and l.JZDH00 <> 0' else '' end
        || case when a_level = 0 then ' left join BM_FPXM00 fp on fp.FPXMID = l.FPXMID'
                else ' left join BM_YYSFXM x on x.SFXMID = l.XMBH00 left join bm_yyhsxm h on h.BH0000 = '
                     || case when a_level = 1 then 'substr(x.HSXMBH, 1, 2)' else 'substr(x.HSXMBH, 1, 4) and length(x.HSXMBH) >= 4' end
           end
        || case when a_settled then ' where (j.JZRQ00, j.JZSJ00) >= ($1::varchar, $2::varchar)
                                      and (j.JZRQ00, j.JZSJ00) <= ($3::varchar, $4::varchar)'
                else ' where (l.CZRQ00, l.CZSJ00) >= ($1::varchar, $2::varchar)
                         and (l.CZRQ00, l.CZSJ00) <= ($3::varchar, $4::varchar)' end
$$;
CALL kv_grant('kv_income_lines', 'owner');

-- The select list of filtered sums into value columns `prefix`nn for the classes of
-- kv_income_cols (n, code): one sum per class plus column 00 for the lines without a column.
create function kv_income_pivot(a_prefix text, a_amount text, a_width integer default 2,
                                out o_cols text, out o_sums text) language plpgsql as $$
declare
    c record;
begin
    o_cols := ''; o_sums := '';
    for c in select n, code from kv_income_cols order by n loop
        o_cols := o_cols || format(', %s%s', a_prefix, lpad(c.n::text, a_width, '0'));
        o_sums := o_sums || format(', sum(%s) filter (where r.n = %s)', a_amount, c.n);
    end loop;
end $$;
CALL kv_grant('kv_income_pivot', 'owner');

-- The classes of a run, kept for its statements.
create function kv_income_take_classes(a_level integer, a_parent varchar) returns void language plpgsql as $$
begin
    create temp table if not exists kv_income_cols (n integer, code varchar, caption varchar) on commit drop;
    truncate kv_income_cols;
    insert into kv_income_cols select * from kv_income_classes(a_level, a_parent) where n between 1 and 99;
end $$;
CALL kv_grant('kv_income_take_classes', 'owner');

-- ------------------------------------------------------------------ department income summary
-- BM_GHKSTJ: one row per department (DYID00 its number, BEIZHU '1'), the lines without one
-- (DYID00 0, "无科室"), the total (DYID00 1, "合  计", BEIZHU '9'); GHKSnn the classes, GHKS00
-- the lines of no class; XMHJ00 the row's sum. AS_TJLB00 the statistics category, AS_FYFSLB the
-- fee kind, AS_SJLB00 "1" the settlement's moment, AS_TJFS00 the level (0 invoice items, 1 and 2
-- the accounting levels), AS_YJHSXM a first-level item whose second-level items are the columns
-- ("00" none), AS_KSMC00 a department name, AS_YYID00 the departments' hospital ("0" all).
create procedure SP_SF_KSSRMX_RBB000(AS_KSRQ00 varchar, AS_KSSJ00 varchar, AS_JSRQ00 varchar, AS_JSSJ00 varchar,
                                     AS_TJLB00 varchar, AS_FYFSLB varchar, AS_SJLB00 varchar, AS_TJFS00 varchar,
                                     AS_YJHSXM varchar, AS_KSMC00 varchar, AS_YYID00 varchar,
                                     inout AD_ID0000 numeric default null, inout AS_YHMSG0 varchar default null,
                                     inout AS_SYSMSG varchar default null)
language plpgsql as $$
declare
    v_level integer;
    v_parent varchar := coalesce(nullif(trim(AS_YJHSXM), ''), '00');
    v_ks numeric := kv_income_department(AS_KSMC00);
    v_yy varchar := coalesce(nullif(trim(AS_YYID00), ''), '0');
    v_p record;
begin
    perform kv_require_module('Action_TJ_MZSR');
    AD_ID0000 := 0; AS_SYSMSG := '';
    AS_YHMSG0 := coalesce(kv_income_period_check(AS_KSRQ00, AS_KSSJ00, AS_JSRQ00, AS_JSSJ00), '');
    if AS_YHMSG0 <> '' then AS_SYSMSG := concat(AS_KSRQ00, ' ', AS_KSSJ00, '-', AS_JSRQ00, ' ', AS_JSSJ00); return; end if;
    if coalesce(trim(AS_TJFS00), '') not in ('0', '1', '2') then
        AS_YHMSG0 := '统计方式不正确!'; AS_SYSMSG := concat('AS_TJFS00=', AS_TJFS00); return;
    end if;
    if v_ks = -1 then AS_YHMSG0 := '科室[' || trim(AS_KSMC00) || ']不存在!'; AS_SYSMSG := 'AS_KSMC00'; return; end if;
    v_level := trim(AS_TJFS00)::integer;
    if v_level <> 1 then v_parent := '00'; end if;
    perform kv_income_take_classes(v_level, v_parent);
    select * into v_p from kv_income_pivot('GHKS', 'r.je');
    AD_ID0000 := nextval('SQ_BM_ghkstj_ID0000');
    -- the sums by department and class in one pass, then the rows and the total from them
    drop table if exists kv_income_mx;
    execute format('create temp table kv_income_mx on commit drop as
                    select l.KDKS00 as ks, coalesce(c.n, 0) as n,
                           sum(kv_income_fee($5, l.HJJE00, l.ZFJE00, l.JZJE00, l.JMJE00)) as je
                      from (%s) l left join kv_income_cols c on c.code = l.cls
                     where kv_income_category($6, l.JFLBID)
                       and ($7::numeric is null or l.KDKS00 = $7)
                       and ($8 = ''0'' or l.KDKS00 in (select b.BMBH00 from BM_BMBM00 b where rtrim(b.YYID00) = rtrim($8)))
                       and ($9 = ''00'' or l.cls like $9 || ''%%'')
                     group by 1, 2',
                   kv_income_lines(case when v_level = 1 and v_parent <> '00' then 2 else v_level end,
                                   coalesce(trim(AS_SJLB00), '0') = '1'))
      using AS_KSRQ00, AS_KSSJ00, AS_JSRQ00, AS_JSSJ00, coalesce(trim(AS_FYFSLB), '0'), AS_TJLB00, v_ks, v_yy, v_parent;
    execute format('insert into BM_GHKSTJ (ID0000, DYID00, GHRQ00, XMHJ00, BEIZHU, GHKS00%s)
                    select $1, case when grouping(r.ks) = 1 then 1 when r.ks = 0 then 0 else r.ks end,
                           case when grouping(r.ks) = 1 then ''合  计'' when r.ks = 0 then ''无科室'' end,
                           coalesce(sum(r.je), 0), case when grouping(r.ks) = 1 then ''9'' when r.ks = 0 then ''8'' else ''1'' end,
                           sum(r.je) filter (where r.n = 0)%s
                      from kv_income_mx r group by grouping sets ((r.ks), ()) having count(*) > 0', v_p.o_cols, v_p.o_sums)
      using AD_ID0000;
    insert into BM_GHKSTJ_KSDY00 (ID0000, BH0000, GHKSMC, GHKSBH)
    select AD_ID0000, lpad(c.n::text, 2, '0'), c.caption, c.n from kv_income_cols c
    union all
    select AD_ID0000, '00', '其它', 0 from kv_income_mx where n = 0 having count(*) > 0;
    drop table kv_income_mx;
end $$;
CALL kv_grant('SP_SF_KSSRMX_RBB000', 'definer');

-- ------------------------------------------------------------------ cashier cash-income audit
-- BM_GHKSTJ: one row per invoice item (GHRQ00 its name, DYID00 its number; 0 the lines without
-- one), the total (DYID00 9999999999, "合  计"); one column per cashier (GHKSnn, caption his
-- name and login id), XMHJ00 the row's sum. Cash income is the cash part (ZFJE00) of the lines of
-- cash documents the cashier entered in the period. AS_SFY000 "所有收费员" or one cashier as
-- "name_login"; as_YYID00 the hospital of the lines' departments ("0" all).
create procedure SP_SF_JKKJXX_TJ0000(AS_KSRQ00 varchar, AS_JSRQ00 varchar, AS_KSSJ00 varchar, AS_JSSJ00 varchar,
                                     AS_SFY000 varchar, as_YYID00 varchar,
                                     inout AD_ID0000 numeric default null, inout AS_YHMSG0 varchar default null,
                                     inout AS_SYSMSG varchar default null)
language plpgsql as $$
declare
    v_czy numeric := kv_income_cashier(AS_SFY000);
    v_yy varchar := coalesce(nullif(trim(as_YYID00), ''), '0');
    v_p record;
begin
    perform kv_require_module('Action_BB_XJSRSHB', 'Action_SF_SFYJK0');
    AD_ID0000 := 0; AS_SYSMSG := '';
    AS_YHMSG0 := coalesce(kv_income_period_check(AS_KSRQ00, AS_KSSJ00, AS_JSRQ00, AS_JSSJ00), '');
    if AS_YHMSG0 <> '' then AS_SYSMSG := concat(AS_KSRQ00, ' ', AS_KSSJ00, '-', AS_JSRQ00, ' ', AS_JSSJ00); return; end if;
    if v_czy = -1 then AS_YHMSG0 := '收费员[' || trim(AS_SFY000) || ']不存在!'; AS_SYSMSG := 'AS_SFY000'; return; end if;
    AD_ID0000 := nextval('SQ_BM_ghkstj_ID0000');
    drop table if exists kv_income_xj;
    execute format('create temp table kv_income_xj on commit drop as
                    select coalesce(l.cls::numeric, 0) as item, coalesce(l.CZY000, 0) as czy, sum(l.ZFJE00) as je
                      from (%s) l
                     where l.JFLBID = 0 and ($5::numeric is null or l.CZY000 = $5)
                       and ($6 = ''0'' or l.KDKS00 in (select b.BMBH00 from BM_BMBM00 b where rtrim(b.YYID00) = rtrim($6)))
                     group by 1, 2', kv_income_lines(0, false))
      using AS_KSRQ00, AS_KSSJ00, AS_JSRQ00, AS_JSSJ00, v_czy, v_yy;
    create temp table if not exists kv_income_cols (n integer, code varchar, caption varchar) on commit drop;
    truncate kv_income_cols;
    insert into kv_income_cols
    select row_number() over (order by c.czy)::integer, c.czy::varchar,
           coalesce((select concat(trim(y.ZWXM00), '_', trim(y.XKH000)) from VW_SF_SFY000 y where y.YGBH00 = c.czy),
                    '未知收费员')
      from (select distinct czy from kv_income_xj) c;
    if (select count(*) from kv_income_cols) > 99 then
        AS_YHMSG0 := '收费员超过99人,请缩小统计范围!'; AS_SYSMSG := ''; AD_ID0000 := 0; return;
    end if;
    select * into v_p from kv_income_pivot('GHKS', 'r.je');
    execute format('insert into BM_GHKSTJ (ID0000, DYID00, GHRQ00, XMHJ00, BEIZHU%s)
                    select $1, case when grouping(r.item) = 1 then 9999999999 else r.item end,
                           case when grouping(r.item) = 1 then ''合  计''
                                else coalesce((select min(f.XMMC00) from BM_FPXM00 f where f.BH0000 = r.item), ''其它'') end,
                           coalesce(sum(r.je), 0), null%s
                      from (select x.item, c.n, x.je from kv_income_xj x join kv_income_cols c on c.code = x.czy::varchar) r
                     group by grouping sets ((r.item), ()) having count(*) > 0', v_p.o_cols, v_p.o_sums)
      using AD_ID0000;
    insert into BM_GHKSTJ_KSDY00 (ID0000, BH0000, GHKSMC, GHKSBH)
    select AD_ID0000, lpad(c.n::text, 2, '0'), c.caption, c.code::numeric from kv_income_cols c;
    drop table kv_income_xj;
end $$;
CALL kv_grant('SP_SF_JKKJXX_TJ0000', 'definer');

-- ------------------------------------------------------------------ patient fees
-- BM_GHKSTJ: one row per patient (DYID00 BRID00), per patient and day (GHRQ00 "YYYYMMDD") or
-- month ("YYYYMM"); the total DYID00 9999999999 with GHRQ00 "共n人". GHKSnn the items whose
-- code is nn (01-30 and 99: invoice items by number, first-level accounting items by their
-- two-digit code), GHKS00 the lines of any other item. AS_YBLB00 "-1" or the category code and
-- the fee class number joined by "|"; AS_BRXM00 part of the name (matched literally).
create procedure SP_SF_MZBRFY_TJ0000(AS_KSRQ00 varchar, AS_KSSJ00 varchar, AS_JSRQ00 varchar, AS_JSSJ00 varchar,
                                     AS_CZYXM0 varchar, AS_TJLB00 varchar, AS_TJFS00 varchar, AS_YBLB00 varchar,
                                     AS_YYID00 varchar, inout AD_ID0000 numeric default null,
                                     inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null,
                                     as_JBMC00 numeric default 0, AS_BRXM00 varchar default '')
language plpgsql as $$
declare
    v_czy numeric := kv_income_cashier(AS_CZYXM0);
    v_yy varchar := coalesce(nullif(trim(AS_YYID00), ''), '0');
    v_lb varchar := coalesce(nullif(trim(AS_YBLB00), ''), '-1');
    v_yblb varchar;
    v_fb integer;
    v_name varchar := coalesce(trim(AS_BRXM00), '');
    v_fs varchar := coalesce(nullif(trim(AS_TJFS00), ''), '0');
    v_cols text := '';
    v_sums text := '';
    c integer;
begin
    perform kv_require_module('Action_TJ_BRFYTJ');
    AD_ID0000 := 0; AS_SYSMSG := '';
    AS_YHMSG0 := coalesce(kv_income_period_check(AS_KSRQ00, AS_KSSJ00, AS_JSRQ00, AS_JSSJ00), '');
    if AS_YHMSG0 <> '' then AS_SYSMSG := concat(AS_KSRQ00, ' ', AS_KSSJ00, '-', AS_JSRQ00, ' ', AS_JSSJ00); return; end if;
    if v_czy = -1 then AS_YHMSG0 := '收费员[' || trim(AS_CZYXM0) || ']不存在!'; AS_SYSMSG := 'AS_CZYXM0'; return; end if;
    if v_fs not in ('0', '1', '2') then AS_YHMSG0 := '统计方式不正确!'; AS_SYSMSG := concat('AS_TJFS00=', AS_TJFS00); return; end if;
    if v_lb <> '-1' then
        if v_lb !~ '^[^|]+\|-?[0-9]{1,9}$' then
            AS_YHMSG0 := '投保类别不正确!'; AS_SYSMSG := concat('AS_YBLB00=', AS_YBLB00); return;
        end if;
        v_yblb := split_part(v_lb, '|', 1);
        v_fb := split_part(v_lb, '|', 2)::integer;
    end if;
    AD_ID0000 := nextval('SQ_BM_ghkstj_ID0000');
    foreach c in array array[1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25,
                             26, 27, 28, 29, 30, 99] loop
        v_cols := v_cols || format(', GHKS%s', lpad(c::text, 2, '0'));
        v_sums := v_sums || format(', sum(r.je) filter (where r.cls = %L)', lpad(c::text, 2, '0'));
    end loop;
    -- the patients counted as integers (BRID00 is numeric(12)): their distinct count sorts machine words
    drop table if exists kv_income_br;
    execute format('create temp table kv_income_br on commit drop as
                    select l.BRID00 as brid, case $5 when ''1'' then l.CZRQ00 when ''2'' then left(l.CZRQ00, 6) end as rq,
                           case when $10 = 0 then lpad(l.cls, 2, ''0'') else l.cls end as cls, sum(l.HJJE00) as je
                      from (%s) l join BM_BRXXB0 p on p.BRID00 = l.BRID00
                     where kv_income_category($6, l.JFLBID)
                       and ($7::numeric is null or l.CZY000 = $7)
                       and ($8 = ''0'' or l.KDKS00 in (select b.BMBH00 from BM_BMBM00 b where rtrim(b.YYID00) = rtrim($8)))
                       and ($9::varchar is null or (p.YBLB00 = $9 and p.FBBH00 = $11))
                       and ($12 = '''' or strpos(p.BRXM00, $12) > 0)
                     group by 1, 2, 3',
                   kv_income_lines(case when coalesce(as_JBMC00, 0) = 1 then 1 else 0 end, false))
      using AS_KSRQ00, AS_KSSJ00, AS_JSRQ00, AS_JSSJ00, v_fs, AS_TJLB00, v_czy, v_yy, v_yblb,
            coalesce(as_JBMC00, 0)::integer, v_fb, v_name;
    execute format('insert into BM_GHKSTJ (ID0000, DYID00, GHRQ00, XMHJ00, GHKS00%s)
                    select $1, case when grouping(r.brid) = 1 then 9999999999 else r.brid end,
                           case when grouping(r.brid) = 1 then ''共'' || count(distinct r.brid::bigint) || ''人'' else r.rq end,
                           coalesce(sum(r.je), 0),
                           sum(r.je) filter (where r.cls is null or r.cls not in (%s))%s
                      from kv_income_br r group by grouping sets ((r.brid, r.rq), ()) having count(*) > 0',
                   v_cols, '''01'',''02'',''03'',''04'',''05'',''06'',''07'',''08'',''09'',''10'',''11'',''12'',''13'',''14'',''15'','
                           '''16'',''17'',''18'',''19'',''20'',''21'',''22'',''23'',''24'',''25'',''26'',''27'',''28'',''29'',''30'',''99''',
                   v_sums)
      using AD_ID0000;
    drop table kv_income_br;
end $$;
CALL kv_grant('SP_SF_MZBRFY_TJ0000', 'definer');

-- ------------------------------------------------------------------ income summary daily
-- BM_MZSRTJ: per invoice item (XMBH01 its number, three digits, so text order is number order)
-- a subtotal row " 小计" and one row per department (XMMC01 its name), XMJE01 the amount.
-- AS_KSLB00 "0" the prescribing, "1" the executing department; AS_CZYXM0 a cashier or "0".
create procedure SP_SF_KSSRHZ_RBB000(AS_KSRQ00 varchar, AS_KSSJ00 varchar, AS_JSRQ00 varchar, AS_JSSJ00 varchar,
                                     AS_TJLB00 varchar, AS_FYFSLB varchar, AS_KSLB00 varchar, AS_CZYXM0 varchar,
                                     AS_KSMC00 varchar, inout AD_ID0000 numeric default null,
                                     inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null)
language plpgsql as $$
declare
    v_czy numeric := kv_income_cashier(AS_CZYXM0);
    v_ks numeric := kv_income_department(AS_KSMC00);
begin
    perform kv_require_module('Action_BB_MZKSHZ');
    AD_ID0000 := 0; AS_SYSMSG := '';
    AS_YHMSG0 := coalesce(kv_income_period_check(AS_KSRQ00, AS_KSSJ00, AS_JSRQ00, AS_JSSJ00), '');
    if AS_YHMSG0 <> '' then AS_SYSMSG := concat(AS_KSRQ00, ' ', AS_KSSJ00, '-', AS_JSRQ00, ' ', AS_JSSJ00); return; end if;
    if v_czy = -1 then AS_YHMSG0 := '收费员[' || trim(AS_CZYXM0) || ']不存在!'; AS_SYSMSG := 'AS_CZYXM0'; return; end if;
    if v_ks = -1 then AS_YHMSG0 := '科室[' || trim(AS_KSMC00) || ']不存在!'; AS_SYSMSG := 'AS_KSMC00'; return; end if;
    AD_ID0000 := nextval('SQ_BM_YYSFTJ_ID0000');
    -- the sums by item and department in a table made from a select, then the rows and subtotals
    drop table if exists kv_income_hz;
    execute format('create temp table kv_income_hz on commit drop as
                    select r.cls, r.ks, sum(r.je) as je
                      from (select l.cls, case when $7 = ''1'' then l.ZXKS00 else l.KDKS00 end as ks,
                                   kv_income_fee($5, l.HJJE00, l.ZFJE00, l.JZJE00, l.JMJE00) as je
                              from (%s) l
                             where kv_income_category($6, l.JFLBID) and ($8::numeric is null or l.CZY000 = $8)) r
                     where $9::numeric is null or r.ks = $9
                     group by 1, 2', kv_income_lines(0, false))
      using AS_KSRQ00, AS_KSSJ00, AS_JSRQ00, AS_JSSJ00, coalesce(trim(AS_FYFSLB), '0'), AS_TJLB00,
            coalesce(trim(AS_KSLB00), '0'), v_czy, v_ks;
    insert into BM_MZSRTJ (ID0000, XMBH01, XMMC01, XMJE01, ORDER0)
    select AD_ID0000, lpad(coalesce(r.cls, '999'), 3, '0'),
           case when grouping(r.ks) = 1 then ' 小计'
                else coalesce((select min(b.BMMC00) from BM_BMBM00 b where b.BMBH00 = r.ks), '无科室') end,
           coalesce(sum(r.je), 0), grouping(r.ks)
      from kv_income_hz r group by grouping sets ((r.cls, r.ks), (r.cls));
    drop table kv_income_hz;
end $$;
CALL kv_grant('SP_SF_KSSRHZ_RBB000', 'definer');

-- A patient category the report names ("所有病人" or blank: all): its IC_YBBRLB rows by name (a
-- name may stand on several rows), or the centre's rows when `a_centre`; null for all, an empty
-- array for a name no row has.
create function kv_income_patient_categories(a_name varchar, a_centre boolean default false) returns varchar[]
language sql stable as $$
    select case when coalesce(trim(a_name), '') in ('', '所有病人', '-1') then null
                else array(select distinct y.YBLB00 from IC_YBBRLB y
                            where (not a_centre and trim(y.YBMC00) = trim(a_name))
                               or (a_centre and y.YBZXLB in (select c.YBZXLB from IC_YBBRLB c
                                                              where trim(c.YBMC00) = trim(a_name) and c.YBLB00 = c.YBZXLB))) end
$$;
CALL kv_grant('kv_income_patient_categories', 'owner');

-- ------------------------------------------------------------------ department income daily
-- BM_YYSFTJ: one row per department (BMBH00), the lines without one (0) and the total
-- (999999999); SFXMnn the classes (invoice items 1-96 by number, the lines of any other in
-- SFXM97; or the accounting items by their place in BM_PARAMS, the lines of none and places
-- beyond 98 in SFXM80), SFXM98 the consumables by executing department when SF_YFZXTJKD is "Y"
-- (invoice items named "材料"), SFXM99 the visits; XMHJ00 the sum of the value columns.
create function kv_income_department_daily(a_ksrq varchar, a_kssj varchar, a_jsrq varchar, a_jssj varchar,
                                           a_ksmc varchar, a_sfyb varchar, a_kslb varchar, a_fyfs varchar,
                                           a_ybmc varchar, a_yyid varchar, a_accounting boolean,
                                           out o_id numeric, out o_msg varchar, out o_sys varchar)
language plpgsql as $$
declare
    v_ks numeric := kv_income_department(a_ksmc);
    v_lb varchar[] := kv_income_patient_categories(a_ybmc);
    v_yy varchar := coalesce(nullif(trim(a_yyid), ''), '0');
    v_zx boolean := coalesce(trim(a_kslb), '0') = '1';
    v_wc boolean := v_zx and not a_accounting and coalesce(SF_XT_GETCS('SF_YFZXTJKD', 'N'), 'N') = 'Y';
    v_lines text;
    v_cols text := '';
    v_sums text := '';
    i integer;
begin
    o_id := 0; o_sys := '';
    o_msg := coalesce(kv_income_period_check(a_ksrq, a_kssj, a_jsrq, a_jssj), '');
    if o_msg <> '' then o_sys := concat(a_ksrq, ' ', a_kssj, '-', a_jsrq, ' ', a_jssj); return; end if;
    if v_ks = -1 then o_msg := '科室[' || trim(a_ksmc) || ']不存在!'; o_sys := 'AS_KSMC00'; return; end if;
    if v_lb is not null and cardinality(v_lb) = 0 then
        o_msg := '病人类别[' || trim(a_ybmc) || ']不存在!'; o_sys := 'AS_YBMC00'; return;
    end if;
    for i in 1..98 loop
        v_cols := v_cols || format(', SFXM%s', lpad(i::text, 2, '0'));
        v_sums := v_sums || format(', sum(r.je) filter (where r.n = %s)', i);
    end loop;
    o_id := nextval('SQ_BM_YYSFTJ_ID0000');
    -- the lines' sums by department and column, and their visits by department, each one pass the
    -- server may share among its workers (a table made from a select may be, an insert's select not)
    v_lines := format('select case when $7 then l.ZXKS00 else l.KDKS00 end as ks,
                           case when $10 and f.XMMC00 like ''%%材料%%'' then 98
                                when not $11 then case when f.BH0000 between 1 and 96 then f.BH0000 else 97 end
                                else coalesce(pm.n, 80) end as n,
                           l.MZID00 as visit,
                           kv_income_fee($8, l.HJJE00, l.ZFJE00, l.JZJE00, l.JMJE00) as je
                      from VW_SF_SRMX00 l
                      left join BM_FPXM00 f on f.FPXMID = l.FPXMID
                      left join BM_YYSFXM x on x.SFXMID = l.XMBH00
                      left join (select p.BH0000, min(p.XLH000::integer) as n from BM_PARAMS p
                                  where p.XLH000 ~ ''^[0-9]{1,2}$'' and p.XLH000::integer between 1 and 98 and p.XLH000::integer <> 80
                                  group by p.BH0000) pm on pm.BH0000 = x.HSXMBH
                     where (l.CZRQ00, l.CZSJ00) >= ($1, $2) and (l.CZRQ00, l.CZSJ00) <= ($3, $4)
                       and kv_income_category($5, l.JFLBID)
                       and ($6::numeric is null or (case when $7 then l.ZXKS00 else l.KDKS00 end) = $6)
                       and ($9::varchar[] is null or l.BRID00 in (select b.BRID00 from BM_BRXXB0 b where b.YBLB00 = any ($9)))
                       and ($12 = ''0'' or (case when $7 then l.ZXKS00 else l.KDKS00 end)
                                           in (select b.BMBH00 from BM_BMBM00 b where rtrim(b.YYID00) = rtrim($12)))');
    drop table if exists kv_income_rb;
    drop table if exists kv_income_rv;
    execute 'create temp table kv_income_rb on commit drop as select r.ks, r.n, sum(r.je) as je from (' || v_lines || ') r group by 1, 2'
      using a_ksrq, a_kssj, a_jsrq, a_jssj, coalesce(nullif(trim(a_sfyb), ''), '0'), v_ks, v_zx,
            coalesce(trim(a_fyfs), '0'), v_lb, v_wc, a_accounting, v_yy;
    execute 'create temp table kv_income_rv on commit drop as select r.ks, r.visit from (' || v_lines || ') r group by 1, 2'
      using a_ksrq, a_kssj, a_jsrq, a_jssj, coalesce(nullif(trim(a_sfyb), ''), '0'), v_ks, v_zx,
            coalesce(trim(a_fyfs), '0'), v_lb, v_wc, a_accounting, v_yy;
    execute format('insert into BM_YYSFTJ (ID0000, BMBH00, XMHJ00, SFXM99%s)
                    select $1, case when grouping(r.ks) = 1 then 999999999 else r.ks end, coalesce(sum(r.je), 0),
                           case when grouping(r.ks) = 1 then (select count(distinct v.visit) from kv_income_rv v)
                                else max(c.visits) end%s
                      from kv_income_rb r
                      left join (select v.ks, count(*) as visits from kv_income_rv v group by v.ks) c on c.ks = r.ks
                     group by grouping sets ((r.ks), ()) having count(*) > 0', v_cols, v_sums)
      using o_id;
    drop table kv_income_rv;
    drop table kv_income_rb;
end $$;
CALL kv_grant('kv_income_department_daily', 'owner');

create procedure SP_SF_MZKSSR_RBB000(AS_KSRQ00 varchar, AS_KSSJ00 varchar, AS_JSRQ00 varchar, AS_JSSJ00 varchar,
                                     AS_KSMC00 varchar, AS_SFYB00 varchar, AS_TJLB00 varchar, AS_FYFSLB varchar,
                                     AS_YBMC00 varchar, AS_YYID00 varchar, inout AD_ID0000 numeric default null,
                                     inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null)
language plpgsql as $$
begin
    perform kv_require_module('Action_BB_KSSRBB');
    select o_id, o_msg, o_sys into AD_ID0000, AS_YHMSG0, AS_SYSMSG
      from kv_income_department_daily(AS_KSRQ00, AS_KSSJ00, AS_JSRQ00, AS_JSSJ00, AS_KSMC00, AS_SFYB00, AS_TJLB00,
                                      AS_FYFSLB, AS_YBMC00, AS_YYID00, false);
end $$;
CALL kv_grant('SP_SF_MZKSSR_RBB000', 'definer');

create procedure SP_SF_MZHSSR_RBB000(AS_KSRQ00 varchar, AS_KSSJ00 varchar, AS_JSRQ00 varchar, AS_JSSJ00 varchar,
                                     AS_KSMC00 varchar, AS_SFYB00 varchar, AS_TJLB00 varchar, AS_FYFSLB varchar,
                                     AS_YBMC00 varchar, AS_YYID00 varchar, inout AD_ID0000 numeric default null,
                                     inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null)
language plpgsql as $$
begin
    perform kv_require_module('Action_BB_KSSRBB');
    select o_id, o_msg, o_sys into AD_ID0000, AS_YHMSG0, AS_SYSMSG
      from kv_income_department_daily(AS_KSRQ00, AS_KSSJ00, AS_JSRQ00, AS_JSSJ00, AS_KSMC00, AS_SFYB00, AS_TJLB00,
                                      AS_FYFSLB, AS_YBMC00, AS_YYID00, true);
end $$;
CALL kv_grant('SP_SF_MZHSSR_RBB000', 'definer');

-- BM_MZSRTJ: one row per item and department (XMMC01 the item, XMMC02 the department, XMJE01 the
-- amount, XMBH01 and XMBH02 their order), each item's departments after it. AS_TJLB00 "0" invoice
-- items, "1" accounting items (BM_PARAMS order); AS_KSBH00 a department number, "-1" all;
-- AS_JZLB00 the fee kind.
create procedure SP_SF_KSSRSX_RBB000(AS_KSRQ00 varchar, AS_KSSJ00 varchar, AS_JSRQ00 varchar, AS_JSSJ00 varchar,
                                     AS_TJLB00 varchar, AS_KSLB00 varchar, AS_KSBH00 varchar, AS_YBMC00 varchar,
                                     AS_JZLB00 varchar, AS_YYID00 varchar, inout AD_ID0000 numeric default null,
                                     inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null)
language plpgsql as $$
declare
    v_ks numeric;
    v_lb varchar[] := kv_income_patient_categories(AS_YBMC00);
    v_yy varchar := coalesce(nullif(trim(AS_YYID00), ''), '0');
    v_zx boolean := coalesce(trim(AS_KSLB00), '0') = '1';
begin
    perform kv_require_module('Action_BB_KSSRBB');
    AD_ID0000 := 0; AS_SYSMSG := '';
    AS_YHMSG0 := coalesce(kv_income_period_check(AS_KSRQ00, AS_KSSJ00, AS_JSRQ00, AS_JSSJ00), '');
    if AS_YHMSG0 <> '' then AS_SYSMSG := concat(AS_KSRQ00, ' ', AS_KSSJ00, '-', AS_JSRQ00, ' ', AS_JSSJ00); return; end if;
    if coalesce(trim(AS_KSBH00), '-1') <> '-1' then
        if trim(AS_KSBH00) !~ '^[0-9]{1,14}$' or not exists (select 1 from BM_BMBM00 where BMBH00 = trim(AS_KSBH00)::numeric) then
            AS_YHMSG0 := '科室[' || trim(AS_KSBH00) || ']不存在!'; AS_SYSMSG := 'AS_KSBH00'; return;
        end if;
        v_ks := trim(AS_KSBH00)::numeric;
    end if;
    if v_lb is not null and cardinality(v_lb) = 0 then
        AS_YHMSG0 := '病人类别[' || trim(AS_YBMC00) || ']不存在!'; AS_SYSMSG := 'AS_YBMC00'; return;
    end if;
    AD_ID0000 := nextval('SQ_BM_YYSFTJ_ID0000');
    -- the lines' sums by fee item and department in a table made from a select (which the server may
    -- share among its workers), then the items' names and order on those few rows
    drop table if exists kv_income_sx;
    create temp table kv_income_sx on commit drop as
    select l.FPXMID, l.XMBH00, case when v_zx then l.ZXKS00 else l.KDKS00 end as ks,
           sum(kv_income_fee(coalesce(trim(AS_JZLB00), '0'), l.HJJE00, l.ZFJE00, l.JZJE00, l.JMJE00)) as je
      from VW_SF_SRMX00 l
     where (l.CZRQ00, l.CZSJ00) >= (AS_KSRQ00, AS_KSSJ00) and (l.CZRQ00, l.CZSJ00) <= (AS_JSRQ00, AS_JSSJ00)
       and (v_ks is null or (case when v_zx then l.ZXKS00 else l.KDKS00 end) = v_ks)
       -- the patients only when a category is asked for
       and (v_lb is null or l.BRID00 in (select b.BRID00 from BM_BRXXB0 b where b.YBLB00 = any (v_lb)))
       and (v_yy = '0' or (case when v_zx then l.ZXKS00 else l.KDKS00 end)
                          in (select d.BMBH00 from BM_BMBM00 d where rtrim(d.YYID00) = rtrim(v_yy)))
     group by 1, 2, 3;
    insert into BM_MZSRTJ (ID0000, XMBH01, XMMC01, XMBH02, XMMC02, XMJE01, ORDER0)
    select AD_ID0000, lpad(r.ord::text, 4, '0'), r.item, lpad(r.ks::text, 10, '0'),
           coalesce((select min(b.BMMC00) from BM_BMBM00 b where b.BMBH00 = r.ks), '无科室'), r.je, 0
      from (select case when coalesce(trim(AS_TJLB00), '0') = '1' then coalesce(p.XLH000::integer, 9999) else coalesce(f.BH0000, 9999) end as ord,
                   case when coalesce(trim(AS_TJLB00), '0') = '1' then coalesce(p.XMMC00, '其它') else coalesce(f.XMMC00, '其它') end as item,
                   t.ks, sum(t.je) as je
              from kv_income_sx t
              left join BM_FPXM00 f on f.FPXMID = t.FPXMID
              left join BM_YYSFXM x on x.SFXMID = t.XMBH00
              left join (select q.BH0000, min(q.XLH000) as XLH000, min(q.XMMC00) as XMMC00 from BM_PARAMS q
                          where q.XLH000 ~ '^[0-9]{1,4}$' group by q.BH0000) p on p.BH0000 = x.HSXMBH
             group by 1, 2, 3) r;
    drop table kv_income_sx;
end $$;
CALL kv_grant('SP_SF_KSSRSX_RBB000', 'definer');

-- ------------------------------------------------------------------ department item statistics
-- BM_YYSFTJ: one row per fee item (BMBH00 its SFXMID) and the total (999999999); SFXM01 to
-- SFXM250 one column per department that has lines (numbered in department order, caption rows
-- with GHKSBH the department), XMHJ00 the row's sum; quantities (XMSL00) or income (HJJE00).
-- AS_TJLB00 "0" the prescribing department, "2" the prescribing one but the executing
-- medical-technology department (its kinds holding "3") where it executed, "1" the executing one.
create function kv_income_item_statistics(a_ksrq varchar, a_kssj varchar, a_jsrq varchar, a_jssj varchar,
                                          a_fbmc varchar, a_tjlb varchar, a_ksmc varchar, a_yyid varchar,
                                          a_quantity boolean, out o_id numeric, out o_msg varchar, out o_sys varchar)
language plpgsql as $$
declare
    v_ks numeric := kv_income_department(a_ksmc);
    v_fb integer;
    v_yy varchar := coalesce(nullif(trim(a_yyid), ''), '0');
    v_tj varchar := coalesce(nullif(trim(a_tjlb), ''), '0');
    v_cols text := '';
    v_sums text := '';
    v_n integer;
    i integer;
begin
    o_id := 0; o_sys := '';
    o_msg := coalesce(kv_income_period_check(a_ksrq, a_kssj, a_jsrq, a_jssj), '');
    if o_msg <> '' then o_sys := concat(a_ksrq, ' ', a_kssj, '-', a_jsrq, ' ', a_jssj); return; end if;
    if v_ks = -1 then o_msg := '科室[' || trim(a_ksmc) || ']不存在!'; o_sys := 'AS_KSMC00'; return; end if;
    if coalesce(trim(a_fbmc), '') not in ('', '所有病人') then
        select min(FBBH00) into v_fb from BM_BRFBB0 where trim(FBMC00) = trim(a_fbmc);
        if v_fb is null then o_msg := '费别[' || trim(a_fbmc) || ']不存在!'; o_sys := 'AS_FBMC00'; return; end if;
    end if;
    drop table if exists kv_income_xm;
    execute 'create temp table kv_income_xm on commit drop as
             select l.XMBH00 as item,
                    case when $5 = ''1'' then l.ZXKS00
                         when $5 = ''2'' and l.ZXKS00 <> l.KDKS00
                              and exists (select 1 from BM_BMBM00 e where e.BMBH00 = l.ZXKS00 and e.BMXZ00 like ''%3%'') then l.ZXKS00
                         else l.KDKS00 end as ks,
                    sum(case when $9 then coalesce(l.XMSL00, 0) else l.HJJE00 end) as je
               from VW_SF_SRMX00 l
              where (l.CZRQ00, l.CZSJ00) >= ($1, $2) and (l.CZRQ00, l.CZSJ00) <= ($3, $4)
                and ($6::integer is null or l.BRFB00 = $6)
              group by 1, 2'
      using a_ksrq, a_kssj, a_jsrq, a_jssj, v_tj, v_fb, v_ks, v_yy, a_quantity;
    delete from kv_income_xm where (v_ks is not null and ks is distinct from v_ks)
        or (v_yy <> '0' and ks not in (select b.BMBH00 from BM_BMBM00 b where rtrim(b.YYID00) = rtrim(v_yy)));
    create temp table if not exists kv_income_ks (n integer, ks numeric) on commit drop;
    truncate kv_income_ks;
    insert into kv_income_ks
    select row_number() over (order by b.PXXH00 nulls last, d.ks), d.ks
      from (select distinct ks from kv_income_xm) d left join BM_BMBM00 b on b.BMBH00 = d.ks;
    select count(*) into v_n from kv_income_ks;
    if v_n > 250 then o_msg := '科室超过250个,请缩小统计范围!'; o_sys := concat('n=', v_n); return; end if;
    for i in 1..greatest(v_n, 0) loop
        -- two digits at least, three from 100 on ("SFXM07", "SFXM120")
        v_cols := v_cols || format(', SFXM%s', case when i < 10 then '0' || i else i::text end);
        v_sums := v_sums || format(', sum(r.je) filter (where r.n = %s)', i);
    end loop;
    o_id := nextval('SQ_BM_YYSFTJ_ID0000');
    -- every column in one pass over the items' sums
    execute format('insert into BM_YYSFTJ (ID0000, BMBH00, XMHJ00%s)
                    select $1, case when grouping(r.item) = 1 then 999999999 else r.item end, coalesce(sum(r.je), 0)%s
                      from (select x.item, k.n, x.je from kv_income_xm x join kv_income_ks k on k.ks is not distinct from x.ks) r
                     group by grouping sets ((r.item), ()) having count(*) > 0', v_cols, v_sums)
      using o_id;
    insert into BM_GHKSTJ_KSDY00 (ID0000, BH0000, GHKSMC, GHKSBH)
    select o_id, case when k.n < 10 then '0' || k.n else k.n::text end, (select b.BMMC00 from BM_BMBM00 b where b.BMBH00 = k.ks), k.ks from kv_income_ks k;
    drop table kv_income_xm;
end $$;
CALL kv_grant('kv_income_item_statistics', 'owner');

create procedure SP_SF_MZKSSR_CSRBB0(AS_KSRQ00 varchar, AS_KSSJ00 varchar, AS_JSRQ00 varchar, AS_JSSJ00 varchar,
                                     AS_FBMC00 varchar, AS_TJLB00 varchar, AS_KSMC00 varchar, AS_YYID00 varchar,
                                     inout AD_ID0000 numeric default null, inout AS_YHMSG0 varchar default null,
                                     inout AS_SYSMSG varchar default null)
language plpgsql as $$
begin
    perform kv_require_module('Action_BB_ZYKSXMBB');
    select o_id, o_msg, o_sys into AD_ID0000, AS_YHMSG0, AS_SYSMSG
      from kv_income_item_statistics(AS_KSRQ00, AS_KSSJ00, AS_JSRQ00, AS_JSSJ00, AS_FBMC00, AS_TJLB00, AS_KSMC00,
                                     AS_YYID00, true);
end $$;
CALL kv_grant('SP_SF_MZKSSR_CSRBB0', 'definer');

create procedure SP_SF_MZKSSR_XMSR00(AS_KSRQ00 varchar, AS_KSSJ00 varchar, AS_JSRQ00 varchar, AS_JSSJ00 varchar,
                                     AS_FBMC00 varchar, AS_TJLB00 varchar, AS_KSMC00 varchar, AS_YYID00 varchar,
                                     inout AD_ID0000 numeric default null, inout AS_YHMSG0 varchar default null,
                                     inout AS_SYSMSG varchar default null)
language plpgsql as $$
begin
    perform kv_require_module('Action_BB_ZYKSXMBB');
    select o_id, o_msg, o_sys into AD_ID0000, AS_YHMSG0, AS_SYSMSG
      from kv_income_item_statistics(AS_KSRQ00, AS_KSSJ00, AS_JSRQ00, AS_JSSJ00, AS_FBMC00, AS_TJLB00, AS_KSMC00,
                                     AS_YYID00, false);
end $$;
CALL kv_grant('SP_SF_MZKSSR_XMSR00', 'definer');

-- ------------------------------------------------------------------ outpatient income
-- BM_MZSRTJ: for one patient category, the left pair the items (invoice items, or accounting items
-- in BM_PARAMS order; the lines of none "其它") and their total "合计" (XMBH01 "9999"), the right
-- pair how the same lines were paid ("现金", "预交金", "记账") and their total; ORDER0 the row.
-- AS_HSXMMC an accounting item as "name(code)" or "所有项目"; AS_FBBH00 a fee class, "-1" all;
-- AS_BRFBMC the category ("所有病人" all), a centre's rows when AS_SFDZX0 is "Y"; as_YYJC00 a
-- hospital's short name, "0" all.
create procedure SP_SF_MZFPSR_TJ0000(AS_KSRQ00 varchar, AS_KSSJ00 varchar, AS_JSRQ00 varchar, AS_JSSJ00 varchar,
                                     AS_HSXMMC varchar, AS_XXLB00 varchar, AS_TJLB00 varchar, AS_FYFSLB varchar,
                                     AS_FBBH00 varchar, AS_BRFBMC varchar, inout AD_ID0000 numeric default null,
                                     inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null,
                                     as_YYJC00 varchar default '0', AS_SFDZX0 varchar default 'N')
language plpgsql as $$
declare
    v_acc boolean := coalesce(trim(AS_XXLB00), '0') = '1';
    v_item varchar;
    v_fb integer;
    v_lb varchar[] := kv_income_patient_categories(AS_BRFBMC, coalesce(trim(AS_SFDZX0), 'N') = 'Y');
    v_yy varchar;
begin
    perform kv_require_module('Action_BB_MZSRBB');
    AD_ID0000 := 0; AS_SYSMSG := '';
    AS_YHMSG0 := coalesce(kv_income_period_check(AS_KSRQ00, AS_KSSJ00, AS_JSRQ00, AS_JSSJ00), '');
    if AS_YHMSG0 <> '' then AS_SYSMSG := concat(AS_KSRQ00, ' ', AS_KSSJ00, '-', AS_JSRQ00, ' ', AS_JSSJ00); return; end if;
    if v_acc and coalesce(trim(AS_HSXMMC), '') not in ('', '所有项目') then
        v_item := substring(trim(AS_HSXMMC) from '\(([^()]+)\)$');
        if v_item is null or not exists (select 1 from BM_PARAMS where trim(BH0000) = v_item) then
            AS_YHMSG0 := '核算项目[' || trim(AS_HSXMMC) || ']不存在!'; AS_SYSMSG := 'AS_HSXMMC'; return;
        end if;
    end if;
    if coalesce(trim(AS_FBBH00), '-1') <> '-1' then
        if trim(AS_FBBH00) !~ '^-?[0-9]{1,9}$' then AS_YHMSG0 := '费别不正确!'; AS_SYSMSG := 'AS_FBBH00'; return; end if;
        v_fb := trim(AS_FBBH00)::integer;
    end if;
    if v_lb is not null and cardinality(v_lb) = 0 then
        AS_YHMSG0 := '病人类别[' || trim(AS_BRFBMC) || ']不存在!'; AS_SYSMSG := 'AS_BRFBMC'; return;
    end if;
    if coalesce(trim(as_YYJC00), '') not in ('', '0') then
        select min(YYID00) into v_yy from XT_YYXX00 where trim(YYJC00) = trim(as_YYJC00);
        if v_yy is null then AS_YHMSG0 := '医院[' || trim(as_YYJC00) || ']不存在!'; AS_SYSMSG := 'as_YYJC00'; return; end if;
    end if;
    AD_ID0000 := nextval('SQ_BM_YYSFTJ_ID0000');
    drop table if exists kv_income_fp;
    create temp table kv_income_fp on commit drop as
    select case when v_acc then coalesce(p.XLH000, '9998') else coalesce(lpad(f.BH0000::text, 4, '0'), '9998') end as bh,
           case when v_acc then coalesce(p.XMMC00, '其它') else coalesce(f.XMMC00, '其它') end as mc,
           case when l.JFLBID = 0 then 1 when l.JFLBID = 1 then 2 else 3 end as pay,
           sum(kv_income_fee(coalesce(trim(AS_FYFSLB), '0'), l.HJJE00, l.ZFJE00, l.JZJE00, l.JMJE00)) as je
      from VW_SF_SRMX00 l
      left join BM_FPXM00 f on f.FPXMID = l.FPXMID
      left join BM_YYSFXM x on x.SFXMID = l.XMBH00
      left join (select q.BH0000, min(q.XLH000) as XLH000, min(q.XMMC00) as XMMC00 from BM_PARAMS q group by q.BH0000) p
             on v_acc and p.BH0000 = x.HSXMBH
     where (l.CZRQ00, l.CZSJ00) >= (AS_KSRQ00, AS_KSSJ00) and (l.CZRQ00, l.CZSJ00) <= (AS_JSRQ00, AS_JSSJ00)
       and kv_income_category(AS_TJLB00, l.JFLBID)
       and (v_item is null or x.HSXMBH = v_item)
       and (v_fb is null or l.BRFB00 = v_fb)
       and (v_lb is null or l.BRID00 in (select b.BRID00 from BM_BRXXB0 b where b.YBLB00 = any (v_lb)))
       and (v_yy is null or l.KDKS00 in (select d.BMBH00 from BM_BMBM00 d where rtrim(d.YYID00) = rtrim(v_yy)))
     group by 1, 2, 3;
    with items as (
        select bh, min(mc) as mc, sum(je) as je from kv_income_fp group by bh
        union all select '9999', '合计', coalesce(sum(je), 0) from kv_income_fp),
    li as (select row_number() over (order by bh) as o, bh, mc, je from items),
    pays as (
        select v.pay, v.mc, coalesce((select sum(je) from kv_income_fp where pay = v.pay), 0) as je
          from (values (1, '现金'), (2, '预交金'), (3, '记账')) v(pay, mc)
        union all select 9, '合计', coalesce(sum(je), 0) from kv_income_fp),
    ri as (select row_number() over (order by pay) as o, pay, mc, je from pays)
    insert into BM_MZSRTJ (ID0000, ORDER0, XMBH01, XMMC01, XMJE01, XMBH02, XMMC02, XMJE02)
    select AD_ID0000, coalesce(li.o, ri.o), li.bh, li.mc, li.je, ri.pay::varchar, ri.mc, ri.je
      from li full join ri on ri.o = li.o;
    drop table kv_income_fp;
end $$;
CALL kv_grant('SP_SF_MZFPSR_TJ0000', 'definer');
