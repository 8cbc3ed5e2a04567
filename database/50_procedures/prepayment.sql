-- One movement of a patient's account: the payment record and the balances, under the account's
-- row lock. Cash moves the cash balance, every other method the transfer balance. A first movement
-- makes the account (two desks at once make one). It never commits: every caller ends its unit,
-- whatever as_COMMIT says. as_KTZZBZ is the contract-unit top-up's kind, kept on the movement.
create procedure SP_SF_BRZHXX(AD_BRID00 numeric, AD_CZY000 numeric, AS_CZYXM0 varchar, AS_JFLBMC varchar,
                              AD_XJYE00 numeric, AD_ZZYE00 numeric, AD_BJJE00 numeric, AD_TYJE00 numeric,
                              AD_YXQFJE numeric, AS_ZFFSMC varchar, AS_ZPH000 varchar, AS_ZPKHYH varchar,
                              AS_ZPDWMC varchar, AS_YJJXH0 varchar, AS_CZBZ00 varchar,
                              inout AD_PJH000 numeric, inout AS_YHMSG0 varchar, inout AS_SYSMSG varchar,
                              as_COMMIT varchar default 'N', as_KTZZBZ varchar default '0')
language plpgsql as $$
declare
    lb integer;
    acc SF_BRZHXX%rowtype;
    amount numeric := coalesce(AD_XJYE00, 0) + coalesce(AD_ZZYE00, 0);
    now timestamp := sysdate();
begin
    AS_YHMSG0 := ''; AS_SYSMSG := ''; AD_PJH000 := 0;
    select JFLBID into lb from BM_BRJFLB where JFLBMC = AS_JFLBMC;
    if lb is null then
        AS_YHMSG0 := '账户类别' || coalesce(AS_JFLBMC, '') || '不存在';
        return;
    end if;
    if not exists (select 1 from BM_BRXXB0 where BRID00 = AD_BRID00) then
        AS_YHMSG0 := concat('病人ID=', AD_BRID00, '不存在');
        return;
    end if;
    insert into SF_BRZHXX (BRID00, JFLBID, BJJE00, TYJE00, YXQFJE)
    values (AD_BRID00, lb, coalesce(AD_BJJE00, 0), coalesce(AD_TYJE00, 0), coalesce(AD_YXQFJE, 0))
    on conflict do nothing;
    select * into acc from SF_BRZHXX where BRID00 = AD_BRID00 and JFLBID = lb for update;
    if acc.SFDJ00 <> '0' then
        AS_YHMSG0 := '病人账户已冻结或停用';
        return;
    end if;
    if AS_CZBZ00 = '1' and acc.ZYE000 + amount < 0 then
        AS_YHMSG0 := '账户余额不足';
        AS_SYSMSG := acc.ZYE000 || ' < ' || -amount;
        return;
    end if;
    update SF_BRZHXX set XJYE00 = XJYE00 + coalesce(AD_XJYE00, 0), ZZYE00 = ZZYE00 + coalesce(AD_ZZYE00, 0),
           ZYE000 = ZYE000 + amount
     where BRID00 = AD_BRID00 and JFLBID = lb;
    AD_PJH000 := nextval('SQ_SF_BRJFB0_DJH000');
    insert into SF_BRJFB0 (DJH000, BRID00, JFLBID, JFJE00, JFRQ00, JFSJ00, ZFFS00, ZFFSMC, JFBZ00, JFCZY0, CZYXM0,
                           PJH000, PJXH00, ZPH000, ZPKHYH, ZPDWMC, KTZZBZ)
    values (AD_PJH000, AD_BRID00, lb, amount, to_char(now, 'YYYYMMDD'), to_char(now, 'HH24:MI:SS'),
            case AS_ZFFSMC when '现金' then 1 when '转账' then 2 when '银行卡' then 8 when '电子钱包' then 18 else 2 end,
            AS_ZFFSMC, case when AS_CZBZ00 = '1' then '1' else '0' end, AD_CZY000, AS_CZYXM0, null,
            nullif(AS_YJJXH0, ''), AS_ZPH000, AS_ZPKHYH, AS_ZPDWMC, coalesce(nullif(as_KTZZBZ, ''), '0'));
end $$;
