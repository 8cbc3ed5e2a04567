-- The prepayment balance: the nightly fill of the daily balance table and the report procedures of
-- the balance by cashier, the audit and the receipt use. The reports' procedures write their rows
-- under a batch id or key from a sequence; the report run that called them deletes them after reading.

-- Fills one finished day of SF_YJJYE0: a row per patient who had movement that day and the
-- hospital row (BRID00 0) whatever happened. A patient's opening is his balance before the day from
-- the movements themselves, the hospital's the previous day's closing (from the movements when the
-- previous day has no row). Running it again for the same day writes the same rows.
create procedure SP_SF_YJJYE0_FILL(AS_CZRQ00 varchar, inout AS_YHMSG0 varchar default null)
language plpgsql as $$
declare
    v_day date;
    v_prev varchar(8);
    v_open numeric;
begin
    AS_YHMSG0 := '';
    if AS_CZRQ00 is null or AS_CZRQ00 !~ '^[0-9]{8}$' then
        AS_YHMSG0 := concat('日期', AS_CZRQ00, '不是YYYYMMDD!'); return;
    end if;
    v_day := to_date(AS_CZRQ00, 'YYYYMMDD');
    if v_day >= current_date then
        AS_YHMSG0 := concat(AS_CZRQ00, '还没有结束,只能统计已经结束的日子!'); return;
    end if;
    -- one fill of a day at a time
    perform pg_advisory_xact_lock(hashtext('SF_YJJYE0'), AS_CZRQ00::integer);
    delete from SF_YJJYE0 where CZRQ00 = AS_CZRQ00;
    insert into SF_YJJYE0 (BRID00, CZRQ00, CZSJ00, SQJC00, BRZJ00, BRJS00, BQJC00, YJJSR0, GRZHZF, TCJJZF, DZQBSR, DZQBTC)
    select d.BRID00, AS_CZRQ00, '23:59:59', o.BAL, d.ZJ, d.JS, o.BAL + d.ZJ - d.JS, d.SR, d.GR, d.TC, d.QS, d.QT
      from (select L.BRID00, sum(L.SRJE00) as ZJ, sum(L.ZCJE00) as JS,
                   coalesce(sum(L.SRJE00) filter (where L.JFBZ00 in ('0', '2') and coalesce(L.ZFFS00, 0) not in (3, 4, 18)), 0) as SR,
                   coalesce(sum(L.SRJE00) filter (where L.ZFFS00 = 3), 0) as GR,
                   coalesce(sum(L.SRJE00) filter (where L.ZFFS00 = 4), 0) as TC,
                   coalesce(sum(L.SRJE00) filter (where L.JFBZ00 in ('0', '2') and L.ZFFS00 = 18), 0) as QS,
                   coalesce(sum(L.SRJE00) filter (where L.JFBZ00 in ('1', '3') and L.ZFFS00 = 18), 0) as QT
              from VW_SF_YJJLS0 L
             where L.JFRQ00 = AS_CZRQ00
             group by L.BRID00) d
     cross join lateral (select coalesce(sum(P.YEJE00), 0) as BAL
                           from VW_SF_YJJLS0 P where P.BRID00 = d.BRID00 and P.JFRQ00 < AS_CZRQ00) o;
    v_prev := to_char(v_day - 1, 'YYYYMMDD');
    select BQJC00 into v_open from SF_YJJYE0 where BRID00 = 0 and CZRQ00 = v_prev;
    if not found then
        select coalesce(sum(YEJE00), 0) into v_open from VW_SF_YJJLS0 where JFRQ00 < AS_CZRQ00;
        -- the table's first day: the hospital's opening holds every earlier movement, so every
        -- patient holding money gets his row too, or the by-patient lists would miss those who have
        -- not moved since (a missed day later is filled by running the fill for it)
        if not exists (select 1 from SF_YJJYE0 where BRID00 = 0 and CZRQ00 < AS_CZRQ00) then
            insert into SF_YJJYE0 (BRID00, CZRQ00, CZSJ00, SQJC00, BRZJ00, BRJS00, BQJC00, YJJSR0, GRZHZF, TCJJZF, DZQBSR, DZQBTC)
            select o.BRID00, AS_CZRQ00, '23:59:59', o.BAL, 0, 0, o.BAL, 0, 0, 0, 0, 0
              from (select P.BRID00, sum(P.YEJE00) as BAL from VW_SF_YJJLS0 P where P.JFRQ00 < AS_CZRQ00
                     group by P.BRID00 having sum(P.YEJE00) <> 0) o
             where not exists (select 1 from SF_YJJYE0 Y where Y.CZRQ00 = AS_CZRQ00 and Y.BRID00 = o.BRID00);
        end if;
    end if;
    insert into SF_YJJYE0 (BRID00, CZRQ00, CZSJ00, SQJC00, BRZJ00, BRJS00, BQJC00, YJJSR0, GRZHZF, TCJJZF, DZQBSR, DZQBTC)
    select 0, AS_CZRQ00, '23:59:59', v_open, coalesce(sum(BRZJ00), 0), coalesce(sum(BRJS00), 0),
           v_open + coalesce(sum(BRZJ00), 0) - coalesce(sum(BRJS00), 0), coalesce(sum(YJJSR0), 0),
           coalesce(sum(GRZHZF), 0), coalesce(sum(TCJJZF), 0), coalesce(sum(DZQBSR), 0), coalesce(sum(DZQBTC), 0)
      from SF_YJJYE0 where CZRQ00 = AS_CZRQ00 and BRID00 <> 0;
end $$;
CALL kv_grant('SP_SF_YJJYE0_FILL', 'owner');

-- A period's receipts and refunds per cashier and the "合计" row into BM_GHKSTJ. Whole days; a
-- branch counts the movements of its departments (the movement's own, else its operator's).
-- GHRQ00 cashier, GHKS01 receipts, GHKS07/09/08/11 of them cash, card, transfer, e-wallet, GHKS02
-- refunds, GHKS04/06/05/10 cash, card, transfer, e-wallet refunds (AS_STFKTJ 'Y') or receipts and
-- refunds together (otherwise), GHKS03 insurance transfer-in; receipts + refunds + transfer-in of
-- the total row are the period's money in.
-- The balance by cashier's rows, a row per cashier and the total. RETURN QUERY lets the sums run in
-- parallel, which an INSERT ... SELECT would not.
create function kv_prepay_cashier_rows(a_from varchar, a_to varchar, a_yy varchar, a_apart boolean)
    returns table (r_dyid00 bigint, r_ghrq00 varchar, r_ghks01 numeric, r_ghks07 numeric, r_ghks09 numeric,
                   r_ghks08 numeric, r_ghks11 numeric, r_ghks02 numeric, r_ghks04 numeric, r_ghks06 numeric,
                   r_ghks05 numeric, r_ghks10 numeric, r_ghks03 numeric)
language plpgsql stable parallel safe as $$
begin
    return query
    select case when grouping(t.CZYXM0) = 1 then 999999 else row_number() over () end::bigint,
           (case when grouping(t.CZYXM0) = 1 then '合计' else t.CZYXM0 end)::varchar,
           sum(t.SR), sum(t.SR1), sum(t.SR8), sum(t.SR2), sum(t.SR18), sum(t.TC),
           sum(t.TC1 + case when a_apart then 0 else t.SR1 end), sum(t.TC8 + case when a_apart then 0 else t.SR8 end),
           sum(t.TC2 + case when a_apart then 0 else t.SR2 end), sum(t.TC18 + case when a_apart then 0 else t.SR18 end),
           sum(t.YB)
      from (select coalesce(L.CZYXM0, '') as CZYXM0,
                   case when L.JFBZ00 in ('0', '2') and coalesce(L.ZFFS00, 0) not in (3, 4) then L.SRJE00 else 0 end as SR,
                   case when L.JFBZ00 in ('0', '2') and L.ZFFS00 = 1 then L.SRJE00 else 0 end as SR1,
                   case when L.JFBZ00 in ('0', '2') and L.ZFFS00 = 8 then L.SRJE00 else 0 end as SR8,
                   case when L.JFBZ00 in ('0', '2') and L.ZFFS00 = 2 then L.SRJE00 else 0 end as SR2,
                   case when L.JFBZ00 in ('0', '2') and L.ZFFS00 = 18 then L.SRJE00 else 0 end as SR18,
                   case when L.JFBZ00 in ('1', '3') and coalesce(L.ZFFS00, 0) not in (3, 4) then L.SRJE00 else 0 end as TC,
                   case when L.JFBZ00 in ('1', '3') and L.ZFFS00 = 1 then L.SRJE00 else 0 end as TC1,
                   case when L.JFBZ00 in ('1', '3') and L.ZFFS00 = 8 then L.SRJE00 else 0 end as TC8,
                   case when L.JFBZ00 in ('1', '3') and L.ZFFS00 = 2 then L.SRJE00 else 0 end as TC2,
                   case when L.JFBZ00 in ('1', '3') and L.ZFFS00 = 18 then L.SRJE00 else 0 end as TC18,
                   case when L.ZFFS00 in (3, 4) then L.SRJE00 else 0 end as YB
              from VW_SF_YJJLSKS L
             where L.JFBZ00 in ('0', '1', '2', '3') and L.JFRQ00 between a_from and a_to
               and (a_yy = '0' or L.TJKS00 in (select d.BMBH00 from BM_BMBM00 d where rtrim(d.YYID00) = rtrim(a_yy)))) t
     group by grouping sets ((t.CZYXM0), ());
end $$;
CALL kv_grant('kv_prepay_cashier_rows', 'owner');

create procedure SP_SF_YJJYE0_QKBB00(AS_KSRQ00 varchar, AS_KSSJ00 varchar, AS_JSRQ00 varchar, AS_JSSJ00 varchar,
                                     AS_YYID00 varchar, AS_STFKTJ varchar, inout AD_ID0000 numeric default null,
                                     inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null)
language plpgsql as $$
declare
    v_apart boolean := coalesce(AS_STFKTJ, 'N') = 'Y';
    v_yy varchar := coalesce(nullif(trim(AS_YYID00), ''), '0');
begin
    perform kv_require_module('Action_BB_MZYJJYE');
    AS_YHMSG0 := ''; AS_SYSMSG := ''; AD_ID0000 := 0;
    if coalesce(AS_KSRQ00, '') !~ '^[0-9]{8}$' or coalesce(AS_JSRQ00, '') !~ '^[0-9]{8}$' then
        AS_YHMSG0 := '统计日期不正确!'; AS_SYSMSG := concat(AS_KSRQ00, '-', AS_JSRQ00); return;
    end if;
    AD_ID0000 := nextval('SQ_BM_ghkstj_ID0000');
    insert into BM_GHKSTJ (ID0000, DYID00, GHRQ00, GHKS01, GHKS07, GHKS09, GHKS08, GHKS11, GHKS02, GHKS04, GHKS06,
                           GHKS05, GHKS10, GHKS03)
    select AD_ID0000, r.* from kv_prepay_cashier_rows(AS_KSRQ00, AS_JSRQ00, v_yy, v_apart) r;
    -- a period without movements: no rows at all
    if not exists (select 1 from BM_GHKSTJ where ID0000 = AD_ID0000 and GHRQ00 <> '合计') then
        delete from BM_GHKSTJ where ID0000 = AD_ID0000;
    end if;
end $$;
CALL kv_grant('SP_SF_YJJYE0_QKBB00', 'definer');

-- The audit's items for a period of whole days into BM_XMTJ00: the balance by cashier's figures.
create procedure SP_SF_SRSK00_BB0000(AS_KSRQ00 varchar, AS_KSSJ00 varchar, AS_JSRQ00 varchar, AS_JSSJ00 varchar,
                                     inout AD_ID0000 numeric default null, inout AS_YHMSG0 varchar default null,
                                     inout AS_SYSMSG varchar default null)
language plpgsql as $$
declare
    o numeric; s record;
begin
    perform kv_require_module('Action_SF_SRSK_BB');
    AS_YHMSG0 := ''; AS_SYSMSG := ''; AD_ID0000 := 0;
    if coalesce(AS_KSRQ00, '') !~ '^[0-9]{8}$' or coalesce(AS_JSRQ00, '') !~ '^[0-9]{8}$' then
        AS_YHMSG0 := '统计日期不正确!'; AS_SYSMSG := concat(AS_KSRQ00, '-', AS_JSRQ00); return;
    end if;
    select coalesce(sum(YEJE00), 0) into o from VW_SF_YJJLS0 where JFRQ00 < AS_KSRQ00;
    select coalesce(sum(SRJE00) filter (where JFBZ00 in ('0', '2') and coalesce(ZFFS00, 0) not in (3, 4)), 0) as SR,
           coalesce(sum(SRJE00) filter (where JFBZ00 in ('0', '2') and ZFFS00 = 1), 0) as SR1,
           coalesce(sum(SRJE00) filter (where JFBZ00 in ('0', '2') and ZFFS00 = 2), 0) as SR2,
           coalesce(sum(SRJE00) filter (where JFBZ00 in ('0', '2') and ZFFS00 = 8), 0) as SR8,
           coalesce(sum(SRJE00) filter (where JFBZ00 in ('0', '2') and ZFFS00 = 18), 0) as SR18,
           coalesce(sum(SRJE00) filter (where JFBZ00 in ('1', '3') and coalesce(ZFFS00, 0) not in (3, 4)), 0) as TC,
           coalesce(sum(SRJE00) filter (where JFBZ00 in ('1', '3') and ZFFS00 = 1), 0) as TC1,
           coalesce(sum(SRJE00) filter (where JFBZ00 in ('1', '3') and ZFFS00 = 2), 0) as TC2,
           coalesce(sum(SRJE00) filter (where JFBZ00 in ('1', '3') and ZFFS00 = 8), 0) as TC8,
           coalesce(sum(SRJE00) filter (where JFBZ00 in ('1', '3') and ZFFS00 = 18), 0) as TC18,
           -- a void is the voided row and its reversal under one flag: the voided amount is the positive one
           coalesce(sum(SRJE00) filter (where JFBZ00 in ('2', '3') and SRJE00 > 0), 0) as ZF,
           coalesce(sum(SRJE00) filter (where ZFFS00 in (3, 4)), 0) as YB,
           coalesce(sum(ZCJE00), 0) as JS
      into s
      from VW_SF_YJJLS0 where JFRQ00 between AS_KSRQ00 and AS_JSRQ00;
    AD_ID0000 := nextval('SQ_BM_XMTJ00_ID0000');
    insert into BM_XMTJ00 (ID0000, XMBH00, XMMC00, XMJE00)
    values (AD_ID0000, 1, '上期结存', o),
           (AD_ID0000, 2, '本期预交金收入', s.SR),
           (AD_ID0000, 3, '    其中:现金', s.SR1),
           (AD_ID0000, 4, '    其中:转帐', s.SR2),
           (AD_ID0000, 5, '    其中:银行卡', s.SR8),
           (AD_ID0000, 6, '    其中:电子钱包', s.SR18),
           (AD_ID0000, 7, '本期预交金退出', s.TC),
           (AD_ID0000, 8, '    其中:现金', s.TC1),
           (AD_ID0000, 9, '    其中:转帐', s.TC2),
           (AD_ID0000, 10, '    其中:银行卡', s.TC8),
           (AD_ID0000, 11, '    其中:电子钱包', s.TC18),
           (AD_ID0000, 12, '本期作废(已含在收退中)', s.ZF),
           (AD_ID0000, 13, '本期医保转入', s.YB),
           (AD_ID0000, 14, '本期预交金结算', s.JS),
           (AD_ID0000, 15, '本期结存', o + s.SR + s.TC + s.YB - s.JS);
end $$;
CALL kv_grant('SP_SF_SRSK00_BB0000', 'definer');

-- Serials as a list with runs written as ranges: "000101-000150,000152". Serials of one run share
-- their width and text before the digits at the end; serials beginning "-" are left out.
create function kv_serial_ranges(a_serials text[]) returns text language sql immutable as $$
    with n as (
        select distinct x as T, substring(x from '^(.*?)[0-9]+$') as HEAD, substring(x from '([0-9]+)$')::numeric as V
          from unnest(a_serials) x where x is not null and trim(x) <> '' and left(x, 1) <> '-'),
    g as (
        select T, case when V is null then 'T' || T
                       else concat(HEAD, '#', length(T), '#', V - row_number() over (partition by HEAD, length(T), V is null order by V))
                  end as RUN
          from n),
    r as (select min(T) as A, max(T) as B, count(*) as N from g group by RUN)
    select coalesce(string_agg(case when N = 1 then A else A || '-' || B end, ',' order by A), '') from r
$$;
CALL kv_grant('kv_serial_ranges', 'desk');

-- Receipt use per cashier for a period of instants into BM_ZHTJ00_TEMP00 under a new key: the
-- prepayment receipts, refund receipts and outpatient invoices used, and the voided prepayment
-- receipts and invoices. A use counts at its print date and time; a void at the void's.
create procedure SP_SF_PJRTJB(PQSRQ00 varchar, PQSSJ00 varchar, PJZRQ00 varchar, PJZSJ00 varchar,
                              inout PZXJG00 varchar default null, inout PZXBZ00 numeric default null,
                              PCOMMIT varchar default 'N')
language plpgsql as $$
declare
    v_from text := concat(PQSRQ00, PQSSJ00);
    v_to text := concat(PJZRQ00, PJZSJ00);
begin
    perform kv_require_module('Action_BB_SF_YJJFPRTJB');
    PZXBZ00 := 0;
    if coalesce(PQSRQ00, '') !~ '^[0-9]{8}$' or coalesce(PJZRQ00, '') !~ '^[0-9]{8}$'
       or coalesce(PQSSJ00, '') !~ '^[0-9]{2}:[0-9]{2}:[0-9]{2}$' or coalesce(PJZSJ00, '') !~ '^[0-9]{2}:[0-9]{2}:[0-9]{2}$' then
        PZXJG00 := ''; PZXBZ00 := -1; return;
    end if;
    PZXJG00 := 'PJR' || nextval('SQ_BM_ZHTJ00_FLAG00');
    insert into BM_ZHTJ00_TEMP00 (FLAG00, XH0000, BMMC00, TEMP01, TEMP02, TEMP03, TEMP04, TEMP05)
    select PZXJG00, row_number() over (order by u.CZYXM0), u.CZYXM0,
           kv_serial_ranges(array_agg(u.PJXH00) filter (where u.USE and u.PLBH00 = 7)),
           kv_serial_ranges(array_agg(u.PJXH00) filter (where u.USE and u.PLBH00 = 2)),
           kv_serial_ranges(array_agg(u.PJXH00) filter (where u.USE and u.PLBH00 = 1)),
           kv_serial_ranges(array_agg(u.PJXH00) filter (where not u.USE and u.PLBH00 = 7)),
           kv_serial_ranges(array_agg(u.PJXH00) filter (where not u.USE and u.PLBH00 = 1))
      from (select true as USE, q.PLBH00, q.PJXH00, coalesce(q.CZYXM0, '') as CZYXM0
              from SF_PJSYQK q
             where q.PLBH00 in (1, 2, 7) and q.DYRQ00 between PQSRQ00 and PJZRQ00
               and (q.DYRQ00, q.DYSJ00) >= (PQSRQ00, PQSSJ00) and (q.DYRQ00, q.DYSJ00) <= (PJZRQ00, PJZSJ00)
            union all
            select false, q.PLBH00, q.PJXH00, coalesce(q.HSCZXM, q.CZYXM0, '')
              from SF_PJSYQK q
             where q.PLBH00 in (1, 7) and q.PJZT00 = '1' and q.HSRQ00 between PQSRQ00 and PJZRQ00
               and (q.HSRQ00, q.HSSJ00) >= (PQSRQ00, PQSSJ00) and (q.HSRQ00, q.HSSJ00) <= (PJZRQ00, PJZSJ00)) u
     where left(coalesce(u.PJXH00, '-'), 1) <> '-'
     group by u.CZYXM0;
end $$;
CALL kv_grant('SP_SF_PJRTJB', 'definer');
