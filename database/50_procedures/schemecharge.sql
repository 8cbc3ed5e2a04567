-- The scheme fee-entry windows' save: the procedures that bind a scheme's settlement to the
-- charge's, and what they share.

-- The bind procedures a scheme charge may name (kv_sf_charge_save's AS_BDGC00); each scheme brings
-- its own with its submission.
create function kv_sf_scheme_binds() returns varchar[]
language sql immutable parallel safe as $$
    select array['SP_SF_PYYBSF_BCREG0', 'SP_SF_PYJMYBSF_BCREG0', 'SP_SF_GDYBSF00_BCREG0', 'SP_SF_GTYBSF00_BCREG0']::varchar[]
$$;
CALL kv_grant('kv_sf_scheme_binds', 'desk');

-- The scheme's fund part booked on the charge's settlement: the scheme settled every line whole, so
-- the settlement holds no account or other part; the patient's cash is the total less the fund's
-- part, on the settlement, its invoice and its cash line; the fund's part is a payment line of its
-- own under a document of its own (as the front server's charge books it, and the refund gives it
-- back). Returns the refusal, '' when booked.
create function kv_sf_scheme_share(p_jzdh numeric, p_jsywh varchar, p_fund numeric) returns varchar
language plpgsql as $$
declare
    j sf_jzb000%rowtype;
    v_cash numeric;
    v_czy numeric := kv_operator_or(null);
begin
    select * into j from sf_jzb000 where JZDH00 = p_jzdh for update;
    if not found then
        return concat('结算单', p_jzdh::text, '不存在!');
    end if;
    v_cash := j.HJJE00 - coalesce(p_fund, 0);
    if coalesce(p_fund, 0) < 0 or j.JZJE00 <> 0 or j.GFJE00 <> 0 or v_cash < 0 then
        return '本次收费金额与医保结算的总金额不符,不能收费!';
    end if;
    -- a charge's save that wrote its rows with this split already (kv_sf_charge_save) leaves only
    -- the fund's line to book
    if not (coalesce(p_fund, 0) <> 0 and j.TCJJZF = p_fund and j.ZFJE00 = v_cash and j.XJFKJE = v_cash
            and j.SFYB00 = 'Y' and j.YBDJH0 = trim(p_jsywh)) then
        update sf_jzb000 set ZFJE00 = v_cash, XJFKJE = v_cash, TCJJZF = coalesce(p_fund, 0), SFYB00 = 'Y',
                             YBDJH0 = trim(p_jsywh)
         where JZDH00 = p_jzdh;
        update SF_BRFY00 set YBDJH0 = trim(p_jsywh) where JZDH00 = p_jzdh;
        update SF_PJSYQK set ZFJE00 = v_cash, XJJE00 = v_cash, XJFKJE = v_cash, TCJJZF = coalesce(p_fund, 0)
         where PJH000 = j.PJH000;
        update SF_BRJFB0 set JFJE00 = v_cash where DJH000 = j.JFDJH0 and XH0000 = 1;
    end if;
    if coalesce(p_fund, 0) <> 0 then
        insert into SF_BRJFB0 (DJH000, XH0000, BRID00, JFLBID, JFJE00, JFRQ00, JFSJ00, ZFFS00, ZFFSMC, JFBZ00, JFCZY0,
                               CZYXM0, JZDH00, PJH000)
        values (nextval('SQ_SF_BRJFB0_DJH000'), 1, j.BRID00, 0, p_fund,
                to_char(sysdate(), 'YYYYMMDD'), to_char(sysdate(), 'HH24:MI:SS'), 2, '医保统筹', '0', v_czy,
                (select ZWXM00 from BM_YGBM00 where YGBH00 = v_czy), p_jzdh, j.PJH000::text);
    end if;
    return '';
end $$;
CALL kv_grant('kv_sf_scheme_share', 'owner');  -- a step of the charge's entries
