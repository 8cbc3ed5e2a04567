-- One movement of a patient's account: the payment record and the balances, under the account's
-- row lock. Cash moves the cash balance, every other method the transfer balance.
-- Receipt numbers (system parameter SF_PJHSC0 "1" and a receipt hint other than "0"): the number
-- printed is taken here from the operator's book in use, type 7, or type 2 for a refund when
-- SF_YJJPJ0 is "N"; the hint the window showed is not trusted. With the numbering off a number
-- typed by an operator who holds a book of the type is taken from it as typed (SF_PJ_TAKETYPEDNO);
-- without a book it stays a note on the movement. The movement then carries the receipt's use row
-- (PJH000) and number (PJXH00); its amount lies in the column of the method (cash, bank card,
-- e-wallet, else transfer). A deposit's amounts are zero or more, a refund's (AS_CZBZ00 '1')
-- zero or less, and a refund leaves what the fees waiting on the account owe. A first movement makes the account (two desks at
-- once make one). It never commits: every caller ends its unit, whatever as_COMMIT says.
-- as_KTZZBZ is the contract-unit top-up's kind, kept on the movement.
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
    method integer;
    receipt record;
    receipt_type integer;
    receipt_id numeric;
    patient record;
    receipt_no varchar;
    owed numeric;
    numbered boolean;
    dept integer;
begin
    AD_CZY000 := kv_operator_or(AD_CZY000);  -- the session's operator, whatever the caller names
    -- the deposit and account windows, the e-wallet top-ups of registration, fee entry and settlement,
    -- and the entries that book through it (card issue and recovery, unit top-ups)
    perform kv_require_module(variadic kv_module_family('deposit') || kv_module_family('account') || kv_module_family('registration')
                                       || kv_module_family('charge') || kv_module_family('settlement') || kv_module_family('card')
                                       || kv_module_family('card stock') || array['Action_DW_YJJCZ']);
    AS_YHMSG0 := ''; AS_SYSMSG := ''; AD_PJH000 := 0;
    dept := coalesce((select BMBH00 from BM_YGBM00 where YGBH00 = AD_CZY000), 0);
    select JFLBID into lb from BM_BRJFLB where JFLBMC = AS_JFLBMC;
    if lb is null then
        AS_YHMSG0 := '账户类别' || coalesce(AS_JFLBMC, '') || '不存在';
        return;
    end if;
    -- a deposit's parts are paid in (zero or more), a refund's (AS_CZBZ00 '1') paid out (zero or less)
    AS_YHMSG0 := coalesce(kv_deposit_error(AD_XJYE00, AD_ZZYE00, AD_BJJE00, AD_TYJE00, AD_YXQFJE, AS_ZPH000, AS_ZPKHYH,
                                           AS_ZPDWMC, AS_CZYXM0, case when AS_CZBZ00 = '1' then -1 else 1 end, AD_CZY000),
                          kv_text_error(AS_ZFFSMC, 'SF_BRJFB0.ZFFSMC', '付款方式'),
                          kv_text_error(AS_YJJXH0, 'SF_BRJFB0.PJXH00', '收据号'), '');
    if AS_YHMSG0 <> '' then
        return;
    end if;
    select BRXM00, BRXB00 into patient from BM_BRXXB0 where BRID00 = AD_BRID00;
    if not found then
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
    if AS_CZBZ00 = '1' and amount < 0 then
        -- a refund leaves what the fees waiting on the account owe already
        owed := kv_sf_account_owed(AD_BRID00, lb);
        if acc.ZYE000 + amount < owed then
            AS_YHMSG0 := '账户余额不足';
            AS_SYSMSG := concat(acc.ZYE000, case when owed <> 0 then concat(' - ', owed, '(未结算费用)') end, ' < ', -amount);
            return;
        end if;
    end if;
    method := coalesce((select ZFFS00 from BM_ZFFS00 where ZFFSMC = AS_ZFFSMC),
                       case AS_ZFFSMC when '现金' then 1 when '转账' then 2 when '银行卡' then 8
                                      when '电子钱包' then 18 else 2 end);
    AD_PJH000 := nextval('SQ_SF_BRJFB0_DJH000');
    receipt_type := case when AS_CZBZ00 = '1' and SF_XT_GETCS('SF_YJJPJ0', 'N') = 'N' then 2 else 7 end;
    numbered := SF_XT_GETCS('SF_PJHSC0', '') = '1';
    if coalesce(trim(AS_YJJXH0), '') not in ('', '0')
       and (numbered or exists (select 1 from BM_PJLYQK where PJSYR0 = AD_CZY000 and PJLXBM = receipt_type and SYBZ00 = 'Y')) then
        -- typed (numbering off) on the paper of the operator's book: one paper, as every typed number
        select * into receipt from SF_PJ_ALLOCATE(AD_CZY000::integer, receipt_type, case when not numbered then AS_YJJXH0 end,
               false,
               case receipt_type when 2 then '没有正在使用的预交金退款收据，请先领用！'
                                 else '没有正在使用的预交金收据，请先领用！' end,
               case receipt_type when 2 then '预交金退款收据已用完，请领用新的收据！'
                                 else '预交金收据已用完，请领用新的收据！' end);
        receipt_id := receipt.PJH000;
        update SF_PJSYQK set (BRID00, XM0000, XB0000, BRZJE0, XJJE00, ZZJE00, YHKJE0, DZQBJE, CZYXM0, CZYKS0)
                           = (AD_BRID00, patient.BRXM00, patient.BRXB00, amount,
                              coalesce(AD_XJYE00, 0), case when method in (8, 18) then 0 else coalesce(AD_ZZYE00, 0) end,
                              case when method = 8 then coalesce(AD_ZZYE00, 0) else 0 end,
                              case when method = 18 then coalesce(AD_ZZYE00, 0) else 0 end, AS_CZYXM0, dept)
         where PJH000 = receipt_id;
        receipt_no := receipt.PJXH00;
    end if;
    update SF_BRZHXX set XJYE00 = XJYE00 + coalesce(AD_XJYE00, 0), ZZYE00 = ZZYE00 + coalesce(AD_ZZYE00, 0),
           ZYE000 = ZYE000 + amount
     where BRID00 = AD_BRID00 and JFLBID = lb;
    insert into SF_BRJFB0 (DJH000, BRID00, JFLBID, JFJE00, JFRQ00, JFSJ00, ZFFS00, ZFFSMC, JFBZ00, JFCZY0, CZYXM0,
                           PJH000, PJXH00, ZPH000, ZPKHYH, ZPDWMC, KTZZBZ, CZYKS0)
    values (AD_PJH000, AD_BRID00, lb, amount, to_char(now, 'YYYYMMDD'), to_char(now, 'HH24:MI:SS'),
            method, AS_ZFFSMC, case when AS_CZBZ00 = '1' then '1' else '0' end, AD_CZY000, AS_CZYXM0,
            receipt_id::text, coalesce(receipt_no, nullif(AS_YJJXH0, '')), AS_ZPH000, AS_ZPKHYH, AS_ZPDWMC,
            coalesce(nullif(as_KTZZBZ, ''), '0'), dept);
end $$;
CALL kv_grant('SP_SF_BRZHXX', 'definer');

-- The save of the deposit and refund window, one server entry: locks the patient's account row,
-- checks again what the window checked on the balances it showed (the account's state, the
-- refund caps, the lowest non-cash amount, the card deposit) and that a refund leaves the fees
-- waiting on the account covered, posts through SP_SF_BRZHXX and, for
-- an insured top-up that pays off a negative cash balance by transfer, moves the cash balance
-- into the transfer balance on the locked row. Every refusal raises, so nothing of the call
-- stays; the caller's unit (its own, or its opener's) decides the commit.
-- Outputs: the movement, the receipt number taken, the amount posted and the cash and transfer
-- balances the row held before (what the receipt's "balance after" is reckoned from).
create procedure SP_SF_MZYJJ0_SAVE(AD_BRID00 numeric, AD_CZY000 numeric, AS_CZYXM0 varchar, AS_JFLBMC varchar,
                                   AD_XJYE00 numeric, AD_ZZYE00 numeric, AD_BJJE00 numeric, AD_TYJE00 numeric,
                                   AD_YXQFJE numeric, AS_ZFFSMC varchar, AS_ZPH000 varchar, AS_ZPKHYH varchar,
                                   AS_ZPDWMC varchar, AS_YJJXH0 varchar, AS_CZBZ00 varchar,
                                   AD_KYJ000 numeric, AS_YBBJ00 varchar,
                                   inout AD_PJH000 numeric, inout AS_PJXH00 varchar, inout AD_JFJE00 numeric,
                                   inout AD_XJYEQ0 numeric, inout AD_ZZYEQ0 numeric)
language plpgsql as $$
declare
    lb integer;
    acc SF_BRZHXX%rowtype;
    has_row boolean;
    amount numeric := coalesce(AD_XJYE00, 0) + coalesce(AD_ZZYE00, 0);
    a numeric;          -- the refund as a positive amount
    c numeric := 0;     -- cash balance
    t numeric := 0;     -- transfer balance
    r numeric := 0;     -- stop-limit reserve (tyje01 of VW_SF_BRZHXX)
    lowest numeric;
    msg varchar; sysmsg varchar;
    netting boolean;
    owed numeric;
begin
    -- the session's operator writes it, and only with the deposit (or refund) right
    AD_CZY000 := kv_operator_or(AD_CZY000);
    perform kv_require_module(case when AS_CZBZ00 = '1' then 'Action_BR_YYJ_BACK' else 'Action_BR_YYJ_GET' end);
    select JFLBID into lb from BM_BRJFLB where JFLBMC = AS_JFLBMC;
    if lb is null then
        perform kv_raise(concat('账户类别', AS_JFLBMC, '不存在'));
    end if;
    if not exists (select 1 from BM_ZFFS00 where ZFFSMC = AS_ZFFSMC) then
        perform kv_raise(concat('付款方式', AS_ZFFSMC, '不存在'));
    end if;
    if length(coalesce(AS_ZPH000, '')) > 60 then
        perform kv_raise('支票号码太长,请重新输入!');
    end if;
    if AS_CZBZ00 not in ('0', '1') then
        perform kv_raise('操作类型不对');
    end if;
    select * into acc from SF_BRZHXX where BRID00 = AD_BRID00 and JFLBID = lb for update;
    has_row := found;
    if has_row then
        if acc.SFDJ00 <> '0' then
            perform kv_raise('该病人的账户的状态不是有效的状态,操作失败');
        end if;
        c := acc.XJYE00; t := acc.ZZYE00; r := coalesce(acc.TYJE00, 0);
    end if;
    if amount = 0 then
        perform kv_raise('病人的预交金额不能为零!');
    end if;
    if AS_CZBZ00 = '0' then
        if amount < 0 then
            perform kv_raise('您所输入的交款金额应该为大于0的值,请重新输入!');
        end if;
        if coalesce(AD_KYJ000, 0) > 0 and amount < AD_KYJ000 then
            perform kv_raise('您所输入的交款金额应该为大于诊疗卡押金值,请重新输入!');
        end if;
    else
        if amount > 0 then
            perform kv_raise('退款金额应该为负值');
        end if;
        a := -amount;
        if AS_ZFFSMC = '现金' then
            if (SF_XT_GETCS('SF_ZZSRSFNYXJTC', 'N') = 'Y' and a - c - r - t > 0)
               or (SF_XT_GETCS('SF_ZZSRSFNYXJTC', 'N') <> 'Y' and a - c - r > 0) then
                perform kv_raise('您所输入的退款金额超过病人的现金余额与停用限额差,请重新输入!');
            end if;
        else
            if SF_XT_GETCS('SF_SFYXTZZJE', 'Y') <> 'Y' then
                perform kv_raise('操作终止,系统限制不允许退转帐金额!');
            end if;
            if c = 0 and a > t - r then
                perform kv_raise('您所输入的退款金额超过病人的转账余额与停用限额差,请重新输入!');
            end if;
            if c <> 0 and t < a and AS_ZFFSMC not in ('电子钱包', '银行卡') then
                perform kv_raise('您所输入的退款金额超过病人的转账余额,请重新输入!');
            end if;
        end if;
    end if;
    msg := kv_deposit_error(AD_XJYE00, AD_ZZYE00, AD_BJJE00, AD_TYJE00, AD_YXQFJE, AS_ZPH000, AS_ZPKHYH, AS_ZPDWMC,
                            AS_CZYXM0, case when AS_CZBZ00 = '1' then -1 else 1 end, AD_CZY000);
    if msg is not null then
        perform kv_raise(msg);
    end if;
    if AS_CZBZ00 = '1' then
        -- the fees waiting on the account for their settlement are owed out of it already, as the
        -- charge's own check counts them
        owed := kv_sf_account_owed(AD_BRID00, lb);
        if owed > 0 and a > c + t - r - owed then
            perform kv_raise(concat('病人有未结算费用', to_char(owed, 'FM9999999999990.00'), '元,退款金额不能超过',
                                    to_char(greatest(c + t - r - owed, 0), 'FM9999999999990.00'), '元,请重新输入!'));
        end if;
    end if;
    if AS_ZFFSMC not in ('现金', '电子钱包') then
        lowest := coalesce(nullif(SF_XT_GETCS('SF_YJJFXJZFZDXE', '100'), '')::numeric, 100);
        if abs(amount) < lowest then
            perform kv_raise(concat('不能收/退金额小于', lowest::text, '的', AS_ZFFSMC, '金额,请重新输入!'));
        end if;
    end if;
    netting := AS_YBBJ00 = 'Y' and AS_ZFFSMC = '转账' and c < 0;
    AD_XJYEQ0 := c; AD_ZZYEQ0 := t;
    call SP_SF_BRZHXX(AD_BRID00, AD_CZY000, AS_CZYXM0, AS_JFLBMC, AD_XJYE00, AD_ZZYE00, AD_BJJE00, AD_TYJE00,
                      AD_YXQFJE, AS_ZFFSMC, AS_ZPH000, AS_ZPKHYH, AS_ZPDWMC, AS_YJJXH0, AS_CZBZ00,
                      AD_PJH000, msg, sysmsg, 'N');
    if coalesce(trim(msg), '') <> '' then
        perform kv_raise(msg);
    end if;
    -- what was booked, for the receipt's check against the amount typed
    select coalesce(PJXH00, ''), coalesce(JFJE00, 0) into AS_PJXH00, AD_JFJE00 from SF_BRJFB0
     where DJH000 = AD_PJH000 limit 1;
    if netting then
        -- relative to the locked row: a movement of another desk is never lost
        update SF_BRZHXX set ZZYE00 = ZZYE00 + XJYE00, XJYE00 = 0 where BRID00 = AD_BRID00 and JFLBID = lb;
    end if;
end $$;
CALL kv_grant('SP_SF_MZYJJ0_SAVE', 'definer');
