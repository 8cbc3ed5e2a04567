-- Prepayment records after the fact: the reprint of a deposit or refund receipt on the next
-- number and the void of a movement while its receipt is valid. Both lock the movement first,
-- so a reprint and a void of one movement follow each other, the second seeing the first's work.

-- The outpatient movement a reprint or void names (line 1 of its document), locked; null when
-- there is none.
create function kv_sf_prepay_movement(p_djh numeric, p_pjh numeric) returns SF_BRJFB0
language plpgsql as $$
declare
    m SF_BRJFB0;
begin
    if p_djh is not null then
        select * into m from SF_BRJFB0 where DJH000 = p_djh and XH0000 = 1 for update;
    elsif p_pjh is not null and p_pjh <> 0 then
        -- a voided movement shares its receipt with its reversal row: the original comes first
        select * into m from SF_BRJFB0 where PJH000 = p_pjh::text and XH0000 = 1
         order by (JFJE00 < 0) = (JFBZ00 in ('1', '3')) desc, DJH000 limit 1 for update;
    end if;
    return m;
end $$;
CALL kv_grant('kv_sf_prepay_movement', 'definer');

-- Kinds "2" (a deposit) and "4" (a refund) of SP_SF_FPBD00_REG000. Under the movement's lock
-- the window's refusals are checked again; with the receipt numbering on (SF_PJHSC0 "1") the
-- next number of the operator's book (type 7, a refund's type 2 when SF_YJJPJ0 is "N") is taken,
-- the old use row is voided as superseded and linked to the new one by NEWPJH, and the movement
-- points at the new one, which AD_NEWPJH returns. With the numbering off nothing is written and
-- AD_NEWPJH is the receipt as it stands. Refusals come back in AS_YHMSG0 with nothing written;
-- an operator without the query window's right is refused by an error.
create procedure kv_sf_reprint_prepay(p_kind varchar, p_pjh numeric, p_czy numeric, p_czyxm varchar, p_djh numeric,
                                      inout AD_NEWPJH numeric, inout AS_YHMSG0 varchar, inout AS_SYSMSG varchar)
language plpgsql as $$
declare
    m SF_BRJFB0;
    o SF_PJSYQK;
    v_type integer;
    v_book record;
    v_new numeric;
    v_now timestamp := sysdate();
begin
    perform kv_require_module('Action_BR_YYJ_Cir');
    -- the receipt and its void carry the operator's own name, not the one the desk sends
    p_czyxm := coalesce((select ZWXM00 from BM_YGBM00 where YGBH00 = p_czy), p_czyxm);
    m := kv_sf_prepay_movement(p_djh, p_pjh);
    if m.DJH000 is null then
        AS_YHMSG0 := '系统查找不到该预交金记录,不能补打!';
        AS_SYSMSG := concat('AD_PJH000=', coalesce(p_pjh::text, 'null'), ' AD_DJH000=', coalesce(p_djh::text, 'null'));
        return;
    end if;
    AS_SYSMSG := concat('DJH000=', m.DJH000::text);
    if m.JFLBID <> 1 then
        AS_YHMSG0 := '您所要补打的记录不是病人的预交金记录,不能打印!';
    elsif m.JFCZY0 is distinct from p_czy then
        AS_YHMSG0 := '补打预交金票据需要原操作员进行补打,你的身份不合法!';
    elsif m.PLBH00 = 3 then
        AS_YHMSG0 := '您所要补打的预交金记录是打印在住院发票上的,不是在预交金票据上,入口不对!';
    elsif m.JFBZ00 in ('2', '3') then
        AS_YHMSG0 := '您所要补打的预交金票据已作废,系统不能再进行票据补打!';
    elsif m.JFBZ00 not in ('0', '1') or (p_kind = '2') <> (m.JFJE00 > 0) then
        AS_YHMSG0 := '补打类型与该预交金记录不符,不能补打!';
        AS_SYSMSG := concat(AS_SYSMSG, ' JFBZ00=', m.JFBZ00, ' JFJE00=', m.JFJE00::text, ' AS_CZBZ00=', p_kind);
    end if;
    if AS_YHMSG0 is not null then
        return;
    end if;
    if SF_XT_GETCS('SF_PJHSC0', '') <> '1' then
        AD_NEWPJH := kv_pjh_id(m.PJH000);
        return;
    end if;
    if kv_pjh_id(m.PJH000) is not null then
        o := kv_pj_standing_row(kv_pjh_id(m.PJH000));
    end if;
    if o.PJH000 is not null and o.PJZT00 <> '0' then
        AS_YHMSG0 := '您所要补打的预交金票据已作废,系统不能再进行票据补打!';
        AS_SYSMSG := concat(AS_SYSMSG, ' PJZT00=', o.PJZT00);
        return;
    end if;
    v_type := case when p_kind = '4' and SF_XT_GETCS('SF_YJJPJ0', 'N') = 'N' then 2 else 7 end;
    begin
        select * into v_book from SF_PJ_ALLOCATE(p_czy::integer, v_type, null, false,
               case v_type when 2 then '没有正在使用的预交金退款收据，请先领用！' else '没有正在使用的预交金收据，请先领用！' end,
               case v_type when 2 then '预交金退款收据已用完，请领用新的收据！' else '预交金收据已用完，请领用新的收据！' end);
    exception when sqlstate 'P0001' then
        AS_YHMSG0 := regexp_replace(sqlerrm, '!\*$', '');
        AS_SYSMSG := concat('SP_SF_FPBD00_REG000: ', sqlerrm);
        return;
    end;
    v_new := v_book.PJH000;
    update SF_PJSYQK q
       set (BRID00, XM0000, XB0000, BRZJE0, XJJE00, ZZJE00, YHKJE0, DZQBJE, CZYXM0, JKDID0, CZYKS0)
         = (select m.BRID00, coalesce(o.XM0000, b.BRXM00), coalesce(o.XB0000, b.BRXB00), coalesce(o.BRZJE0, m.JFJE00),
                   coalesce(o.XJJE00, case when m.ZFFS00 = 1 then m.JFJE00 else 0 end),
                   coalesce(o.ZZJE00, case when m.ZFFS00 in (1, 8, 18) then 0 else m.JFJE00 end),
                   coalesce(o.YHKJE0, case when m.ZFFS00 = 8 then m.JFJE00 else 0 end),
                   coalesce(o.DZQBJE, case when m.ZFFS00 = 18 then m.JFJE00 else 0 end),
                   p_czyxm, coalesce(o.JKDID0, 0), coalesce((select BMBH00 from BM_YGBM00 where YGBH00 = p_czy), 0)
              from BM_BRXXB0 b where b.BRID00 = m.BRID00)
     where q.PJH000 = v_new;
    if o.PJH000 is not null then
        update SF_PJSYQK set NEWPJH = v_new, PJZT00 = '1', ZFYY00 = concat('补打预交金票据', v_book.PJXH00),
                             HSRQ00 = to_char(v_now, 'YYYYMMDD'), HSSJ00 = to_char(v_now, 'HH24:MI:SS'), HSCZXM = p_czyxm
         where PJH000 = o.PJH000;
    end if;
    update SF_BRJFB0 set PJH000 = v_new::text, PJXH00 = v_book.PJXH00 where DJH000 = m.DJH000;
    AD_NEWPJH := v_new;
end $$;
CALL kv_grant('kv_sf_reprint_prepay', 'owner');

-- SP_SF_BRYJJ0_ZUOFEI: the void of a deposit or refund by the cashier who booked it, while its
-- receipt is valid. Locks the movement, its receipt and the account, in that order, and checks
-- again under the locks: the operator, the receipt state "0", the payment method (cash,
-- transfer, bank card: the e-wallet is voided at the card), that no hand-in sheet took it, and
-- that the method's balance still holds a voided deposit. Then the movement is flagged voided
-- ("2" a deposit, "3" a refund), a reversal row of the negated amount is added under the same
-- flag and receipt, the receipt is voided (PJZT00 "1" with the void's date, time and operator)
-- and the balance of the method moves back by the amount. AD_CZY000 is the operator the desk
-- names; the session's own operator stands in for it. Refusals come back in AS_YHMSG0 with
-- nothing written; the caller's unit commits or rolls back.
create procedure SP_SF_BRYJJ0_ZUOFEI(AD_DJH000 numeric, inout AS_YHMSG0 varchar default null,
                                     inout AS_SYSMSG varchar default null, AD_CZY000 numeric default null)
language plpgsql as $$
declare
    v_op numeric := kv_operator_or(AD_CZY000);
    v_name varchar;
    m SF_BRJFB0;
    o SF_PJSYQK;
    a SF_BRZHXX;
    v_flag varchar(1);
    v_cash boolean;
    v_now timestamp := sysdate();
    v_owed numeric;
begin
    AS_YHMSG0 := null; AS_SYSMSG := null;
    perform kv_require_module('Action_BR_YYJ_ZuoFei');
    select ZWXM00 into v_name from BM_YGBM00 where YGBH00 = v_op;
    m := kv_sf_prepay_movement(AD_DJH000, null);
    if m.DJH000 is null or m.JFLBID <> 1 then
        AS_YHMSG0 := '系统查找不到该预交金记录,不能作废!';
        AS_SYSMSG := concat('AD_DJH000=', coalesce(AD_DJH000::text, 'null'));
        return;
    end if;
    if kv_pjh_id(m.PJH000) is not null then
        select * into o from SF_PJSYQK where PJH000 = kv_pjh_id(m.PJH000) for update;
    end if;
    select * into a from SF_BRZHXX where BRID00 = m.BRID00 and JFLBID = m.JFLBID for update;
    AS_SYSMSG := concat('DJH000=', m.DJH000::text);
    if m.JFCZY0 is distinct from v_op then
        AS_YHMSG0 := '非法操作,你的身份不合法!预交金作废要求是原操作员,请立刻退出本系统!';
    elsif m.JFBZ00 not in ('0', '1') or o.PJH000 is null or o.PJZT00 <> '0' then
        AS_YHMSG0 := '该预交金对应的票据已作废,非法操作!';
        AS_SYSMSG := concat(AS_SYSMSG, ' JFBZ00=', m.JFBZ00, ' PJZT00=', coalesce(o.PJZT00, 'none'));
    elsif m.ZFFS00 not in (1, 2, 8) then
        AS_YHMSG0 := '该支付方式的预交金不能在此作废!';
        AS_SYSMSG := concat(AS_SYSMSG, ' ZFFS00=', coalesce(m.ZFFS00::text, 'null'));
    elsif m.JKBID0 <> 0 or coalesce(o.JKDID0, 0) <> 0 then
        AS_YHMSG0 := concat('该预交金已经交款(缴款单号', greatest(m.JKBID0, coalesce(o.JKDID0, 0))::text, '),不能作废!');
    elsif a.BRID00 is null then
        AS_YHMSG0 := '病人的预交金账户不存在,不能作废!';
    end if;
    if AS_YHMSG0 is not null then
        return;
    end if;
    v_cash := m.ZFFS00 = 1;
    if m.JFJE00 > 0 then
        -- a deposit spent already (or owed to waiting fees) is no longer there to give back
        v_owed := kv_sf_account_owed(m.BRID00, m.JFLBID);
        if (case when v_cash then a.XJYE00 else a.ZZYE00 end) < m.JFJE00 or a.ZYE000 - m.JFJE00 < v_owed then
            AS_YHMSG0 := '病人账户的余额不足,该预交金已被使用,不能作废!';
            AS_SYSMSG := concat(AS_SYSMSG, ' XJYE00=', a.XJYE00::text, ' ZZYE00=', a.ZZYE00::text,
                                ' ZYE000=', a.ZYE000::text, ' owed=', v_owed::text);
            return;
        end if;
    end if;
    v_flag := case when m.JFBZ00 = '0' then '2' else '3' end;
    update SF_BRJFB0 set JFBZ00 = v_flag where DJH000 = m.DJH000 and XH0000 = 1;
    insert into SF_BRJFB0 (DJH000, XH0000, BRID00, JFLBID, JFJE00, JFRQ00, JFSJ00, ZFFS00, ZFFSMC, JFBZ00, JFCZY0, CZYXM0,
                           PJH000, PJXH00, PLBH00, ZPH000, ZPKHYH, ZPDWMC, KTZZBZ, CZYKS0, JKBID0)
    values (nextval('SQ_SF_BRJFB0_DJH000'), 1, m.BRID00, m.JFLBID, -m.JFJE00, to_char(v_now, 'YYYYMMDD'),
            to_char(v_now, 'HH24:MI:SS'), m.ZFFS00, m.ZFFSMC, v_flag, v_op, coalesce(v_name, m.CZYXM0),
            m.PJH000, m.PJXH00, m.PLBH00, m.ZPH000, m.ZPKHYH, m.ZPDWMC, m.KTZZBZ,
            coalesce((select BMBH00 from BM_YGBM00 where YGBH00 = v_op), 0), 0);
    update SF_PJSYQK set PJZT00 = '1', HSRQ00 = to_char(v_now, 'YYYYMMDD'), HSSJ00 = to_char(v_now, 'HH24:MI:SS'),
                         HSCZXM = coalesce(v_name, m.CZYXM0)
     where PJH000 = o.PJH000;
    update SF_BRZHXX set XJYE00 = XJYE00 - case when v_cash then m.JFJE00 else 0 end,
                         ZZYE00 = ZZYE00 - case when v_cash then 0 else m.JFJE00 end,
                         ZYE000 = ZYE000 - m.JFJE00
     where BRID00 = a.BRID00 and JFLBID = a.JFLBID;
end $$;
CALL kv_grant('SP_SF_BRYJJ0_ZUOFEI', 'definer');
