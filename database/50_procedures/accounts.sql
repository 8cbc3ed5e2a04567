-- Patient account maintenance: the edit of an account's state and limits, its clearing and the
-- return of its card, one server entry under the account's lock.

-- SP_SF_MZBRZH_EDIT00: AS_CZBZ00 "0" edit, "1" clearing, "2" card return. The session's operator
-- needs the module right of the window (门诊病人账户维护, or 门诊病人清帐退卡). Locks the account row,
-- then the patient's valid cards, and checks again on the locked rows what the window checked:
-- the state (a stopped account is only returned), the operator's right to change state and limits
-- (SF_ZHWHQX, whole login ids), and for a close-out the transfer balance (SF_SFYXTZZJE), the
-- unsettled fees of the category, the right 4VQZTK of the restricted fee classes, that the
-- cards are the hospital's and, for a card return, that the card the desk read (AS_ICKH00) is
-- still the patient's in use: a second desk returning it waits here and is then refused before
-- anything reaches the citizen-card centre. It writes the state and the two limits, never a balance or the
-- allowed arrears (a guarantee moves those; AD_YXQFJE is ignored). A close-out then pays the
-- balances out through the settlement's refund entry (SP_SF_BRZHXX_JSTK, the held amount kept on
-- clearing); a card return stops the account and sets its cards "3" (returned), as the recycling
-- of the card expects. AB_KEEPHELD false (the clearing and card-return window) keeps no held
-- amount back on clearing, only clears or returns, keeps the locked limits and asks no
-- SF_ZHWHQX. Outputs: the cash and transfer refunds booked (the balances for an edit),
-- and for each refund its movement and receipt number. Every refusal leaves nothing; the caller
-- ends its unit.
create procedure SP_SF_MZBRZH_EDIT00(AD_JFLBID numeric, AD_BRID00 numeric, AD_BRFB00 numeric, AD_CZY000 numeric,
                                     AS_CZYXM0 varchar, AD_CZYKS0 numeric, AS_XM0000 varchar, AS_XB0000 varchar,
                                     AS_FPXH00 varchar, AS_SFDJ00 varchar, AD_BJJE00 numeric, AD_TYJE00 numeric,
                                     AD_YXQFJE numeric, AS_CZBZ00 varchar,
                                     inout AD_XJYE00 numeric default null, inout AD_ZZYE00 numeric default null,
                                     inout AD_JZDH00 numeric default null,
                                     inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null,
                                     inout AD_XJPJID numeric default null, inout AS_XJPJXH varchar default null,
                                     inout AD_ZZPJID numeric default null, inout AS_ZZPJXH varchar default null,
                                     AB_KEEPHELD boolean default true, AS_ICKH00 varchar default null)
language plpgsql as $$
declare
    acc SF_BRZHXX%rowtype;
    v_login varchar;
    v_list varchar := trim(SF_XT_GETCS('SF_ZHWHQX', '0'));
    v_fb integer;
    v_restricted varchar := SF_XT_GETCS('SF_KZMZFBBRBNTK', '-1');
    v_hint varchar := coalesce(nullif(trim(AS_FPXH00), ''), '0');
    v_xj numeric; v_zz numeric; v_xjid numeric; v_zzid numeric; v_xjno varchar; v_zzno varchar;
begin
    AD_CZY000 := kv_operator_or(AD_CZY000);  -- the session's operator, whose rights are checked
    -- the window's right: the maintenance window keeps the held amount, the clearing window does not
    perform kv_require_module(case when AB_KEEPHELD then 'Action_BR_ZHXX00' else 'Action_BR_MZBRQZTK' end);
    AS_YHMSG0 := ''; AS_SYSMSG := ''; AD_JZDH00 := 0; AD_XJPJID := 0; AD_ZZPJID := 0; AS_XJPJXH := ''; AS_ZZPJXH := '';
    if coalesce(AS_CZBZ00, '') not in ('0', '1', '2') then
        AS_YHMSG0 := '操作类型不对!'; AS_SYSMSG := concat('AS_CZBZ00=', coalesce(AS_CZBZ00, '')); return;
    end if;
    -- the clearing window's right clears or returns; it edits nothing of the account
    if AB_KEEPHELD is not true and AS_CZBZ00 = '0' then
        AS_YHMSG0 := '请选择一个你想要操作的!'; AS_SYSMSG := 'AS_CZBZ00=0, AB_KEEPHELD=false'; return;
    end if;
    if coalesce(AS_SFDJ00, '') not in ('0', '1') then
        AS_YHMSG0 := '请先选择正确的账户状态!'; AS_SYSMSG := concat('AS_SFDJ00=', coalesce(AS_SFDJ00, '')); return;
    end if;
    if AD_BJJE00 is null or AD_TYJE00 is null or AD_BJJE00 < 0 or AD_TYJE00 < 0
       or AD_BJJE00 >= 1e12 or AD_TYJE00 >= 1e12 or AD_BJJE00 <> round(AD_BJJE00, 2) or AD_TYJE00 <> round(AD_TYJE00, 2) then
        AS_YHMSG0 := '报警限额和停用限额必须是不小于0的金额!';
        AS_SYSMSG := concat('AD_BJJE00=', AD_BJJE00, ',AD_TYJE00=', AD_TYJE00); return;
    end if;
    select * into acc from SF_BRZHXX where BRID00 = AD_BRID00 and JFLBID = AD_JFLBID for update;
    if not found then
        AS_YHMSG0 := '系统查找不到该病人的账户的信息!'; return;
    end if;
    perform 1 from IC_YHXX00 where BRID00 = AD_BRID00 and ZT0000 = '1' order by ICKH00 for update;
    if acc.SFDJ00 not in ('0', '1') and AS_CZBZ00 <> '2' then
        AS_YHMSG0 := '本处操作不允许病人的账户状态为停用状态,非法操作！'; return;
    end if;
    if AB_KEEPHELD is not true then
        -- the clearing window shows the limits read-only: they stay as locked
        AD_BJJE00 := coalesce(acc.BJJE00, 0); AD_TYJE00 := coalesce(acc.TYJE00, 0);
    end if;
    if v_list <> '0' and AB_KEEPHELD is true and (AS_SFDJ00 <> acc.SFDJ00 or AD_BJJE00 <> coalesce(acc.BJJE00, 0)
                          or AD_TYJE00 <> coalesce(acc.TYJE00, 0)) then
        select trim(XKH000) into v_login from BM_YGBM00 where YGBH00 = AD_CZY000;
        if v_login is null or not (upper(v_login) = any (select upper(trim(e)) from unnest(string_to_array(v_list, ',')) e)) then
            AS_YHMSG0 := '您没有修改病人账户状态和限额的权限!'; return;
        end if;
    end if;
    if AS_CZBZ00 in ('1', '2') then
        if SF_XT_GETCS('SF_SFYXTZZJE', 'Y') <> 'Y' and acc.ZZYE00 > 0 then
            AS_YHMSG0 := '该病人还有转帐余额,系统不允许进行清帐或退卡'; return;
        end if;
        if kv_sf_account_unsettled_sum(AD_BRID00, AD_JFLBID::integer) > 0 then
            AS_YHMSG0 := '病人还有费用未结算,请先结清所有的费用后,再进行本操作！'; return;
        end if;
        select FBBH00 into v_fb from BM_BRXXB0 where BRID00 = AD_BRID00;
        if v_fb::text = any (select trim(e) from unnest(string_to_array(v_restricted, ',')) e)
           and not exists (select 1 from XT_XTMK00 m where m.XTDM00 = '4' and m.MKDM00 = '4VQZTK'
                              and coalesce(m.BZ0000, '1') <> '0'
                              and m.MKDM00 in (select q.MKDM00 from XT_ZBQX00 q where q.XTDM00 = '4'
                                                  and q.ZBDM00 in (select g.ZBDM00 from VW_XT_YHZB00 g where g.YGBH00 = AD_CZY000))) then
            AS_YHMSG0 := 'VIP卡病人操作错误。请于管理员确认是否有【清账退卡】权限'; return;
        end if;
        if AS_CZBZ00 = '2' and exists (select 1 from IC_YHXX00 where BRID00 = AD_BRID00 and ZT0000 = '1'
                                                                and coalesce(ICKLB0, '0') <> '0') then
            AS_YHMSG0 := '该病人所使用的卡不是本院卡,系统无法进行退卡操作!'; return;
        end if;
        if AS_CZBZ00 = '2' and coalesce(trim(AS_ICKH00), '') <> ''
           and not exists (select 1 from IC_YHXX00 where ICKH00 = trim(AS_ICKH00) and BRID00 = AD_BRID00 and ZT0000 = '1') then
            AS_YHMSG0 := '该病人所使用的卡不是本院卡,系统无法进行退卡操作!';
            AS_SYSMSG := concat('IC_YHXX00.ICKH00=', trim(AS_ICKH00), ' 不在使用中'); return;
        end if;
    end if;
    if AS_CZBZ00 = '0' then
        update SF_BRZHXX set SFDJ00 = AS_SFDJ00, BJJE00 = AD_BJJE00, TYJE00 = AD_TYJE00
         where BRID00 = AD_BRID00 and JFLBID = AD_JFLBID;
        AD_XJYE00 := acc.XJYE00; AD_ZZYE00 := acc.ZZYE00; return;
    end if;
    -- the refunds from the balances just locked: the settlement's entry ("2" clearing, "1" card return)
    begin
        update SF_BRZHXX set SFDJ00 = AS_SFDJ00, BJJE00 = AD_BJJE00, TYJE00 = AD_TYJE00
         where BRID00 = AD_BRID00 and JFLBID = AD_JFLBID;
        call SP_SF_BRZHXX_JSTK(AD_BRID00, AD_JFLBID, AD_CZY000, AS_CZYXM0, case AS_CZBZ00 when '1' then '2' else '1' end,
                               v_hint, v_hint, v_xj, v_xjid, v_xjno, v_zz, v_zzid, v_zzno, AD_XJYE00, AD_ZZYE00,
                               AS_YHMSG0, AS_SYSMSG, AB_KEEPHELD);
        if AS_YHMSG0 <> '' then
            perform kv_raise(AS_YHMSG0);
        end if;
        if AS_CZBZ00 = '2' then
            update SF_BRZHXX set SFDJ00 = '2' where BRID00 = AD_BRID00 and JFLBID = AD_JFLBID;
            -- the cards handed back: the card-business journal's returns
            perform kv_card_journal(ICKH00, 'C', 0, AD_CZY000) from IC_YHXX00 where BRID00 = AD_BRID00 and ZT0000 = '1';
            update IC_YHXX00 set ZT0000 = '3' where BRID00 = AD_BRID00 and ZT0000 = '1';
        end if;
    exception when others then
        -- the detail names the refund step: the window titles its box as a failed refund
        AS_YHMSG0 := replace(SQLERRM, '!*', '!');
        AS_SYSMSG := concat('SP_SF_BRZHXX_JSTK: ', coalesce(nullif(AS_SYSMSG, ''), SQLSTATE));
        AD_XJYE00 := 0; AD_ZZYE00 := 0;
        return;
    end;
    AD_XJYE00 := v_xj; AD_ZZYE00 := v_zz;
    AD_XJPJID := v_xjid; AS_XJPJXH := coalesce(v_xjno, ''); AD_ZZPJID := v_zzid; AS_ZZPJXH := coalesce(v_zzno, '');
end $$;
CALL kv_grant('SP_SF_MZBRZH_EDIT00', 'definer');
