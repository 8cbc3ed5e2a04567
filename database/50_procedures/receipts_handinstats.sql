-- The hand-in statistics and cashier reports: the per-cashier cash statement and its two edits,
-- the amount in words, the computed hand-in of a period, the accounting-layout statistics and the
-- hand-in summary. The statistics fill result batches and write nothing else; the two edits are
-- the only writes to the hand-in's own tables.

-- An amount in words, whole ("负" before a refund); empty for none.
create function SP_BM_RMB000(an_JE numeric) returns varchar
language sql immutable parallel safe as $$
    select case when an_JE is null then ''
                when an_JE < 0 then concat('负', SF_SF_DXJE(an_JE))
                else SF_SF_DXJE(an_JE) end::varchar
$$;
CALL kv_grant('SP_BM_RMB000', 'desk');

-- A period's bounds checked, the start not after the end; null when they are right.
create function kv_sf_report_period_refusal(a_ksrq varchar, a_kssj varchar, a_jsrq varchar, a_jssj varchar)
returns varchar language plpgsql immutable as $$
begin
    return coalesce(kv_report_period_error(a_ksrq, a_kssj, a_jsrq, a_jssj),
                    case when (a_ksrq, a_kssj) > (a_jsrq, a_jssj) then '统计的开始时间不能晚于结束时间!' end);
end $$;
CALL kv_grant('kv_sf_report_period_refusal', 'desk');

-- The cashier a report's text names: null for every cashier ("所有收费员", "0", "%" or blank);
-- else the key name "_" login id compared whole, or a name alone. Raises for an unknown or an
-- ambiguous one.
create function kv_sf_cashier_of_text(p_text varchar) returns integer
language plpgsql stable as $$
declare
    k varchar := trim(coalesce(p_text, ''));
    n integer;
    v integer;
begin
    if k in ('', '0', '%', '所有收费员') then
        return null;
    end if;
    select count(*), min(YGBH00) into n, v from BM_YGBM00 where concat(trim(ZWXM00), '_', trim(XKH000)) = k;
    if n = 0 then
        select count(*), min(YGBH00) into n, v from BM_YGBM00 where trim(ZWXM00) = k;
    end if;
    if n = 0 then
        perform kv_raise(concat('收费员[', k, ']不存在'));
    elsif n > 1 then
        perform kv_raise(concat('收费员[', k, ']不唯一,请用"姓名_胸卡号"选择'));
    end if;
    return v;
end $$;
CALL kv_grant('kv_sf_cashier_of_text', 'desk');

-- "YYYYMMDD HH:MM:SS" as "YYYY-MM-DD HH:MM:SS".
create function kv_sf_moment_text(p varchar) returns varchar
language sql immutable as $$
    select case when p ~ '^[0-9]{8} ' then concat(substr(p, 1, 4), '-', substr(p, 5, 2), '-', substr(p, 7, 2), substr(p, 9))
                else coalesce(p, '') end::varchar
$$;
CALL kv_grant('kv_sf_moment_text', 'desk');

-- The per-cashier cash statement: one row per outpatient sheet of the period (by hand-in time, or
-- AS_TJFS00 "1" by confirmation time), for cashier AS_SFY000 (0 all). XMHJ00 the sheet, GHRQ00 the
-- cashier, GHKS01 the balance his earlier sheets left (cash due less cash handed in), GHKS02/03
-- prepayment cash in and out, GHKS04 the other cash (the advances taken off), GHKS05 = 02+03+04 the
-- cash due of the sheet, GHKS06 = 01+05, GHKS07 the cash handed in (item "07"), GHKS08 = 06-07,
-- GHKS09 bank card net, GHKS10 cheque and transfer, GHKS12 e-wallet; BEIZHU "0" unconfirmed, "1"
-- confirmed; BEIZH1 the sheet's period.
create procedure SP_SF_SFJKQR_TJ0000(AS_KSRQ00 varchar, AS_JSRQ00 varchar, AS_KSSJ00 varchar, AS_JSSJ00 varchar,
                                     AS_SFY000 numeric default 0, inout AS_KSSJSJ varchar default null,
                                     inout AD_ID0000 numeric default null, inout AS_YHMSG0 varchar default null,
                                     inout AS_SYSMSG varchar default null, AS_TJFS00 varchar default '0')
language plpgsql as $$
declare
    v_by_confirm boolean := trim(coalesce(AS_TJFS00, '0')) = '1';
    v_cashier integer := nullif(coalesce(AS_SFY000, 0), 0);
begin
    AS_YHMSG0 := ''; AS_SYSMSG := ''; AD_ID0000 := 0; AS_KSSJSJ := '';
    perform kv_require_module('Action_BB_QZSFYJKRB');
    AS_YHMSG0 := coalesce(kv_sf_report_period_refusal(AS_KSRQ00, AS_KSSJ00, AS_JSRQ00, AS_JSSJ00), '');
    if AS_YHMSG0 <> '' then
        AS_SYSMSG := concat(AS_KSRQ00, ' ', AS_KSSJ00, '-', AS_JSRQ00, ' ', AS_JSSJ00); return;
    end if;
    AD_ID0000 := nextval('SQ_BM_ghkstj_ID0000');
    insert into BM_GHKSTJ (ID0000, DYID00, XMHJ00, GHRQ00, GHKS01, GHKS02, GHKS03, GHKS04, GHKS05, GHKS06, GHKS07,
                           GHKS08, GHKS09, GHKS10, GHKS12, BEIZHU, BEIZH1)
    with s as (
        -- every sheet of the cashiers concerned, for the balances their earlier sheets leave
        select h.JKDH00, h.SFY000, h.JKRQ00, h.JKSJ00,
               coalesce(f.prepay_in, 0) as prepay_in, coalesce(f.prepay_out, 0) as prepay_out,
               coalesce(f.other_cash, 0) as other_cash, coalesce(f.due, 0) as due, coalesce(f.bank, 0) as bank,
               coalesce(f.cheque, 0) as cheque, coalesce(f.wallet, 0) as wallet,
               coalesce(k.XMJE00, 0) as handed
          from BM_JKB000 h
          left join lateral (
                select sum(p.XJJE00) filter (where p.PJBH00 = 7) as prepay_in,
                       sum(p.HSZFJE) filter (where p.PJBH00 = 7) as prepay_out,
                       sum(p.JKJE00) filter (where p.PJBH00 <> 7) as other_cash,
                       sum(p.JKJE00) as due, sum(p.YHKJE0 + p.HSYHK0) as bank, sum(p.ZZJE00) as cheque,
                       sum(p.DZQBJE) as wallet
                  from BM_JKBPJ0 p where p.JKDH00 = h.JKDH00) f on true
          left join BM_JKKJMX k on k.JKDH00 = h.JKDH00 and k.XMBH00 = '07'
         where h.mzbz00 = '0' and (v_cashier is null or h.SFY000 = v_cashier)),
    b as (
        select s.*, coalesce(sum(s.due - s.handed) over (partition by s.SFY000 order by s.JKRQ00, s.JKSJ00, s.JKDH00
                                                         rows between unbounded preceding and 1 preceding), 0) as before
          from s)
    select AD_ID0000, b.SFY000, b.JKDH00, trim(y.ZWXM00), b.before, b.prepay_in, b.prepay_out, b.other_cash, b.due,
           b.before + b.due, b.handed, b.before + b.due - b.handed, b.bank, b.cheque, b.wallet,
           case when q.JKDH00 is null then '0' else '1' end,
           concat(kv_sf_moment_text(t.FROM00), '至', kv_sf_moment_text(t.TO0000))
      from b
      left join bm_jkqr00 q on q.JKDH00 = b.JKDH00
      left join BM_YGBM00 y on y.YGBH00 = b.SFY000
      cross join lateral kv_sf_jkb_period(b.JKDH00) t
     where case when v_by_confirm
                then q.JKDH00 is not null and (q.QRRQ00, q.QRSJ00) >= (AS_KSRQ00, AS_KSSJ00)
                     and (q.QRRQ00, q.QRSJ00) <= (AS_JSRQ00, AS_JSSJ00)
                else (b.JKRQ00, b.JKSJ00) >= (AS_KSRQ00, AS_KSSJ00) and (b.JKRQ00, b.JKSJ00) <= (AS_JSRQ00, AS_JSSJ00) end;
exception when sqlstate 'P0001' then
    AS_YHMSG0 := regexp_replace(sqlerrm, '!\*$', '');
    AS_SYSMSG := concat('SP_SF_SFJKQR_TJ0000: ', sqlerrm);
    AD_ID0000 := 0;
end $$;
CALL kv_grant('SP_SF_SFJKQR_TJ0000', 'definer');

-- The statement's two edits of sheet AD_JKDH00, under the sheet's lock, while it is unconfirmed:
-- AD_CZBZ00 "1" confirms it by the rule of SP_SF_JKQR00 (one confirmation per sheet, confirmers
-- only); "2" records AD_JRJE00, the cash actually handed in, as its item "07". The operator is the
-- session's. Refusals come back in AS_YHMSG0 with nothing written; the desk commits.
create procedure SP_SF_BRJKQR_EDIT00(AD_JKDH00 numeric, AD_JRJE00 numeric, AD_CZY000 numeric, AD_CZBZ00 varchar,
                                     inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null)
language plpgsql as $$
declare
    v_op integer := kv_operator_or(AD_CZY000);
    v_kind varchar := trim(coalesce(AD_CZBZ00, ''));
begin
    AS_YHMSG0 := null; AS_SYSMSG := null;
    perform kv_require_module('Action_BB_QZSFYJKRB');
    if v_kind not in ('1', '2') then
        perform kv_raise(concat('不能识别的操作类型[', v_kind, ']'));
    end if;
    perform 1 from BM_JKB000 where JKDH00 = AD_JKDH00 and AD_JKDH00 <> 0 and mzbz00 = '0' for update;
    if not found then
        perform kv_raise(concat('缴款单[', coalesce(AD_JKDH00::text, ''), ']不存在'));
    end if;
    if exists (select 1 from bm_jkqr00 where JKDH00 = AD_JKDH00) then
        perform kv_raise(concat('缴款单[', AD_JKDH00, ']已经确认,不能', case v_kind when '1' then '重复确认' else '修改上交金额' end));
    end if;
    if v_kind = '1' then
        perform kv_sf_jkqr_write(AD_JKDH00, v_op, '1');
        return;
    end if;
    if AD_JRJE00 is null or AD_JRJE00 = 0 then
        perform kv_raise('今日上交金额不能为零！');
    elsif AD_JRJE00 < 0 or AD_JRJE00 <> round(AD_JRJE00, 2) or AD_JRJE00 >= 1e12 then
        perform kv_raise(concat('今日上交金额[', AD_JRJE00, ']不正确'));
    end if;
    insert into BM_JKKJMX (JKDH00, XMBH00, XMMC00, XMJE00) values (AD_JKDH00, '07', '应缴现金', AD_JRJE00)
        on conflict (JKDH00, XMBH00) do update set XMJE00 = excluded.XMJE00;
exception when sqlstate 'P0001' then
    AS_YHMSG0 := regexp_replace(sqlerrm, '!\*$', '');
    AS_SYSMSG := concat('SP_SF_BRJKQR_EDIT00: ', sqlerrm);
end $$;
CALL kv_grant('SP_SF_BRJKQR_EDIT00', 'definer');

-- The cashier's hand-in daily report: the hand-in of AS_SFY000 ("所有收费员": every cashier) that a
-- hand-in would compute for the period, computed from the records and papers of the period without
-- marking or locking any, written as result rows under the batch returned in AS_JKDH00 (read
-- through VW_SF_SFYJKB). AS_SFASFY "Y": one row per cashier instead of per receipt kind.
create procedure SP_SF_SFYJK0_RBB000(AS_KSRQ00 varchar, AS_KSSJ00 varchar, AS_JSRQ00 varchar, AS_JSSJ00 varchar,
                                     AS_SFY000 varchar, inout AS_YHMSG0 varchar default null,
                                     inout AS_SYSMSG varchar default null, inout AS_JKDH00 varchar default null,
                                     AS_SFASFY varchar default 'N')
language plpgsql as $$
declare
    v_cashier integer;
    v_batch numeric;
    v_per_cashier boolean := trim(coalesce(AS_SFASFY, 'N')) = 'Y';
begin
    AS_YHMSG0 := ''; AS_SYSMSG := ''; AS_JKDH00 := '0';
    perform kv_require_module('Action_BB_SFYJKB');
    AS_YHMSG0 := coalesce(kv_sf_report_period_refusal(AS_KSRQ00, AS_KSSJ00, AS_JSRQ00, AS_JSSJ00), '');
    if AS_YHMSG0 <> '' then
        AS_SYSMSG := concat(AS_KSRQ00, ' ', AS_KSSJ00, '-', AS_JSRQ00, ' ', AS_JSSJ00); return;
    end if;
    v_cashier := kv_sf_cashier_of_text(AS_SFY000);
    v_batch := nextval('SQ_BM_JKBPJ_TJ_JKDH00');
    insert into BM_JKBPJ_TJ (JKDH00, XH0000, SFY000, CZYXM0, PJBH00, PJMC00, PJQSH0, PJZZH0, PJHJJE, XJJE00, ZZJE00,
                             YHKJE0, JZJE00, GFJE00, YBZF00, DZQBJE, HSZFH0, HSZFJE, JKJE00)
    select v_batch, row_number() over (order by g.grp_cashier, g.PJBH00), g.grp_cashier,
           case when v_per_cashier then trim(y.ZWXM00) end, g.PJBH00, g.PJMC00, g.first_no, g.last_no,
           g.PJHJJE, g.XJJE00, g.ZZJE00, g.YHKJE0, g.JZJE00, g.GFJE00, g.YBZF00, g.DZQBJE, g.HSZFH0, g.HSZFJE, g.JKJE00
      from (select case when v_per_cashier then f.SFY000 end as grp_cashier,
                   case when v_per_cashier then null else f.PJBH00 end as PJBH00,
                   case when v_per_cashier then null else min(f.PJMC00) end as PJMC00,
                   (array_agg(f.PJQSH0 order by length(f.PJQSH0), f.PJQSH0) filter (where f.PJQSH0 is not null))[1] as first_no,
                   (array_agg(f.PJZZH0 order by length(f.PJZZH0) desc, f.PJZZH0 desc) filter (where f.PJZZH0 is not null))[1] as last_no,
                   sum(f.PJHJJE) as PJHJJE, sum(f.XJJE00) as XJJE00, sum(f.ZZJE00) as ZZJE00, sum(f.YHKJE0) as YHKJE0,
                   sum(f.JZJE00) as JZJE00, sum(f.GFJE00) as GFJE00, sum(f.YBZF00) as YBZF00, sum(f.DZQBJE) as DZQBJE,
                   sum(f.HSZFH0) as HSZFH0, sum(f.HSZFJE + f.HSYHK0) as HSZFJE, sum(f.JKJE00) as JKJE00
              from kv_sf_jkb_figures_of(null, null, v_cashier, AS_KSRQ00, AS_KSSJ00, AS_JSRQ00, AS_JSSJ00) f
             group by 1, 2) g
      left join BM_YGBM00 y on y.YGBH00 = g.grp_cashier;
    AS_JKDH00 := v_batch::text;
exception when sqlstate 'P0001' then
    AS_YHMSG0 := regexp_replace(sqlerrm, '!\*$', '');
    AS_SYSMSG := concat('SP_SF_SFYJK0_RBB000: ', sqlerrm);
    AS_JKDH00 := '0';
end $$;
CALL kv_grant('SP_SF_SFYJK0_RBB000', 'definer');

-- The hand-in statistics in accounting layout: one row per accounting item of the sheets of the
-- period (by hand-in time, AS_TJLB00 "1" by confirmation time), one value column per cashier
-- (GHKS01 onward, captioned in BM_GHKSTJ_KSDY00 with his name), the row total in XMHJ00; AS_SFY000
-- one cashier, 0 all. At most 99 cashiers.
create procedure SP_SF_SFYJK0_TJ0000(AS_KSRQ00 varchar, AS_JSRQ00 varchar, AS_KSSJ00 varchar, AS_JSSJ00 varchar,
                                     AS_SFY000 numeric default 0, AS_TJLB00 varchar default '0',
                                     inout AD_ID0000 numeric default null, inout AS_YHMSG0 varchar default null,
                                     inout AS_SYSMSG varchar default null)
language plpgsql as $$
declare
    v_by_confirm boolean := trim(coalesce(AS_TJLB00, '0')) = '1';
    v_cashier integer := nullif(coalesce(AS_SFY000, 0), 0);
    v_cols text := '';
    v_sums text := '';
    c record;
    n integer := 0;
begin
    AS_YHMSG0 := ''; AS_SYSMSG := ''; AD_ID0000 := 0;
    perform kv_require_module('Action_BB_SFYJKTJ');
    AS_YHMSG0 := coalesce(kv_sf_report_period_refusal(AS_KSRQ00, AS_KSSJ00, AS_JSRQ00, AS_JSSJ00), '');
    if AS_YHMSG0 <> '' then
        AS_SYSMSG := concat(AS_KSRQ00, ' ', AS_KSSJ00, '-', AS_JSRQ00, ' ', AS_JSSJ00); return;
    end if;
    AD_ID0000 := nextval('SQ_BM_ghkstj_ID0000');
    create temp table if not exists kv_handin_sheets (JKDH00 numeric, SFY000 integer) on commit drop;
    truncate kv_handin_sheets;
    insert into kv_handin_sheets
    select h.JKDH00, h.SFY000 from BM_JKB000 h left join bm_jkqr00 q on q.JKDH00 = h.JKDH00
     where h.mzbz00 = '0' and (v_cashier is null or h.SFY000 = v_cashier)
       and case when v_by_confirm
                then q.JKDH00 is not null and (q.QRRQ00, q.QRSJ00) >= (AS_KSRQ00, AS_KSSJ00)
                     and (q.QRRQ00, q.QRSJ00) <= (AS_JSRQ00, AS_JSSJ00)
                else (h.JKRQ00, h.JKSJ00) >= (AS_KSRQ00, AS_KSSJ00) and (h.JKRQ00, h.JKSJ00) <= (AS_JSRQ00, AS_JSSJ00) end;
    for c in select s.SFY000, min(trim(y.ZWXM00)) as name from kv_handin_sheets s
               left join BM_YGBM00 y on y.YGBH00 = s.SFY000 group by s.SFY000 order by min(trim(y.ZWXM00)), s.SFY000 loop
        n := n + 1;
        if n > 99 then
            AS_YHMSG0 := '收费员超过99个,请缩小统计范围!'; AS_SYSMSG := concat('AS_SFY000=', AS_SFY000);
            delete from BM_GHKSTJ_KSDY00 where ID0000 = AD_ID0000; AD_ID0000 := 0; return;
        end if;
        v_cols := v_cols || format(', %I', 'ghks' || lpad(n::text, 2, '0'));
        v_sums := v_sums || format(', coalesce(sum(k.XMJE00) filter (where s.SFY000 = %s), 0)', c.SFY000);
        insert into BM_GHKSTJ_KSDY00 (ID0000, BH0000, GHKSMC, GHKSBH)
        values (AD_ID0000, lpad(n::text, 2, '0'), coalesce(c.name, c.SFY000::text), c.SFY000);
    end loop;
    execute format('insert into BM_GHKSTJ (ID0000, DYID00, GHRQ00, XMHJ00%s)
                    select $1, k.XMBH00::numeric, min(k.XMMC00), sum(k.XMJE00)%s
                      from kv_handin_sheets s join BM_JKKJMX k on k.JKDH00 = s.JKDH00
                     where k.XMBH00 ~ ''^[0-9]{1,2}$''
                     group by k.XMBH00', v_cols, v_sums)
      using AD_ID0000;
exception when sqlstate 'P0001' then
    AS_YHMSG0 := regexp_replace(sqlerrm, '!\*$', '');
    AS_SYSMSG := concat('SP_SF_SFYJK0_TJ0000: ', sqlerrm);
    AD_ID0000 := 0;
end $$;
CALL kv_grant('SP_SF_SFYJK0_TJ0000', 'definer');

-- The hand-in summary: one row per cashier of the sheets registered in the period (AS_CZYXM0 one
-- cashier by name or key, "0" all) and a last row "合计": GHKS01 what the sheets took in by every
-- method, GHKS02 what they paid back (refunds, as a positive amount); DYID00 the row order.
create procedure SP_SF_MZSFYJK_HZBB00(AS_KSRQ00 varchar, AS_JSRQ00 varchar, AS_KSSJ00 varchar, AS_JSSJ00 varchar,
                                      AS_CZYXM0 varchar default '0', inout AD_ID0000 numeric default null,
                                      inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null)
language plpgsql as $$
declare
    v_cashier integer;
begin
    AS_YHMSG0 := ''; AS_SYSMSG := ''; AD_ID0000 := 0;
    perform kv_require_module('Action_TJ_MZSFYJKHZB');
    AS_YHMSG0 := coalesce(kv_sf_report_period_refusal(AS_KSRQ00, AS_KSSJ00, AS_JSRQ00, AS_JSSJ00), '');
    if AS_YHMSG0 <> '' then
        AS_SYSMSG := concat(AS_KSRQ00, ' ', AS_KSSJ00, '-', AS_JSRQ00, ' ', AS_JSSJ00); return;
    end if;
    v_cashier := kv_sf_cashier_of_text(AS_CZYXM0);
    AD_ID0000 := nextval('SQ_BM_ghkstj_ID0000');
    insert into BM_GHKSTJ (ID0000, DYID00, GHRQ00, GHKS01, GHKS02, BEIZHU)
    select AD_ID0000, case when grouping(h.SFY000) = 1 then 9999999999
                           else row_number() over (partition by grouping(h.SFY000) order by min(trim(y.ZWXM00)), h.SFY000) end,
           case when grouping(h.SFY000) = 1 then '合计' else min(trim(y.ZWXM00)) end,
           coalesce(sum(p.PJHJJE), 0), coalesce(-sum(p.HSZFJE + p.HSYHK0), 0), h.SFY000::text
      from BM_JKB000 h
      join BM_JKBPJ0 p on p.JKDH00 = h.JKDH00
      left join BM_YGBM00 y on y.YGBH00 = h.SFY000
     where h.mzbz00 = '0' and (v_cashier is null or h.SFY000 = v_cashier)
       and (h.JKRQ00, h.JKSJ00) >= (AS_KSRQ00, AS_KSSJ00) and (h.JKRQ00, h.JKSJ00) <= (AS_JSRQ00, AS_JSSJ00)
     group by grouping sets ((h.SFY000), ());
exception when sqlstate 'P0001' then
    AS_YHMSG0 := regexp_replace(sqlerrm, '!\*$', '');
    AS_SYSMSG := concat('SP_SF_MZSFYJK_HZBB00: ', sqlerrm);
    AD_ID0000 := 0;
end $$;
CALL kv_grant('SP_SF_MZSFYJK_HZBB00', 'definer');

-- The cash registration statistics: one row per clerk (BMBH00 his number) and a total row
-- (BMBH00 9999999999), the cash registrations (account category "0") of the period by
-- registration category (SFXM + the category's number) in amounts, XMHJ00 their total and YPHJ00
-- their count; a registration given back in the period counts minus once for the clerk who gave
-- it back. One statement; categories beyond 96 are refused.
create procedure SP_SF_BB_SFYXJGHTJ(AS_KSRQ00 varchar, AS_KSSJ00 varchar, AS_JSRQ00 varchar, AS_JSSJ00 varchar,
                                    inout AD_ID0000 numeric default null, inout AS_YHMSG0 varchar default null,
                                    inout AS_SYSMSG varchar default null)
language plpgsql as $$
declare
    v_cols text := '';
    v_sums text := '';
    c record;
begin
    AS_YHMSG0 := ''; AS_SYSMSG := ''; AD_ID0000 := 0;
    perform kv_require_module('Action_BB_SFYXJGHTJ');
    AS_YHMSG0 := coalesce(kv_sf_report_period_refusal(AS_KSRQ00, AS_KSSJ00, AS_JSRQ00, AS_JSSJ00), '');
    if AS_YHMSG0 <> '' then
        AS_SYSMSG := concat(AS_KSRQ00, ' ', AS_KSSJ00, '-', AS_JSRQ00, ' ', AS_JSSJ00); return;
    end if;
    if exists (select 1 from BM_GHLBB0 where LBBH00 not between 1 and 96) then
        AS_YHMSG0 := '挂号类别编号须在1到96之间!'; AS_SYSMSG := 'BM_GHLBB0.LBBH00'; return;
    end if;
    AD_ID0000 := nextval('SQ_BM_YYSFTJ_ID0000');
    for c in select LBBH00 from BM_GHLBB0 order by LBBH00 loop
        v_cols := v_cols || format(', %I', 'sfxm' || lpad(c.LBBH00::text, 2, '0'));
        v_sums := v_sums || format(', coalesce(sum(r.je) filter (where r.lb = %s), 0)', c.LBBH00);
    end loop;
    execute format('insert into BM_YYSFTJ (ID0000, BMBH00, XMHJ00, YPHJ00%s)
                    select $1, case when grouping(r.op) = 1 then 9999999999 else r.op end,
                           coalesce(sum(r.je), 0), coalesce(sum(r.n), 0)%s
                      from (select coalesce(g.GHY000, 0) as op, case when g.GHLB00 ~ ''^[0-9]{1,2}$'' then g.GHLB00::integer end as lb,
                                   g.GHJE00 as je, 1 as n
                              from SF_BRXXB0 g
                             where g.SFYY00 = ''N'' and g.LBBH00 = ''0''
                               and (g.GHRQ00, g.GHSJ00) >= ($2, $3) and (g.GHRQ00, g.GHSJ00) <= ($4, $5)
                            union all
                            select coalesce(g.THY000, 0), case when g.GHLB00 ~ ''^[0-9]{1,2}$'' then g.GHLB00::integer end, -g.GHJE00, -1
                              from SF_BRXXB0 g
                             where g.SFYY00 = ''N'' and g.LBBH00 = ''0'' and g.THBZ00 = ''0''
                               and (g.THRQ00, g.THSJ00) >= ($2, $3) and (g.THRQ00, g.THSJ00) <= ($4, $5)) r
                     group by grouping sets ((r.op), ())', v_cols, v_sums)
      using AD_ID0000, AS_KSRQ00, AS_KSSJ00, AS_JSRQ00, AS_JSSJ00;
exception when sqlstate 'P0001' then
    AS_YHMSG0 := regexp_replace(sqlerrm, '!\*$', '');
    AS_SYSMSG := concat('SP_SF_BB_SFYXJGHTJ: ', sqlerrm);
    AD_ID0000 := 0;
end $$;
CALL kv_grant('SP_SF_BB_SFYXJGHTJ', 'definer');

-- The charge distribution: one row per cashier (BMBH00 his number, BMMC00 his department) and a
-- total row (9999999999) of the fee lines of the period, by charge date (a_confirmed false: the
-- documents' moment) or by the confirmation of the hand-in sheets that took their payments in; one
-- column per receipt item (a_by_accounting false: BM_FPXM00.BH0000) or accounting item (BM_PARAMS.XLH000,
-- only the items under the chosen one) from SFXM01 to SFXM96, XMHJ00 the lines' sum, and from the
-- payment records of the same settlements SFXM97 cash, SFXM98 bank card, SFXM99 transfer and YPHJ00
-- the rounding. One statement of filtered sums; names from data only through format('%I').
create function kv_sf_charge_distribution(a_batch numeric, a_confirmed boolean, a_ksrq varchar, a_jsrq varchar,
                                          a_kssj varchar, a_jssj varchar, a_item varchar, a_cashier varchar,
                                          a_by_accounting boolean, a_category varchar, a_brfb numeric,
                                          a_department varchar, a_branch varchar) returns void
language plpgsql as $$
declare
    v_cashier integer := kv_sf_cashier_of_text(a_cashier);
    v_item varchar := trim(coalesce(a_item, ''));
    v_code varchar;
    v_dept varchar := trim(coalesce(a_department, ''));
    v_branch varchar := trim(coalesce(a_branch, '%'));
    v_category varchar := trim(coalesce(a_category, '0'));
    v_cols text := '';
    v_sums text := '';
    v_outs text := '';
    v_docs text;
begin
    if a_by_accounting and v_item not in ('', '所有项目') then
        select trim(BH0000) into v_code from BM_PARAMS where concat(trim(XMMC00), '(', trim(BH0000), ')') = v_item limit 1;
        if v_code is null then
            perform kv_raise(concat('核算项目[', v_item, ']不存在'));
        end if;
    end if;
    if v_dept not in ('', '所有科室') and not exists (select 1 from BM_BMBM00 where trim(BMMC00) = v_dept) then
        perform kv_raise(concat('科室[', v_dept, ']不存在'));
    end if;
    for i in 1..96 loop
        v_cols := v_cols || format(', %I', 'sfxm' || lpad(i::text, 2, '0'));
        v_sums := v_sums || format(', sum(l2.je) filter (where l2.col = %s) as c%s', i, i);
        v_outs := v_outs || format(', g.c%s', i);
    end loop;
    -- the documents of the period and their lines' columns
    v_docs := case when a_confirmed then
        'select d.* from SF_BRFY00 d
          where d.JZDH00 <> 0 and d.JZDH00 in (select a.JZDH00 from SF_BRJFB0 a join bm_jkqr00 q on q.JKDH00 = a.JKBID0
                                              where (q.QRRQ00, q.QRSJ00) >= ($1, $2) and (q.QRRQ00, q.QRSJ00) <= ($3, $4))'
        else
        'select d.* from SF_BRFY00 d where (d.CZRQ00, d.CZSJ00) >= ($1, $2) and (d.CZRQ00, d.CZSJ00) <= ($3, $4)' end;
    execute format($f$
        insert into BM_YYSFTJ (ID0000, BMBH00, BMMC00, XMHJ00, YPHJ00, SFXM97, SFXM98, SFXM99%1$s)
        with d as (%2$s),
        docs as not materialized (
            select d.* from d
             where ($5 is null or d.CZY000 = $5)
               and ($6 = -1 or d.BRFB00 = $6)
               and case $7 when '1' then d.JFLBID = 0 when '2' then d.JFLBID = case when $11 then 4 else 1 end else true end),
        l as (
            select coalesce(dc.CZY000, 0) as op, m.HJJE00 as je,
                   case when $8 then case when p.XLH000 ~ '^[0-9]{1,2}$' then p.XLH000::integer end
                        else f.BH0000::integer end as col
              from docs dc join SF_FYMX00 m on m.DJH000 = dc.DJH000
              left join BM_FPXM00 f on f.FPXMID = m.FPXMID
              left join BM_YYSFXM x on $8 and x.SFXMID = m.XMBH00
              left join BM_PARAMS p on $8 and p.BH0000 = x.HSXMBH
              left join BM_BMBM00 b on b.BMBH00 = coalesce(m.KDKS00, m.ZXKS00, 0)
             where ($9 in ('', '所有科室') or trim(b.BMMC00) = $9)
               and ($10 = '%%' or rtrim(b.YYID00) = rtrim($10))
               and ($12::varchar is null or x.HSXMBH like $12 || '%%')),
        pay as (
            select coalesce(a.JFCZY0, 0) as op, a.ZFFS00, a.JFJE00, coalesce(a.SSWRJE, 0) as sswr
              from SF_BRJFB0 a
             where a.JZDH00 in (select distinct dc.JZDH00 from docs dc where dc.JZDH00 <> 0)
               and a.JFBZ00 not in ('4', '5') and ($5 is null or a.JFCZY0 = $5)),
        -- the lines summed by cashier and column first: the pivot then reads a few rows per cashier
        l2 as (select l.op, l.col, sum(l.je) as je from l group by l.op, l.col),
        g as (
            select l2.op, sum(l2.je) as total%3$s from l2 group by grouping sets ((l2.op), ())),
        gp as (
            select p.op, sum(p.JFJE00) filter (where p.ZFFS00 = 1) as cash, sum(p.JFJE00) filter (where p.ZFFS00 = 8) as card,
                   sum(p.JFJE00) filter (where p.ZFFS00 = 2) as transfer, sum(p.sswr) as rounding,
                   grouping(p.op) as tot
              from pay p group by grouping sets ((p.op), ()))
        select $13, case when g.op is null then 9999999999 else g.op end,
               case when g.op is null then null else trim(bm.BMMC00) end,
               coalesce(g.total, 0), gp.rounding, gp.cash, gp.card, gp.transfer%4$s
          from g
          left join gp on (g.op is null and gp.tot = 1) or (gp.tot = 0 and gp.op = g.op)
          left join BM_YGBM00 y on y.YGBH00 = g.op
          left join BM_BMBM00 bm on bm.BMBH00 = y.BMBH00
         where g.total is not null or g.op is null
    $f$, v_cols, v_docs, v_sums, v_outs)
      using a_ksrq, a_kssj, a_jsrq, a_jssj, v_cashier, coalesce(a_brfb, -1), v_category, a_by_accounting, v_dept,
            v_branch, a_confirmed, v_code, a_batch;
end $$;
CALL kv_grant('kv_sf_charge_distribution', 'owner');

-- The run of the two charge-distribution entries (a_entry the entry's name for the messages): the
-- module right and the period checked, then the rows under a new batch; a refusal leaves batch 0
-- and says why.
create procedure kv_sf_charge_distribution_entry(a_entry varchar, a_confirmed boolean, a_ksrq varchar, a_jsrq varchar,
                                                 a_kssj varchar, a_jssj varchar, a_item varchar, a_cashier varchar,
                                                 a_by_accounting boolean, a_category varchar, a_brfb numeric,
                                                 a_department varchar, a_branch varchar, inout AD_ID0000 numeric,
                                                 inout AS_YHMSG0 varchar, inout AS_SYSMSG varchar)
language plpgsql as $$
begin
    AS_YHMSG0 := ''; AS_SYSMSG := ''; AD_ID0000 := 0;
    perform kv_require_module('Action_YB_SFYMXBB');
    AS_YHMSG0 := coalesce(kv_sf_report_period_refusal(a_ksrq, a_kssj, a_jsrq, a_jssj), '');
    if AS_YHMSG0 <> '' then
        AS_SYSMSG := concat(a_ksrq, ' ', a_kssj, '-', a_jsrq, ' ', a_jssj); return;
    end if;
    AD_ID0000 := nextval('SQ_BM_YYSFTJ_ID0000');
    perform kv_sf_charge_distribution(AD_ID0000, a_confirmed, a_ksrq, a_jsrq, a_kssj, a_jssj, a_item, a_cashier,
                                      a_by_accounting, a_category, a_brfb, a_department, a_branch);
exception when sqlstate 'P0001' then
    AS_YHMSG0 := regexp_replace(sqlerrm, '!\*$', '');
    AS_SYSMSG := concat(a_entry, ': ', sqlerrm);
    AD_ID0000 := 0;
end $$;
CALL kv_grant('kv_sf_charge_distribution_entry', 'owner');

-- The charge distribution by charge date. AS_TJLB00 "1" cash documents, "2" prepayment ones, "0" all.
create procedure SP_SF_SFYMX0_BB0000(AS_KSRQ00 varchar, AS_JSRQ00 varchar, AS_KSSJ00 varchar, AS_JSSJ00 varchar,
                                     AS_HSXMMC varchar, AS_CZYXM0 varchar, AS_XXLB00 varchar, AS_TJLB00 varchar,
                                     AS_BRFB00 numeric, as_KSMC00 varchar, as_YYID00 varchar,
                                     inout AD_ID0000 numeric default null, inout AS_YHMSG0 varchar default null,
                                     inout AS_SYSMSG varchar default null)
language plpgsql as $$
begin
    call kv_sf_charge_distribution_entry('SP_SF_SFYMX0_BB0000', false, AS_KSRQ00, AS_JSRQ00, AS_KSSJ00, AS_JSSJ00,
                                         AS_HSXMMC, AS_CZYXM0, trim(coalesce(AS_XXLB00, '0')) = '1', AS_TJLB00,
                                         AS_BRFB00, as_KSMC00, as_YYID00, AD_ID0000, AS_YHMSG0, AS_SYSMSG);
end $$;
CALL kv_grant('SP_SF_SFYMX0_BB0000', 'definer');

-- The charge distribution by the confirmation of the hand-ins. AS_TJLB00 "1" cash documents, "2"
-- documents charged to an account, "0" all; by receipt item always.
create procedure SP_SF_SFJKMX_BB0000(AS_KSRQ00 varchar, AS_JSRQ00 varchar, AS_KSSJ00 varchar, AS_JSSJ00 varchar,
                                     AS_CZYXM0 varchar, AS_XXLB00 varchar, AS_BRFB00 numeric, AS_TJLB00 varchar,
                                     as_KSMC00 varchar, as_YYID00 varchar,
                                     inout AD_ID0000 numeric default null, inout AS_YHMSG0 varchar default null,
                                     inout AS_SYSMSG varchar default null)
language plpgsql as $$
begin
    call kv_sf_charge_distribution_entry('SP_SF_SFJKMX_BB0000', true, AS_KSRQ00, AS_JSRQ00, AS_KSSJ00, AS_JSSJ00,
                                         '所有项目', AS_CZYXM0, false, AS_TJLB00, AS_BRFB00, as_KSMC00, as_YYID00,
                                         AD_ID0000, AS_YHMSG0, AS_SYSMSG);
end $$;
CALL kv_grant('SP_SF_SFJKMX_BB0000', 'definer');
