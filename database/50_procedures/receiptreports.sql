-- The receipt reports: the daily receipt use per cashier and book (a batch of BM_GHKSTJ, one row a
-- paper), the invoice use per cashier and the voided serials of a cashier's range. The other
-- receipt reports read with the windows' own bound statements.

-- The period's papers, one batch row each: GHRQ00 the type name, GHKS01 the cashier, GHKS10 the
-- type code, GHKS99 the book, BEIZH1 the serial, BEIZH2 '1' for a voided paper, BEIZH3 the print
-- date and time, GHKS05 the paper amount. Optional type name ('0' or blank: all), cashier (0: all),
-- branch of the cashier's department ('0': all) and serial range (both ends or none; compared as
-- (length, text), so 98 lies before 100). No paper: the batch stays empty and the message says
-- "未找到满足条件..." (the window may still list the period's write-offs).
create procedure SP_SF_PJSYQK_RBB000(AS_KSRQ00 varchar, AS_JSRQ00 varchar, AS_KSSJ00 varchar, AS_JSSJ00 varchar,
                                     AS_PJLXMC varchar, AD_SFY000 numeric, AS_YYID00 varchar,
                                     inout AD_ID0000 numeric default null, inout AS_YHMSG0 varchar default null,
                                     inout AS_SYSMSG varchar default null,
                                     AS_PJQS00 varchar default null, AS_PJZZ00 varchar default null)
language plpgsql as $$
declare
    v_type varchar := trim(coalesce(AS_PJLXMC, ''));
    v_branch varchar := trim(coalesce(AS_YYID00, ''));
    v_first varchar := trim(coalesce(AS_PJQS00, ''));
    v_last varchar := trim(coalesce(AS_PJZZ00, ''));
    n bigint;
begin
    AS_YHMSG0 := ''; AS_SYSMSG := ''; AD_ID0000 := 0;
    AS_YHMSG0 := coalesce(kv_sf_report_period_refusal(AS_KSRQ00, AS_KSSJ00, AS_JSRQ00, AS_JSSJ00), '');
    if AS_YHMSG0 <> '' then
        AS_SYSMSG := concat(AS_KSRQ00, ' ', AS_KSSJ00, '-', AS_JSRQ00, ' ', AS_JSSJ00); return;
    end if;
    if (v_first = '') <> (v_last = '') then
        AS_YHMSG0 := '票据段的起始号和终止号须同时给出!'; AS_SYSMSG := concat(v_first, '-', v_last); return;
    end if;
    AD_ID0000 := nextval('SQ_BM_ghkstj_ID0000');
    insert into BM_GHKSTJ (ID0000, DYID00, GHRQ00, GHKS01, GHKS10, GHKS99, BEIZH1, BEIZH2, BEIZH3, GHKS05)
    select AD_ID0000, p.PJH000, coalesce(nullif(trim(p.PLMC00), ''), t.PLMC00), coalesce(p.CZY000, 0), p.PLBH00,
           coalesce(p.PJLYID, 0), trim(p.PJXH00), case when p.PJZT00 = '1' then '1' else '0' end,
           concat(p.DYRQ00, ' ', p.DYSJ00), SF_PJ_PJJE00(p)
      from SF_PJSYQK p
      left join BM_PJLXB0 t on t.PLBH00 = p.PLBH00
      left join BM_YGBM00 y on y.YGBH00 = p.CZY000
     where p.DYRQ00 between AS_KSRQ00 and AS_JSRQ00
       and (p.DYRQ00, p.DYSJ00) >= (AS_KSRQ00, AS_KSSJ00) and (p.DYRQ00, p.DYSJ00) <= (AS_JSRQ00, AS_JSSJ00)
       and nullif(trim(p.PJXH00), '') is not null
       and (v_type in ('', '0') or trim(coalesce(p.PLMC00, t.PLMC00)) = v_type)
       and (coalesce(AD_SFY000, 0) = 0 or p.CZY000 = AD_SFY000)
       and (v_branch in ('', '0') or y.BMBH00 in (select b.BMBH00 from BM_BMBM00 b where trim(b.YYID00) = v_branch))
       and (v_first = '' or ((length(trim(p.PJXH00)), trim(p.PJXH00)) >= (length(v_first), v_first)
                             and (length(trim(p.PJXH00)), trim(p.PJXH00)) <= (length(v_last), v_last)));
    get diagnostics n = row_count;
    if n = 0 then
        AS_YHMSG0 := '未找到满足条件的票据使用记录!';
        AS_SYSMSG := concat(AS_KSRQ00, ' ', AS_KSSJ00, '-', AS_JSRQ00, ' ', AS_JSSJ00);
    end if;
end $$;
CALL kv_grant('SP_SF_PJSYQK_RBB000', 'desk');

-- Invoice papers for the invoice use statistics: one row a paper with its cashier, its cashier's
-- department, and its valid or voided count and amount (the paper amount, absolute).
create view vw_sf_fpsyqk_tj0000 as
    select p.PJH000, p.pjxh00, p.PLBH00, p.pjlyid, p.czy000, p.czyxm0, p.dyrq00, p.dysj00, y.BMBH00 as CZYKS0,
           case when p.PJZT00 = '1' then 0 else 1 end as yxpjs0,
           case when p.PJZT00 = '1' then 0 else abs(SF_PJ_PJJE00(p)) end as yxpjje,
           case when p.PJZT00 = '1' then 1 else 0 end as zfpjs0,
           case when p.PJZT00 = '1' then abs(SF_PJ_PJJE00(p)) else 0 end as zfpjje
      from SF_PJSYQK p
      left join BM_YGBM00 y on y.YGBH00 = p.CZY000
     where p.PLBH00 = 1;
CALL kv_grant('vw_sf_fpsyqk_tj0000', 'desk');

-- The voided invoice serials of cashier AD_CZY000 from AS_QSPJH to AS_ZZPJH (numbers), in order,
-- joined with ",".
create function SF_SF_ZFPJXH(AD_CZY000 numeric, AS_QSPJH varchar, AS_ZZPJH varchar) returns varchar
language sql stable as $$
    select coalesce(string_agg(trim(p.PJXH00), ',' order by length(trim(p.PJXH00)), trim(p.PJXH00)), '')
      from SF_PJSYQK p
     where p.CZY000 = AD_CZY000 and p.PLBH00 = 1 and p.PJZT00 = '1' and trim(p.PJXH00) ~ '^[0-9]{1,30}$'
       and trim(coalesce(AS_QSPJH, '')) ~ '^[0-9]{1,30}$' and trim(coalesce(AS_ZZPJH, '')) ~ '^[0-9]{1,30}$'
       and trim(p.PJXH00)::numeric between trim(AS_QSPJH)::numeric and trim(AS_ZZPJH)::numeric
$$;
CALL kv_grant('SF_SF_ZFPJXH', 'desk');
