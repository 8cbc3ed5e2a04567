-- Splitting one fully self-paid invoice into up to ten new ones, and the numbers new invoices
-- take. The desk calls one entry with every page (SP_SF_FPCF00_SAVE); it runs the page step
-- (SP_SF_FPCF00_REG000) for each page in its unit, so a split is whole or absent.

-- Why the operator a desk entry writes for cannot write (no such employee, a name longer than its
-- column), in the words of the action refused ("打印发票", "补打"); null when it can.
create function kv_invoice_operator_refusal(p_op numeric, p_name varchar, p_action varchar) returns varchar
language sql stable as $$
    select case when p_op is null or not exists (select 1 from BM_YGBM00 where YGBH00 = p_op)
                then concat('没有该操作员,不能', p_action, '!')
                when length(coalesce(p_name, '')) > 30 then '操作员姓名不能超过30个字符!' end
$$;
CALL kv_grant('kv_invoice_operator_refusal', 'desk');

-- The serial of a new invoice `p_pjh` of operator `p_czy`: the next of the operator's book in use
-- when the books number the invoices (SF_PJHSC0 "1"; the desk's number is then only a hint), else
-- the typed one, which must lie in the operator's book and be free (SF_PJ_TAKETYPEDNO); "0" or
-- blank leaves the invoice without a serial. Written to the invoice's row; returns the serial.
create function kv_sf_take_invoice_serial(p_czy numeric, p_pjh numeric, p_typed varchar) returns varchar
language plpgsql as $$
declare
    v_typed varchar := trim(coalesce(p_typed, ''));
    t record;
begin
    if SF_XT_GETCS('SF_PJHSC0', '') = '1' then
        return SF_PJ_TAKEINVOICENO(p_czy::integer, p_pjh);
    end if;
    if v_typed in ('', '0') then
        return null;
    end if;
    t := SF_PJ_ALLOCATE(p_czy::integer, 1, v_typed, false, '没有正在使用的门诊发票，请先领用发票！', '', p_pjh);
    return t.PJXH00;
end $$;
CALL kv_grant('kv_sf_take_invoice_serial', 'owner');

-- The invoice item of a receipt cell (1-18): the highest item printed in it, as the receipt's
-- loader places them; null for a cell no item prints in.
create function kv_sf_receipt_cell_item(p_cell integer) returns integer
language sql stable as $$
    select max(FPXMID) from BM_FPXM00 where MZDYXH = p_cell
$$;
CALL kv_grant('kv_sf_receipt_cell_item', 'desk');

-- SP_SF_FPCF00_REG000: one new invoice of the split of AD_PJH000, from its 18 cell amounts
-- (cells 07 and 08 are parts of 06, 17 and 18 parts of 05; 19 and 20 are unused). Run only by the
-- split entry, which has locked, checked and marked the original (PJZT00 '3', a reprint's '1') in
-- this unit.
-- AD_CZBZ00 "0": the first page of a split at the charge, which carries the original's serial when
-- that paper was never put out; otherwise the page takes a new serial (AS_FPXH00 the desk's hint;
-- the serial used comes back in it). The page's payment parts are the original's, given to the
-- pages in turn (cash, then transfer, then bank card); the last page takes what is left, so the
-- pages add up to the original to the cent. AD_NEWPJH is the new invoice.
create procedure SP_SF_FPCF00_REG000(
    AD_PJH000 numeric, AD_CZBZ00 varchar, AS_SFBDFP varchar, AS_SFTJFP varchar, AD_CZY000 numeric,
    AS_CZYXM0 varchar, AD_ZFBL00 numeric,
    AD_XMJE01 numeric, AD_XMJE02 numeric, AD_XMJE03 numeric, AD_XMJE04 numeric, AD_XMJE05 numeric,
    AD_XMJE06 numeric, AD_XMJE07 numeric, AD_XMJE08 numeric, AD_XMJE09 numeric, AD_XMJE10 numeric,
    AD_XMJE11 numeric, AD_XMJE12 numeric, AD_XMJE13 numeric, AD_XMJE14 numeric, AD_XMJE15 numeric,
    AD_XMJE16 numeric, AD_XMJE17 numeric, AD_XMJE18 numeric, AD_XMJE19 numeric, AD_XMJE20 numeric,
    inout AD_NEWPJH numeric default null, inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null,
    inout AS_FPXH00 varchar default null)
language plpgsql as $$
declare
    o SF_PJSYQK;
    a numeric[] := array[AD_XMJE01, AD_XMJE02, AD_XMJE03, AD_XMJE04, AD_XMJE05, AD_XMJE06, AD_XMJE07, AD_XMJE08,
                         AD_XMJE09, AD_XMJE10, AD_XMJE11, AD_XMJE12, AD_XMJE13, AD_XMJE14, AD_XMJE15, AD_XMJE16,
                         AD_XMJE17, AD_XMJE18];
    v_total numeric := 0;
    v_sgn numeric;
    g record;
    v_last boolean;
    v_cash numeric; v_transfer numeric; v_bank numeric; v_wallet numeric; v_paid numeric; v_paid_transfer numeric;
    v_gf numeric := 0; v_jm numeric := 0;
    v_new numeric;
    v_serial varchar;
    v_book numeric;
    v_line numeric;
    v_item integer;
    v_now timestamp := sysdate();
    j integer;
    v_marked varchar := case when AS_SFBDFP = 'Y' then '1' else '3' end;
begin
    AD_NEWPJH := null; AS_YHMSG0 := null; AS_SYSMSG := null;
    select * into o from SF_PJSYQK where PJH000 = AD_PJH000 for update;
    if not found or o.ZFBZ00 <> '1' or o.PJZT00 <> v_marked then
        AS_YHMSG0 := '该发票不在拆分中,不能登记新发票!';
        AS_SYSMSG := concat('SP_SF_FPCF00_REG000: AD_PJH000=', coalesce(AD_PJH000::text, 'null'));
        return;
    end if;
    for j in 1..18 loop
        a[j] := coalesce(a[j], 0);
    end loop;
    for j in 1..16 loop
        if j not in (7, 8) then
            v_total := v_total + a[j];
        end if;
    end loop;
    v_sgn := sign(o.BRZJE0);
    -- what the pages registered before this one took of the original
    select count(*) as n, coalesce(sum(BRZJE0), 0) as total, coalesce(sum(XJJE00), 0) as cash,
           coalesce(sum(ZZJE00), 0) as transfer, coalesce(sum(YHKJE0), 0) as bank, coalesce(sum(DZQBJE), 0) as wallet,
           coalesce(sum(XJFKJE), 0) as paid, coalesce(sum(ZZFK00), 0) as paid_transfer
      into g from SF_PJSYQK where CFYPJH = o.PJH000;
    v_last := g.total + v_total = o.BRZJE0;
    if v_last then
        v_cash := o.XJJE00 - g.cash; v_transfer := o.ZZJE00 - g.transfer; v_bank := o.YHKJE0 - g.bank;
        v_wallet := o.DZQBJE - g.wallet;
        v_paid := o.XJFKJE - g.paid; v_paid_transfer := o.ZZFK00 - g.paid_transfer;
    else
        v_cash := v_sgn * least(abs(v_total), greatest(v_sgn * (o.XJJE00 - g.cash), 0));
        v_transfer := v_sgn * least(abs(v_total - v_cash), greatest(v_sgn * (o.ZZJE00 - g.transfer), 0));
        v_bank := v_sgn * least(abs(v_total - v_cash - v_transfer), greatest(v_sgn * (o.YHKJE0 - g.bank), 0));
        v_wallet := v_sgn * least(abs(v_total - v_cash - v_transfer - v_bank),
                                  greatest(v_sgn * (o.DZQBJE - g.wallet), 0));
        v_paid := v_sgn * least(abs(v_cash), greatest(v_sgn * (o.XJFKJE - g.paid), 0));
        v_paid_transfer := v_sgn * least(abs(v_transfer), greatest(v_sgn * (o.ZZFK00 - g.paid_transfer), 0));
    end if;
    if g.n = 0 then
        -- the reductions stay on one paper
        v_gf := o.GFJE00; v_jm := o.JMJE00;
    end if;
    v_new := nextval('SQ_SF_PJSYQK_PJH000');
    if AD_CZBZ00 = '0' and o.SFDY00 <> 'Y' and trim(coalesce(o.PJXH00, '')) not in ('', '0') then
        -- the original's paper never went out: the first page is printed on it
        v_serial := o.PJXH00;
        v_book := o.PJLYID;
        update SF_PJSYQK set PJXH00 = null, PJLYID = null where PJH000 = o.PJH000;
    end if;
    insert into SF_PJSYQK (PJH000, PLBH00, PLMC00, XJJE00, FZPJH0, PJXH00, PJLYID, BRID00, GHH000, BRZJE0, ZFJE00,
                           JZJE00, GFJE00, JMJE00, YBZHYE, XJFKJE, ZZFK00, TSBZBH, CZY000, CZYXM0, SFDY00, DYRQ00,
                           DYSJ00, XM0000, XB0000, ZZJE00, YHKJE0, DZQBJE, XSRQ00, FPDYRQ, FPDYSJ, PJZT00, QYXX00,
                           BCKBCS, CFYPJH)
    values (v_new, o.PLBH00, o.PLMC00, v_cash, o.FZPJH0, v_serial, v_book, o.BRID00, o.GHH000, v_total, v_total,
            0, v_gf, v_jm, o.YBZHYE, v_paid, v_paid_transfer, o.TSBZBH, AD_CZY000, AS_CZYXM0, 'Y',
            to_char(v_now, 'YYYYMMDD'), to_char(v_now, 'HH24:MI:SS'), o.XM0000, o.XB0000, v_transfer, v_bank, v_wallet,
            o.XSRQ00, to_char(v_now, 'YYYYMMDD'), to_char(v_now, 'HH24:MI:SS'), '0', o.QYXX00, o.BCKBCS,
            o.PJH000);
    if v_serial is null then
        v_serial := kv_sf_take_invoice_serial(AD_CZY000, v_new, AS_FPXH00);
    end if;
    -- one line per cell; a cell's parts (06: 07 and 08; 05: 17 and 18) are lines of their own
    for j in 1..18 loop
        v_line := case j when 6 then a[6] - a[7] - a[8] when 5 then a[5] - a[17] - a[18] else a[j] end;
        continue when v_line = 0;
        v_item := kv_sf_receipt_cell_item(j);
        if v_item is null then
            perform kv_raise(concat('收费票据第', j, '项没有对应的发票项目,不能拆分!'));
        end if;
        insert into SF_PJSYMX (PJH000, XMBH00, XMMC00, XMJE00, ZFBL00)
        select v_new, v_item,
               coalesce((select m.XMMC00 from SF_PJSYMX m where m.PJH000 = o.PJH000 and m.XMBH00 = v_item
                          order by abs(m.XMJE00) desc limit 1),
                        (select x.XMMC00 from BM_FPXM00 x where x.FPXMID = v_item), '其它'),
               v_line, 1;
    end loop;
    if g.n = 0 then
        update SF_PJSYQK set NEWPJH = v_new where PJH000 = o.PJH000;
    end if;
    if AS_SFTJFP = 'Y' then
        -- a check-up unit's page prints through the unit's template, which reads this row
        perform kv_sf_unit_invoice_row(v_new);
    end if;
    AD_NEWPJH := v_new;
    AS_FPXH00 := v_serial;
end $$;
CALL kv_grant('SP_SF_FPCF00_REG000', 'owner');

-- SP_SF_FPCF00_SAVE: the split (or, for a reprint, the one re-issued page) of invoice AD_PJH000 as
-- the desk shows it: AS_XMJE00 the pages' 18 cell amounts as an array of rows ("{{...},{...}}"),
-- AS_FPXH00 the serials the desk shows (hints), AD_YZJE00 the invoice total it loaded. Under the
-- original's lock it refuses (nothing written) an invoice split, reprinted, voided, handed in or
-- changed since it was loaded, one not fully self-paid, a page of the other sign or with a part
-- above its cell, an empty page, and pages that do not add up to the original to the cent. Then
-- the original is marked (split '3', or voided '1' for a reprint) and each page registered in
-- order; the new invoices and their serials come back comma-separated in AS_NEWPJH and AS_PJXH00.
-- Any refusal on the way undoes the whole split. The caller's unit commits.
create procedure SP_SF_FPCF00_SAVE(
    AD_PJH000 numeric, AS_SFBDFP varchar, AS_SFTJFP varchar, AD_CZY000 numeric, AS_CZYXM0 varchar,
    AD_ZFBL00 numeric, AD_YZJE00 numeric, AS_XMJE00 varchar, AS_FPXH00 varchar,
    inout AS_NEWPJH varchar default null, inout AS_PJXH00 varchar default null,
    inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null)
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    v_op numeric := kv_operator_or(AD_CZY000);
    v_reprint boolean := trim(coalesce(AS_SFBDFP, '')) = 'Y';
    o SF_PJSYQK;
    m numeric[];
    hints varchar[];
    n integer;
    k integer;
    j integer;
    t numeric;
    v_sum numeric := 0;
    v_sgn numeric;
    v_id numeric;
    v_msg varchar;
    v_sys varchar;
    v_serial varchar;
    ids varchar[] := '{}';
    serials varchar[] := '{}';
begin
    AS_NEWPJH := null; AS_PJXH00 := null; AS_YHMSG0 := null; AS_SYSMSG := null;
    -- the split window prints the invoices of every window that settles, and the invoice desks'
    perform kv_require_family('charge', 'settlement', 'registration', 'refund', 'unit invoice', 'reprint');
    AS_YHMSG0 := kv_invoice_operator_refusal(v_op, AS_CZYXM0, '打印发票');
    if AS_YHMSG0 is not null then
        AS_SYSMSG := concat('AD_CZY000=', coalesce(AD_CZY000::text, 'null'));
        return;
    end if;
    begin
        m := AS_XMJE00::numeric[];
        hints := coalesce(nullif(AS_FPXH00, ''), '{}')::varchar[];
    exception when others then
        AS_YHMSG0 := '新发票的金额不是有效的数字,不能打印!';
        AS_SYSMSG := concat('SP_SF_FPCF00_SAVE: ', sqlerrm);
        return;
    end;
    n := coalesce(array_length(m, 1), 0);
    if n < 1 or n > 10 then
        AS_YHMSG0 := '系统设置收费票据最多的张数为10张！';
        AS_SYSMSG := concat('pages=', n);
        return;
    end if;
    if array_ndims(m) <> 2 or array_length(m, 2) <> 18 then
        AS_YHMSG0 := '每张新发票应有18项金额!';
        AS_SYSMSG := concat('AS_XMJE00 dims=', array_dims(m));
        return;
    end if;
    select * into o from SF_PJSYQK where PJH000 = AD_PJH000 for update;
    if not found then
        AS_YHMSG0 := '系统未查找到该发票,不能打印!';
        AS_SYSMSG := concat('AD_PJH000=', coalesce(AD_PJH000::text, 'null'));
        return;
    end if;
    if o.NEWPJH is not null or o.ZFBZ00 <> '0' or o.PJZT00 <> '0' then
        AS_YHMSG0 := '该发票已经拆分、补打或作废,请重新查找该发票!';
        AS_SYSMSG := concat('PJZT00=', o.PJZT00, ' ZFBZ00=', o.ZFBZ00, ' NEWPJH=', coalesce(o.NEWPJH::text, ''));
        return;
    end if;
    if o.JKDID0 <> 0 then
        AS_YHMSG0 := '该发票已经缴款,不能拆分或补打!';
        return;
    end if;
    if AD_YZJE00 is distinct from o.BRZJE0 then
        AS_YHMSG0 := '该发票的金额已经改变,请重新打开发票窗口!';
        AS_SYSMSG := concat('loaded=', coalesce(AD_YZJE00::text, 'null'), ' BRZJE0=', o.BRZJE0);
        return;
    end if;
    if o.JZJE00 <> 0 or o.ZFJE00 <> o.BRZJE0 or AD_ZFBL00 is distinct from 1 then
        AS_YHMSG0 := '只有全部自费的发票才能拆分!';
        AS_SYSMSG := concat('ZFJE00=', o.ZFJE00, ' BRZJE0=', o.BRZJE0, ' AD_ZFBL00=', coalesce(AD_ZFBL00::text, 'null'));
        return;
    end if;
    v_sgn := sign(o.BRZJE0);
    if v_sgn = 0 then
        AS_YHMSG0 := '发票的总金额为零,系统自动不打印该发票!';
        return;
    end if;
    for k in 1..n loop
        t := 0;
        for j in 1..18 loop
            if m[k][j] is null or m[k][j] <> round(m[k][j], 2) or abs(m[k][j]) >= 1e12 then
                AS_YHMSG0 := concat('[新发票', k, ']的第', j, '项金额不合法!');
                return;
            end if;
            if sign(m[k][j]) = -v_sgn then
                AS_YHMSG0 := concat('[新发票', k, ']的金额应该与原收费票据同为', case when v_sgn > 0 then '正数' else '负数' end, '！');
                return;
            end if;
            if j not in (7, 8, 17, 18) then
                t := t + m[k][j];
            end if;
        end loop;
        if abs(m[k][6]) < abs(m[k][7] + m[k][8]) or abs(m[k][5]) < abs(m[k][17] + m[k][18]) then
            AS_YHMSG0 := concat('[新发票', k, ']中CT、MRI不能超过检查费,输血费、输氧费不能超过治疗费！');
            return;
        end if;
        if t = 0 then
            AS_YHMSG0 := concat('打印失败，请核对[新发票', k, ']的内容，系统不允许打印空白发票！');
            return;
        end if;
        v_sum := v_sum + t;
    end loop;
    if v_sum <> o.BRZJE0 then
        AS_YHMSG0 := concat('收费票据打印失败！', chr(13), '新收费票据的总金额[', to_char(v_sum, 'FM9999999999990.00'),
                            '元]应该与原收费票据[', to_char(o.BRZJE0, 'FM9999999999990.00'), '元]的金额相等！', chr(13),
                            '请仔细核对后再打印！');
        return;
    end if;
    begin
        update SF_PJSYQK set PJZT00 = case when v_reprint then '1' else '3' end,
                             ZFYY00 = case when v_reprint then '补打发票' else concat('拆分为', n, '张发票') end
         where PJH000 = o.PJH000;
        -- the original carried statement reprints: they follow its first new invoice
        for k in 1..n loop
            v_id := null; v_msg := null; v_sys := null;
            v_serial := hints[k];
            CALL SP_SF_FPCF00_REG000(o.PJH000, case when k = 1 and not v_reprint then '0' else '1' end,
                                     case when v_reprint then 'Y' else 'N' end, coalesce(AS_SFTJFP, 'N'), v_op,
                                     AS_CZYXM0, AD_ZFBL00,
                                     m[k][1], m[k][2], m[k][3], m[k][4], m[k][5], m[k][6], m[k][7], m[k][8], m[k][9],
                                     m[k][10], m[k][11], m[k][12], m[k][13], m[k][14], m[k][15], m[k][16], m[k][17],
                                     m[k][18], 0, 0, v_id, v_msg, v_sys, v_serial);
            if trim(coalesce(v_msg, '')) <> '' then
                perform kv_raise(v_msg);
            end if;
            if k = 1 then
                update SF_PJSYQK set FZPJH0 = v_id where PLBH00 = 11 and FZPJH0 = o.PJH000;
            end if;
            ids := ids || v_id::varchar;
            serials := serials || coalesce(v_serial, '');
        end loop;
    exception when sqlstate 'P0001' then
        -- a refusal of a page (a book used up, a typed number taken): the split is undone whole
        AS_YHMSG0 := regexp_replace(sqlerrm, '!\*$', '');
        AS_SYSMSG := concat('SP_SF_FPCF00_SAVE: ', sqlerrm);
        return;
    end;
    AS_NEWPJH := array_to_string(ids, ',');
    AS_PJXH00 := array_to_string(serials, ',');
end $$;
CALL kv_grant('SP_SF_FPCF00_SAVE', 'definer');

-- SP_SF_JSDBD_REG000: the history row of a settlement statement reprinted for the self-service
-- invoice AD_PJH000 (receipt type 11 beside it), for the session's operator. Refused while no
-- receipt type 11 is kept, and for an invoice that is no unprinted self-service one (its
-- statement is reprinted only until a desk prints the invoice).
create procedure SP_SF_JSDBD_REG000(AD_PJH000 numeric, AD_CZY000 numeric, AS_CZYXM0 varchar,
                                    inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null)
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    v_op numeric := kv_operator_or(AD_CZY000);
    t BM_PJLXB0;
    o SF_PJSYQK;
    v_now timestamp := sysdate();
begin
    perform kv_require_module('Action_FY_ZZJSFPDY');  -- the self-service invoice desk
    AS_YHMSG0 := kv_invoice_operator_refusal(v_op, AS_CZYXM0, '补打结算单');
    if AS_YHMSG0 is not null then
        return;
    end if;
    select * into t from BM_PJLXB0 where PLBH00 = 11;
    if not found then
        AS_YHMSG0 := '系统没有设置结算单补打的票据类型(11),结算单补打记录未能保存!';
        AS_SYSMSG := 'BM_PJLXB0.PLBH00 = 11';
        return;
    end if;
    select * into o from SF_PJSYQK where PJH000 = AD_PJH000;
    if not found or o.SFDY00 = 'Y' or o.CZY000 is distinct from 0 or o.ZFBZ00 <> '0' then
        AS_YHMSG0 := '已打印过发票，不能进行结算单补打！';
        AS_SYSMSG := concat('AD_PJH000=', coalesce(AD_PJH000::text, 'null'));
        return;
    end if;
    insert into SF_PJSYQK (PJH000, PLBH00, PLMC00, PJXH00, XJJE00, ZZJE00, CZY000, CZYXM0, DYRQ00, DYSJ00, SFDY00, PJZT00,
                           XM0000, XB0000, BRID00, FZPJH0)
    values (nextval('SQ_SF_PJSYQK_PJH000'), t.PLBH00, t.PLMC00, '0', 0, 0, v_op, AS_CZYXM0, to_char(v_now, 'YYYYMMDD'),
            to_char(v_now, 'HH24:MI:SS'), 'Y', '0', o.XM0000, o.XB0000, o.BRID00, o.PJH000);
end $$;
CALL kv_grant('SP_SF_JSDBD_REG000', 'definer');
