-- The public-medical statements and the contract units' account-bill summary. Each run is one
-- set-based statement per row kind under a new batch id; the amounts per item go into numbered
-- columns (the item's number after the prefix), the window captions them from the dictionaries.
-- The account-bill statistics write no total row: their windows append the sum of the rows they
-- show, so a total written here would be counted twice.

-- The numbered item columns of a result table, "PREFIX01, PREFIX02, ..." up to a_last.
create function kv_item_columns(a_prefix text, a_last integer) returns text language sql immutable as $$
    select string_agg(a_prefix || lpad(n::text, 2, '0'), ', ' order by n) from generate_series(1, a_last) n
$$;
CALL kv_grant('kv_item_columns', 'owner');

-- Their values: the sum of a_amount over the rows whose item number a_number is the column's.
create function kv_item_sums(a_amount text, a_number text, a_last integer) returns text language sql immutable as $$
    select string_agg(format('sum(%s) filter (where %s = %s)', a_amount, a_number, n), ', ' order by n)
      from generate_series(1, a_last) n
$$;
CALL kv_grant('kv_item_sums', 'owner');

-- A period of dates only; a message when either is no date.
create function kv_report_dates_error(a_ksrq varchar, a_jsrq varchar) returns varchar language sql immutable as $$
    select case when coalesce(a_ksrq, '') !~ '^[0-9]{8}$' or coalesce(a_jsrq, '') !~ '^[0-9]{8}$' then '统计日期不正确!' end
$$;
CALL kv_grant('kv_report_dates_error', 'owner');

-- SP_SF_GYFYHZ_BXB000: the reimbursement list of the provincial (AS_TJLB00 "0": fee classes named
-- "公医" but not "市公医") or municipal ("1": "市公医") public-medical patients over the valid
-- invoices printed in the period: one row per patient (BMBH00 the patient) with the visits
-- (SFXM78), drugs (YPHJ00: items named "药"), examinations (SFXM01: "检查", "化验"), treatment
-- (SFXM02: "治疗", "手术"), consultation (SFXM03: "诊查", "诊察"), the total (XMHJ00), the
-- self-paid part (SFXM79) and the part on account (SFXM80); then the total row, key 9999999999.
create procedure SP_SF_GYFYHZ_BXB000(AS_KSRQ00 varchar, AS_JSRQ00 varchar, AS_TJLB00 varchar,
                                     inout AD_ID0000 numeric default null,
                                     inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null)
language plpgsql security definer set search_path = public, pg_temp as $$
begin
    perform kv_require_module('Action_BB_GYYLFHZ');
    AS_YHMSG0 := ''; AS_SYSMSG := ''; AD_ID0000 := 0;
    AS_YHMSG0 := coalesce(kv_report_dates_error(AS_KSRQ00, AS_JSRQ00), '');
    if AS_YHMSG0 = '' and coalesce(AS_TJLB00, '') not in ('0', '1') then
        AS_YHMSG0 := '统计类别不正确!'; AS_SYSMSG := concat('AS_TJLB00=', AS_TJLB00);
    end if;
    if AS_YHMSG0 <> '' then return; end if;
    AD_ID0000 := nextval('SQ_BM_YYSFTJ_ID0000');
    insert into BM_YYSFTJ (ID0000, BMBH00, SFXM78, YPHJ00, SFXM01, SFXM02, SFXM03, XMHJ00, SFXM79, SFXM80)
    with papers as (
        select q.PJH000, q.BRID00, coalesce(nullif(trim(q.GHH000), ''), q.FZPJH0::text) as visit, q.ZFJE00
          from SF_PJSYQK q
          join BM_BRXXB0 b on b.BRID00 = q.BRID00
          join BM_BRFBB0 f on f.FBBH00 = b.FBBH00
         where q.FPDYRQ between AS_KSRQ00 and AS_JSRQ00 and q.PJZT00 = '0'
           and case AS_TJLB00 when '1' then f.FBMC00 like '%市公医%'
                              else f.FBMC00 like '%公医%' and f.FBMC00 not like '%市公医%' end
    ), lines as (
        select p.BRID00, sum(m.XMJE00) filter (where m.XMMC00 like '%药%') as yp,
               sum(m.XMJE00) filter (where m.XMMC00 like '%检查%' or m.XMMC00 like '%化验%') as jc,
               sum(m.XMJE00) filter (where m.XMMC00 like '%治疗%' or m.XMMC00 like '%手术%') as zl,
               sum(m.XMJE00) filter (where m.XMMC00 like '%诊查%' or m.XMMC00 like '%诊察%') as zc,
               sum(m.XMJE00) as hj
          from papers p join SF_PJSYMX m on m.PJH000 = p.PJH000
         group by p.BRID00
    ), heads as (
        select BRID00, count(distinct visit) as visits, sum(ZFJE00) as zf from papers group by BRID00
    )
    select AD_ID0000, h.BRID00, h.visits, coalesce(l.yp, 0), coalesce(l.jc, 0), coalesce(l.zl, 0), coalesce(l.zc, 0),
           coalesce(l.hj, 0), h.zf, coalesce(l.hj, 0) - h.zf
      from heads h left join lines l on l.BRID00 = h.BRID00;
    insert into BM_YYSFTJ (ID0000, BMBH00, SFXM78, YPHJ00, SFXM01, SFXM02, SFXM03, XMHJ00, SFXM79, SFXM80)
    select AD_ID0000, 9999999999, coalesce(sum(SFXM78), 0), coalesce(sum(YPHJ00), 0), coalesce(sum(SFXM01), 0),
           coalesce(sum(SFXM02), 0), coalesce(sum(SFXM03), 0), coalesce(sum(XMHJ00), 0), coalesce(sum(SFXM79), 0),
           coalesce(sum(SFXM80), 0)
      from BM_YYSFTJ where ID0000 = AD_ID0000;
end $$;
CALL kv_grant('SP_SF_GYFYHZ_BXB000', 'definer');

-- SP_SF_GYJZDTJZT: the account sheets merged in the period, their valid invoices grouped by the
-- certificate head their patient's certificate number begins with (the longest kept head;
-- "其它" for none): one row per head into BM_GHKSTJ (GHRQ00 the head) with the invoices
-- (GHKS50), the total (XMHJ00), the self-paid part (GHKS51) and the amounts of invoice items 1-30
-- (GHKSnn, nn the item's number).
create procedure SP_SF_GYJZDTJZT(AS_KSRQ00 varchar, AS_KSSJ00 varchar, AS_JSRQ00 varchar, AS_JSSJ00 varchar,
                                 inout AD_ID0000 numeric default null,
                                 inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null)
language plpgsql security definer set search_path = public, pg_temp as $$
begin
    perform kv_require_module('Action_TJ_GYJZDTJZT');
    AS_YHMSG0 := coalesce(kv_report_period_error(AS_KSRQ00, AS_KSSJ00, AS_JSRQ00, AS_JSSJ00), ''); AS_SYSMSG := '';
    AD_ID0000 := 0;
    if AS_YHMSG0 <> '' then return; end if;
    AD_ID0000 := nextval('SQ_BM_ghkstj_ID0000');
    execute format($q$
        insert into BM_GHKSTJ (ID0000, DYID00, GHRQ00, GHKS50, XMHJ00, GHKS51, %1$s)
        with papers as (
            select q.PJH000,
                   coalesce((select z.ZTBH00 from BM_GYZTWH z
                              where z.SFYX00 = 'Y' and trim(z.ZTBH00) <> '' and strpos(trim(b.BRGFZH), trim(z.ZTBH00)) = 1
                              order by length(trim(z.ZTBH00)) desc, z.ZTBH00 limit 1), '其它') as head
              from SF_GYJZDH h
              join SF_PJSYQK q on q.GYJZD0 = h.GYJZD0 and q.PJZT00 = '0'
              left join BM_BRXXB0 b on b.BRID00 = q.BRID00
             where (h.HBRQ00, h.HBSJ00) between ($1::varchar, $2::varchar) and ($3::varchar, $4::varchar)
        ), items as (
            select p.head, p.PJH000, m.XMBH00, sum(m.XMJE00) as je, round(sum(m.XMJE00 * m.ZFBL00), 2) as zf
              from papers p join SF_PJSYMX m on m.PJH000 = p.PJH000
             group by p.head, p.PJH000, m.XMBH00
        )
        select $5, row_number() over (order by p.head), p.head, count(distinct p.PJH000),
               coalesce(sum(i.je), 0), coalesce(sum(i.zf), 0), %2$s
          from papers p left join items i on i.PJH000 = p.PJH000
         group by p.head$q$, kv_item_columns('GHKS', 30), kv_item_sums('i.je', 'i.XMBH00', 30))
    using AS_KSRQ00, AS_KSSJ00, AS_JSRQ00, AS_JSSJ00, AD_ID0000;
end $$;
CALL kv_grant('SP_SF_GYJZDTJZT', 'definer');

-- SP_SF_GYJZDTJZB: the account sheets merged in the period, one row per sheet into BM_YYSFTJ
-- (BMBH00 1, SFXM51 the sheet) with its invoices (SFXM50), the total (XMHJ00), the self-paid part
-- (YPHJ00), the part on account (SJJZ00) and the amounts of invoice items 1-30 (SFXMnn).
create procedure SP_SF_GYJZDTJZB(AS_KSRQ00 varchar, AS_KSSJ00 varchar, AS_JSRQ00 varchar, AS_JSSJ00 varchar,
                                 inout AD_ID0000 numeric default null,
                                 inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null)
language plpgsql security definer set search_path = public, pg_temp as $$
begin
    perform kv_require_module('Action_TJ_GYJZDTJZB');
    AS_YHMSG0 := coalesce(kv_report_period_error(AS_KSRQ00, AS_KSSJ00, AS_JSRQ00, AS_JSSJ00), ''); AS_SYSMSG := '';
    AD_ID0000 := 0;
    if AS_YHMSG0 <> '' then return; end if;
    AD_ID0000 := nextval('SQ_BM_YYSFTJ_ID0000');
    execute format($q$
        insert into BM_YYSFTJ (ID0000, BMBH00, SFXM51, SFXM50, XMHJ00, YPHJ00, SJJZ00, %1$s)
        select $5, 1, h.GYJZD0, (select count(*) from SF_PJSYQK q where q.GYJZD0 = h.GYJZD0 and q.PJZT00 = '0'),
               coalesce(sum(d.XMJE00), 0), coalesce(sum(d.XMZFJE), 0), coalesce(sum(d.XMJE00 - d.XMZFJE), 0), %2$s
          from SF_GYJZDH h left join SF_GYZDMX d on d.GYJZD0 = h.GYJZD0
         where (h.HBRQ00, h.HBSJ00) between ($1::varchar, $2::varchar) and ($3::varchar, $4::varchar)
         group by h.GYJZD0, h.JZDLB0, h.FPNY00, h.ZH0000
         order by h.JZDLB0, h.FPNY00, h.ZH0000$q$, kv_item_columns('SFXM', 30), kv_item_sums('d.XMJE00', 'd.XMBH00', 30))
    using AS_KSRQ00, AS_KSSJ00, AS_JSRQ00, AS_JSSJ00, AD_ID0000;
end $$;
CALL kv_grant('SP_SF_GYJZDTJZB', 'definer');

-- SP_SF_TYDWHZ_BB0000: the contract units' patients' fees of the period (documents of account
-- category 0 or 1 charged on those dates), one row per patient (BMBH00 the patient) with the
-- total (XMHJ00), the self-paid part (SFXM80), the part on account (SFXM79), the reduction
-- (YPHJ00), the valid invoices of the documents' settlements (SFXM78) and the amounts per item of
-- the level AS_JBMC00 in SFXM01-SFXM77: 0 the invoice item's number, 1 the first-level
-- accounting item's two digits, 2 the second-level item's display order. The total row last,
-- key 9999999999.
create procedure SP_SF_TYDWHZ_BB0000(AS_KSRQ00 varchar, AS_JSRQ00 varchar, AS_JBMC00 numeric,
                                     inout AD_ID0000 numeric default null,
                                     inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null)
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    v_number text;
begin
    perform kv_require_module('Action_BB_TYDWJZD');
    AS_YHMSG0 := coalesce(kv_report_dates_error(AS_KSRQ00, AS_JSRQ00), ''); AS_SYSMSG := ''; AD_ID0000 := 0;
    if AS_YHMSG0 = '' and AS_JBMC00 is distinct from 0 and AS_JBMC00 is distinct from 1 and AS_JBMC00 is distinct from 2 then
        AS_YHMSG0 := '核算级别不正确!'; AS_SYSMSG := concat('AS_JBMC00=', AS_JBMC00);
    end if;
    if AS_YHMSG0 <> '' then return; end if;
    v_number := case AS_JBMC00
        when 0 then 'fp.BH0000'
        when 1 then '(select case when h.BH0000 ~ ''^[0-9]{2}$'' then h.BH0000::integer end from bm_yyhsxm h where h.BH0000 = substr(x.HSXMBH, 1, 2))'
        else '(select h.XSXLH0 from bm_yyhsxm h where length(x.HSXMBH) >= 4 and h.BH0000 = substr(x.HSXMBH, 1, 4))' end;
    AD_ID0000 := nextval('SQ_BM_YYSFTJ_ID0000');
    execute format($q$
        insert into BM_YYSFTJ (ID0000, BMBH00, XMHJ00, SFXM80, SFXM79, YPHJ00, SFXM78, %1$s)
        with docs as (
            select d.DJH000, d.BRID00, d.JZDH00
              from SF_BRFY00 d
              join BM_BRXXB0 b on b.BRID00 = d.BRID00
              join BM_TYDWB0 t on t.DWID00 = b.TYDWID
             where d.CZRQ00 between $1 and $2 and d.JFLBID in (0, 1)
        ), lines as (
            select d.BRID00, m.HJJE00, m.ZFJE00, m.JZJE00, m.GFJE00, %3$s as n
              from docs d join SF_FYMX00 m on m.DJH000 = d.DJH000
              left join BM_FPXM00 fp on fp.FPXMID = m.FPXMID
              left join BM_YYSFXM x on x.SFXMID = m.XMBH00
        ), papers as (
            select d.BRID00, count(distinct q.PJH000) as n
              from (select distinct BRID00, JZDH00 from docs where JZDH00 <> 0) d
              join sf_jzb000 j on j.JZDH00 = d.JZDH00
              join SF_PJSYQK q on q.FZPJH0 = j.PJH000 and q.PJZT00 = '0'
             group by d.BRID00
        )
        select $3, l.BRID00, coalesce(sum(l.HJJE00), 0), coalesce(sum(l.ZFJE00), 0), coalesce(sum(l.JZJE00), 0),
               coalesce(sum(l.GFJE00), 0), coalesce(min(p.n), 0), %2$s
          from lines l left join papers p on p.BRID00 = l.BRID00
         group by l.BRID00$q$, kv_item_columns('SFXM', 77), kv_item_sums('l.HJJE00', 'l.n', 77), v_number)
    using AS_KSRQ00, AS_JSRQ00, AD_ID0000;
    execute format($q$
        insert into BM_YYSFTJ (ID0000, BMBH00, XMHJ00, SFXM80, SFXM79, YPHJ00, SFXM78, %1$s)
        select $1, 9999999999, coalesce(sum(XMHJ00), 0), coalesce(sum(SFXM80), 0), coalesce(sum(SFXM79), 0),
               coalesce(sum(YPHJ00), 0), coalesce(sum(SFXM78), 0), %2$s
          from BM_YYSFTJ where ID0000 = $1$q$,
        kv_item_columns('SFXM', 77), (select string_agg(format('sum(SFXM%s)', lpad(n::text, 2, '0')), ', ' order by n)
                                        from generate_series(1, 77) n))
    using AD_ID0000;
end $$;
CALL kv_grant('SP_SF_TYDWHZ_BB0000', 'definer');
