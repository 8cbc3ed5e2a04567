-- SP_SF_BRFY00_JS0000: the settlement of the fees kept on a patient's account, called by the
-- settlement window with the totals it showed. Under the account's row lock the documents of the
-- fee set (kv_sf_fee_set) still unsettled are locked and summed again; totals that differ from the
-- shown ones by a cent (a fee added or settled at another desk meanwhile) are refused. The cash
-- part the account owed for them (kv_sf_account_owed) is booked as a movement of the account
-- (JFBZ00 '5', method 19) beside the settlement's payment line; settlement, lines and invoice are
-- written by the charge's helpers, the serial taken from the cashier's book (SF_PJHSC0 "1") or as
-- typed (AS_YJJXH0; "0" leaves the invoice without one) and returned in AS_PJXH00. Placeholder-
-- dated documents ("19990101") are settled under the to-date. A refusal comes back in AS_YHMSG0
-- with nothing written; the caller rolls its unit back. It never commits.
create procedure SP_SF_BRFY00_JS0000(AS_YBDJH0 varchar, AS_KSRQ00 varchar, AS_JSRQ00 varchar, AS_GHH000 varchar,
                                     AS_ICKH00 varchar, AD_BRID00 numeric, AD_JFLBID numeric, AS_XM0000 varchar,
                                     AS_XB0000 varchar, AD_BRFB00 numeric, AD_BRZJE0 numeric, AD_JZJE00 numeric,
                                     AD_GFJE00 numeric, AD_HJJE00 numeric, AD_JMJE00 numeric, AS_ZPZH00 varchar,
                                     AD_GRZHZF numeric, AD_TCJJZF numeric, AD_ZFJE00 numeric, AD_JZY000 numeric,
                                     AS_JZYXM0 varchar, AD_JZYKS0 numeric, AS_JMYY00 varchar, AS_YJJXH0 varchar,
                                     AS_CZBZ00 varchar, AS_SFYB00 varchar, AS_TSBZBH varchar, as_SFDYFP varchar,
                                     inout AD_XJYE00 numeric default null, inout AD_ZZYE00 numeric default null,
                                     inout AD_JZDH00 numeric default null, inout AD_ZFDJH0 numeric default null,
                                     inout AD_GRDJH0 numeric default null, inout AD_TJDJH0 numeric default null,
                                     inout AD_SBZHDH numeric default null, inout AD_SBTJDH numeric default null,
                                     inout AD_JJDJH0 numeric default null, inout AD_SYDJH0 numeric default null,
                                     inout AD_SBDJH0 numeric default null, inout AD_BJDJH0 numeric default null,
                                     inout AD_GWYDJH numeric default null,
                                     inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null,
                                     inout AD_HJJE01 numeric default null, inout AS_PJXH00 varchar default null)
language plpgsql as $$
declare
    acc SF_BRZHXX%rowtype;
    v_lb integer := AD_JFLBID::integer;
    v_ghh varchar := trim(coalesce(AS_GHH000, ''));
    v_from varchar := trim(coalesce(AS_KSRQ00, ''));
    v_to varchar := trim(coalesce(AS_JSRQ00, ''));
    v_jflbmc varchar;
    v_fbbh integer;
    v_yblb varchar;
    t record;
    v_docs numeric[];
    v_jzdh numeric;
    v_djh numeric;
    v_pjh numeric;
    v_mzid numeric;
    r record;
    v_now timestamp := sysdate();
begin
    AD_JZY000 := kv_operator_or(AD_JZY000);
    perform kv_require_family('settlement');  -- the windows' menu right
    AS_YHMSG0 := ''; AS_SYSMSG := ''; AD_JZDH00 := 0; AD_HJJE01 := 0; AS_PJXH00 := null;
    AD_ZFDJH0 := 0; AD_GRDJH0 := 0; AD_TJDJH0 := 0; AD_SBZHDH := 0; AD_SBTJDH := 0; AD_JJDJH0 := 0;
    AD_SYDJH0 := 0; AD_SBDJH0 := 0; AD_BJDJH0 := 0; AD_GWYDJH := 0;
    -- what no desk can mean is refused before anything is looked at
    if coalesce(AS_CZBZ00, '') not in ('0', '1', '2') then
        AS_YHMSG0 := '结算类型不对!'; AS_SYSMSG := concat('AS_CZBZ00=', coalesce(AS_CZBZ00, '')); return;
    end if;
    select o_msg, o_detail into AS_YHMSG0, AS_SYSMSG from kv_sf_period_error(v_from, v_to, to_char(v_now, 'YYYYMMDD'));
    if AS_YHMSG0 <> '' then
        return;
    end if;
    if length(v_ghh) > 12 then
        AS_YHMSG0 := '挂号号不能超过12位!'; AS_SYSMSG := v_ghh; return;
    end if;
    AS_YHMSG0 := coalesce(kv_text_limit_error(AS_JZYXM0, 30, '操作员姓名'),
                          kv_number_limit_error(AD_BRZJE0, 999999999999.99, 2, '费用合计', 0, false),
                          kv_number_limit_error(AD_ZFJE00, 999999999999.99, 2, '现金金额', 0, false), '');
    if AS_YHMSG0 <> '' then
        return;
    end if;
    select p.FBBH00, p.YBLB00 into v_fbbh, v_yblb from BM_BRXXB0 p where p.BRID00 = AD_BRID00;
    if not found then
        AS_YHMSG0 := concat('病人ID=', coalesce(AD_BRID00::text, ''), '不存在!'); return;
    end if;
    select JFLBMC into v_jflbmc from BM_BRJFLB where JFLBID = v_lb;
    -- the account first: a second desk settling the patient waits here and then finds the fees settled
    select * into acc from SF_BRZHXX where BRID00 = AD_BRID00 and JFLBID = v_lb for update;
    if not found then
        AS_YHMSG0 := '系统查找不到该病人预交金账户信息！'; AS_SYSMSG := concat('BRID00=', AD_BRID00, ',JFLBID=', v_lb);
        return;
    end if;
    if acc.SFDJ00 = '2' then
        AS_YHMSG0 := '病人账户已冻结或停用'; return;
    end if;
    -- the documents, locked and still unsettled (the lock re-reads JZDH00)
    select array_agg(f.DJH000 order by f.DJH000) into v_docs
      from (select f.DJH000 from kv_sf_unsettled f
             where f.DJH000 in (select s.DJH000 from kv_sf_fee_set(AD_BRID00, v_lb, v_from, v_to, v_ghh, AS_TSBZBH) s)
             order by f.DJH000 for update) f;
    select * into t from kv_sf_fee_totals(AD_BRID00, v_lb, v_from, v_to, v_ghh, AS_TSBZBH);
    if t.HJJE00 <> round(coalesce(AD_BRZJE0, 0), 2) or t.ZFJE00 <> round(coalesce(AD_ZFJE00, 0), 2)
       or t.JZJE00 <> round(coalesce(AD_JZJE00, 0), 2) or t.GFJE00 <> round(coalesce(AD_GFJE00, 0), 2) then
        AS_YHMSG0 := '病人的未结算费用已发生变化,请刷新后再结算!';
        AS_SYSMSG := concat('合计', t.HJJE00, '/', coalesce(AD_BRZJE0, 0), ',现金', t.ZFJE00, '/', coalesce(AD_ZFJE00, 0),
                            ',记账', t.JZJE00, '/', coalesce(AD_JZJE00, 0), ',其它', t.GFJE00, '/', coalesce(AD_GFJE00, 0));
        return;
    end if;
    if t.DOCS = 0 then
        AS_YHMSG0 := '该病人没有未结算的费用信息!'; return;
    end if;
    v_jzdh := nextval('SQ_SF_JZB000_JZDH00');
    v_djh := nextval('SQ_SF_BRJFB0_DJH000');
    v_pjh := nextval('SQ_SF_PJSYQK_PJH000');
    select max(MZID00) into v_mzid from SF_BRFY00 where DJH000 = any (v_docs);
    begin
        -- the documents settled under the settlement; a placeholder date becomes the to-date
        update SF_BRFY00 set JZDH00 = v_jzdh, CZRQ00 = case when CZRQ00 = '19990101' then v_to else CZRQ00 end,
                             JSQRQ0 = case when CZRQ00 = '19990101' then CZRQ00 end
         where DJH000 = any (v_docs);
        r := kv_sf_settlement_row(v_jzdh, AD_BRID00, AD_JZY000, AS_JZYXM0, v_jflbmc, 'N', v_yblb, t.ZFJE00,
                                  t.HJJE00, t.ZFJE00, t.JZJE00, t.GFJE00, t.ZFJE00, 0, 0, v_djh, v_mzid,
                                  coalesce(AD_BRFB00, v_fbbh), null);
        if r.o_msg <> '' then
            perform kv_raise(r.o_msg);
        end if;
        AS_PJXH00 := kv_sf_settlement_invoice(v_jzdh, v_pjh, AD_BRID00, AS_XM0000, AS_XB0000, AS_YJJXH0, AD_JZY000,
                                              AS_JZYXM0, t.HJJE00, t.ZFJE00, t.JZJE00, t.GFJE00, 0, 0, 0, t.ZFJE00);
        update SF_JZB000 set PJH000 = v_pjh where JZDH00 = v_jzdh;
        -- paid from the account: the settlement's payment line and the account's movement
        insert into SF_BRJFB0 (DJH000, XH0000, BRID00, JFLBID, JFJE00, JFRQ00, JFSJ00, ZFFS00, ZFFSMC, JFBZ00, JFCZY0,
                               CZYXM0, JZDH00, PJH000, PJXH00, PLBH00, ZFDJBZ)
        values (v_djh, 1, AD_BRID00, 0, t.ZFJE00, to_char(v_now, 'YYYYMMDD'), to_char(v_now, 'HH24:MI:SS'), 19,
                '预交金', '0', AD_JZY000, AS_JZYXM0, v_jzdh, v_pjh::text, AS_PJXH00, 1, '1');
        if t.ZFJE00 <> 0 then
            update SF_BRZHXX set XJYE00 = XJYE00 - t.ZFJE00, ZYE000 = ZYE000 - t.ZFJE00
             where BRID00 = AD_BRID00 and JFLBID = v_lb;
            insert into SF_BRJFB0 (DJH000, XH0000, BRID00, JFLBID, JFJE00, JFRQ00, JFSJ00, ZFFS00, ZFFSMC, JFBZ00,
                                   JFCZY0, CZYXM0, PJH000, PJXH00, JZDH00)
            values (nextval('SQ_SF_BRJFB0_DJH000'), 1, AD_BRID00, v_lb, -t.ZFJE00, to_char(v_now, 'YYYYMMDD'),
                    to_char(v_now, 'HH24:MI:SS'), 19, '预交金', '5', AD_JZY000, AS_JZYXM0, v_pjh::text, AS_PJXH00,
                    v_jzdh);
        end if;
    exception when others then
        -- a serial refused, a column too small: nothing of the settlement stays
        AS_YHMSG0 := replace(SQLERRM, '!*', '!'); AS_SYSMSG := SQLSTATE; AS_PJXH00 := null;
        return;
    end;
    select XJYE00, ZZYE00 into AD_XJYE00, AD_ZZYE00 from SF_BRZHXX where BRID00 = AD_BRID00 and JFLBID = v_lb;
    AD_JZDH00 := v_jzdh; AD_ZFDJH0 := v_djh; AD_HJJE01 := t.HJJE00;
end $$;
CALL kv_grant('SP_SF_BRFY00_JS0000', 'definer');

-- The refunds of a clearing (AS_CZBZ00 "2") or card return ("1") in the settlement's unit: the
-- account row is locked, its balances read there and paid out through SP_SF_BRZHXX, cash first
-- and then transfer. A clearing keeps the held amount (VW_SF_BRZHXX.tyje01) back once: from the
-- cash refund, and what the cash balance cannot hold from the transfer refund. A card return refuses while
-- another account of the patient has unsettled fees. The receipt numbers are hints
-- (SP_SF_BRZHXX takes the real ones). Outputs: what each refund paid out (positive) and its
-- movement (0 for none) and the receipt numbers used; a refusal in AS_YHMSG0 undoes both refunds.
-- AB_KEEPHELD false: a clearing pays out the whole balances (the clearing and card-return window).
create procedure SP_SF_BRZHXX_JSTK(AD_BRID00 numeric, AD_JFLBID numeric, AD_CZY000 numeric, AS_CZYXM0 varchar,
                                   AS_CZBZ00 varchar, AS_XJPJH0 varchar, AS_ZZPJH0 varchar,
                                   inout AD_XJTKJE numeric default null, inout AD_XJPJID numeric default null,
                                   inout AS_XJPJXH varchar default null,
                                   inout AD_ZZTKJE numeric default null, inout AD_ZZPJID numeric default null,
                                   inout AS_ZZPJXH varchar default null,
                                   inout AD_XJYE00 numeric default null, inout AD_ZZYE00 numeric default null,
                                   inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null,
                                   AB_KEEPHELD boolean default true)
language plpgsql as $$
declare
    acc SF_BRZHXX%rowtype;
    v_jflbmc varchar;
    v_held numeric;
    v_cash numeric;
    v_transfer numeric;
    v_pjh numeric;
begin
    AD_CZY000 := kv_operator_or(AD_CZY000);  -- the session's operator, whatever the caller names
    perform kv_require_family('settlement', 'charge', 'account');  -- the windows' menu right
    AS_YHMSG0 := ''; AS_SYSMSG := ''; AD_XJTKJE := 0; AD_XJPJID := 0; AD_ZZTKJE := 0; AD_ZZPJID := 0;
    if coalesce(AS_CZBZ00, '') not in ('1', '2') then
        AS_YHMSG0 := '结算类型不对!'; AS_SYSMSG := concat('AS_CZBZ00=', coalesce(AS_CZBZ00, '')); return;
    end if;
    select JFLBMC into v_jflbmc from BM_BRJFLB where JFLBID = AD_JFLBID;
    select * into acc from SF_BRZHXX where BRID00 = AD_BRID00 and JFLBID = AD_JFLBID for update;
    if not found then
        AS_YHMSG0 := '系统查找不到该病人预交金账户信息！'; return;
    end if;
    if AS_CZBZ00 = '1' and exists (select 1 from kv_sf_unsettled f where f.BRID00 = AD_BRID00
                                                            and f.JFLBID <> AD_JFLBID and f.JFLBID <> 0) then
        AS_YHMSG0 := '该病人还有其它账户未结,请先结清其它账户后,再退卡!'; return;
    end if;
    if SF_XT_GETCS('SF_SFYXTZZJE', 'Y') <> 'Y' and acc.ZZYE00 > 0 then
        AS_YHMSG0 := '该病人还有转帐余额,系统不允许进行清帐或退卡'; return;
    end if;
    -- the held amount is kept once: from the cash balance first, what the cash cannot hold from
    -- the transfer balance; a refund that comes to 0 or less is not booked
    v_held := case when AS_CZBZ00 = '2' and coalesce(AB_KEEPHELD, true) then greatest(coalesce(acc.TYJE00, 0), 0) else 0 end;
    v_cash := greatest(acc.XJYE00, 0) - least(v_held, greatest(acc.XJYE00, 0));
    v_transfer := greatest(acc.ZZYE00 - (v_held - least(v_held, greatest(acc.XJYE00, 0))), 0);
    begin
        if v_cash > 0 then
            call SP_SF_BRZHXX(AD_BRID00, AD_CZY000, AS_CZYXM0, v_jflbmc, -v_cash, 0, 0, 0, 0, '现金', '', '', '',
                              AS_XJPJH0, '1', v_pjh, AS_YHMSG0, AS_SYSMSG);
            if AS_YHMSG0 <> '' then
                perform kv_raise(AS_YHMSG0);
            end if;
            AD_XJTKJE := v_cash; AD_XJPJID := v_pjh;
            select PJXH00 into AS_XJPJXH from SF_BRJFB0 where DJH000 = v_pjh;
        end if;
        if v_transfer > 0 then
            call SP_SF_BRZHXX(AD_BRID00, AD_CZY000, AS_CZYXM0, v_jflbmc, 0, -v_transfer, 0, 0, 0, '转账', '', '', '',
                              AS_ZZPJH0, '1', v_pjh, AS_YHMSG0, AS_SYSMSG);
            if AS_YHMSG0 <> '' then
                perform kv_raise(AS_YHMSG0);
            end if;
            AD_ZZTKJE := v_transfer; AD_ZZPJID := v_pjh;
            select PJXH00 into AS_ZZPJXH from SF_BRJFB0 where DJH000 = v_pjh;
        end if;
    exception when others then
        AS_YHMSG0 := replace(SQLERRM, '!*', '!'); AS_SYSMSG := coalesce(nullif(AS_SYSMSG, ''), SQLSTATE);
        AD_XJTKJE := 0; AD_XJPJID := 0; AD_ZZTKJE := 0; AD_ZZPJID := 0;
        return;
    end;
    select XJYE00, ZZYE00 into AD_XJYE00, AD_ZZYE00 from SF_BRZHXX where BRID00 = AD_BRID00 and JFLBID = AD_JFLBID;
end $$;
CALL kv_grant('SP_SF_BRZHXX_JSTK', 'definer');

-- SP_SF_SMKTK_CARD: a citizen card returned at a settlement, in the settlement's unit: its row
-- (the first of the number) takes the number the data centre gave, and a copy under the old
-- number stays behind as a card of no hospital, out of use.
create procedure SP_SF_SMKTK_CARD(AS_ICKH00 varchar, AS_XKH000 varchar,
                                  inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null)
language plpgsql as $$
declare
    c IC_YHXX00%rowtype;
    v_new varchar := trim(coalesce(AS_XKH000, ''));
begin
    perform kv_require_family('settlement', 'charge');  -- the windows' menu right
    AS_YHMSG0 := ''; AS_SYSMSG := '';
    if v_new = '' or length(v_new) > 40 then
        AS_YHMSG0 := '数据中心返回的新卡号不对!'; AS_SYSMSG := coalesce(AS_XKH000, ''); return;
    end if;
    select * into c from IC_YHXX00 where ICKH00 = AS_ICKH00 for update;
    if not found then
        AS_YHMSG0 := concat('卡号', AS_ICKH00, '不存在!'); return;
    end if;
    if exists (select 1 from IC_YHXX00 where ICKH00 = v_new) then
        AS_YHMSG0 := concat('新卡号', v_new, '已经存在!'); return;
    end if;
    update IC_YHXX00 set ICKH00 = v_new, ICKNBH = v_new where ICKH00 = AS_ICKH00;
    insert into IC_YHXX00
    select (jsonb_populate_record(null::IC_YHXX00, to_jsonb(n) || jsonb_build_object('ickh00', AS_ICKH00, 'icknbh', AS_ICKH00,
                                                                                      'icklb0', '0', 'zt0000', '0'))).*
      from IC_YHXX00 n where n.ICKH00 = v_new;
end $$;
CALL kv_grant('SP_SF_SMKTK_CARD', 'definer');
