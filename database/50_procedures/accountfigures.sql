-- The figures of a patient's account that the windows set from an insurance exchange or a
-- settlement, and the small marks a settlement and its invoice leave. The desk only reads these
-- tables; each entry writes one thing and refuses what no exchange could have answered.

-- The insurance personal-account balance the card read gave (fee entry's opening of a visit).
create procedure SP_SF_BRZHXX_YBZHYE(AD_BRID00 numeric, AD_YBZHYE numeric)
language plpgsql as $$
begin
    perform kv_require_family('charge', 'settlement', 'refund', 'account');
    perform kv_raise(m) from kv_number_error(AD_YBZHYE, 'SF_BRZHXX.YBZHYE', '医保个人账户余额', 0) m where m is not null;
    update SF_BRZHXX set YBZHYE = AD_YBZHYE where BRID00 = AD_BRID00;
end $$;
CALL kv_grant('SP_SF_BRZHXX_YBZHYE', 'definer');

-- The insurance pre-settlement of the outpatient account: the amount the scheme settles and what it
-- pays (a card swipe stores the swiped amount as both).
create procedure SP_SF_BRZHXX_YBYJS(AD_BRID00 numeric, AD_YBYJS0 numeric, AD_YBYZF0 numeric)
language plpgsql as $$
begin
    perform kv_require_family('charge', 'settlement');
    perform kv_raise(m) from kv_number_error(AD_YBYJS0, 'SF_BRZHXX.YBYJS0', '医保预结算金额', 0, false) m where m is not null;
    perform kv_raise(m) from kv_number_error(AD_YBYZF0, 'SF_BRZHXX.YBYZF0', '医保预结算支付', 0, false) m where m is not null;
    update SF_BRZHXX set YBYJS0 = AD_YBYJS0, YBYZF0 = AD_YBYZF0 where BRID00 = AD_BRID00 and JFLBID = 1;
end $$;
CALL kv_grant('SP_SF_BRZHXX_YBYJS', 'definer');

-- The allowed arrears of an insured patient after a settlement: none when his card is returned
-- (AS_THK000 '1'), else the account balance the scheme answered, the card deposit item's price and
-- 1000 for the special staff contract unit (AS_TYDWMC; empty: none).
create procedure SP_SF_BRZHXX_YXQFJE(AD_BRID00 numeric, AS_THK000 varchar, AD_ZHYE00 numeric, AS_TYDWMC varchar)
language plpgsql as $$
begin
    perform kv_require_family('settlement', 'charge');
    if AS_THK000 = '1' then
        update SF_BRZHXX set YXQFJE = 0 where BRID00 = AD_BRID00;
        return;
    end if;
    perform kv_raise(m) from kv_number_error(AD_ZHYE00, 'SF_BRZHXX.YXQFJE', '医保账户余额', 0) m where m is not null;
    update SF_BRZHXX set YXQFJE = AD_ZHYE00
           + coalesce((select i.SFJE00 from BM_YYSFXM i where i.SFXMID::text = nullif(SF_XT_GETCS('IC_SFDM', ''), '')), 0)
           + case when coalesce(AS_TYDWMC, '') <> ''
                   and (select p.TYDWMC from BM_BRXXB0 p where p.BRID00 = AD_BRID00) = AS_TYDWMC then 1000 else 0 end
     where BRID00 = AD_BRID00;
end $$;
CALL kv_grant('SP_SF_BRZHXX_YXQFJE', 'definer');

-- A change of the outpatient account's stop-limit reserve (fee entry hands it back on opening, a
-- prepayment window adjusts it).
create procedure SP_SF_BRZHXX_TYJE(AD_BRID00 numeric, AD_JE0000 numeric)
language plpgsql as $$
begin
    perform kv_require_family('registration');
    perform kv_raise(m) from kv_number_error(AD_JE0000, 'SF_BRZHXX.TYJE00', '止付金额', 0) m where m is not null;
    update SF_BRZHXX set TYJE00 = coalesce(TYJE00, 0) + AD_JE0000 where BRID00 = AD_BRID00 and JFLBID = 1;
end $$;
CALL kv_grant('SP_SF_BRZHXX_TYJE', 'definer');

-- The settlement's closing time, stamped once its invoice is out.
create procedure SP_SF_JZB000_JZSJ(AD_JZDH00 numeric)
language plpgsql as $$
begin
    perform kv_require_family('settlement', 'charge');
    update SF_JZB000 set JZSJ00 = to_char(sysdate(), 'HH24:MI:SS') where JZDH00 = AD_JZDH00;
end $$;
CALL kv_grant('SP_SF_JZB000_JZSJ', 'definer');

-- A payment line not yet settled joins its settlement.
create procedure SP_SF_BRJFB0_JZDH(AD_DJH000 numeric, AD_JZDH00 numeric)
language plpgsql as $$
begin
    perform kv_require_family('settlement', 'charge');
    update SF_BRJFB0 set JZDH00 = AD_JZDH00 where DJH000 = AD_DJH000 and JZDH00 = 0;
end $$;
CALL kv_grant('SP_SF_BRJFB0_JZDH', 'definer');

-- The serial the invoicing system printed on a settlement's ticket, written onto its invoice rows.
create procedure SP_SF_PJSYQK_PJXH(AS_PJXH00 varchar, AD_JZDH00 numeric)
language plpgsql as $$
begin
    -- every window whose invoice the invoicing system takes over
    perform kv_require_family('charge', 'settlement', 'refund', 'unit invoice', 'reprint');
    if length(coalesce(AS_PJXH00, '')) > 30 then
        perform kv_raise('票据序号不能超过30位');
    end if;
    -- A paper the books numbered went out as the ticket, not under its book serial: that serial keeps
    -- its own void row in its book, so the book still accounts for every number it gave out.
    with moved as (
        update SF_PJSYQK q set PJXH00 = AS_PJXH00,
                               PJLYID = case when q.PJLYID is not null and q.PJXH00 is distinct from AS_PJXH00
                                             then null else q.PJLYID end
          from SF_PJSYQK o
         where o.PJH000 = q.PJH000 and q.PJZT00 = '0'
           and q.FZPJH0 = (select PJH000 from SF_JZB000 where JZDH00 = AD_JZDH00)
        returning o.PLBH00, o.PLMC00, o.PJXH00, o.PJLYID, o.CZY000, o.CZYXM0)
    insert into SF_PJSYQK (PJH000, FZPJH0, PLBH00, PLMC00, PJXH00, PJLYID, CZY000, CZYXM0, SFDY00, PJZT00,
                           XM0000, ZFYY00, XSRQ00, DYRQ00, DYSJ00, JKDID0)
    select v.id, v.id, m.PLBH00, m.PLMC00, m.PJXH00, m.PJLYID, m.CZY000, m.CZYXM0, 'N', '1', '票据作废',
           concat('开票系统出票', AS_PJXH00), to_char(sysdate(), 'YYYYMMDD'), to_char(sysdate(), 'YYYYMMDD'),
           to_char(sysdate(), 'HH24:MI:SS'), 0
      from moved m cross join lateral (select nextval('SQ_SF_PJSYQK_PJH000') as id) v
     where m.PJLYID is not null and m.PJXH00 is not null and m.PJXH00 is distinct from AS_PJXH00;
end $$;
CALL kv_grant('SP_SF_PJSYQK_PJXH', 'definer');

-- An open e-wallet refund closed once the e-wallet journal holds its payment document: only then,
-- so no desk closes one the patient's wallet never got.
create procedure SP_SF_DZQBTK_ZT0000(AD_DJH000 numeric)
language plpgsql as $$
begin
    perform kv_require_family('refund');
    if not exists (select 1 from SF_DZQBLS where DJH000 = AD_DJH000) then
        perform kv_raise(concat('电子钱包流水中没有单据', AD_DJH000, ',不能关闭该电子钱包退款!'));
    end if;
    update SF_DZQBTK set ZT0000 = '1' where DJH000 = AD_DJH000 and ZT0000 = '0';
end $$;
CALL kv_grant('SP_SF_DZQBTK_ZT0000', 'definer');
