-- The insurance office's settlement reports: the insured settlement daily report, the report by
-- centre class, the insured income and the insured charges per cashier. Each run is one set-based
-- pass over the insured settlements of the period (VW_SF_YBJSMX), written under a new batch id.

-- The class of an insurance centre in the reports by centre class: 4 the rural scheme, the centre's
-- category when it is a class number (1 to 10), else 9 (listed in the detail only).
create function kv_yb_centre_class(a_ybzxlb varchar, a_sfxnh0 varchar) returns integer
language sql immutable as $$
    select case when coalesce(a_sfxnh0, '0') = '1' then 4
                when trim(coalesce(a_ybzxlb, '')) ~ '^[0-9]{1,2}$' and trim(a_ybzxlb)::integer between 1 and 10
                    then trim(a_ybzxlb)::integer
                else 9 end
$$;
CALL kv_grant('kv_yb_centre_class', 'desk');

create function kv_yb_centre_class_name(a_class integer) returns varchar
language sql immutable as $$
    select case when a_class in (1, 2, 3, 10) then '医保中心' when a_class = 4 then '农村合作医疗'
                when a_class = 5 then '异地医保' when a_class in (6, 7, 8) then '独立分中心' else '其他' end
$$;
CALL kv_grant('kv_yb_centre_class_name', 'desk');

-- The settlements a run counts, into kv_ybjs_s of the run's transaction: the period ("YYYYMMDD"
-- and "HH:NN:SS" of the settlement), the staff name ('0' all; the visit's doctor in doctor mode,
-- else the settling cashier), the centre's name ('0' all), the patient's insured kind ('-1' all)
-- and the hospital of the cashier's department ('0' all); with each settlement's drug fee and its
-- amounts of invoice items 1 to 22.
create function kv_ybjs_collect(a_ksrq varchar, a_jsrq varchar, a_kssj varchar, a_jssj varchar, a_staff varchar,
                                a_centre varchar, a_kind varchar, a_hospital varchar, a_doctor boolean)
returns void language plpgsql as $$
declare
    v_key text := concat_ws('|', a_ksrq, a_jsrq, a_kssj, a_jssj, a_staff, a_centre, a_kind, a_hospital, a_doctor);
begin
    if to_regclass('pg_temp.kv_ybjs_s') is not null then
        -- the run's second procedure over the same conditions reads what the first collected
        if exists (select 1 from kv_ybjs_key where k = v_key) then return; end if;
        truncate kv_ybjs_s;
        truncate kv_ybjs_key;
    else
        create temp table kv_ybjs_s (
            JZDH00 numeric, BRID00 numeric, YBMC00 varchar, YBZXLB varchar, SFXNH0 varchar, STAFF integer,
            DAY0 numeric, GHKS00 integer, BRZJE0 numeric, ZFJE00 numeric, GRZHZF numeric, TCJJZF numeric,
            SBGRZH numeric, SBTCJJ numeric, JZJE00 numeric, GFJE00 numeric, SYBXZF numeric, SBZFE0 numeric,
            BJZFE0 numeric, GWYBZ0 numeric, JJZFE0 numeric, TSBZBH varchar, YPF numeric, FP numeric[]
        ) on commit drop;
        create temp table kv_ybjs_key (k text) on commit drop;
    end if;
    insert into kv_ybjs_key values (v_key);
    with s as (
        select v.*
          from VW_SF_YBJSMX v
         where (v.JZRQ00, v.JZSJ00) between (a_ksrq, a_kssj) and (a_jsrq, a_jssj)
           and (trim(coalesce(a_staff, '0')) in ('0', '')
                or exists (select 1 from BM_YGBM00 e
                            where e.YGBH00 = case when a_doctor then v.JZYS00 else v.JZY000 end
                              and trim(e.ZWXM00) = trim(a_staff)))
           and (trim(coalesce(a_centre, '0')) in ('0', '') or trim(v.YBMC00) = trim(a_centre))
           and (trim(coalesce(a_kind, '-1')) in ('-1', '') or trim(v.YBBRLB) = trim(a_kind))
           and (trim(coalesce(a_hospital, '0')) in ('0', '')
                or exists (select 1 from BM_BMBM00 d where d.BMBH00 = v.CZYKS0 and trim(d.YYID00) = trim(a_hospital)))),
    -- the settlements' fee lines in one pass: the drug fee and invoice items 1 to 22
    f as (
        select b.JZDH00, coalesce(sum(m.HJJE00) filter (where m.YDJLX0 = '0'), 0) as YPF,
               array[coalesce(sum(m.HJJE00) filter (where m.FPXMID = 1), 0),
                   coalesce(sum(m.HJJE00) filter (where m.FPXMID = 2), 0),
                   coalesce(sum(m.HJJE00) filter (where m.FPXMID = 3), 0),
                   coalesce(sum(m.HJJE00) filter (where m.FPXMID = 4), 0),
                   coalesce(sum(m.HJJE00) filter (where m.FPXMID = 5), 0),
                   coalesce(sum(m.HJJE00) filter (where m.FPXMID = 6), 0),
                   coalesce(sum(m.HJJE00) filter (where m.FPXMID = 7), 0),
                   coalesce(sum(m.HJJE00) filter (where m.FPXMID = 8), 0),
                   coalesce(sum(m.HJJE00) filter (where m.FPXMID = 9), 0),
                   coalesce(sum(m.HJJE00) filter (where m.FPXMID = 10), 0),
                   coalesce(sum(m.HJJE00) filter (where m.FPXMID = 11), 0),
                   coalesce(sum(m.HJJE00) filter (where m.FPXMID = 12), 0),
                   coalesce(sum(m.HJJE00) filter (where m.FPXMID = 13), 0),
                   coalesce(sum(m.HJJE00) filter (where m.FPXMID = 14), 0),
                   coalesce(sum(m.HJJE00) filter (where m.FPXMID = 15), 0),
                   coalesce(sum(m.HJJE00) filter (where m.FPXMID = 16), 0),
                   coalesce(sum(m.HJJE00) filter (where m.FPXMID = 17), 0),
                   coalesce(sum(m.HJJE00) filter (where m.FPXMID = 18), 0),
                   coalesce(sum(m.HJJE00) filter (where m.FPXMID = 19), 0),
                   coalesce(sum(m.HJJE00) filter (where m.FPXMID = 20), 0),
                   coalesce(sum(m.HJJE00) filter (where m.FPXMID = 21), 0),
                   coalesce(sum(m.HJJE00) filter (where m.FPXMID = 22), 0)] as FP
          from SF_BRFY00 b join SF_FYMX00 m on m.DJH000 = b.DJH000
         where b.JZDH00 in (select JZDH00 from s)
         group by b.JZDH00)
    insert into kv_ybjs_s
    select s.JZDH00, s.BRID00, s.YBMC00, s.YBZXLB, s.SFXNH0,
           case when a_doctor then s.JZYS00 else s.JZY000 end,
           case when a_doctor then s.JZRQ00::numeric end, s.GHKS00,
           s.BRZJE0, s.ZFJE00, s.GRZHZF, s.TCJJZF, s.SBGRZH, s.SBTCJJ, s.JZJE00, s.GFJE00, s.SYBXZF, s.SBZFE0,
           s.BJZFE0, s.GWYBZ0, s.JJZFE0, s.TSBZBH, coalesce(f.YPF, 0), f.FP
      from s left join f on f.JZDH00 = s.JZDH00;
end $$;
CALL kv_grant('kv_ybjs_collect', 'owner');

-- The fields of BM_GHKSTJ the two daily-report procedures fill, and their sums over kv_ybjs_s s;
-- the invoice items 1 to 22 (GHKS16 to 37) only where a tab shows them (a_items): the rows per
-- settlement leave them out, which keeps the widest batch narrow.
create function kv_ybjs_columns(a_items boolean) returns text language sql immutable as $$
    select 'GHKS03, GHKS04, GHKS05, GHKS06, GHKS07, GHKS08, GHKS09, GHKS10, GHKS12, GHKS13, GHKS14, GHKS15, '
           || case when a_items then string_agg(format('GHKS%s', n + 15), ', ' order by n) || ', ' else '' end || 'XMHJ00'
      from generate_series(1, 22) n
$$;
CALL kv_grant('kv_ybjs_columns', 'owner');
create function kv_ybjs_sums(a_sum boolean, a_items boolean) returns text language sql immutable as $$
    select replace('@(s.ZFJE00), @(s.GRZHZF), @(s.TCJJZF), @(s.SBGRZH), @(s.SBTCJJ), @(s.JZJE00), @(s.GFJE00), @(s.YPF), '
                   '@(s.SYBXZF), @(s.SBZFE0), @(s.BJZFE0), @(s.GWYBZ0), '
                   || case when a_items then string_agg(format('@(coalesce(s.FP[%s], 0))', n), ', ' order by n) || ', ' else '' end
                   || '@(s.BRZJE0)',
                   '@', case when a_sum then 'sum' else '' end)
      from generate_series(1, 22) n
$$;
CALL kv_grant('kv_ybjs_sums', 'owner');

-- The insured settlement daily report's batch in BM_GHKSTJ: rows of the settlements a run counts
-- (kv_ybjs_collect), per centre (GHRQ00), patient (GHKS01) and staff (GHKS02: the cashier, or in
-- doctor mode the visit's doctor with the settlement day in GHKS99) and one row "合计" of
-- everything, or (a_each) one row per settlement with its number in GHKS99. GHKS03 self-pay, 04
-- personal account, 05 pooled fund, 06 and 07 the commercial insurance's account and fund, 08 on
-- account, 09 reduction, 10 drug fee, 12 commercial insurance payment, 13 its fund payment, 14
-- health-care fund, 15 civil-servant subsidy, 16 to 37 invoice items 1 to 22, XMHJ00 the total.
create function kv_ybjs_daily(a_ksrq varchar, a_jsrq varchar, a_kssj varchar, a_jssj varchar, a_czyxm varchar,
                              a_ybzxmc varchar, a_sfrqys varchar, a_brybzx varchar, a_yyid varchar, a_each boolean,
                              out o_id numeric, out o_msg varchar, out o_sys varchar)
language plpgsql as $$
begin
    perform kv_require_module('Action_BB_YBSRMX');
    o_id := 0; o_sys := '';
    o_msg := coalesce(kv_report_period_error(a_ksrq, a_kssj, a_jsrq, a_jssj), '');
    if o_msg <> '' then o_sys := concat(a_ksrq, ' ', a_kssj, '-', a_jsrq, ' ', a_jssj); return; end if;
    perform kv_ybjs_collect(a_ksrq, a_jsrq, a_kssj, a_jssj, a_czyxm, a_ybzxmc, a_brybzx, a_yyid,
                            upper(trim(coalesce(a_sfrqys, 'N'))) = 'Y');
    o_id := nextval('SQ_BM_ghkstj_ID0000');
    if a_each then
        execute format('insert into BM_GHKSTJ (ID0000, GHRQ00, GHKS01, GHKS02, GHKS99, %s)
                        select $1, s.YBMC00, s.BRID00, s.STAFF, s.JZDH00, %s from kv_ybjs_s s',
                       kv_ybjs_columns(false), kv_ybjs_sums(false, false))
          using o_id;
    else
        execute format('insert into BM_GHKSTJ (ID0000, GHRQ00, GHKS01, GHKS02, GHKS99, %s)
                        select $1, case when grouping(s.YBMC00) = 1 then ''合计'' else s.YBMC00 end, s.BRID00, s.STAFF,
                               s.DAY0, %s
                          from kv_ybjs_s s
                         group by grouping sets ((s.YBMC00, s.BRID00, s.STAFF, s.DAY0), ())
                        having count(*) > 0', kv_ybjs_columns(true), kv_ybjs_sums(true, true))
          using o_id;
    end if;
end $$;
CALL kv_grant('kv_ybjs_daily', 'owner');

-- The daily report's groups (kv_ybjs_daily).
create procedure SP_SF_MZSRYB_RBB000(AS_KSRQ00 varchar, AS_JSRQ00 varchar, AS_KSSJ00 varchar, AS_JSSJ00 varchar,
                                     AS_CZYXM0 varchar, AS_YBZXMC varchar, AS_TJBZ00 varchar,
                                     inout AD_ID0000 numeric default null, AS_SFRQYS varchar default 'N',
                                     as_BRYBZX varchar default '-1', inout AS_YHMSG0 varchar default null,
                                     inout AS_SYSMSG varchar default null, as_YYID00 varchar default '0')
language plpgsql security definer set search_path = public, pg_temp as $$
begin
    select d.o_id, d.o_msg, d.o_sys into AD_ID0000, AS_YHMSG0, AS_SYSMSG
      from kv_ybjs_daily(AS_KSRQ00, AS_JSRQ00, AS_KSSJ00, AS_JSSJ00, AS_CZYXM0, AS_YBZXMC, AS_SFRQYS, as_BRYBZX,
                         as_YYID00, false) d;
end $$;
CALL kv_grant('SP_SF_MZSRYB_RBB000', 'definer');

-- The daily report's settlements one row each (kv_ybjs_daily).
create procedure SP_SF_MZSRYB_JZBRMX(AS_KSRQ00 varchar, AS_JSRQ00 varchar, AS_KSSJ00 varchar, AS_JSSJ00 varchar,
                                     AS_CZYXM0 varchar, AS_YBZXMC varchar, AS_TJBZ00 varchar,
                                     inout AD_ID0000 numeric default null, AS_SFRQYS varchar default 'N',
                                     as_BRYBZX varchar default '-1', inout AS_YHMSG0 varchar default null,
                                     inout AS_SYSMSG varchar default null, as_YYID00 varchar default '0')
language plpgsql security definer set search_path = public, pg_temp as $$
begin
    select d.o_id, d.o_msg, d.o_sys into AD_ID0000, AS_YHMSG0, AS_SYSMSG
      from kv_ybjs_daily(AS_KSRQ00, AS_JSRQ00, AS_KSSJ00, AS_JSSJ00, AS_CZYXM0, AS_YBZXMC, AS_SFRQYS, as_BRYBZX,
                         as_YYID00, true) d;
end $$;
CALL kv_grant('SP_SF_MZSRYB_JZBRMX', 'definer');

-- The report by centre class into BM_GHKSTJ: GHKS99 the centre's class (kv_yb_centre_class),
-- BEIZHU its name, GHRQ00 the centre, GHKS01 the patient, GHKS02 the cashier, GHKS10 the visit's
-- clinic; per class and clinic a row "合计" with GHKS01 -1. GHKS03 self-pay, 04 personal account,
-- 05 pooled fund, 06 and 07 the commercial insurance's account and fund, 08 on account, 09
-- reduction, 13 health-care fund payment, 14 commercial insurance payment, 15 its fund share, 16
-- the health-care share, XMHJ00 the total. AS_ZTJS00 selects nothing.
create procedure SP_SF_YBBRJS_BB0NEW(AS_KSRQ00 varchar, AS_JSRQ00 varchar, AS_KSSJ00 varchar, AS_JSSJ00 varchar,
                                     AS_CZYXM0 varchar, AS_YBZXMC varchar, AS_YYID00 varchar, AS_ZTJS00 varchar,
                                     inout AD_ID0000 numeric default null, inout AS_YHMSG0 varchar default null,
                                     inout AS_SYSMSG varchar default null)
language plpgsql security definer set search_path = public, pg_temp as $$
begin
    perform kv_require_module('Action_BB_MZYBJSBB_NEW');
    AD_ID0000 := 0; AS_YHMSG0 := ''; AS_SYSMSG := '';
    AS_YHMSG0 := coalesce(kv_report_period_error(AS_KSRQ00, AS_KSSJ00, AS_JSRQ00, AS_JSSJ00), '');
    if AS_YHMSG0 <> '' then AS_SYSMSG := concat(AS_KSRQ00, ' ', AS_KSSJ00, '-', AS_JSRQ00, ' ', AS_JSSJ00); return; end if;
    perform kv_ybjs_collect(AS_KSRQ00, AS_JSRQ00, AS_KSSJ00, AS_JSSJ00, AS_CZYXM0, AS_YBZXMC, '-1', AS_YYID00, false);
    AD_ID0000 := nextval('SQ_BM_ghkstj_ID0000');
    insert into BM_GHKSTJ (ID0000, GHKS99, BEIZHU, GHRQ00, GHKS01, GHKS02, GHKS10, GHKS03, GHKS04, GHKS05, GHKS06,
                           GHKS07, GHKS08, GHKS09, GHKS13, GHKS14, GHKS15, GHKS16, XMHJ00)
    select AD_ID0000, c.CLASS, kv_yb_centre_class_name(c.CLASS),
           case when grouping(c.YBMC00) = 1 then '合计' else c.YBMC00 end,
           case when grouping(c.BRID00) = 1 then -1 else c.BRID00 end,
           c.STAFF, c.GHKS00, sum(c.ZFJE00), sum(c.GRZHZF), sum(c.TCJJZF), sum(c.SBGRZH), sum(c.SBTCJJ), sum(c.JZJE00),
           sum(c.GFJE00), sum(c.JJZFE0), sum(c.SYBXZF), sum(c.SBZFE0), sum(c.BJZFE0), sum(c.BRZJE0)
      from (select kv_yb_centre_class(s.YBZXLB, s.SFXNH0) as CLASS, s.* from kv_ybjs_s s) c
     group by grouping sets ((c.CLASS, c.YBMC00, c.BRID00, c.STAFF, c.GHKS00), (c.CLASS, c.GHKS00))
    having count(*) > 0;
end $$;
CALL kv_grant('SP_SF_YBBRJS_BB0NEW', 'definer');

-- The insured income into BM_YYSFTJ: BMBH00 1 ordinary outpatient visits, 2 visits of a special
-- disease, 9999 the total; SFXM99 the visits (a reversal counts minus one), SFXM01 self-pay, 02
-- personal account, 03 pooled fund, 04 and 05 the commercial insurance's account and fund, 06 on
-- account, 07 reduction, 08 health-care fund, 09 commercial insurance, 10 civil-servant subsidy,
-- XMHJ00 the total; the captions under the batch in BM_GHKSTJ_KSDY00. as_YBLB00 '*': every centre.
create procedure SP_SF_MZYBSR_BB0000(AS_KSRQ00 varchar, AS_KSSJ00 varchar, AS_JSRQ00 varchar, AS_JSSJ00 varchar,
                                     inout AD_ID0000 numeric default null, inout AS_YHMSG0 varchar default null,
                                     inout AS_SYSMSG varchar default null, as_YBLB00 varchar default '*')
language plpgsql security definer set search_path = public, pg_temp as $$
begin
    perform kv_require_module('Action_BB_YBSRBB');
    AD_ID0000 := 0; AS_YHMSG0 := ''; AS_SYSMSG := '';
    AS_YHMSG0 := coalesce(kv_report_period_error(AS_KSRQ00, AS_KSSJ00, AS_JSRQ00, AS_JSSJ00), '');
    if AS_YHMSG0 <> '' then AS_SYSMSG := concat(AS_KSRQ00, ' ', AS_KSSJ00, '-', AS_JSRQ00, ' ', AS_JSSJ00); return; end if;
    AD_ID0000 := nextval('SQ_BM_YYSFTJ_ID0000');
    insert into BM_YYSFTJ (ID0000, BMBH00, SFXM99, SFXM01, SFXM02, SFXM03, SFXM04, SFXM05, SFXM06, SFXM07, SFXM08,
                           SFXM09, SFXM10, XMHJ00)
    select AD_ID0000, case when grouping(k.KIND) = 1 then 9999 else k.KIND end,
           sum(case when k.BRZJE0 < 0 then -1 else 1 end), sum(k.ZFJE00), sum(k.GRZHZF), sum(k.TCJJZF),
           sum(k.SBGRZH), sum(k.SBTCJJ), sum(k.JZJE00), sum(k.GFJE00), sum(k.BJZFE0), sum(k.SYBXZF), sum(k.GWYBZ0),
           sum(k.BRZJE0)
      from (select case when trim(coalesce(v.TSBZBH, '')) <> '' then 2 else 1 end as KIND, v.*
              from VW_SF_YBJSMX v
             where (v.JZRQ00, v.JZSJ00) between (AS_KSRQ00, AS_KSSJ00) and (AS_JSRQ00, AS_JSSJ00)
               and (trim(coalesce(as_YBLB00, '*')) in ('*', '') or v.YBLB00 = trim(as_YBLB00))) k
     group by grouping sets ((k.KIND), ())
    having count(*) > 0;
    insert into BM_GHKSTJ_KSDY00 (ID0000, BH0000, GHKSMC, GHKSBH)
    select AD_ID0000, c.BH, c.MC, c.BH::numeric
      from (values ('01', '个人自付'), ('02', '个人账户支付'), ('03', '统筹基金支付'), ('04', '商保个人账户'),
                   ('05', '商保统筹基金'), ('06', '记账金额'), ('07', '减免金额'), ('08', '保健基金支付'),
                   ('09', '商业保险支付'), ('10', '公务员补助'), ('99', '人次(人)')) c(BH, MC);
end $$;
CALL kv_grant('SP_SF_MZYBSR_BB0000', 'definer');

-- The insured charges per cashier into BM_YYSFTJ: BMBH00 the cashier (9999999999 the total row),
-- SFXM01 to SFXM77 the fee lines of the invoice item numbered so (BM_FPXM00.BH0000), SFXM78 cash
-- (self-pay), 79 personal account, 80 pooled fund, 81 and 82 the commercial insurance's account and
-- fund, 83 health-care fund, 84 civil-servant subsidy, 85 commercial insurance, XMHJ00 the total.
-- AS_CZYXM0 the cashier's name, AS_YBZXMC the centre's name ('0' each: all).
create procedure SP_SF_YBSFMX_SFYTJ0(AS_KSRQ00 varchar, AS_KSSJ00 varchar, AS_JSRQ00 varchar, AS_JSSJ00 varchar,
                                     AS_CZYXM0 varchar, AS_YBZXMC varchar, inout AD_ID0000 numeric default null,
                                     inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null)
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    v_cols text;
    v_sums text;
begin
    perform kv_require_module('Action_TJ_SFYYBSF');
    AD_ID0000 := 0; AS_YHMSG0 := ''; AS_SYSMSG := '';
    AS_YHMSG0 := coalesce(kv_report_period_error(AS_KSRQ00, AS_KSSJ00, AS_JSRQ00, AS_JSSJ00), '');
    if AS_YHMSG0 <> '' then AS_SYSMSG := concat(AS_KSRQ00, ' ', AS_KSSJ00, '-', AS_JSRQ00, ' ', AS_JSSJ00); return; end if;
    perform kv_ybjs_collect(AS_KSRQ00, AS_JSRQ00, AS_KSSJ00, AS_JSSJ00, AS_CZYXM0, AS_YBZXMC, '-1', '0', false);
    AD_ID0000 := nextval('SQ_BM_YYSFTJ_ID0000');
    select string_agg(format(', SFXM%s', lpad(n::text, 2, '0')), '' order by n),
           string_agg(format(', coalesce(i.F%s, 0)', n), '' order by n)
      into v_cols, v_sums from generate_series(1, 77) n;
    execute format(
        'with t as (select case when grouping(s.STAFF) = 1 then 9999999999 else s.STAFF end as K,
                           sum(s.ZFJE00) as ZF, sum(s.GRZHZF) as GR, sum(s.TCJJZF) as TC, sum(s.SBGRZH) as SG,
                           sum(s.SBTCJJ) as ST, sum(s.BJZFE0) as BJ, sum(s.GWYBZ0) as GW, sum(s.SYBXZF) as SY,
                           sum(s.BRZJE0) as HJ
                      from kv_ybjs_s s group by grouping sets ((s.STAFF), ()) having count(*) > 0),
              i as (select case when grouping(s.STAFF) = 1 then 9999999999 else s.STAFF end as K%s
                      from kv_ybjs_s s
                      join SF_BRFY00 b on b.JZDH00 = s.JZDH00
                      join SF_FYMX00 m on m.DJH000 = b.DJH000
                      join BM_FPXM00 p on p.FPXMID = m.FPXMID
                     group by grouping sets ((s.STAFF), ()))
         insert into BM_YYSFTJ (ID0000, BMBH00, SFXM78, SFXM79, SFXM80, SFXM81, SFXM82, SFXM83, SFXM84, SFXM85, XMHJ00%s)
         select $1, t.K, t.ZF, t.GR, t.TC, t.SG, t.ST, t.BJ, t.GW, t.SY, t.HJ%s
           from t left join i on i.K = t.K',
        (select string_agg(format(', sum(m.HJJE00) filter (where p.BH0000 = %s) as F%s', n, n), '' order by n)
           from generate_series(1, 77) n),
        v_cols, v_sums)
      using AD_ID0000;
end $$;
CALL kv_grant('SP_SF_YBSFMX_SFYTJ0', 'definer');
