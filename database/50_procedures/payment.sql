-- One payment line of a payment document. Line 1 takes the place of the record the charge wrote
-- under the document; further lines are copies of it with their own method and amount. The method
-- code is the one the dictionary gives the name. A line paid from the prepayment account ("预交金",
-- code 19) takes the amount off the patient's outpatient account under its row lock, as a
-- movement of the account under the settlement (JFBZ00 '5'); the account must cover it after the
-- fees waiting on it for their settlement. A refund's line puts its amount back the same way.
create procedure SP_SF_BRZFMX(AD_DJH000 numeric, AD_CZY000 numeric, AS_CZYXM0 varchar, AD_JFLBID numeric,
                              AD_ZFJE00 numeric, AS_WBHLMC varchar, AD_WBJE00 numeric, AS_ZFFSMC varchar,
                              AS_ZHHBMC varchar, AS_ZHHBJE numeric, AS_ZPDWMC varchar, AD_DYCS00 numeric,
                              inout AS_YHMSG0 varchar, inout AS_SYSMSG varchar, AS_YHKH00 varchar,
                              AD_SSWRJE numeric, AD_TKBZ00 numeric)
language plpgsql as $$
declare
    code integer;
    base SF_BRJFB0%rowtype;
    acc SF_BRZHXX%rowtype;
    owed numeric;
    paid numeric;
    now timestamp := sysdate();
begin
    AD_CZY000 := kv_operator_or(AD_CZY000);  -- the session's operator, whatever the caller names
    AS_YHMSG0 := ''; AS_SYSMSG := '';
    select ZFFS00 into code from BM_ZFFS00 where ZFFSMC = trim(AS_ZFFSMC);
    if code is null then
        AS_YHMSG0 := '支付方式' || coalesce(AS_ZFFSMC, '') || '不存在!';
        return;
    end if;
    if code = 8 and coalesce(trim(AS_YHKH00), '') = '' then
        AS_YHMSG0 := '系统要求输入银行卡号!';
        return;
    end if;
    -- a line takes the sign of what it pays: a charge's lines are paid in, a refund's paid out, and
    -- the change may leave a cash line below zero; what its columns cannot hold is refused
    AS_YHMSG0 := coalesce(kv_number_error(AD_ZFJE00, 'SF_BRJFB0.JFJE00', '支付金额', 0),
                          kv_number_error(AD_WBJE00, 'SF_BRJFB0.WBJE00', '外币金额', 0, false),
                          kv_number_error(AS_ZHHBJE, 'SF_BRJFB0.ZHHBJE', '找零金额', 0, false),
                          kv_number_error(AD_SSWRJE, 'SF_BRJFB0.SSWRJE', '舍入金额', 0, false),
                          kv_number_error(AD_DYCS00, 'SF_BRJFB0.XH0000', '支付行号', 2),
                          kv_text_error(AS_WBHLMC, 'SF_BRJFB0.WBHLMC', '币种'),
                          kv_text_error(AS_ZHHBMC, 'SF_BRJFB0.ZHHBMC', '找零币种'),
                          kv_text_error(trim(AS_YHKH00), 'SF_BRJFB0.ZPZH00', '银行卡号'),
                          kv_text_error(AS_ZPDWMC, 'SF_BRJFB0.ZPDWMC', '转账单位'),
                          kv_text_error(AS_CZYXM0, 'SF_BRJFB0.CZYXM0', '操作员姓名'), '');
    if AS_YHMSG0 <> '' then
        return;
    end if;
    select * into base from SF_BRJFB0 where DJH000 = AD_DJH000 and XH0000 = 1 for update;
    if not found then
        AS_YHMSG0 := '找不到有效记录,SF_BRJFB0.DJH000=' || AD_DJH000;
        return;
    end if;
    -- A refund gives back to a method (a card by its number) no more than the settlement's refund
    -- chain paid by it, less what went back to it before; cash takes any rest.
    if AD_TKBZ00 = 1 and coalesce(AD_ZFJE00, 0) < 0 and code <> 1 and base.JZDH00 <> 0 then
        paid := kv_sf_chain_paid(base.JZDH00, base.BRID00, code, case when code = 8 then trim(AS_YHKH00) end);
        if paid + AD_ZFJE00 < 0 then
            AS_YHMSG0 := concat('退还到', trim(AS_ZFFSMC), case when code = 8 then concat('(', trim(AS_YHKH00), ')') end,
                                '的金额', to_char(-AD_ZFJE00, 'FM9999999999990.00'), '元超过了原来用它支付的',
                                to_char(greatest(paid, 0), 'FM9999999999990.00'), '元!');
            AS_SYSMSG := concat('SF_BRJFB0.DJH000=', AD_DJH000, ',结算单', base.JZDH00);
            return;
        end if;
    end if;
    if code = 19 and coalesce(AD_ZFJE00, 0) <> 0 then
        if base.JZDH00 = 0 then
            AS_YHMSG0 := '该单据没有结算单,不能用预交金支付!';
            AS_SYSMSG := 'SF_BRJFB0.DJH000=' || AD_DJH000;
            return;
        end if;
        select * into acc from SF_BRZHXX where BRID00 = base.BRID00 and JFLBID = 1 for update;
        if not found or acc.SFDJ00 <> '0' then
            AS_YHMSG0 := '病人没有可用的预交金账户,不能用预交金支付!';
            return;
        end if;
        owed := kv_sf_account_owed(base.BRID00, 1);
        if AD_ZFJE00 > 0
           and acc.ZYE000 - coalesce(acc.TYJE00, 0) + coalesce(acc.YXQFJE, 0) - owed < AD_ZFJE00 - 0.00001 then
            AS_YHMSG0 := '病人预交金余额不足,不能用预交金支付' || to_char(AD_ZFJE00, 'FM9999999999990.00') || '元!';
            AS_SYSMSG := concat('账户余额', acc.ZYE000::text, ',停用金额', coalesce(acc.TYJE00, 0)::text, ',允许欠费',
                                coalesce(acc.YXQFJE, 0)::text, ',未结算费用', owed::text);
            return;
        end if;
        update SF_BRZHXX set XJYE00 = XJYE00 - AD_ZFJE00, ZYE000 = ZYE000 - AD_ZFJE00
         where BRID00 = base.BRID00 and JFLBID = 1;
        insert into SF_BRJFB0 (DJH000, XH0000, BRID00, JFLBID, JFJE00, JFRQ00, JFSJ00, ZFFS00, ZFFSMC, JFBZ00, JFCZY0,
                               CZYXM0, PJH000, PJXH00, JZDH00)
        values (nextval('SQ_SF_BRJFB0_DJH000'), 1, base.BRID00, 1, -AD_ZFJE00, to_char(now, 'YYYYMMDD'),
                to_char(now, 'HH24:MI:SS'), code, trim(AS_ZFFSMC), '5', AD_CZY000, AS_CZYXM0, base.PJH000, base.PJXH00,
                base.JZDH00);
    end if;
    if AD_DYCS00 = 1 then
        -- Checked under the lock: a desk that waited here for another's payment of this document
        -- sees it registered, even when it was one line.
        if base.ZFDJBZ = '1' or exists (select 1 from SF_BRJFB0 where DJH000 = AD_DJH000 and XH0000 > 1) then
            AS_YHMSG0 := '该单据的支付方式已经登记过!';
            AS_SYSMSG := 'SF_BRJFB0.DJH000=' || AD_DJH000;
            return;
        end if;
        update SF_BRJFB0
           set JFJE00 = AD_ZFJE00, ZFFS00 = code, ZFFSMC = trim(AS_ZFFSMC), WBHLMC = AS_WBHLMC, WBJE00 = AD_WBJE00,
               ZPZH00 = nullif(trim(AS_YHKH00), ''), ZPKHYH = case when code = 8 then AS_WBHLMC else ZPKHYH end,
               ZPDWMC = coalesce(nullif(AS_ZPDWMC, ''), ZPDWMC), ZHHBMC = AS_ZHHBMC, ZHHBJE = AS_ZHHBJE,
               SSWRJE = AD_SSWRJE, JFCZY0 = AD_CZY000, CZYXM0 = AS_CZYXM0,
               JFBZ00 = case when AD_TKBZ00 = 1 then '1' else '0' end, ZFDJBZ = '1',
               JFRQ00 = to_char(now, 'YYYYMMDD'), JFSJ00 = to_char(now, 'HH24:MI:SS')
         where DJH000 = AD_DJH000 and XH0000 = 1;
    else
        insert into SF_BRJFB0 (DJH000, XH0000, BRID00, JFLBID, JFJE00, JFRQ00, JFSJ00, ZFFS00, ZFFSMC, JFBZ00, JFCZY0,
                               CZYXM0, ZPKHYH, ZPDWMC, JZDH00, WBHLMC, WBJE00, ZPZH00, ZHHBMC, ZHHBJE, SSWRJE)
        values (AD_DJH000, AD_DYCS00, base.BRID00, base.JFLBID, AD_ZFJE00, to_char(now, 'YYYYMMDD'),
                to_char(now, 'HH24:MI:SS'), code, trim(AS_ZFFSMC), case when AD_TKBZ00 = 1 then '1' else '0' end,
                AD_CZY000, AS_CZYXM0, case when code = 8 then AS_WBHLMC end, nullif(AS_ZPDWMC, ''), base.JZDH00,
                AS_WBHLMC, AD_WBJE00, nullif(trim(AS_YHKH00), ''), AS_ZHHBMC, AS_ZHHBJE, AD_SSWRJE);
    end if;
end $$;
CALL kv_grant('SP_SF_BRZFMX', 'owner');  -- a line of SP_SF_BRZFMX_ALL, which checks the right

-- What each invoice of a settlement was paid with, from the payment lines of its document `p_djh`:
-- cash in XJJE00, bank card (8) in YHKJE0, e-wallet (18) in DZQBJE, the prepayment account (19),
-- transfer and every other method in ZZJE00. The lines hold what was booked, so the change (given
-- back) is on no paper; the rounding of line 1 is taken off the cash, or off line 1's method when
-- nothing was paid in cash. Several invoices of one settlement (a split) are filled in the order of
-- their ids, each up to its self-paid amount from the methods in the order above; the last takes
-- what is left, so the papers add up to the lines. Reversing papers carry negative amounts alike.
create function kv_sf_paper_amounts(p_djh numeric) returns void
language plpgsql as $$
declare
    base SF_BRJFB0%rowtype;
    pool numeric[] := array[0, 0, 0, 0];  -- cash, transfer and the rest, bank card, e-wallet
    cols numeric[];
    l record;
    p record;
    k integer;
    first_k integer;
    need numeric;
    take numeric;
    papers integer;
    i integer := 0;
begin
    select * into base from SF_BRJFB0 where DJH000 = p_djh and XH0000 = 1;
    if not found or coalesce(base.JZDH00, 0) = 0 then
        return;
    end if;
    for l in select m.ZFFS00, m.JFJE00, m.XH0000 from SF_BRJFB0 m where m.DJH000 = p_djh order by m.XH0000 loop
        k := case l.ZFFS00 when 1 then 1 when 8 then 3 when 18 then 4 else 2 end;
        first_k := coalesce(first_k, k);
        pool[k] := pool[k] + coalesce(l.JFJE00, 0);
    end loop;
    k := case when pool[1] <> 0 then 1 else first_k end;
    pool[k] := pool[k] - coalesce(base.SSWRJE, 0);
    select count(*) into papers
      from SF_PJSYQK q join SF_JZB000 j on j.PJH000 = q.FZPJH0
     where j.JZDH00 = base.JZDH00 and q.PLBH00 = 1 and q.PJZT00 = '0';
    for p in select q.PJH000, q.ZFJE00
               from SF_PJSYQK q join SF_JZB000 j on j.PJH000 = q.FZPJH0
              where j.JZDH00 = base.JZDH00 and q.PLBH00 = 1 and q.PJZT00 = '0'
              order by q.PJH000 for update of q loop
        i := i + 1;
        cols := array[0, 0, 0, 0];
        need := p.ZFJE00;
        for k in 1 .. 4 loop
            if i = papers then
                take := pool[k];
            elsif sign(pool[k]) = sign(need) then
                take := sign(need) * least(abs(pool[k]), abs(need));
            else
                take := 0;
            end if;
            cols[k] := take;
            pool[k] := pool[k] - take;
            need := need - take;
        end loop;
        update SF_PJSYQK set XJJE00 = cols[1], ZZJE00 = cols[2], YHKJE0 = cols[3], DZQBJE = cols[4]
         where PJH000 = p.PJH000;
    end loop;
end $$;
CALL kv_grant('kv_sf_paper_amounts', 'owner');

-- Every line of a payment in one call: AS_ROWS is a JSON array of objects with the keys zfje
-- (yuan booked), wbhlmc, wbje, zffsmc, yhkh. The change, its currency and the rounding go with line
-- 1 only. The lines add up to the amount due that line 1 holds, less the rounding of the change,
-- whatever its sign. A line that fails undoes all lines (never the caller's own work) and is named.
create procedure SP_SF_BRZFMX_ALL(AD_DJH000 numeric, AD_CZY000 numeric, AS_CZYXM0 varchar, AS_ROWS text,
                                  AS_ZHHBMC varchar, AS_ZHHBJE numeric, AD_SSWRJE numeric, AD_TKBZ00 numeric,
                                  inout AS_YHMSG0 varchar, inout AS_SYSMSG varchar, inout AS_YSJL00 text)
language plpgsql as $$
declare
    r record;
    n integer := 0;
    msg varchar;
    sys varchar;
    base SF_BRJFB0%rowtype;
    total numeric;
    lines bigint;
    given bigint;
begin
    AD_CZY000 := kv_operator_or(AD_CZY000);  -- the session's operator, whatever the caller names
    AS_YHMSG0 := ''; AS_SYSMSG := '';
    -- the windows that split a payment: fee entry, registration, refund and unit invoices
    perform kv_require_family('charge', 'registration', 'refund', 'unit invoice');
    -- The charge's own record as it was, for SP_SF_BRZFMX_CX.
    select row_to_json(b)::text into AS_YSJL00 from SF_BRJFB0 b where DJH000 = AD_DJH000 and XH0000 = 1;
    -- The lines replace the amount due that line 1 holds: less the rounding of the change they add
    -- up to it to the cent. A document paid already is left to the lines' own refusal.
    select * into base from SF_BRJFB0 where DJH000 = AD_DJH000 and XH0000 = 1 for update;
    if found and coalesce(base.ZFDJBZ, '0') <> '1' then
        select coalesce(sum(x.zfje), 0), count(*), count(x.zfje) into total, lines, given
          from json_to_recordset(AS_ROWS::json) as x(zfje numeric);
        if lines > 0 and lines = given and round(total - coalesce(AD_SSWRJE, 0), 2) <> base.JFJE00 then
            AS_YHMSG0 := '各支付方式金额之和与应收金额不符,请重新输入!';
            AS_SYSMSG := concat('应收', base.JFJE00::text, ',支付合计', total::text, ',舍入', coalesce(AD_SSWRJE, 0)::text);
            return;
        end if;
    end if;
    begin
        for r in select * from json_to_recordset(AS_ROWS::json)
                     as x(zfje numeric, wbhlmc varchar, wbje numeric, zffsmc varchar, yhkh varchar) loop
            n := n + 1;
            msg := ''; sys := '';
            call SP_SF_BRZFMX(AD_DJH000, AD_CZY000, AS_CZYXM0, 0, r.zfje, r.wbhlmc, r.wbje, r.zffsmc,
                              case when n = 1 then AS_ZHHBMC end, case when n = 1 then AS_ZHHBJE else 0 end,
                              '', n, msg, sys, r.yhkh, case when n = 1 then AD_SSWRJE else 0 end, AD_TKBZ00);
            if coalesce(msg, '') <> '' then
                raise exception using errcode = 'KV001', message = msg, detail = coalesce(sys, '');
            end if;
        end loop;
        if n = 0 then
            AS_YHMSG0 := '系统要求输入支付方式,请重新输入!';
        else
            perform kv_sf_paper_amounts(AD_DJH000);
        end if;
    exception
        when sqlstate 'KV001' then
            get stacked diagnostics msg = message_text, sys = pg_exception_detail;
            AS_YHMSG0 := '第' || n || '行:' || msg;
            AS_SYSMSG := sys;
        when others then
            get stacked diagnostics msg = message_text;
            AS_YHMSG0 := '第' || n || '行支付登记失败!';
            AS_SYSMSG := msg;
    end;
end $$;
CALL kv_grant('SP_SF_BRZFMX_ALL', 'definer');

-- Undoes the lines of SP_SF_BRZFMX_ALL (when a later step of the payment fails) and leaves the
-- charge's own record as AS_YSJL00 gave it; what the lines took from the prepayment account goes back.
create procedure SP_SF_BRZFMX_CX(AD_DJH000 numeric, AS_YSJL00 text, inout AS_YHMSG0 varchar, inout AS_SYSMSG varchar)
language plpgsql as $$
declare
    o SF_BRJFB0%rowtype;
begin
    AS_YHMSG0 := ''; AS_SYSMSG := '';
    perform kv_require_family('charge', 'registration', 'refund', 'unit invoice');
    o := json_populate_record(null::SF_BRJFB0, AS_YSJL00::json);
    if o.DJH000 is distinct from AD_DJH000 then
        AS_YHMSG0 := '找不到有效记录,SF_BRJFB0.DJH000=' || AD_DJH000;
        return;
    end if;
    if o.JZDH00 <> 0 and exists (select 1 from SF_BRJFB0 where BRID00 = o.BRID00 and JFLBID = 1 and JFBZ00 = '5'
                                                          and JZDH00 = o.JZDH00) then
        perform 1 from SF_BRZHXX where BRID00 = o.BRID00 and JFLBID = 1 for update;
        update SF_BRZHXX z set XJYE00 = z.XJYE00 - m.s, ZYE000 = z.ZYE000 - m.s
          from (select sum(JFJE00) as s from SF_BRJFB0 where BRID00 = o.BRID00 and JFLBID = 1 and JFBZ00 = '5'
                                                          and JZDH00 = o.JZDH00) m
         where z.BRID00 = o.BRID00 and z.JFLBID = 1;
        delete from SF_BRJFB0 where BRID00 = o.BRID00 and JFLBID = 1 and JFBZ00 = '5' and JZDH00 = o.JZDH00;
    end if;
    delete from SF_BRJFB0 where DJH000 = AD_DJH000 and XH0000 > 1;
    update SF_BRJFB0
       set JFJE00 = o.JFJE00, ZFFS00 = o.ZFFS00, ZFFSMC = o.ZFFSMC, WBHLMC = o.WBHLMC, WBJE00 = o.WBJE00,
           ZPZH00 = o.ZPZH00, ZPKHYH = o.ZPKHYH, ZPDWMC = o.ZPDWMC, ZHHBMC = o.ZHHBMC, ZHHBJE = o.ZHHBJE,
           SSWRJE = o.SSWRJE, JFCZY0 = o.JFCZY0, CZYXM0 = o.CZYXM0, JFBZ00 = o.JFBZ00, JFRQ00 = o.JFRQ00,
           JFSJ00 = o.JFSJ00, ZFDJBZ = o.ZFDJBZ
     where DJH000 = AD_DJH000 and XH0000 = 1;
end $$;
CALL kv_grant('SP_SF_BRZFMX_CX', 'definer');
