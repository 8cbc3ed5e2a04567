-- Refunds of settled fees. A refund never edits a settlement: the approved prescriptions, orders
-- and fee lines are registered, negated, under one new fee document; the refunded settlement is
-- reversed whole (a reversal, CXJZDH = it) and its documents with the refund document are settled
-- anew (JZLX00 '2', CXJZDH = it as well). The reversal moves no money: the new settlement's
-- payment document holds what changes, a cash-difference line 1 the payment dialog replaces by
-- the methods the money goes back to (and an e-wallet line 0 where the wallet takes it back).
-- The desk calls two entries: SP_SF_TKJZ00_MX0000 (the items) and SP_SF_TKJZ00_JS0000 (the
-- settlement). A refusal comes back in AS_YHMSG0 with nothing written; they never commit.

-- A settlement a refund may take: of the patient, no reversal, not reversed or refunded yet, not
-- charged to a scheme whose bridge reverses it.
-- Locks it; '' when in order.
create function kv_sf_refund_settlement_error(p_jzdh numeric, p_brid numeric) returns varchar
language plpgsql as $$
declare
    s SF_JZB000%rowtype;
    v_other numeric;
begin
    if p_jzdh is null or p_jzdh <= 0 or p_jzdh <> trunc(p_jzdh) or p_jzdh > 99999999999999 then
        return '退款操作失败,原因:没有被冲销的单据号!';
    end if;
    select * into s from SF_JZB000 where JZDH00 = p_jzdh for update;
    if not found then
        return concat('结算单', p_jzdh, '不存在!');
    end if;
    if p_brid is not null and s.BRID00 is distinct from p_brid then
        return '该结算单不是当前病人的结算单,不能退款!';
    end if;
    if s.CXJZDH <> 0 and s.JZLX00 <> '2' then
        return '该结算单是冲销结算单,不能退款!';
    end if;
    select j.JZDH00 into v_other from SF_JZB000 j where j.CXJZDH = p_jzdh limit 1;
    if found then
        return '该结算单已经退款或取消结算,不能再退款,请刷新后再试!';
    end if;
    -- a scheme's charge is reversed only at its bridge, which the desk calls only where the
    -- scheme is in use: refunding elsewhere would leave the scheme charged for what the patient
    -- got back. Where it is, the refund settlement finds the charged row marked reversed.
    if SF_XT_GETCS('SF_SFQYPYYBJK', 'N') <> 'Y'
       and exists (select 1 from SF_PYYBDJ y where y.JZDH00 = p_jzdh and y.CXZT00 = '1') then
        return '该结算单已在番禺医保收费,本系统不能冲销番禺医保的收费,不能退款!';
    end if;
    if SF_XT_GETCS('SF_SFQYPYJMYBJK', 'N') <> 'Y'
       and exists (select 1 from SF_PYJMYB y where y.JZDH00 = p_jzdh and y.BRID00 = s.BRID00 and y.CXZT00 = '1') then
        return '该结算单已在番禺居民医保收费,本系统不能冲销番禺居民医保的收费,不能退款!';
    end if;
    -- the railway's reversal the desk makes at its bridge where the scheme is in use; the refund
    -- settlement then finds the charged row marked reversed
    if SF_XT_GETCS('SF_SFQYGTYBJK', 'N') <> 'Y'
       and exists (select 1 from SF_GTYBDJ g where g.JZDH00 = p_jzdh and g.BRID00 = s.BRID00 and g.CXZT00 = '1') then
        return '该结算单已在广铁医保收费,本系统不能冲销广铁医保的收费,不能退款!';
    end if;
    return '';
end $$;
CALL kv_grant('kv_sf_refund_settlement_error', 'definer');

-- The refund entries' own inputs: the patient, the approved amount (the negated lines: never
-- positive) and the texts that reach the settlement and its invoice; '' when in order.
create function kv_sf_refund_input_error(p_brid numeric, p_tkje numeric, p_xm varchar, p_xb varchar, p_czyxm varchar,
                                         p_yjjxh varchar) returns varchar
language sql stable as $$
    select coalesce(case when p_brid is null or p_brid <= 0 then '病人编号不正确!'
                         when p_tkje is null or p_tkje > 0 or abs(p_tkje) > 999999999999.99 then '退款金额不正确!' end,
                    kv_text_error(p_xm, 'SF_PJSYQK.XM0000', '病人姓名'), kv_text_error(p_xb, 'SF_PJSYQK.XB0000', '性别'),
                    kv_text_error(p_czyxm, 'SF_JZB000.CZYXM0', '操作员姓名'),
                    kv_text_error(trim(p_yjjxh), 'SF_PJSYQK.PJXH00', '发票号'), '')
$$;
CALL kv_grant('kv_sf_refund_input_error', 'desk');

-- The refund window's module right of the session's operator: '' or the refusal.
create function kv_sf_refund_right_error() returns varchar
language plpgsql stable as $$
begin
    perform kv_require_module('Action_FY_TK');
    return '';
exception when others then
    return replace(SQLERRM, '!*', '!');
end $$;
CALL kv_grant('kv_sf_refund_right_error', 'desk');

-- The refund document's header, written with the first item it registers.
create function kv_sf_refund_document(p_new numeric, p_old numeric, p_xm varchar, p_czy numeric, p_czyxm varchar,
                                      p_czyks numeric) returns void
language plpgsql as $$
declare
    d SF_BRFY00%rowtype;
    v_now timestamp := sysdate();
begin
    if exists (select 1 from SF_BRFY00 where DJH000 = p_new) then
        return;
    end if;
    select * into d from SF_BRFY00 where JZDH00 = p_old order by DJH000 limit 1;
    if not found then
        perform kv_raise(concat('结算单', p_old, '没有费用单据,不能退款!'));
    end if;
    insert into SF_BRFY00 (DJH000, BRID00, JZDH00, MZID00, HJJE00, MZH000, JFLBID, CZRQ00, CZSJ00, YBDJH0, XM0000, BRFB00,
                           JFLBMC, CZY000, CZYXM0, CZYKS0, CXDJH0)
    values (p_new, d.BRID00, 0, d.MZID00, 0, d.MZH000, 0, to_char(v_now, 'YYYYMMDD'), to_char(v_now, 'HH24:MI:SS'),
            d.YBDJH0, coalesce(nullif(trim(p_xm), ''), d.XM0000), d.BRFB00, d.JFLBMC, kv_operator_or(p_czy), p_czyxm, p_czyks,
            d.DJH000);
end $$;
CALL kv_grant('kv_sf_refund_document', 'owner');

-- The refund's record of one item (kind '3' prescription, '4' order, '5' fee line).
create function kv_sf_refund_record(p_kind varchar, p_key numeric, p_doc numeric, p_new numeric, p_total numeric,
                                    p_czy numeric, p_czyxm varchar, p_czyks numeric, p_shrxm varchar,
                                    p_shryy varchar) returns void
language plpgsql as $$
declare
    v_now timestamp := sysdate();
begin
    insert into SF_FYGZJL (GZLX00, YDJH00, CXDJH0, DJH000, BRID00, HJJE00, CZY000, CZYXM0, CZYKS0, SHRXM0, SHRYY0,
                           CZRQ00, CZSJ00)
    select p_kind, p_key, p_doc, p_new, f.BRID00, coalesce(p_total, 0), kv_operator_or(p_czy), p_czyxm, p_czyks, trim(p_shrxm),
           trim(p_shryy), to_char(v_now, 'YYYYMMDD'), to_char(v_now, 'HH24:MI:SS')
      from SF_BRFY00 f where f.DJH000 = p_new;
end $$;
CALL kv_grant('kv_sf_refund_record', 'owner');

-- SP_SF_TKJZ00_CFREG0: the pending reversal prescriptions of prescription AS_BCCFH0, charged on the
-- refunded settlement, registered on the refund document; they take back no more than it holds.
create procedure SP_SF_TKJZ00_CFREG0(AS_XM0000 varchar, AS_XB0000 varchar, AS_BCCFH0 varchar, AD_NEWDJH numeric,
                                     AD_CZY000 numeric, AS_CZYXM0 varchar, AD_CZYKS0 numeric, AS_SHRXM0 varchar,
                                     AS_SHRYY0 varchar, AD_SFCKBH numeric, AD_OLDJZD numeric,
                                     inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null)
language plpgsql as $$
declare
    v_cf numeric;
    c YF_MZCF00%rowtype;
    v_rev numeric[];
    v_total numeric;
begin
    -- the session's operator writes it
    AD_CZY000 := kv_operator_or(AD_CZY000);
    AS_YHMSG0 := ''; AS_SYSMSG := '';
    AS_YHMSG0 := kv_sf_refund_right_error();
    if AS_YHMSG0 <> '' then return; end if;
    AS_YHMSG0 := coalesce(kv_sf_correction_input_error(AS_CZYXM0, AS_SHRXM0, AS_SHRYY0), '');
    if AS_YHMSG0 <> '' then return; end if;
    if trim(coalesce(AS_BCCFH0, '')) !~ '^[0-9]{1,14}$' then
        AS_YHMSG0 := '处方号不正确!'; AS_SYSMSG := coalesce(AS_BCCFH0, ''); return;
    end if;
    v_cf := trim(AS_BCCFH0)::numeric;
    select * into c from YF_MZCF00 where CFLSH0 = v_cf;
    if not found or c.DJH000 = 0
       or (select JZDH00 from SF_BRFY00 where DJH000 = c.DJH000) is distinct from AD_OLDJZD then
        AS_YHMSG0 := concat('处方', v_cf, '不是被退款结算单的处方,不能退款!');
        AS_SYSMSG := concat('结算单', coalesce(AD_OLDJZD::text, '')); return;
    end if;
    select array_agg(d.CFLSH0 order by d.CFLSH0) into v_rev
      from (select CFLSH0 from YF_MZCF00
             where BCCFH0 = v_cf and CFZT00 in ('0', '5') and DJH000 = 0
             order by CFLSH0 for update) d;
    if v_rev is null then
        AS_YHMSG0 := concat('处方', v_cf, '没有待退款的冲销处方,可能已经退款,请刷新后再试!'); return;
    end if;
    AS_YHMSG0 := kv_sf_reversal_prescriptions_error(v_cf, v_rev, '退款');
    if AS_YHMSG0 <> '' then
        AS_SYSMSG := array_to_string(v_rev, ','); return;
    end if;
    perform kv_sf_refund_document(AD_NEWDJH, AD_OLDJZD, AS_XM0000, AD_CZY000, AS_CZYXM0, AD_CZYKS0);
    v_total := kv_sf_reversal_prescription_lines(AD_NEWDJH, v_rev);
    update YF_MZCF00 set DJH000 = AD_NEWDJH where CFLSH0 = any (v_rev);

    perform kv_sf_refund_record('3', v_cf, c.DJH000, AD_NEWDJH, v_total, AD_CZY000, AS_CZYXM0, AD_CZYKS0, AS_SHRXM0,
                                AS_SHRYY0);
end $$;
CALL kv_grant('SP_SF_TKJZ00_CFREG0', 'definer');

-- SP_SF_TKJZ00_YJREG0: the pending reversal orders of order AD_CXDJH0 on the refund document.
create procedure SP_SF_TKJZ00_YJREG0(AS_XM0000 varchar, AS_XB0000 varchar, AD_CXDJH0 numeric, AD_NEWDJH numeric,
                                     AD_CZY000 numeric, AS_CZYXM0 varchar, AD_CZYKS0 numeric, AS_SHRXM0 varchar,
                                     AS_SHRYY0 varchar,
                                     inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null,
                                     AD_OLDJZD numeric default null)
language plpgsql as $$
declare
    o YJ_YW0000%rowtype;
    v_jz numeric;
    v_rev numeric[];
    v_total numeric;
begin
    -- the session's operator writes it
    AD_CZY000 := kv_operator_or(AD_CZY000);
    AS_YHMSG0 := ''; AS_SYSMSG := '';
    AS_YHMSG0 := kv_sf_refund_right_error();
    if AS_YHMSG0 <> '' then return; end if;
    AS_YHMSG0 := coalesce(kv_sf_correction_input_error(AS_CZYXM0, AS_SHRXM0, AS_SHRYY0), '');
    if AS_YHMSG0 <> '' then return; end if;
    select * into o from YJ_YW0000 where YJDJH0 = AD_CXDJH0;
    select JZDH00 into v_jz from SF_BRFY00 where DJH000 = o.SFDJH0;
    if o.YJDJH0 is null or coalesce(o.SFDJH0, 0) = 0 or coalesce(v_jz, 0) = 0
       or (AD_OLDJZD is not null and v_jz <> AD_OLDJZD) then
        AS_YHMSG0 := concat('医技单', coalesce(AD_CXDJH0::text, ''), '不是被退款结算单的医技单,不能退款!'); return;
    end if;
    select array_agg(d.YJDJH0 order by d.YJDJH0) into v_rev
      from (select YJDJH0 from YJ_YW0000 where CXDJH0 = AD_CXDJH0 and SFDJH0 = 0 order by YJDJH0 for update) d;
    if v_rev is null then
        AS_YHMSG0 := concat('医技单', AD_CXDJH0, '没有待退款的冲销单,可能已经退款,请刷新后再试!'); return;
    end if;
    AS_YHMSG0 := kv_sf_reversal_orders_error(AD_CXDJH0, v_rev, '退款');
    if AS_YHMSG0 <> '' then
        AS_SYSMSG := array_to_string(v_rev, ','); return;
    end if;
    perform kv_sf_refund_document(AD_NEWDJH, v_jz, AS_XM0000, AD_CZY000, AS_CZYXM0, AD_CZYKS0);
    v_total := kv_sf_reversal_order_lines(AD_NEWDJH, v_rev);
    update YJ_YW0000 set SFDJH0 = AD_NEWDJH where YJDJH0 = any (v_rev);
    perform kv_sf_refund_record('4', AD_CXDJH0, o.SFDJH0, AD_NEWDJH, v_total, AD_CZY000, AS_CZYXM0, AD_CZYKS0, AS_SHRXM0,
                                AS_SHRYY0);
end $$;
CALL kv_grant('SP_SF_TKJZ00_YJREG0', 'definer');

-- SP_SF_TKJZ00_REG000_ADD000: one settled fee line taken back whole: the line becomes 'B' and its
-- negated copy 'C' goes on the refund document.
create procedure SP_SF_TKJZ00_REG000_ADD000(AD_NEWDJH numeric, AD_MXID00 numeric, AS_SHRXM0 varchar, AS_SHRYY0 varchar,
                                            inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null,
                                            AD_OLDJZD numeric default null, AD_CZY000 numeric default null,
                                            AS_CZYXM0 varchar default null, AD_CZYKS0 numeric default null)
language plpgsql as $$
declare
    m SF_FYMX00%rowtype;
    v_jz numeric;
    v_xh integer;
begin
    -- the session's operator writes it
    AD_CZY000 := kv_operator_or(AD_CZY000);
    AS_YHMSG0 := ''; AS_SYSMSG := '';
    AS_YHMSG0 := kv_sf_refund_right_error();
    if AS_YHMSG0 <> '' then return; end if;
    AS_YHMSG0 := coalesce(kv_sf_correction_input_error(AS_CZYXM0, AS_SHRXM0, AS_SHRYY0), '');
    if AS_YHMSG0 <> '' then return; end if;
    select * into m from SF_FYMX00 where MXID00 = AD_MXID00 for update;
    select JZDH00 into v_jz from SF_BRFY00 where DJH000 = m.DJH000;
    if m.MXID00 is null or coalesce(v_jz, 0) = 0 or (AD_OLDJZD is not null and v_jz <> AD_OLDJZD) then
        AS_YHMSG0 := concat('费用明细', coalesce(AD_MXID00::text, ''), '不是被退款结算单的费用,不能退款!'); return;
    end if;
    if coalesce(m.CXBZ00, 'Z') <> 'Z' then
        AS_YHMSG0 := '您所选择的退款的项目已被退款,请重新选择项目进行退款!';
        AS_SYSMSG := concat('MXID00=', AD_MXID00); return;
    end if;
    if coalesce(m.SFYDJ0, '') <> '1' then
        AS_YHMSG0 := '您所选择的退款的项目不是收费处登记的,请重新选择项目进行退款!'; return;
    end if;
    perform kv_sf_refund_document(AD_NEWDJH, v_jz, null, AD_CZY000, AS_CZYXM0, AD_CZYKS0);
    select coalesce(max(XH0000), 0) + 1 into v_xh from SF_FYMX00 where DJH000 = AD_NEWDJH;
    perform kv_sf_fee_line_reversal(AD_MXID00, AD_NEWDJH, v_xh);
    perform kv_sf_refund_record('5', AD_MXID00, m.DJH000, AD_NEWDJH, -m.HJJE00, AD_CZY000, AS_CZYXM0, AD_CZYKS0,
                                AS_SHRXM0, AS_SHRYY0);
end $$;
CALL kv_grant('SP_SF_TKJZ00_REG000_ADD000', 'definer');

-- A list of keys as the desk sends it: digits separated by commas; null when a key is not one.
create function kv_sf_refund_keys(p_list varchar) returns numeric[]
language plpgsql immutable as $$
declare
    v_keys numeric[] := '{}';
    k varchar;
begin
    foreach k in array string_to_array(coalesce(p_list, ''), ',') loop
        k := trim(k);
        continue when k = '';
        if k !~ '^[0-9]{1,14}$' then
            return null;
        end if;
        if not (k::numeric = any (v_keys)) then
            v_keys := v_keys || k::numeric;
        end if;
    end loop;
    return v_keys;
end $$;
CALL kv_grant('kv_sf_refund_keys', 'desk');

-- SP_SF_TKJZ00_MX0000: every approved item of a refund in one call. Under the refunded settlement's
-- lock it is checked again (no reversal, not refunded, of the patient), the account is locked for
-- the balance check of a prepayment patient, the whole-settlement rules are checked on the stored
-- total; then prescriptions and orders by position, the waiting dispensing of each prescription
-- deleted (and, at slip type "9" sites, its discount records negated), then the fee lines. The
-- refund document comes back in AD_NEWDJH. Any refusal undoes every item.
create procedure SP_SF_TKJZ00_MX0000(AS_XM0000 varchar, AS_XB0000 varchar, AD_BRID00 numeric, AD_OLDJZD numeric,
                                     AD_CZY000 numeric, AS_CZYXM0 varchar, AD_CZYKS0 numeric, AS_SHRXM0 varchar,
                                     AS_SHRYY0 varchar, AD_SFCKBH numeric, AS_CFLIST varchar, AS_YJLIST varchar,
                                     AS_MXLIST varchar, AD_JFLBID numeric, AD_TKJE00 numeric, AS_QBTK00 varchar,
                                     AS_QBTKMSG varchar, AS_GFGZ00 varchar, AD_FBBH00 numeric, AS_GHDLX0 varchar,
                                     inout AD_NEWDJH numeric default null,
                                     inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null)
language plpgsql as $$
declare
    v_cf numeric[] := kv_sf_refund_keys(AS_CFLIST);
    v_yj numeric[] := kv_sf_refund_keys(AS_YJLIST);
    v_mx numeric[] := kv_sf_refund_keys(AS_MXLIST);
    s SF_JZB000%rowtype;
    acc SF_BRZHXX%rowtype;
    v_n integer;
    v_msg varchar;
    v_sys varchar;
    v_now timestamp := sysdate();
begin
    -- the session's operator writes it
    AD_CZY000 := kv_operator_or(AD_CZY000);
    AS_YHMSG0 := ''; AS_SYSMSG := '';
    AS_YHMSG0 := kv_sf_refund_right_error();
    if AS_YHMSG0 <> '' then return; end if;
    if v_cf is null or v_yj is null or v_mx is null then
        AS_YHMSG0 := '退款项目的单据号不正确!';
        AS_SYSMSG := concat_ws(';', AS_CFLIST, AS_YJLIST, AS_MXLIST); return;
    end if;
    if cardinality(v_cf) + cardinality(v_yj) + cardinality(v_mx) = 0 then
        AS_YHMSG0 := '请先审批项目后,再进行退款操作!'; return;
    end if;
    AS_YHMSG0 := kv_sf_refund_input_error(AD_BRID00, AD_TKJE00, AS_XM0000, AS_XB0000, AS_CZYXM0, null);
    if AS_YHMSG0 <> '' then
        AS_SYSMSG := concat('AD_BRID00=', AD_BRID00, ' AD_TKJE00=', AD_TKJE00); return;
    end if;
    AS_YHMSG0 := coalesce(kv_sf_refund_settlement_error(AD_OLDJZD, AD_BRID00), '');
    if AS_YHMSG0 <> '' then
        AS_SYSMSG := concat('JZDH00=', coalesce(AD_OLDJZD::text, '')); return;
    end if;
    select * into s from SF_JZB000 where JZDH00 = AD_OLDJZD;
    if AD_JFLBID = 1 then
        select * into acc from SF_BRZHXX where BRID00 = AD_BRID00 and JFLBID = 1 for update;
        if found and AD_TKJE00 > acc.ZYE000 then
            AS_YHMSG0 := concat('退款操作失败,原因:病人账户金额不够!', chr(10), chr(13), chr(13), '请先补交金额:',
                                (AD_TKJE00 - acc.ZYE000)::text, '元后再进行本操作!');
            return;
        end if;
    end if;
    if AS_QBTK00 = 'Y' and abs(s.HJJE00 - abs(AD_TKJE00)) > 0.01 then
        AS_YHMSG0 := coalesce(nullif(AS_QBTKMSG, ''), '该病人不能部分退费，需要本次结算费用全部退掉!'); return;
    end if;
    -- a scheme's bridge reverses the settlement's whole charge and nothing charges the scheme again
    -- for a kept part: a settlement still charged to one is refunded whole, whatever the desk sends
    if abs(s.HJJE00 - abs(AD_TKJE00)) > 0.01 then
        if exists (select 1 from SF_PYYBDJ y where y.JZDH00 = AD_OLDJZD and y.BRID00 = s.BRID00 and y.CXZT00 = '1') then
            AS_YHMSG0 := '番禺医保病人，不能部分退费，需要本次结算费用全部退掉!'; return;
        end if;
        if exists (select 1 from SF_PYJMYB y where y.JZDH00 = AD_OLDJZD and y.BRID00 = s.BRID00 and y.CXZT00 = '1') then
            AS_YHMSG0 := '番禺居民医保病人，不能部分退费，需要本次结算费用全部退掉!'; return;
        end if;
        if exists (select 1 from SF_GTYBDJ g where g.JZDH00 = AD_OLDJZD and g.BRID00 = s.BRID00 and g.CXZT00 = '1') then
            AS_YHMSG0 := '广铁医保病人，不能部分退费，需要本次结算费用全部退掉!'; return;
        end if;
    end if;
    if AS_GFGZ00 = 'Y' and abs(s.HJJE00 - abs(AD_TKJE00)) > 0.01 then
        select count(*) into v_n from SF_ZFBLXG z where z.DJH000 in (select f.DJH000 from SF_BRFY00 f where f.JZDH00 = AD_OLDJZD);
        if v_n >= 1 or AD_FBBH00 is distinct from s.FBBH00 then
            AS_YHMSG0 := '该病人费用登记时有改变过费别或自付比例，不能部分退费，需要本次结算费用全部退掉!'; return;
        end if;
    end if;
    if coalesce(AD_NEWDJH, 0) = 0 then
        AD_NEWDJH := nextval('SQ_SF_BRFY00_DJH000');
    end if;
    begin
        for i in 1 .. greatest(cardinality(v_cf), cardinality(v_yj)) loop
            if i <= cardinality(v_cf) then
                call SP_SF_TKJZ00_CFREG0(AS_XM0000, AS_XB0000, v_cf[i]::text, AD_NEWDJH, AD_CZY000, AS_CZYXM0, AD_CZYKS0,
                                         AS_SHRXM0, AS_SHRYY0, AD_SFCKBH, AD_OLDJZD, v_msg, v_sys);
                if v_msg <> '' then
                    raise exception using errcode = 'KV001', message = v_msg, detail = coalesce(v_sys, '');
                end if;
            end if;
            if i <= cardinality(v_yj) then
                call SP_SF_TKJZ00_YJREG0(AS_XM0000, AS_XB0000, v_yj[i], AD_NEWDJH, AD_CZY000, AS_CZYXM0, AD_CZYKS0,
                                         AS_SHRXM0, AS_SHRYY0, v_msg, v_sys, AD_OLDJZD);
                if v_msg <> '' then
                    raise exception using errcode = 'KV001', message = v_msg, detail = coalesce(v_sys, '');
                end if;
            end if;
        end loop;
        for i in 1 .. cardinality(v_cf) loop
            delete from YF_CFDL00 d
             where d.PHBZ00 = '0' and d.CFLSH0 = v_cf[i] and exists (select 1 from YF_MZCF00 c where c.BCCFH0 = v_cf[i]);
            if trim(coalesce(AS_GHDLX0, '')) = '9' then
                insert into sf_yhbrjl (JLID00, JZRQ00, JZSJ00, SL0000, ZJE000, BRID00, MZID00, GHH000, ICKH00, BRXM00,
                                       FBBH00, YBBRLB, YBLB00, YHXMID, SFYP00, XMBM00, MC0000, GG0000, DW0000, YDJ000,
                                       XDJ000, BL0000, SFYID0, KDKS00, KDYS00, YJCFH0, YJCFID, YHBZID)
                select nextval('sq_sf_yhbrjl_jlid00'), to_char(v_now, 'YYYYMMDD'), to_char(v_now, 'HH24:MI:SS'),
                       -y.SL0000, -y.ZJE000, y.BRID00, y.MZID00, y.GHH000, y.ICKH00, y.BRXM00, y.FBBH00, y.YBBRLB,
                       y.YBLB00, y.YHXMID, y.SFYP00, y.XMBM00, y.MC0000, y.GG0000, y.DW0000, y.YDJ000, y.XDJ000, y.BL0000,
                       y.SFYID0, y.KDKS00, y.KDYS00, y.YJCFH0, y.YJCFID, y.YHBZID
                  from sf_yhbrjl y where y.SFYP00 = 'Y' and y.YJCFH0 = v_cf[i]::text and y.SL0000 > 0;
            end if;
        end loop;
        for i in 1 .. cardinality(v_mx) loop
            call SP_SF_TKJZ00_REG000_ADD000(AD_NEWDJH, v_mx[i], AS_SHRXM0, AS_SHRYY0, v_msg, v_sys, AD_OLDJZD, AD_CZY000,
                                            AS_CZYXM0, AD_CZYKS0);
            if v_msg <> '' then
                raise exception using errcode = 'KV001', message = v_msg, detail = coalesce(v_sys, '');
            end if;
        end loop;
    exception
        when sqlstate 'KV001' then
            get stacked diagnostics AS_YHMSG0 = message_text, AS_SYSMSG = pg_exception_detail;
            AD_NEWDJH := null;
            return;
        when others then
            AS_YHMSG0 := replace(SQLERRM, '!*', '!'); AS_SYSMSG := SQLSTATE; AD_NEWDJH := null;
            return;
    end;
end $$;
CALL kv_grant('SP_SF_TKJZ00_MX0000', 'definer');

-- SP_SF_TJTKDZ_TKREG0: a check-up visit's total discount given back in proportion: the refund
-- document gets the share of the settlement's discount lines (item TJ_ZEJMXMID) the refund takes.
create procedure SP_SF_TJTKDZ_TKREG0(AD_JZDH00 numeric, AD_TKJE00 numeric, AD_NEWDJH numeric, AD_CZY000 numeric,
                                     AD_CZYXM0 varchar, AD_CZYKS0 numeric, AD_BRID00 numeric,
                                     inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null)
language plpgsql as $$
declare
    v_item varchar := trim(coalesce(SF_XT_GETCS('TJ_ZEJMXMID', ''), ''));
    v_discount numeric;
    v_gross numeric;
    v_share numeric;
    v_xh integer;
begin
    -- the session's operator writes it
    AD_CZY000 := kv_operator_or(AD_CZY000);
    AS_YHMSG0 := ''; AS_SYSMSG := '';
    AS_YHMSG0 := kv_sf_refund_right_error();
    if AS_YHMSG0 <> '' then return; end if;
    if v_item in ('', '0') or v_item !~ '^[0-9]{1,9}$' then
        return;
    end if;
    select coalesce(sum(m.HJJE00) filter (where m.XMBH00 = v_item::integer), 0),
           coalesce(sum(m.HJJE00) filter (where m.XMBH00 <> v_item::integer), 0)
      into v_discount, v_gross
      from SF_FYMX00 m join SF_BRFY00 f on f.DJH000 = m.DJH000
     where f.JZDH00 = AD_JZDH00 and f.BRID00 = AD_BRID00 and coalesce(m.CXBZ00, 'Z') <> 'C';
    if v_discount = 0 or v_gross = 0 then
        return;
    end if;
    v_share := round(v_discount * coalesce(AD_TKJE00, 0) / v_gross, 2);
    if v_share = 0 then
        return;
    end if;
    select coalesce(max(XH0000), 0) + 1 into v_xh from SF_FYMX00 where DJH000 = AD_NEWDJH;
    insert into SF_FYMX00 (DJH000, XMBH00, HJJE00, XH0000, ZFBL00, CXBZ00, XMMC00, XMDJ00, XMSL00, ZFJE00, SFYDJ0, FPXMID)
    select AD_NEWDJH, m.XMBH00, v_share, v_xh, 1, 'C', m.XMMC00, v_share, 1, v_share, '0', m.FPXMID
      from SF_FYMX00 m join SF_BRFY00 f on f.DJH000 = m.DJH000
     where f.JZDH00 = AD_JZDH00 and m.XMBH00 = v_item::integer
     order by m.DJH000, m.XH0000, m.MXID00 limit 1;
end $$;
CALL kv_grant('SP_SF_TJTKDZ_TKREG0', 'definer');

-- What the refund chain of a settlement paid by one method: the settlement and every one it
-- settled anew (CXJZDH), back to the first, guarded against a cycle. Card lines by number.
-- p_name: only the lines of that method name (the scheme's fund and personal account share one code).
create function kv_sf_chain_paid(p_jzdh numeric, p_brid numeric, p_zffs integer, p_card varchar,
                                 p_name varchar default null) returns numeric
language sql stable as $$
    with recursive chain(jzdh, path) as (
        select j.JZDH00::numeric, array[j.JZDH00::numeric] from SF_JZB000 j where j.JZDH00 = p_jzdh
        union all
        select j.CXJZDH::numeric, c.path || j.CXJZDH::numeric
          from chain c join SF_JZB000 j on j.JZDH00 = c.jzdh
         where j.CXJZDH <> 0 and j.JZLX00 = '2' and not (j.CXJZDH = any (c.path))
    )
    select coalesce(sum(b.JFJE00), 0)
      from SF_BRJFB0 b
     where b.JZDH00 in (select jzdh from chain) and b.JFLBID = 0 and b.BRID00 = p_brid and b.ZFFS00 = p_zffs
       and (p_card is null or coalesce(trim(b.ZPZH00), '') = trim(p_card))
       and (p_name is null or trim(b.ZFFSMC) = p_name)
$$;
CALL kv_grant('kv_sf_chain_paid', 'desk');

-- GetPrepaymentPaidForSettlement's sum: what the chain paid from the prepayment account.
create function SF_SF_YJJZFJE(p_jzdh numeric, p_brid numeric) returns numeric
language sql stable as $$
    select kv_sf_chain_paid(p_jzdh, p_brid, 19, null)
$$;
CALL kv_grant('SF_SF_YJJZFJE', 'desk');

-- SP_SF_TKJZ00_REG000: the refunded settlement reversed and its documents with the refund
-- document settled anew. The reversal negates totals and lines and moves no money; the refunded
-- invoices are voided. The new settlement gets its lines and invoice (a receipt row without
-- serial when as_SFDYFP is "N") and a payment document AD_ZFDJH0: line 1 the cash difference
-- (what the new settlement's cash part exceeds what was paid for the refunded one), and, with
-- SF_SFQYDZQB "1", line 0 the part that goes back to the e-wallet that paid, kept open in
-- SF_DZQBTK until the e-wallet journal records it (SP_SF_DZQBTK_ZT0000).
create procedure SP_SF_TKJZ00_REG000(AS_XM0000 varchar, AS_XB0000 varchar, AD_JZDH00 numeric, AD_NEWDJH numeric,
                                     AD_CZY000 numeric, AS_CZYXM0 varchar, AD_CZYKS0 numeric, AS_YJJXH0 varchar,
                                     AS_SFYB00 varchar, AS_ZPZH00 varchar, AD_FBBH00 numeric, AS_YBLB00 varchar,
                                     AS_YBBRLB varchar,
                                     inout AD_NEWJZH numeric default null, inout AD_ZFDJH0 numeric default null,
                                     inout AD_GRDJH0 numeric default null, inout AD_TJDJH0 numeric default null,
                                     inout AD_SBZHDH numeric default null, inout AD_SBTJDH numeric default null,
                                     inout AD_JJDJH0 numeric default null, inout AD_SYDJH0 numeric default null,
                                     inout AD_SBDJH0 numeric default null, inout AD_BJDJH0 numeric default null,
                                     inout AD_GWYDJH numeric default null,
                                     inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null,
                                     as_SFDYFP varchar default 'Y')
language plpgsql as $$
declare
    s SF_JZB000%rowtype;
    t record;
    r record;
    v_cx numeric;
    v_new numeric;
    v_pjh numeric;
    v_djh numeric;
    v_serial varchar;
    v_diff numeric;
    v_wallet numeric := 0;
    v_paid_wallet numeric;
    v_now timestamp := sysdate();
    v_day varchar := to_char(sysdate(), 'YYYYMMDD');
    v_time varchar := to_char(sysdate(), 'HH24:MI:SS');
begin
    -- the session's operator writes it
    AD_CZY000 := kv_operator_or(AD_CZY000);
    AS_YHMSG0 := ''; AS_SYSMSG := '';
    AS_YHMSG0 := kv_sf_refund_right_error();
    if AS_YHMSG0 <> '' then return; end if;
    AD_NEWJZH := 0; AD_ZFDJH0 := 0; AD_GRDJH0 := 0; AD_TJDJH0 := 0; AD_SBZHDH := 0; AD_SBTJDH := 0; AD_JJDJH0 := 0;
    AD_SYDJH0 := 0; AD_SBDJH0 := 0; AD_BJDJH0 := 0; AD_GWYDJH := 0;
    AS_YHMSG0 := coalesce(nullif(kv_sf_refund_settlement_error(AD_JZDH00, null), ''),
                          kv_sf_refund_input_error(1, 0, AS_XM0000, AS_XB0000, AS_CZYXM0, AS_YJJXH0));
    if AS_YHMSG0 <> '' then
        AS_SYSMSG := concat('JZDH00=', coalesce(AD_JZDH00::text, '')); return;
    end if;
    select * into s from SF_JZB000 where JZDH00 = AD_JZDH00;
    if exists (select 1 from SF_GTYBDJ g where g.JZDH00 = AD_JZDH00 and g.BRID00 = s.BRID00 and g.CXZT00 = '1'
                                         and g.PZJE00 > 0) then
        AS_YHMSG0 := '该结算单的广铁医保收费还没有冲销,不能退款!'; return;
    end if;
    if exists (select 1 from SF_PYYBDJ y where y.JZDH00 = AD_JZDH00 and y.CXZT00 = '1' and y.PZJE00 > 0) then
        AS_YHMSG0 := '该结算单的番禺医保收费还没有冲销,不能退款!'; return;
    end if;
    if exists (select 1 from SF_PYJMYB y where y.JZDH00 = AD_JZDH00 and y.BRID00 = s.BRID00 and y.CXZT00 = '1'
                                         and y.YLFYZE > 0) then
        AS_YHMSG0 := '该结算单的番禺居民医保收费还没有冲销,不能退款!'; return;
    end if;
    if not exists (select 1 from SF_BRFY00 where DJH000 = AD_NEWDJH and JZDH00 = 0 and BRID00 = s.BRID00)
       or not exists (select 1 from SF_FYMX00 where DJH000 = AD_NEWDJH) then
        AS_YHMSG0 := '退款单据没有退款项目,请先审批项目后,再进行退款操作!';
        AS_SYSMSG := concat('AD_NEWDJH=', coalesce(AD_NEWDJH::text, '')); return;
    end if;
    perform 1 from SF_BRFY00 f where f.JZDH00 = AD_JZDH00 or f.DJH000 = AD_NEWDJH order by f.DJH000 for update;
    update SF_BRFY00 f set HJJE00 = (select coalesce(sum(m.HJJE00), 0) from SF_FYMX00 m where m.DJH000 = f.DJH000)
     where f.DJH000 = AD_NEWDJH;
    select coalesce(sum(m.HJJE00), 0) as HJJE00, coalesce(sum(m.ZFJE00), 0) as ZFJE00,
           coalesce(sum(m.JZJE00), 0) as JZJE00, coalesce(sum(m.GFJE00), 0) as GFJE00
      into t
      from SF_FYMX00 m join SF_BRFY00 f on f.DJH000 = m.DJH000
     where f.JZDH00 = AD_JZDH00 or f.DJH000 = AD_NEWDJH;
    if t.HJJE00 < 0 or t.ZFJE00 < 0 then
        AS_YHMSG0 := '退款金额超过了原结算金额,不能退款!';
        AS_SYSMSG := concat('合计', t.HJJE00, ',现金', t.ZFJE00); return;
    end if;
    v_cx := nextval('SQ_SF_JZB000_JZDH00');
    v_new := nextval('SQ_SF_JZB000_JZDH00');
    v_djh := nextval('SQ_SF_BRJFB0_DJH000');
    v_pjh := nextval('SQ_SF_PJSYQK_PJH000');
    begin
        -- the reversal: as a cancellation writes it, without payment lines
        insert into SF_JZB000 (JZDH00, PJH000, MZID00, BRID00, JZRQ00, JZSJ00, CZY000, CXJZDH, YBDJH0, HJJE00, FBBH00,
                               YBLB00, ZFJE00, JFDJH0, JZJE00, GFJE00, XJFKJE, TCJJZF, GRZHZF, JFLBMC, SFYB00, CZYXM0,
                               JZY000)
        values (v_cx, s.PJH000, s.MZID00, s.BRID00, v_day, v_time, AD_CZY000, AD_JZDH00, s.YBDJH0, -s.HJJE00, s.FBBH00,
                s.YBLB00, -s.ZFJE00, null, -s.JZJE00, -s.GFJE00, -s.XJFKJE, -s.TCJJZF, -s.GRZHZF, s.JFLBMC, s.SFYB00,
                AS_CZYXM0, AD_CZY000);
        insert into SF_JZMX00 (JZDH00, XH0000, XMMC00, XMJE00, ZFBL00, XMBH00, JMJE00, JMYY00, JMSHR0)
        select v_cx, m.XH0000, m.XMMC00, -m.XMJE00, m.ZFBL00, m.XMBH00, -m.JMJE00, m.JMYY00, m.JMSHR0
          from SF_JZMX00 m where m.JZDH00 = AD_JZDH00;
        -- the paper that stands for the settlement now, a reprint's replacement included
        update SF_PJSYQK set PJZT00 = '1', ZFYY00 = left(concat('退款', AD_JZDH00), 60)
         where NEWPJH is null
           and PJH000 in (with recursive g(pjh, newpjh) as (
                              select q.PJH000, q.NEWPJH from SF_PJSYQK q where q.FZPJH0 = s.PJH000
                              union
                              select q.PJH000, q.NEWPJH from SF_PJSYQK q join g on q.PJH000 = g.newpjh)
                          select pjh from g);
        -- the new settlement of what the patient keeps
        update SF_BRFY00 set JZDH00 = v_new where JZDH00 = AD_JZDH00 or DJH000 = AD_NEWDJH;
        r := kv_sf_settlement_row(v_new, s.BRID00, AD_CZY000, AS_CZYXM0, s.JFLBMC, coalesce(nullif(AS_SFYB00, ''), 'N'),
                                  coalesce(nullif(AS_YBLB00, '0'), s.YBLB00), t.ZFJE00, t.HJJE00, t.ZFJE00, t.JZJE00,
                                  t.GFJE00, t.ZFJE00, 0, 0, v_djh, s.MZID00,
                                  case when AD_FBBH00 is null or AD_FBBH00 < 0 then s.FBBH00 else AD_FBBH00 end, null);
        if r.o_msg <> '' then
            perform kv_raise(r.o_msg);
        end if;
        v_serial := kv_sf_settlement_invoice(v_new, v_pjh, s.BRID00, AS_XM0000, AS_XB0000,
                                             case when as_SFDYFP = 'N' then '0' else AS_YJJXH0 end, AD_CZY000,
                                             AS_CZYXM0, t.HJJE00, t.ZFJE00, t.JZJE00, t.GFJE00, 0, 0, 0, t.ZFJE00);
        update SF_JZB000 set PJH000 = v_pjh, CXJZDH = AD_JZDH00, JZLX00 = '2', YBDJH0 = s.YBDJH0 where JZDH00 = v_new;
        -- what changes: back to the e-wallet first where it paid and the site refunds to it, the
        -- rest in the cash-difference line the payment dialog replaces
        v_diff := t.ZFJE00 - s.ZFJE00;
        if v_diff < 0 and SF_XT_GETCS('SF_SFQYDZQB', '0') = '1' then
            v_paid_wallet := kv_sf_chain_paid(AD_JZDH00, s.BRID00, 18, null);
            v_wallet := greatest(v_diff, -greatest(v_paid_wallet, 0));
        end if;
        insert into SF_BRJFB0 (DJH000, XH0000, BRID00, JFLBID, JFJE00, JFRQ00, JFSJ00, ZFFS00, ZFFSMC, JFBZ00, JFCZY0,
                               CZYXM0, JZDH00, PJH000, PJXH00, PLBH00, JFYY00)
        values (v_djh, 1, s.BRID00, 0, v_diff - v_wallet, v_day, v_time, 1, '现金', '1', AD_CZY000, AS_CZYXM0, v_new,
                v_pjh::text, v_serial, 1, left(concat('退款', AD_JZDH00), 30));
        -- what the scheme paid goes back to it with the reversal: the fund's, the personal
        -- account's and the hospital's lines of the chain negated under documents of their own; a
        -- re-charge or the front server's record adds to them
        if coalesce(nullif(AS_SFYB00, ''), 'N') = 'Y'
           or kv_sf_chain_paid(AD_JZDH00, s.BRID00, 2, null) <> 0 then
            AD_TJDJH0 := nextval('SQ_SF_BRJFB0_DJH000');
            AD_GRDJH0 := nextval('SQ_SF_BRJFB0_DJH000');
            insert into SF_BRJFB0 (DJH000, XH0000, BRID00, JFLBID, JFJE00, JFRQ00, JFSJ00, ZFFS00, ZFFSMC, JFBZ00, JFCZY0,
                                   CZYXM0, JZDH00, PJH000)
            select x.djh, 1, s.BRID00, 0, -x.paid, v_day, v_time, 2, x.name, '0', AD_CZY000, AS_CZYXM0, v_new, v_pjh::text
              from (values (AD_TJDJH0, '医保统筹'::varchar), (AD_GRDJH0, '医保个人账户'::varchar),
                           (nextval('SQ_SF_BRJFB0_DJH000'), '医院负担'::varchar)) as v(djh, name)
             cross join lateral (select v.djh, v.name, kv_sf_chain_paid(AD_JZDH00, s.BRID00, 2, null, v.name) as paid) x
             where x.paid <> 0;
        end if;
        if v_wallet <> 0 then
            insert into SF_BRJFB0 (DJH000, XH0000, BRID00, JFLBID, JFJE00, JFRQ00, JFSJ00, ZFFS00, ZFFSMC, JFBZ00, JFCZY0,
                                   CZYXM0, JZDH00, PJH000, PJXH00, PLBH00, JFYY00)
            values (v_djh, 0, s.BRID00, 0, v_wallet, v_day, v_time, 18, '电子钱包', '1', AD_CZY000, AS_CZYXM0, v_new,
                    v_pjh::text, v_serial, 1, left(concat('退款', AD_JZDH00), 30));
            insert into SF_DZQBTK (DJH000, JZDH00, BRID00, JFJE00) values (v_djh, v_new, s.BRID00, v_wallet);
        end if;
    exception when others then
        AS_YHMSG0 := replace(SQLERRM, '!*', '!'); AS_SYSMSG := SQLSTATE;
        return;
    end;
    AD_NEWJZH := v_new; AD_ZFDJH0 := v_djh;
end $$;
CALL kv_grant('SP_SF_TKJZ00_REG000', 'definer');

-- SP_SF_TKJZ00_JS0000: the settlement part of a refund in one call: the check-up discount's share
-- (when TJ_ZEJMXMID names the item) and the refund settlement, with SP_SF_TKJZ00_REG000's outputs.
create procedure SP_SF_TKJZ00_JS0000(AS_XM0000 varchar, AS_XB0000 varchar, AD_JZDH00 numeric, AD_NEWDJH numeric,
                                     AD_CZY000 numeric, AS_CZYXM0 varchar, AD_CZYKS0 numeric, AS_YJJXH0 varchar,
                                     AS_SFYB00 varchar, AS_ZPZH00 varchar, AD_FBBH00 numeric, AS_YBLB00 varchar,
                                     AS_YBBRLB varchar, as_SFDYFP varchar, AD_TKJE00 numeric, AD_BRID00 numeric,
                                     inout AD_NEWJZH numeric default null, inout AD_ZFDJH0 numeric default null,
                                     inout AD_GRDJH0 numeric default null, inout AD_TJDJH0 numeric default null,
                                     inout AD_SBZHDH numeric default null, inout AD_SBTJDH numeric default null,
                                     inout AD_JJDJH0 numeric default null, inout AD_SYDJH0 numeric default null,
                                     inout AD_SBDJH0 numeric default null, inout AD_BJDJH0 numeric default null,
                                     inout AD_GWYDJH numeric default null,
                                     inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null)
language plpgsql as $$
begin
    -- the session's operator writes it
    AD_CZY000 := kv_operator_or(AD_CZY000);
    AS_YHMSG0 := ''; AS_SYSMSG := '';
    AS_YHMSG0 := kv_sf_refund_right_error();
    if AS_YHMSG0 <> '' then return; end if;
    AS_YHMSG0 := kv_sf_refund_input_error(AD_BRID00, AD_TKJE00, AS_XM0000, AS_XB0000, AS_CZYXM0, AS_YJJXH0);
    if AS_YHMSG0 <> '' then
        AS_SYSMSG := concat('AD_BRID00=', AD_BRID00, ' AD_TKJE00=', AD_TKJE00); return;
    end if;
    call SP_SF_TJTKDZ_TKREG0(AD_JZDH00, AD_TKJE00, AD_NEWDJH, AD_CZY000, AS_CZYXM0, AD_CZYKS0, AD_BRID00,
                             AS_YHMSG0, AS_SYSMSG);
    if AS_YHMSG0 <> '' then
        return;
    end if;
    call SP_SF_TKJZ00_REG000(AS_XM0000, AS_XB0000, AD_JZDH00, AD_NEWDJH, AD_CZY000, AS_CZYXM0, AD_CZYKS0, AS_YJJXH0,
                             AS_SFYB00, AS_ZPZH00, AD_FBBH00, AS_YBLB00, AS_YBBRLB, AD_NEWJZH, AD_ZFDJH0, AD_GRDJH0,
                             AD_TJDJH0, AD_SBZHDH, AD_SBTJDH, AD_JJDJH0, AD_SYDJH0, AD_SBDJH0, AD_BJDJH0, AD_GWYDJH,
                             AS_YHMSG0, AS_SYSMSG, as_SFDYFP);
end $$;
CALL kv_grant('SP_SF_TKJZ00_JS0000', 'definer');

-- SP_SF_JMYBFY00_CXREG0: the residents' booking of a refunded settlement follows the refund: the
-- booking is marked reversed ('-1') with a negated copy of today, itself '-1' (the reversal, never a
-- live booking), and what the patient keeps is
-- booked on the new settlement (its scheme share is booked by the front server's refund record).
create procedure SP_SF_JMYBFY00_CXREG0(AD_BRID00 numeric, AD_OLJZDH numeric, AD_NEJZDH numeric,
                                       inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null)
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    b SF_JMYBB0%rowtype;
    n SF_JZB000%rowtype;
    v_czy numeric := kv_operator_or(null);
begin
    AS_YHMSG0 := ''; AS_SYSMSG := '';
    AS_YHMSG0 := kv_sf_refund_right_error();
    if AS_YHMSG0 <> '' then return; end if;
    select * into n from SF_JZB000 where JZDH00 = AD_NEJZDH and BRID00 = AD_BRID00 and CXJZDH = AD_OLJZDH and JZLX00 = '2';
    if not found then
        AS_YHMSG0 := '退款的新结算单不存在,不能登记居民医保退费!';
        AS_SYSMSG := concat('AD_OLJZDH=', AD_OLJZDH, ' AD_NEJZDH=', AD_NEJZDH); return;
    end if;
    for b in select * from SF_JMYBB0 where JZDH00 = AD_OLJZDH and BRID00 = AD_BRID00 and CXZT00 = '1' and ZJE000 > 0
              order by JLID00 for update loop
        insert into SF_JMYBB0 (BRID00, BRXM00, BRSFBH, YBGHH0, YBKH00, JZDH00, JZLB00, SFRQ00, ZJE000, YBZFJE, CXZT00,
                               CZY000, CZYXM0)
        values (b.BRID00, b.BRXM00, b.BRSFBH, b.YBGHH0, b.YBKH00, b.JZDH00, b.JZLB00, to_char(sysdate(), 'YYYYMMDD'),
                -b.ZJE000, -b.YBZFJE, '-1', v_czy, (select ZWXM00 from BM_YGBM00 where YGBH00 = v_czy));
        update SF_JMYBB0 set CXZT00 = '-1' where JLID00 = b.JLID00;
        if n.HJJE00 > 0 then
            insert into SF_JMYBB0 (BRID00, BRXM00, BRSFBH, YBGHH0, YBKH00, JZDH00, JZLB00, SFRQ00, ZJE000, YBZFJE, CXZT00,
                                   CZY000, CZYXM0)
            values (b.BRID00, b.BRXM00, b.BRSFBH, b.YBGHH0, b.YBKH00, AD_NEJZDH, b.JZLB00, to_char(sysdate(), 'YYYYMMDD'),
                    n.HJJE00, b.YBZFJE, '1', v_czy, (select ZWXM00 from BM_YGBM00 where YGBH00 = v_czy));
        end if;
    end loop;
end $$;
CALL kv_grant('SP_SF_JMYBFY00_CXREG0', 'definer');

-- SP_SF_PYYBDJ_CXREG0: a refund's reversal of the Panyu scheme's row of the refunded settlement,
-- after the scheme's bridge confirmed it: AS_YBLB00 'PY' the employees' (SF_PYYBDJ), 'JM' the
-- residents' (SF_PYJMYB). Every row with the visit's keys gets a negated copy, itself '-1' (the
-- copy is the reversal, never a live charge), then the charged rows are marked '-1'. The operator, date and time are the session's and the server's.
create procedure SP_SF_PYYBDJ_CXREG0(AS_YBLB00 varchar, AD_BRID00 numeric, AD_JZDH00 numeric, AS_PJZJLH varchar,
                                     AS_PJSYWH varchar,
                                     inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null)
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    v_now timestamp := localtimestamp(0);
    v_czy numeric := kv_operator_or(null);
    v_visit varchar := trim(coalesce(AS_PJZJLH, ''));
    v_serial varchar := trim(coalesce(AS_PJSYWH, ''));
begin
    AS_YHMSG0 := ''; AS_SYSMSG := '';
    AS_YHMSG0 := kv_sf_refund_right_error();
    if AS_YHMSG0 <> '' then return; end if;
    if coalesce(AS_YBLB00, '') not in ('PY', 'JM') then
        AS_YHMSG0 := concat('番禺医保的类别', AS_YBLB00, '不对!'); return;
    end if;
    if v_visit = '' or AD_BRID00 is null or AD_JZDH00 is null then
        AS_YHMSG0 := '番禺医保就诊记录号或结算单号为空,不能冲销!'; return;
    end if;
    if AS_YBLB00 = 'PY' then
        if not exists (select 1 from SF_PYYBDJ where BRID00 = AD_BRID00 and JZDH00 = AD_JZDH00 and PJZJLH = v_visit
                          and coalesce(trim(PJSYWH), '') = v_serial and CXZT00 = '1' and PZJE00 > 0) then
            AS_YHMSG0 := '番禺医保的收费记录不存在或已经冲销,不能退款!';
            AS_SYSMSG := concat('JZDH00=', AD_JZDH00::text, ' PJZJLH=', v_visit, ' PJSYWH=', v_serial); return;
        end if;
        perform 1 from SF_PYYBDJ where BRID00 = AD_BRID00 and PJZJLH = v_visit and coalesce(trim(PJSYWH), '') = v_serial
           for update;
        insert into SF_PYYBDJ (JZDH00, PJZJLH, CXZT00, BRID00, BRXM00, PYWLSH, PTZSPH, PBZDM0, PJSYWH, PYSGH0, JZLB00,
                               GMSFZH, JCXMLB, PZJE00, SBZFJE, ZFJE00, ZDZFJE, ZHZFJE, QFJE, GRZFJE1, GRZFJE2, GRZFJE3,
                               CXZFJE, BCZFJE, BCYLZF, TJRQ00, TJSJ00, SKR000, SKRXM0, ZGLB00, YBKH00)
        select JZDH00, PJZJLH, '-1', BRID00, BRXM00, PYWLSH, PTZSPH, PBZDM0, PJSYWH, PYSGH0, JZLB00, GMSFZH, JCXMLB,
               -PZJE00, -SBZFJE, -ZFJE00, -ZDZFJE, -ZHZFJE, -QFJE, -GRZFJE1, -GRZFJE2, -GRZFJE3, -CXZFJE, -BCZFJE,
               -BCYLZF, to_char(v_now, 'YYYYMMDD'), to_char(v_now, 'HH24:MI:SS'), v_czy,
               (select ZWXM00 from BM_YGBM00 where YGBH00 = v_czy), ZGLB00, YBKH00
          from SF_PYYBDJ where BRID00 = AD_BRID00 and PJZJLH = v_visit and coalesce(trim(PJSYWH), '') = v_serial;
        update SF_PYYBDJ set CXZT00 = '-1'
         where BRID00 = AD_BRID00 and PJZJLH = v_visit and coalesce(trim(PJSYWH), '') = v_serial and PZJE00 > 0;
    else
        if not exists (select 1 from SF_PYJMYB where BRID00 = AD_BRID00 and JZDH00 = AD_JZDH00 and PJZJLH = v_visit
                          and coalesce(trim(PJSYWH), '') = v_serial and CXZT00 = '1' and YLFYZE > 0) then
            AS_YHMSG0 := '番禺居民医保的收费记录不存在或已经冲销,不能退款!';
            AS_SYSMSG := concat('JZDH00=', AD_JZDH00::text, ' PJZJLH=', v_visit, ' PJSYWH=', v_serial); return;
        end if;
        perform 1 from SF_PYJMYB where BRID00 = AD_BRID00 and PJZJLH = v_visit and coalesce(trim(PJSYWH), '') = v_serial
           for update;
        insert into SF_PYJMYB (BRID00, BRXM00, JZDH00, CXZT00, PYWLSH, PTZSPH, PBZDM0, PJZJLH, PJSYWH, JZLB00, RYLB, XM,
                               XB, CSNY, GMSFHM, DWMC, LXRDH, ZKBH, ZYH, BQDM, RYRQ, CYRQ, RYZD, CYZD, BZDM, ZFYY, DEJSBZ,
                               YLFYZE, SBZFJE, QFJE, GRZFJE1, GRZFJE2, CXZFJE, ZFJE00)
        select BRID00, BRXM00, JZDH00, '-1', PYWLSH, PTZSPH, PBZDM0, PJZJLH, PJSYWH, JZLB00, RYLB, XM, XB, CSNY, GMSFHM,
               DWMC, LXRDH, ZKBH, ZYH, BQDM, RYRQ, CYRQ, RYZD, CYZD, BZDM, ZFYY, DEJSBZ,
               -YLFYZE, -SBZFJE, -QFJE, -GRZFJE1, -GRZFJE2, -CXZFJE, -ZFJE00
          from SF_PYJMYB where BRID00 = AD_BRID00 and PJZJLH = v_visit and coalesce(trim(PJSYWH), '') = v_serial;
        update SF_PYJMYB set CXZT00 = '-1'
         where BRID00 = AD_BRID00 and PJZJLH = v_visit and coalesce(trim(PJSYWH), '') = v_serial and YLFYZE > 0;
    end if;
end $$;
CALL kv_grant('SP_SF_PYYBDJ_CXREG0', 'definer');

-- SP_SF_GTYBDJ_CXREG0: a refund's reversal of the railway scheme's row of the refunded settlement,
-- after the scheme's bridge reversed it (or, for a chronic or special visit the site reverses at
-- the scheme's own client, announced it): every row with the keys BRID00, PWYXLH, PWYLX0 gets a
-- negated copy, itself '-1', then the charged rows are marked '-1'.
create procedure SP_SF_GTYBDJ_CXREG0(AD_BRID00 numeric, AD_JZDH00 numeric, AS_PWYXLH varchar, AS_PWYLX0 varchar,
                                     inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null)
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    v_serial varchar := trim(coalesce(AS_PWYXLH, ''));
    v_sub varchar := trim(coalesce(AS_PWYLX0, ''));
begin
    AS_YHMSG0 := ''; AS_SYSMSG := '';
    AS_YHMSG0 := kv_sf_refund_right_error();
    if AS_YHMSG0 <> '' then return; end if;
    if v_serial = '' or v_sub = '' or AD_BRID00 is null or AD_JZDH00 is null then
        AS_YHMSG0 := '广铁医保业务序列号或结算单号为空,不能冲销!'; return;
    end if;
    perform 1 from SF_GTYBDJ where BRID00 = AD_BRID00 and trim(PWYXLH) = v_serial and trim(PWYLX0) = v_sub for update;
    if not exists (select 1 from SF_GTYBDJ where BRID00 = AD_BRID00 and JZDH00 = AD_JZDH00 and trim(PWYXLH) = v_serial
                      and trim(PWYLX0) = v_sub and CXZT00 = '1') then
        AS_YHMSG0 := '广铁医保的收费记录不存在或已经冲销,不能退款!';
        AS_SYSMSG := concat('JZDH00=', AD_JZDH00::text, ' PWYXLH=', v_serial, ' PWYLX0=', v_sub); return;
    end if;
    insert into SF_GTYBDJ (BRID00, JZDH00, ZHYE00, CXZT00, PWYXLH, PWYLX0, PGRBH0, BRXM00, PYWLSH, PBZDM0, PSFZH0, PBXH00,
                           PJZYS0, SKY000, PZJE00, PTCJJ0, PGRZH0, PZDJB0, PLXBX0, PWYBZ0, PQYBZ0, PJSZY0, PSYBZ0, PXJZF0)
    select BRID00, JZDH00, ZHYE00, '-1', PWYXLH, PWYLX0, PGRBH0, BRXM00, PYWLSH, PBZDM0, PSFZH0, PBXH00, PJZYS0, SKY000,
           -PZJE00, -PTCJJ0, -PGRZH0, -PZDJB0, -PLXBX0, -PWYBZ0, -PQYBZ0, -PJSZY0, -PSYBZ0, -PXJZF0
      from SF_GTYBDJ where BRID00 = AD_BRID00 and trim(PWYXLH) = v_serial and trim(PWYLX0) = v_sub;
    update SF_GTYBDJ set CXZT00 = '-1'
     where BRID00 = AD_BRID00 and trim(PWYXLH) = v_serial and trim(PWYLX0) = v_sub and PZJE00 > 0;
end $$;
CALL kv_grant('SP_SF_GTYBDJ_CXREG0', 'definer');

-- kv_sf_pymt_items: books item records of one settlement the scheme's visit is bound to, all rows
-- in one statement. Each row is checked first (the first refusal in item-number order comes back
-- with its number and nothing is written); the right and the visit's settlement once for the set.
create function kv_sf_pymt_items(p_yybh varchar, p_gmsfhm varchar, p_zyh varchar, p_ryrq varchar, p_jzjlh varchar,
                                 p_jzdh numeric, p_rows json, out o_msg varchar, out o_sys varchar, out o_xmxh numeric)
language plpgsql as $$
declare
    v_czy numeric := kv_operator_or(null);
    v_day varchar := to_char(localtimestamp, 'YYYYMMDD');
    v_visit varchar := trim(p_jzjlh);
    l record := kv_column_limits(array['SF_PYMTCFMX.XMMC00', 'SF_PYMTCFMX.XMBH00', 'SF_PYMTCFMX.JZJLH0',
                                       'SF_PYMTCFMX.YPGG00', 'SF_PYMTCFMX.YPJX00', 'SF_PYMTCFMX.GMSFHM']);
    bad record;
begin
    o_msg := ''; o_sys := '';
    if coalesce(json_array_length(p_rows), 0) = 0 then
        return;
    end if;
    if coalesce(v_visit, '') = '' or p_jzdh is null or p_jzdh <= 0 then
        o_msg := '番禺医保就诊记录号或结算单号为空,不能登记特殊项目!'; return;
    end if;
    select r.xmxh, r.msg, r.amounts into bad
      from (select x.xmxh,
                   coalesce(kv_text_limit_error(x.xmmc, l.max_chars[1], '项目名称'),
                            kv_text_limit_error(x.xmbh, l.max_chars[2], '项目编号'),
                            kv_text_limit_error(v_visit, l.max_chars[3], '就诊记录号'),
                            kv_text_limit_error(x.ypgg, l.max_chars[4], '规格'),
                            kv_text_limit_error(x.ypjx, l.max_chars[5], '剂型'),
                            kv_text_limit_error(p_gmsfhm, l.max_chars[6], '身份证号'),
                            case when x.xmxh is null or x.xmxh <= 0 or x.xmxh > 999999 then '番禺医保特殊项目的序号不对!' end,
                            case when x.jg is null or x.mcyl is null or x.je is null or x.kjje is null or x.zfbl is null
                                      or x.jg < 0 or x.mcyl < 0 or x.je < 0 or x.kjje < 0 or x.zfbl < 0 or x.zfbl > 1
                                 then '番禺医保特殊项目的金额不对!' end) as msg,
                   concat_ws(' ', x.jg, x.mcyl, x.je, x.kjje, x.zfbl) as amounts
              from json_to_recordset(p_rows) as x(xmxh numeric, xmbh varchar, xmmc varchar, fldm varchar, ypgg varchar,
                                                  ypjx varchar, jg numeric, mcyl numeric, je numeric, kjje numeric,
                                                  zfbl numeric)) r
     where r.msg is not null
     order by r.xmxh limit 1;
    if found then
        o_msg := bad.msg; o_xmxh := bad.xmxh;
        if o_msg = '番禺医保特殊项目的金额不对!' then o_sys := bad.amounts; end if;
        return;
    end if;
    perform kv_require_family('charge');
    if not exists (select 1 from SF_PYYBDJ where JZDH00 = p_jzdh and PJZJLH = v_visit and CXZT00 = '1') then
        o_msg := concat('结算单', p_jzdh::text, '没有番禺医保就诊记录号', v_visit, '的收费记录,不能登记特殊项目!');
        return;
    end if;
    -- an item number booked before, or twice in the set
    select x.xmxh into o_xmxh
      from json_to_recordset(p_rows) as x(xmxh numeric)
     group by x.xmxh
    having count(*) > 1
        or exists (select 1 from SF_PYMTCFMX c where c.JZDH00 = p_jzdh and c.XMXH00 = x.xmxh and c.CZBZ00 = '1')
     order by x.xmxh limit 1;
    if o_xmxh is not null then
        o_msg := concat('番禺医保特殊项目第', o_xmxh::text, '项已经登记过!');
        o_sys := 'SF_PYMTCFMX_XMXH00'; return;
    end if;
    -- the day of the record is the server's, whatever the desk's clock says
    insert into SF_PYMTCFMX (JZJLH0, JZDH00, XMXH00, YYBH00, GMSFHM, ZYH000, RYRQ00, FYRQ00, XMBH00, XMMC00, FLDM00,
                             YPGG00, YPJX00, JG0000, MCYL00, JE0000, KJJE00, ZFBL00, CZY000)
    select v_visit, p_jzdh, x.xmxh, p_yybh, p_gmsfhm, p_zyh, coalesce(nullif(trim(p_ryrq), ''), v_day), v_day,
           x.xmbh, x.xmmc, x.fldm, x.ypgg, x.ypjx, x.jg, x.mcyl, x.je, x.kjje, x.zfbl, v_czy
      from json_to_recordset(p_rows) as x(xmxh numeric, xmbh varchar, xmmc varchar, fldm varchar, ypgg varchar,
                                          ypjx varchar, jg numeric, mcyl numeric, je numeric, kjje numeric, zfbl numeric)
     order by x.xmxh;
end $$;
CALL kv_grant('kv_sf_pymt_items', 'owner');

-- SP_SF_GDPYMT_CFMX: the Panyu particular items of a settlement. AS_CZBZ00 "1" books one item of a
-- settlement the scheme's visit is bound to, once per item number; "2" reverses every item the
-- scheme's visit booked for the settlement (a negated copy each, operation '2', the item marked
-- '-1'), the item fields then unused. The dates are the server's.
create procedure SP_SF_GDPYMT_CFMX(AS_YYBH00 varchar, AS_GMSFHM varchar, AS_ZYH000 varchar, AS_RYRQ00 varchar,
                                   AS_FYRQ00 varchar, AS_XMXH00 numeric, AS_XMBH00 varchar, AS_XMMC00 varchar,
                                   AS_FLDM00 varchar, AS_YPGG00 varchar, AS_YPJX00 varchar, AS_JG0000 numeric,
                                   AS_MCYL00 numeric, AS_JE0000 numeric, AS_KJJE00 numeric, AS_ZFBL00 numeric,
                                   AS_JZJLH0 varchar, AS_JZDH00 numeric, AS_CZBZ00 varchar,
                                   inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null)
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    v_czy numeric := kv_operator_or(null);
    v_ids bigint[];
begin
    AS_YHMSG0 := ''; AS_SYSMSG := '';
    if coalesce(trim(AS_JZJLH0), '') = '' or AS_JZDH00 is null or AS_JZDH00 <= 0 then
        AS_YHMSG0 := '番禺医保就诊记录号或结算单号为空,不能登记特殊项目!'; return;
    end if;
    if AS_CZBZ00 = '2' then
        AS_YHMSG0 := kv_sf_refund_right_error();
        if AS_YHMSG0 <> '' then return; end if;
        select array_agg(JLID00 order by JLID00) into v_ids from (
            select JLID00 from SF_PYMTCFMX where JZJLH0 = trim(AS_JZJLH0) and JZDH00 = AS_JZDH00 and CXZT00 = '1'
               and JE0000 >= 0 for update) x;
        insert into SF_PYMTCFMX (JZJLH0, JZDH00, XMXH00, YYBH00, GMSFHM, ZYH000, RYRQ00, FYRQ00, XMBH00, XMMC00, FLDM00,
                                 YPGG00, YPJX00, JG0000, MCYL00, JE0000, KJJE00, ZFBL00, CXZT00, CZY000, CZBZ00)
        select JZJLH0, JZDH00, XMXH00, YYBH00, GMSFHM, ZYH000, RYRQ00, FYRQ00, XMBH00, XMMC00, FLDM00, YPGG00, YPJX00,
               JG0000, -MCYL00, -JE0000, -KJJE00, ZFBL00, '1', v_czy, '2'
          from SF_PYMTCFMX where JLID00 = any (v_ids) order by JLID00;
        update SF_PYMTCFMX set CXZT00 = '-1' where JLID00 = any (v_ids);
        return;
    end if;
    if AS_CZBZ00 <> '1' then
        AS_YHMSG0 := concat('番禺医保特殊项目的操作标志', AS_CZBZ00, '不对!'); return;
    end if;
    select b.o_msg, b.o_sys into AS_YHMSG0, AS_SYSMSG
      from kv_sf_pymt_items(AS_YYBH00, AS_GMSFHM, AS_ZYH000, AS_RYRQ00, AS_JZJLH0, AS_JZDH00,
                            json_build_array(json_build_object('xmxh', AS_XMXH00, 'xmbh', AS_XMBH00, 'xmmc', AS_XMMC00,
                                                               'fldm', AS_FLDM00, 'ypgg', AS_YPGG00, 'ypjx', AS_YPJX00,
                                                               'jg', AS_JG0000, 'mcyl', AS_MCYL00, 'je', AS_JE0000,
                                                               'kjje', AS_KJJE00, 'zfbl', AS_ZFBL00))) b;
end $$;
CALL kv_grant('SP_SF_GDPYMT_CFMX', 'definer');

-- SP_SF_GDYBSF00_BCREG0 with AS_SFXZZF "N" books a charge's batch (kv_sf_gd_charge_bind); with "Y"
-- the front server's refund record booked on a refund's
-- new settlement. The scheme's client settled the refund (a negative row of HIS_MZJS: the total
-- AD_TKHJJE, the patient's part AD_ZFJE00, the fund's AD_TCJJZF, the hospital's AD_YYFDJE); the new
-- settlement's lines then hold what changes against its chain: the fund's and the hospital's lines
-- what they give back, the cash-difference line the rest, so the chain pays the kept total to the
-- cent. The new settlement and its documents take the record's batch AS_YBDJH0. The charge itself
-- is booked by the scheme's fee entry.
create procedure SP_SF_GDYBSF00_BCREG0(AS_YBDJH0 varchar, AD_JZDH00 numeric, AD_ZFJE00 numeric, AD_TCJJZF numeric,
                                       AD_YYFDJE numeric, AS_YBJZRQ varchar, AS_YBJZSJ varchar,
                                       AS_SFXZZF varchar default 'N', AD_TKHJJE numeric default 0,
                                       inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null)
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    n SF_JZB000%rowtype;
    o SF_JZB000%rowtype;
    v_czy numeric := kv_operator_or(null);
    v_self numeric := round(coalesce(AD_ZFJE00, 0), 2);
    v_fund numeric := round(coalesce(AD_TCJJZF, 0), 2);
    v_hosp numeric := round(coalesce(AD_YYFDJE, 0), 2);
    v_total numeric := round(coalesce(AD_TKHJJE, 0), 2);
    v_before numeric;
    v_rest numeric;
    v_cash numeric;
    v_day varchar := to_char(sysdate(), 'YYYYMMDD');
    v_time varchar := to_char(sysdate(), 'HH24:MI:SS');
    v_jydjh varchar;
    part record;
begin
    AS_YHMSG0 := ''; AS_SYSMSG := '';
    if coalesce(AS_SFXZZF, 'N') <> 'Y' then
        -- a charge: the batch AS_YBDJH0 of the scheme's total AD_TKHJJE booked on the charge's settlement
        perform kv_require_family('charge');
        select b.o_msg, b.o_sys into AS_YHMSG0, AS_SYSMSG
          from kv_sf_gd_charge_bind(AS_YBDJH0, AD_JZDH00, AD_ZFJE00, AD_TCJJZF, AD_YYFDJE, AD_TKHJJE, AS_YBJZRQ) b;
        return;
    end if;
    AS_YHMSG0 := kv_sf_refund_right_error();
    if AS_YHMSG0 <> '' then return; end if;
    if coalesce(trim(AS_YBDJH0), '') = '' or length(trim(AS_YBDJH0)) > 30 then
        AS_YHMSG0 := '医保端的退费记录没有批次号,不能退款!'; AS_SYSMSG := concat('AS_YBDJH0=', AS_YBDJH0); return;
    end if;
    begin
        if AS_YBJZRQ is null or AS_YBJZRQ !~ '^[0-9]{8}$' or to_char(to_date(AS_YBJZRQ, 'YYYYMMDD'), 'YYYYMMDD') <> AS_YBJZRQ then
            AS_YHMSG0 := '医保端的退费记录的结算日期不对!';
        end if;
    exception when others then
        AS_YHMSG0 := '医保端的退费记录的结算日期不对!';
    end;
    if AS_YHMSG0 <> '' then
        AS_SYSMSG := concat('AS_YBJZRQ=', AS_YBJZRQ); return;
    end if;
    if AD_ZFJE00 is null or AD_TCJJZF is null or AD_YYFDJE is null or AD_TKHJJE is null then
        AS_YHMSG0 := '医保端的退费记录金额不全,不能退款!'; return;
    end if;
    if v_total >= 0 or v_self > 0 or v_fund > 0 or v_hosp > 0 or v_self + v_fund + v_hosp <> v_total then
        AS_YHMSG0 := '医保端的退费记录金额不对,不能退款!';
        AS_SYSMSG := concat(v_self, ' + ', v_fund, ' + ', v_hosp, ' <> ', v_total); return;
    end if;
    select * into n from SF_JZB000 where JZDH00 = AD_JZDH00 for update;
    if not found or coalesce(n.JZLX00, '') <> '2' or coalesce(n.CXJZDH, 0) = 0 then
        AS_YHMSG0 := concat('结算单', AD_JZDH00, '不是退款的新结算单!'); return;
    end if;
    select * into o from SF_JZB000 where JZDH00 = n.CXJZDH;
    if n.YBDJH0 is distinct from o.YBDJH0 then
        AS_YHMSG0 := '医保结算已经登记过!'; AS_SYSMSG := concat('JZDH00=', AD_JZDH00, ' YBDJH0=', n.YBDJH0); return;
    end if;
    -- the scheme settles the refund as the desk refunds it: the same amount (its jiao rounding aside)
    if abs(o.HJJE00 - n.HJJE00 + v_total) > 0.05 then
        AS_YHMSG0 := concat('医保端的退费金额', -v_total, '与本次退款金额', o.HJJE00 - n.HJJE00, '不符,不能退款!'); return;
    end if;
    -- the client leaves its refund row open: a later refund of the visit reads the same row until the
    -- client settles another, and each refund row is booked once (flagged: nothing to mark on the front)
    select nullif(nullif(trim(r.YBGHH0), ''), '0') into v_jydjh from SF_BRXXB0 r where r.GHID00 = n.MZID00;
    if v_jydjh is not null and trim(AS_YBDJH0) ~ '^[0-9]{1,9}$' then
        begin
            insert into SF_GDYBJS (JYDJH, FYPC, JZDH00, BRID00, ZYZJE, SBZFJE, GRZFJE3, YYFDJE, JSRQ, QZBZ00, CZY000)
            values (v_jydjh, trim(AS_YBDJH0)::integer, AD_JZDH00, n.BRID00, v_total, v_fund, v_self, v_hosp, AS_YBJZRQ, '1', v_czy);
        exception when unique_violation then
            AS_YHMSG0 := '该医保端的退费记录已经登记过,请先在医保客户端进行退费结算!';
            AS_SYSMSG := concat('JYDJH=', v_jydjh, ' FYPC=', trim(AS_YBDJH0)); return;
        end;
    end if;
    -- what the chain paid before this settlement, and each scheme line given back no more than it paid
    select coalesce(sum(kv_sf_chain_paid(o.JZDH00, o.BRID00, z.zffs, null)), 0) into v_before
      from (select distinct b.ZFFS00 as zffs from SF_BRJFB0 b where b.BRID00 = o.BRID00 and b.JFLBID = 0) z;
    for part in select * from (values (v_fund, '医保统筹'::varchar), (v_hosp, '医院负担'::varchar)) as x(amount, name) loop
        if kv_sf_chain_paid(o.JZDH00, o.BRID00, 2, null, part.name) + part.amount < 0 then
            AS_YHMSG0 := concat('医保端退还的', part.name, '金额超过了原收费金额,不能退款!'); return;
        end if;
        update SF_BRJFB0 set JFJE00 = part.amount
         where JZDH00 = AD_JZDH00 and JFLBID = 0 and ZFFS00 = 2 and trim(ZFFSMC) = part.name;
        if not found and part.amount <> 0 then
            insert into SF_BRJFB0 (DJH000, XH0000, BRID00, JFLBID, JFJE00, JFRQ00, JFSJ00, ZFFS00, ZFFSMC, JFBZ00, JFCZY0,
                                   CZYXM0, JZDH00, PJH000)
            values (nextval('SQ_SF_BRJFB0_DJH000'), 1, n.BRID00, 0, part.amount, v_day, v_time, 2, part.name, '0', v_czy,
                    (select ZWXM00 from BM_YGBM00 where YGBH00 = v_czy), AD_JZDH00, n.PJH000::text);
        end if;
    end loop;
    -- the cash-difference line takes the rest: the chain then pays the kept total
    select coalesce(sum(JFJE00), 0) into v_rest from SF_BRJFB0
     where JZDH00 = AD_JZDH00 and JFLBID = 0 and not (DJH000 = n.JFDJH0 and XH0000 = 1);
    v_cash := n.HJJE00 - v_before - v_rest;
    update SF_BRJFB0 set JFJE00 = v_cash where DJH000 = n.JFDJH0 and XH0000 = 1;
    if not found then
        AS_YHMSG0 := concat('结算单', AD_JZDH00, '没有现金差额记录!'); return;
    end if;
    update SF_JZB000 set YBDJH0 = trim(AS_YBDJH0), ZFJE00 = o.ZFJE00 + v_cash, TCJJZF = o.TCJJZF + v_fund
     where JZDH00 = AD_JZDH00;
    update SF_PJSYQK set TCJJZF = o.TCJJZF + v_fund where PJH000 = n.PJH000;
    update SF_BRFY00 set YBDJH0 = trim(AS_YBDJH0) where JZDH00 = AD_JZDH00;
    -- the residents' booking of the kept part carries the scheme's share that is left
    update SF_JMYBB0 set YBZFJE = YBZFJE + v_fund where JZDH00 = AD_JZDH00 and BRID00 = n.BRID00 and CXZT00 = '1';
end $$;
CALL kv_grant('SP_SF_GDYBSF00_BCREG0', 'definer');
