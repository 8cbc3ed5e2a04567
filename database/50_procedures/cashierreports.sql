-- The cashier workload, card sales and unsettled-fee reports: each run one set-based statement
-- over the period's (or the moment's) rows, written under a new batch id. Totals are summed here.

-- A cashier's hospital is his department's; "0" every hospital.
create function kv_cashier_in_branch(a_cashier integer, a_yyid varchar) returns boolean
language sql stable as $$
    select coalesce(a_yyid, '0') = '0'
        or exists (select 1 from BM_YGBM00 y join BM_BMBM00 b on b.BMBH00 = y.BMBH00
                    where y.YGBH00 = a_cashier and b.YYID00 = a_yyid)
$$;
CALL kv_grant('kv_cashier_in_branch', 'owner');

-- SP_SF_SFYGZL_EDIT00: the cashiers' charging work of a period: per cashier a row "收费" of his
-- settlements and one "退费" of his reversals, then the row "合计" over all of them. Settlements
-- count as charged visits; their documents' prescription lines as prescriptions (one per
-- prescription), other lines as treatment items; the insured ones (a settlement with the scheme's
-- document) again apart; herbal, Western and patent drugs by the lines' invoice item. BZ0000 the
-- cashier's name. AS_CZYXM0 the cashier's number, "0" all; AS_YYID00 the cashiers' hospital.
create procedure SP_SF_SFYGZL_EDIT00(AS_KSRQ00 varchar, AS_KSSJ00 varchar, AS_JSRQ00 varchar, AS_JSSJ00 varchar,
                                     AS_CZYXM0 varchar, AS_YYID00 varchar,
                                     inout AS_ID0000 numeric default null, inout AS_YHMSG0 varchar default null,
                                     inout AS_SYSMSG varchar default null)
language plpgsql as $$
declare
    v_cashier integer;
begin
    perform kv_require_module('Action_SF_SFYGZLTJ');
    AS_ID0000 := 0; AS_YHMSG0 := ''; AS_SYSMSG := '';
    AS_YHMSG0 := coalesce(kv_report_period_error(AS_KSRQ00, AS_KSSJ00, AS_JSRQ00, AS_JSSJ00), '');
    if AS_YHMSG0 <> '' then AS_SYSMSG := concat(AS_KSRQ00, ' ', AS_KSSJ00, '-', AS_JSRQ00, ' ', AS_JSSJ00); return; end if;
    if coalesce(trim(AS_CZYXM0), '') !~ '^[0-9]{1,9}$' then
        AS_YHMSG0 := '收费员不正确!'; AS_SYSMSG := concat('AS_CZYXM0=', AS_CZYXM0); return;
    end if;
    v_cashier := nullif(trim(AS_CZYXM0)::integer, 0);
    AS_ID0000 := nextval('SQ_BM_YYSFTJ_ID0000');
    insert into BM_SFYGZL_TEMP00 (id0000, YGBH00, LB0000, SRLX00, SFRC00, CFSL00, ZLXMSL, YBRS00, YBCFS0, YBZLXM,
                                  CYS000, XYS000, ZYS000, BZ0000)
    select AS_ID0000, case when grouping(l.cashier) = 0 then l.cashier end,
           case when grouping(l.cashier) = 1 then 9 when l.reversal then 2 else 1 end,
           case when grouping(l.cashier) = 1 then '合计' when l.reversal then '退费' else '收费' end,
           count(distinct l.settlement), count(distinct l.rx) , count(*) filter (where not l.drug),
           count(distinct l.patient) filter (where l.insured), count(distinct l.rx) filter (where l.insured),
           count(*) filter (where not l.drug and l.insured),
           count(*) filter (where l.fp like '%草药%'), count(*) filter (where l.fp like '%西药%'),
           count(*) filter (where l.fp like '%中成药%'),
           case when grouping(l.cashier) = 0 then min(l.cashier_name) else '' end
      from (select coalesce(j.JZY000, j.CZY000) as cashier, y.ZWXM00 as cashier_name, j.CXJZDH <> 0 as reversal,
                   j.JZDH00 as settlement, d.BRID00 as patient, coalesce(j.YBDJH0, '0') <> '0' as insured,
                   case when m.YDJLX0 = '0' then m.YDJH00 end as rx,
                   coalesce(f.XMMC00, '') as fp, coalesce(f.XMMC00 like '%药%', false) as drug
              from sf_jzb000 j
              join SF_BRFY00 d on d.JZDH00 = j.JZDH00
              join SF_FYMX00 m on m.DJH000 = d.DJH000
              left join BM_FPXM00 f on f.FPXMID = m.FPXMID
              left join BM_YGBM00 y on y.YGBH00 = coalesce(j.JZY000, j.CZY000)
             where (j.JZRQ00, j.JZSJ00) between (AS_KSRQ00, AS_KSSJ00) and (AS_JSRQ00, AS_JSSJ00)
               and (v_cashier is null or coalesce(j.JZY000, j.CZY000) = v_cashier)
               and kv_cashier_in_branch(coalesce(j.JZY000, j.CZY000), AS_YYID00)) l
     group by grouping sets ((l.cashier, l.reversal), ());
end $$;
CALL kv_grant('SP_SF_SFYGZL_EDIT00', 'definer');

-- SP_SF_BB_SFYGZLTJ: the cashiers' staff work of a period, one BM_GHKSTJ row per cashier (DYID00
-- his number, GHRQ00 his name): XMHJ00 the amount settled, GHKS02 the settlements' invoice-item
-- lines, GHKS03 the receipts printed, GHKS04 the cards sold, GHKS05 the record books charged
-- (the fee item of system parameter SF_BLGBFSFXMBH on his settled documents).
create procedure SP_SF_BB_SFYGZLTJ(AS_KSRQ00 varchar, AS_KSSJ00 varchar, AS_JSRQ00 varchar, AS_JSSJ00 varchar,
                                   inout AD_ID0000 numeric default null, inout AS_YHMSG0 varchar default null,
                                   inout AS_SYSMSG varchar default null)
language plpgsql as $$
declare
    v_book integer;
begin
    perform kv_require_module('Action_BB_SFYGHLTJ');
    AD_ID0000 := 0; AS_YHMSG0 := ''; AS_SYSMSG := '';
    AS_YHMSG0 := coalesce(kv_report_period_error(AS_KSRQ00, AS_KSSJ00, AS_JSRQ00, AS_JSSJ00), '');
    if AS_YHMSG0 <> '' then AS_SYSMSG := concat(AS_KSRQ00, ' ', AS_KSSJ00, '-', AS_JSRQ00, ' ', AS_JSSJ00); return; end if;
    select case when trim(VALUE0) ~ '^[0-9]{1,9}$' then trim(VALUE0)::integer end into v_book
      from XT_XTCS00 where NAME00 = 'SF_BLGBFSFXMBH' limit 1;
    AD_ID0000 := nextval('SQ_BM_ghkstj_ID0000');
    insert into BM_GHKSTJ (ID0000, DYID00, GHRQ00, XMHJ00, GHKS02, GHKS03, GHKS04, GHKS05)
    select AD_ID0000, w.cashier, y.ZWXM00, sum(w.amount), sum(w.lines), sum(w.receipts), sum(w.cards), sum(w.books)
      from (select coalesce(j.JZY000, j.CZY000) as cashier, j.HJJE00 as amount,
                   (select count(*) from sf_jzmx00 x where x.JZDH00 = j.JZDH00) as lines, 0 as receipts, 0 as cards,
                   (select count(*) from SF_BRFY00 d join SF_FYMX00 m on m.DJH000 = d.DJH000
                     where d.JZDH00 = j.JZDH00 and m.XMBH00 = v_book) as books
              from sf_jzb000 j
             where (j.JZRQ00, j.JZSJ00) between (AS_KSRQ00, AS_KSSJ00) and (AS_JSRQ00, AS_JSSJ00)
            union all
            select p.CZY000, 0, 0, 1, 0, 0
              from SF_PJSYQK p
             where (p.DYRQ00, p.DYSJ00) between (AS_KSRQ00, AS_KSSJ00) and (AS_JSRQ00, AS_JSSJ00)
            union all
            select a.YGBH00, 0, 0, 0, 1, 0
              from IC_YWLS00 a
             where a.YWCZ00 in ('1', '2') and (a.CZRQ00, a.CZSJ00) between (AS_KSRQ00, AS_KSSJ00) and (AS_JSRQ00, AS_JSSJ00)) w
      join BM_YGBM00 y on y.YGBH00 = w.cashier
     group by w.cashier, y.ZWXM00;
end $$;
CALL kv_grant('SP_SF_BB_SFYGZLTJ', 'definer');

-- SP_SF_ICKXSQK: the visit cards each cashier sold (to patients and staff), took back (returned
-- with an account, or in a card change) and voided over the days of the period, and of his sales
-- the cards their patients still hold. AS_YGBH00 "全部" every cashier (and the row "合计"), else
-- the cashier's name, "_" and badge as the window lists him (the badge decides). The rows under
-- AS_CXLSH0, ordered by PXXH00.
create procedure SP_SF_ICKXSQK(AS_YGBH00 varchar, AS_KSRQ00 varchar, AS_JSRQ00 varchar,
                               inout AS_CXLSH0 numeric default null, inout AS_YHMSG0 varchar default null,
                               inout AS_SYSMSG varchar default null)
language plpgsql as $$
declare
    v_text text := trim(coalesce(AS_YGBH00, ''));
    v_all boolean := trim(coalesce(AS_YGBH00, '')) in ('', '全部');
    v_cashier integer;
begin
    perform kv_require_module('Action_CX_ICKXSQK');
    AS_CXLSH0 := 0; AS_YHMSG0 := ''; AS_SYSMSG := '';
    if coalesce(AS_KSRQ00, '') !~ '^[0-9]{8}$' or coalesce(AS_JSRQ00, '') !~ '^[0-9]{8}$' then
        AS_YHMSG0 := '统计日期不正确!'; AS_SYSMSG := concat(AS_KSRQ00, '-', AS_JSRQ00); return;
    end if;
    if not v_all then
        -- the badge after the last "_" (a name may hold one itself)
        select y.YGBH00 into v_cashier from BM_YGBM00 y
         where position('_' in v_text) > 0
           and upper(trim(y.XKH000)) = upper(substr(v_text, length(v_text) - position('_' in reverse(v_text)) + 2));
        if v_cashier is null then
            AS_YHMSG0 := concat('收费员', v_text, '不存在!'); return;
        end if;
    end if;
    AS_CXLSH0 := nextval('SQ_SF_ICSYQK_CXLSH0');
    insert into SF_ICSYQK (CXLSH0, PXXH00, YGBH00, ZMCS00, ZTKS00, ZBFS00, ZYXS00)
    select AS_CXLSH0,
           case when grouping(a.YGBH00) = 1 then 999999999 else row_number() over (partition by grouping(a.YGBH00) order by min(y.ZWXM00), a.YGBH00) end,
           case when grouping(a.YGBH00) = 1 then '合计' else concat(min(y.ZWXM00), '_', min(y.XKH000)) end,
           count(*) filter (where a.YWCZ00 in ('1', '2')), count(*) filter (where a.YWCZ00 in ('C', 'D')),
           count(*) filter (where a.YWCZ00 = '4'),
           count(*) filter (where a.YWCZ00 in ('1', '2') and c.ZT0000 = '1' and c.BRID00 is not null)
      from IC_YWLS00 a
      left join IC_YHXX00 c on c.ICKH00 = a.ICKH00
      left join BM_YGBM00 y on y.YGBH00 = a.YGBH00
     where a.CZRQ00 between AS_KSRQ00 and AS_JSRQ00 and a.YWCZ00 in ('1', '2', '4', 'C', 'D')
       and (v_all or a.YGBH00 = v_cashier)
     group by grouping sets ((a.YGBH00), ())
    having grouping(a.YGBH00) = 0 or v_all;
end $$;
CALL kv_grant('SP_SF_ICKXSQK', 'definer');

-- The fee lines unsettled at a moment: documents made by then whose settlement is none or a later
-- one, with the patient, his fee class as charged and the line's column at the finance-item kind
-- (0 the invoice item's number, 1 the first-level accounting item's two-digit code, 2 the
-- second-level item's HSXMID; null when it names no column 01-99).
create function kv_unsettled_lines(a_date varchar, a_time varchar, a_kind integer)
returns table (brid numeric, fb integer, rq varchar, col integer, je numeric)
language sql stable as $$
    select d.BRID00, coalesce(d.BRFB00, p.FBBH00), d.CZRQ00,
           case a_kind when 0 then case when fp.BH0000 between 1 and 99 then fp.BH0000 end
                       when 1 then case when h.BH0000 ~ '^[0-9]{2}$' and h.BH0000 <> '00' then h.BH0000::integer end
                       else case when h.HSXMID between 1 and 99 then h.HSXMID end end,
           m.HJJE00
      from (select d.BRID00, d.BRFB00, d.CZRQ00, d.DJH000 from SF_BRFY00 d
             where d.JZDH00 = 0 and (d.CZRQ00, d.CZSJ00) <= (a_date, a_time)
            union all
            select d.BRID00, d.BRFB00, d.CZRQ00, d.DJH000 from sf_jzb000 j join SF_BRFY00 d on d.JZDH00 = j.JZDH00
             where (j.JZRQ00, j.JZSJ00) > (a_date, a_time) and (d.CZRQ00, d.CZSJ00) <= (a_date, a_time)) d
      join SF_FYMX00 m on m.DJH000 = d.DJH000
      left join BM_BRXXB0 p on p.BRID00 = d.BRID00
      left join BM_FPXM00 fp on a_kind = 0 and fp.FPXMID = m.FPXMID
      left join BM_YYSFXM x on a_kind > 0 and x.SFXMID = m.XMBH00
      left join bm_yyhsxm h on a_kind > 0 and h.BH0000 = substr(x.HSXMBH, 1, case a_kind when 1 then 2 else 4 end)
                            and (a_kind = 1 or length(x.HSXMBH) >= 4)
$$;
CALL kv_grant('kv_unsettled_lines', 'owner');

-- The column list GHKS01..GHKS99 and their sums over kv_unsettled_lines' rows `l`.
create function kv_unsettled_columns(out a_cols text, out a_sums text) language sql immutable as $$
    select string_agg(format(', GHKS%s', lpad(n::text, 2, '0')), '' order by n),
           string_agg(format(', coalesce(sum(l.je) filter (where l.col = %s), 0)', n), '' order by n)
      from generate_series(1, 99) n
$$;
CALL kv_grant('kv_unsettled_columns', 'owner');

-- The inputs both unsettled-fee reports take: a message when they are no moment or kind.
create function kv_unsettled_input_error(a_date varchar, a_time varchar, a_kind numeric) returns varchar
language sql immutable as $$
    select case
        when coalesce(a_date, '') !~ '^[0-9]{8}$' then '统计日期不正确!'
        when coalesce(a_time, '') !~ '^[0-2][0-9]:[0-5][0-9]:[0-5][0-9]$' then '统计时间不正确!'
        when a_kind is null or a_kind not in (0, 1, 2) then '财务项目类别不正确!'
    end
$$;
CALL kv_grant('kv_unsettled_input_error', 'owner');

-- One run of the unsettled-fee reports: the batch of rows per patient (a_summary false) or per
-- fee class, under a new id; a message when the inputs are no moment or kind. The procedures
-- write the total row themselves; no reader adds one.
create function kv_unsettled_report(a_summary boolean, a_date varchar, a_time varchar, a_kind numeric,
                                    out o_id numeric, out o_msg varchar, out o_sys varchar)
language plpgsql as $$
declare
    c record;
begin
    o_id := 0; o_sys := '';
    o_msg := coalesce(kv_unsettled_input_error(a_date, a_time, a_kind), '');
    if o_msg <> '' then o_sys := concat(a_date, ' ', a_time, ' ', a_kind); return; end if;
    select * into c from kv_unsettled_columns();
    o_id := nextval('SQ_BM_ghkstj_ID0000');
    if a_summary then
        execute format('insert into BM_GHKSTJ (ID0000, GHRQ00, XMHJ00%s)
                        select $1, case when grouping(l.fb) = 1 then ''-1'' else coalesce(l.fb::varchar, '''') end,
                               coalesce(sum(l.je), 0)%s
                          from kv_unsettled_lines($2, $3, $4) l
                         group by grouping sets ((l.fb), ())', c.a_cols, c.a_sums)
          using o_id, a_date, a_time, a_kind::integer;
    else
        execute format('insert into BM_GHKSTJ (ID0000, DYID00, GHRQ00, BEIZHU, BEIZH1, BEIZH2, XMHJ00%s)
                        select $1, l.brid, case when grouping(l.brid) = 1 then ''-1'' else min(l.rq) end,
                               case when grouping(l.brid) = 0 then min(p.BRXM00) end,
                               case when grouping(l.brid) = 0 then min(p.BRBLH0) end,
                               case when grouping(l.brid) = 0 then min(p.FBBH00)::varchar end,
                               coalesce(sum(l.je), 0)%s
                          from kv_unsettled_lines($2, $3, $4) l
                          left join BM_BRXXB0 p on p.BRID00 = l.brid
                         group by grouping sets ((l.brid), ())', c.a_cols, c.a_sums)
          using o_id, a_date, a_time, a_kind::integer;
    end if;
end $$;
CALL kv_grant('kv_unsettled_report', 'owner');

-- SP_SF_WJFYCX: the fees unsettled at the moment, one BM_GHKSTJ row per patient (DYID00 the
-- patient, BEIZHU his name, BEIZH1 his record number, BEIZH2 his fee class, GHRQ00 the date of his
-- oldest unsettled document) and the total row GHRQ00 "-1"; XMHJ00 the whole amount, GHKSnn by
-- the finance items of kind AS_TJLB00.
create procedure SP_SF_WJFYCX(AS_TJRQ00 varchar, AS_TJSJ00 varchar, AS_TJLB00 numeric,
                              inout AD_ID0000 numeric default null, inout AS_YHMSG0 varchar default null,
                              inout AS_SYSMSG varchar default null)
language plpgsql as $$
begin
    perform kv_require_module('Action_CX_WJSQKCX');
    select o_id, o_msg, o_sys into AD_ID0000, AS_YHMSG0, AS_SYSMSG from kv_unsettled_report(false, AS_TJRQ00, AS_TJSJ00, AS_TJLB00);
end $$;
CALL kv_grant('SP_SF_WJFYCX', 'definer');

-- SP_SF_WJFYHZ: the same fees one BM_GHKSTJ row per fee class as charged (GHRQ00 its number) and
-- the total row GHRQ00 "-1".
create procedure SP_SF_WJFYHZ(AS_TJRQ00 varchar, AS_TJSJ00 varchar, AS_TJLB00 numeric,
                              inout AD_ID0000 numeric default null, inout AS_YHMSG0 varchar default null,
                              inout AS_SYSMSG varchar default null)
language plpgsql as $$
begin
    perform kv_require_module('Action_CX_WJSFYHZ');
    select o_id, o_msg, o_sys into AD_ID0000, AS_YHMSG0, AS_SYSMSG from kv_unsettled_report(true, AS_TJRQ00, AS_TJSJ00, AS_TJLB00);
end $$;
CALL kv_grant('SP_SF_WJFYHZ', 'definer');
