-- The employee scheme's monthly hand-over of limited items, and the insured reports that gather
-- designated-disease settlements, prescription averages and insured fees into result tables.

-- ---- Hand-over ---------------------------------------------------------------------------------

-- The hand-over's procedures are the common ones of every kind (handovers.sql: SP_SF_JJXX_*).

-- A "YYYYMMDD" text that is a day of the calendar.
create function kv_is_day(p text) returns boolean language plpgsql immutable as $$
begin
    if p is null or p !~ '^[0-9]{8}$' then return false; end if;
    return to_char(to_date(p, 'YYYYMMDD'), 'YYYYMMDD') = p;
exception when others then
    return false;
end $$;
CALL kv_grant('kv_is_day', 'desk');

-- ---- Insured reports ---------------------------------------------------------------------------

-- The designated-disease report's fee category (1 … 21) of an item name.
create function kv_tsbz_category(p_name text) returns integer language sql immutable as $$
    select case
        when p_name like '%麻醉相关%' then 20
        when p_name like '%麻醉%' then 19
        when p_name like '%西药%' then 1
        when p_name like '%成药%' then 2
        when p_name like '%草药%' or p_name like '%中药%' then 3
        when p_name like '%挂号%' then 4
        when p_name like '%床位%' then 5
        when p_name like '%诊察%' or p_name like '%诊查%' then 6
        when p_name like '%护理%' then 7
        when upper(p_name) like '%MRI%' then 14
        when upper(p_name) like '%CT%' then 15
        when p_name like '%彩超%' then 16
        when p_name like '%输氧%' then 17
        when p_name like '%输血%' then 18
        when p_name like '%检查%' then 8
        when p_name like '%化验%' then 9
        when p_name like '%治疗%' then 10
        when p_name like '%手术%' then 11
        when p_name like '%救护%' then 12
        when p_name like '%其他%' or p_name like '%其它费%' then 13
        else 21 end
$$;
CALL kv_grant('kv_tsbz_category', 'desk');

-- SP_SF_TSBZFP: one row per insured settlement of the period with a designated disease on record
-- for it, its total and its items by fee category (GHKS01 … GHKS21), under a new batch.
create procedure SP_SF_TSBZFP(AS_KSRQ00 varchar, as_KSSJ00 varchar, AS_JSRQ00 varchar, as_jssj00 varchar,
                              inout AD_ID0000 numeric default null,
                              inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null)
language plpgsql as $$
begin
    AS_YHMSG0 := ''; AS_SYSMSG := '';
    perform kv_require_module('Action_TJ_YBTSBZ');
    if (AS_KSRQ00, as_KSSJ00) > (AS_JSRQ00, as_jssj00) then
        AS_YHMSG0 := '统计的开始时间不能大于结束时间!'; return;
    end if;
    AD_ID0000 := nextval('SQ_BM_ghkstj_ID0000');
    insert into BM_GHKSTJ (ID0000, DYID00, GHRQ00, XMHJ00, GHKS88, GHKS99,
                           GHKS01, GHKS02, GHKS03, GHKS04, GHKS05, GHKS06, GHKS07, GHKS08, GHKS09, GHKS10, GHKS11,
                           GHKS12, GHKS13, GHKS14, GHKS15, GHKS16, GHKS17, GHKS18, GHKS19, GHKS20, GHKS21)
    select AD_ID0000, c.JZDH00, c.JZRQ00, c.HJJE00, c.JZDH00, c.BRID00,
           sum(case when k.n = 1 then m.XMJE00 else 0 end), sum(case when k.n = 2 then m.XMJE00 else 0 end),
           sum(case when k.n = 3 then m.XMJE00 else 0 end), sum(case when k.n = 4 then m.XMJE00 else 0 end),
           sum(case when k.n = 5 then m.XMJE00 else 0 end), sum(case when k.n = 6 then m.XMJE00 else 0 end),
           sum(case when k.n = 7 then m.XMJE00 else 0 end), sum(case when k.n = 8 then m.XMJE00 else 0 end),
           sum(case when k.n = 9 then m.XMJE00 else 0 end), sum(case when k.n = 10 then m.XMJE00 else 0 end),
           sum(case when k.n = 11 then m.XMJE00 else 0 end), sum(case when k.n = 12 then m.XMJE00 else 0 end),
           sum(case when k.n = 13 then m.XMJE00 else 0 end), sum(case when k.n = 14 then m.XMJE00 else 0 end),
           sum(case when k.n = 15 then m.XMJE00 else 0 end), sum(case when k.n = 16 then m.XMJE00 else 0 end),
           sum(case when k.n = 17 then m.XMJE00 else 0 end), sum(case when k.n = 18 then m.XMJE00 else 0 end),
           sum(case when k.n = 19 then m.XMJE00 else 0 end), sum(case when k.n = 20 then m.XMJE00 else 0 end),
           sum(case when k.n = 21 then m.XMJE00 else 0 end)
      from SF_JZB000 c
      left join SF_JZMX00 m on m.JZDH00 = c.JZDH00
      left join lateral (select kv_tsbz_category(m.XMMC00) as n) k on true
     where c.FBBH00 = 3
       and (c.JZRQ00, c.JZSJ00) between (AS_KSRQ00, as_KSSJ00) and (AS_JSRQ00, as_jssj00)
       and exists (select 1 from XT_YBTSBZ t where t.DJH000 = c.JZDH00)
     group by c.JZDH00, c.JZRQ00, c.HJJE00, c.BRID00;
end $$;
CALL kv_grant('SP_SF_TSBZFP', 'definer');

-- SP_SF_XMYBPJS_TJ0000: per ordering department and doctor the prescriptions of the insured
-- settlements of the period ("0" the A-card centre's patients, "1" the other insured), their total
-- and average and the amounts per invoice item (SFXMnn: BM_FPXM00.BH0000 = nn), then the total row.
create procedure SP_SF_XMYBPJS_TJ0000(AS_KSRQ00 varchar, AS_JSRQ00 varchar, AS_YBLBMC varchar,
                                      inout AD_ID0000 numeric default null,
                                      inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null)
language plpgsql as $$
declare
    v_cols text;
    v_sums text;
begin
    AS_YHMSG0 := ''; AS_SYSMSG := '';
    perform kv_require_module('Action_XMYBPJSTJ');
    if AS_KSRQ00 > AS_JSRQ00 then
        AS_YHMSG0 := '统计的开始日期不能大于结束日期!'; return;
    end if;
    AD_ID0000 := nextval('SQ_BM_ghkstj_ID0000');
    select string_agg(format('SFXM%s', lpad(n::text, 2, '0')), ', ' order by n),
           string_agg(format('sum(case when x.BH0000 = %s then f.HJJE00 else 0 end)', n), ', ' order by n)
      into v_cols, v_sums from generate_series(1, 80) n;
    execute format(
        'insert into BM_XMPJS0 (ID0000, KDKS00, KDYS00, XMHJ00, CFS000, PJS000, %1$s)
         select $1, case when grouping(f.KDKS00) = 1 then 9999999999 else f.KDKS00 end, f.KDYS00, sum(f.HJJE00),
                count(distinct d.DJH000) filter (where d.CXDJH0 = 0) - count(distinct d.DJH000) filter (where d.CXDJH0 <> 0),
                round(sum(f.HJJE00) / nullif(count(distinct d.DJH000) filter (where d.CXDJH0 = 0)
                                             - count(distinct d.DJH000) filter (where d.CXDJH0 <> 0), 0), 2),
                %2$s
           from SF_JZB000 c
           join SF_BRFY00 d on d.JZDH00 = c.JZDH00
           join SF_FYMX00 f on f.DJH000 = d.DJH000
           left join BM_FPXM00 x on x.FPXMID = f.FPXMID
          where c.FBBH00 = 3 and c.JZRQ00 between $2 and $3
            and case when $4 = ''0'' then c.YBLB00 = ''A'' else coalesce(c.YBLB00, ''0'') not in (''A'', ''0'') end
          group by grouping sets ((f.KDKS00, f.KDYS00), ())', v_cols, v_sums)
    using AD_ID0000, AS_KSRQ00, AS_JSRQ00, coalesce(AS_YBLBMC, '1');
    -- no rows: no total row either
    if not exists (select 1 from BM_XMPJS0 where ID0000 = AD_ID0000 and KDKS00 <> 9999999999) then
        delete from BM_XMPJS0 where ID0000 = AD_ID0000;
    end if;
end $$;
CALL kv_grant('SP_SF_XMYBPJS_TJ0000', 'definer');

-- The insured fee summary's column of an amount: by its item's name and whether the item is in
-- the scheme's scope.
create function kv_ybfy_column(p_name text, p_inscope boolean) returns integer language sql immutable as $$
    select case
        when p_name like '%西药%' then case when p_inscope then 1 else 31 end
        when p_name like '%成药%' then case when p_inscope then 2 else 32 end
        when p_name like '%草药%' or p_name like '%中药%' then case when p_inscope then 3 else 33 end
        when p_name like '%检查%' or upper(p_name) like '%CT%' or upper(p_name) like '%MRI%' or p_name like '%彩超%'
            then case when p_inscope then 8 else 34 end
        when not p_inscope then 16
        when p_name like '%床位%' then 5
        when p_name like '%治疗%' then 10
        when p_name like '%手术%' then 11
        when p_name like '%抢救%' then 35
        when p_name like '%化验%' then 9
        else 13 end
$$;
CALL kv_grant('kv_ybfy_column', 'desk');

-- SP_SF_YBBRFY_TJBB00: the insured fees of the period split in and out of the scheme's scope, one
-- row per kind (66 outpatient, 77 inpatient, 88 outpatient designated-disease settlements) and the
-- total row 99; SFXM36 the persons, SFXM37 the inpatient days. AS_YBLB00 one insurance type or
-- "所有医保".
create procedure SP_SF_YBBRFY_TJBB00(AS_KSRQ00 varchar, AS_JSRQ00 varchar, AS_KSSJ00 varchar, AS_JSSJ00 varchar,
                                     AS_YBLB00 varchar, inout AD_ID0000 numeric default null,
                                     inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null)
language plpgsql as $$
declare
    v_all boolean := trim(coalesce(AS_YBLB00, '')) in ('', '所有医保');
    v_kind text := trim(coalesce(AS_YBLB00, ''));
    v_cols int[] := array[1, 2, 3, 5, 8, 9, 10, 11, 13, 16, 31, 32, 33, 34, 35];
    v_list text;
    v_sums text;
begin
    AS_YHMSG0 := ''; AS_SYSMSG := '';
    perform kv_require_module('Action_SF_YBBRYBB');
    if (AS_KSRQ00, AS_KSSJ00) > (AS_JSRQ00, AS_JSSJ00) then
        AS_YHMSG0 := '统计的开始时间不能大于结束时间!'; return;
    end if;
    AD_ID0000 := nextval('SQ_BM_YYSFTJ_ID0000');
    select string_agg(format('SFXM%s', lpad(n::text, 2, '0')), ', '),
           string_agg(format('sum(case when l.col = %s then l.amount else 0 end)', n), ', ')
      into v_list, v_sums from unnest(v_cols) n;
    execute format(
        'insert into BM_YYSFTJ (ID0000, BMBH00, XMHJ00, SFXM36, SFXM37, %1$s)
         select $1, l.kind, sum(l.amount), count(distinct l.brid), 0, %2$s
           from (
             select case when exists (select 1 from XT_YBTSBZ t where t.DJH000 = c.JZDH00) then 88 else 66 end as kind,
                    c.BRID00 as brid, f.HJJE00 as amount,
                    kv_ybfy_column(coalesce(x.XMMC00, f.XMMC00), f.SFYBXM = ''Y'') as col
               from SF_JZB000 c
               join SF_BRFY00 d on d.JZDH00 = c.JZDH00
               join SF_FYMX00 f on f.DJH000 = d.DJH000
               left join BM_FPXM00 x on x.FPXMID = f.FPXMID
              where c.FBBH00 = 3 and (c.JZRQ00, c.JZSJ00) between ($2, $3) and ($4, $5)
                and ($6 or c.YBLB00 = $7)
             union all
             select 77, z.BRID00, f.HJJE00 * f.BZ0000,
                    kv_ybfy_column(coalesce(x.XMMC00, f.XMMC00), f.SFYBXM = ''Y'')
               from ZY_JZB000 z
               join ZY_JZMXXM m on m.JZDH00 = z.JZDH00
               join ZY_FYMX00 f on f.MXID00 = m.MXID00
               left join BM_FPXM00 x on x.FPXMID = f.FPXMID
              where coalesce(z.YBLB00, ''0'') <> ''0'' and (z.JZRQ00, z.JZSJ00) between ($2, $3) and ($4, $5)
                and ($6 or z.YBLB00 = $7)
           ) l
          group by l.kind', v_list, v_sums)
    using AD_ID0000, AS_KSRQ00, AS_KSSJ00, AS_JSRQ00, AS_JSSJ00, v_all, v_kind;
    -- the inpatient days: each stay of the inpatient rows once
    update BM_YYSFTJ r set SFXM37 = (
        select coalesce(sum(greatest(to_date(coalesce(nullif(b.CYRQ00, ''), z.JZRQ00), 'YYYYMMDD') - to_date(b.RYRQ00, 'YYYYMMDD'), 1)), 0)
          from (select distinct z.ZYID00, z.JZRQ00 from ZY_JZB000 z
                 where coalesce(z.YBLB00, '0') <> '0' and (z.JZRQ00, z.JZSJ00) between (AS_KSRQ00, AS_KSSJ00) and (AS_JSRQ00, AS_JSSJ00)
                   and (v_all or z.YBLB00 = v_kind)) z
          join ZY_BRXXB0 b on b.ZYID00 = z.ZYID00)
     where r.ID0000 = AD_ID0000 and r.BMBH00 = 77;
    insert into BM_YYSFTJ (ID0000, BMBH00, XMHJ00, SFXM01, SFXM02, SFXM03, SFXM05, SFXM08, SFXM09, SFXM10, SFXM11,
                           SFXM13, SFXM16, SFXM31, SFXM32, SFXM33, SFXM34, SFXM35, SFXM36, SFXM37)
    select AD_ID0000, 99, sum(XMHJ00), sum(SFXM01), sum(SFXM02), sum(SFXM03), sum(SFXM05), sum(SFXM08), sum(SFXM09),
           sum(SFXM10), sum(SFXM11), sum(SFXM13), sum(SFXM16), sum(SFXM31), sum(SFXM32), sum(SFXM33), sum(SFXM34),
           sum(SFXM35), sum(SFXM36), sum(SFXM37)
      from BM_YYSFTJ where ID0000 = AD_ID0000 having count(*) > 0;
end $$;
CALL kv_grant('SP_SF_YBBRFY_TJBB00', 'definer');
