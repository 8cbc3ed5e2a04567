-- The reprint desk's server side: an invoice printed at a desk put out again under a new id and a
-- new serial, a provincial invoice split into up to five, and several invoices of one patient
-- merged into one. Each entry is one unit under the invoices' locks; the desk commits it before
-- anything prints, and prints the serial the entry returns.

-- The state an invoice must stand in to be reprinted, split or merged: the message, or null.
create function kv_sf_invoice_refusal(o SF_PJSYQK) returns varchar
language sql stable as $$
    select case when o.PJH000 is null then '系统查找不到满足条件的发票记录！'
                when o.NEWPJH is not null or o.ZFBZ00 <> '0' or o.PJZT00 <> '0'
                    then '该发票已经补打、拆分、合并或作废,请重新查找该发票!'
                when o.BRZJE0 < 0 then '发票的总金额为负数,系统自动不打印该发票!'
                when o.BRZJE0 = 0 then '发票的总金额为零,系统自动不打印该发票!' end
$$;
CALL kv_grant('kv_sf_invoice_refusal', 'owner');

-- Only the cashier who printed an invoice puts it out again, while SF_MZFPPDSFXYBR is "Y": by
-- operator number, so two cashiers of one name stay apart.
create function kv_sf_owner_refusal(o SF_PJSYQK, p_op numeric) returns varchar
language sql stable as $$
    select case when upper(SF_XT_GETCS('SF_MZFPPDSFXYBR', 'Y')) = 'Y' and o.CZY000 is distinct from p_op
                then '发票补打应该由该发票的所有人补打,您的身份不合法!' end
$$;
CALL kv_grant('kv_sf_owner_refusal', 'owner');

-- A new use row `p_new` of operator `p_op` carrying invoice `p_old` whole (amounts, payment parts,
-- hand-in, lines), printed now; CFYPJH links it to the old one. No serial yet.
create function kv_sf_copy_invoice(p_old numeric, p_new numeric, p_op numeric, p_name varchar) returns void
language sql as $$
    insert into SF_PJSYQK (PJH000, PLBH00, PLMC00, XJJE00, FZPJH0, BRID00, GHH000, BRZJE0, ZFJE00, JZJE00, GFJE00,
                           JMJE00, GRZHZF, SBGRZH, TCJJZF, SBTCJJ, SBZFE0, BJZFE0, YBZHYE, XJFKJE, ZZFK00, TSBZBH,
                           CZY000, CZYXM0, SFDY00, DYRQ00, DYSJ00, XM0000, XB0000, ZZJE00, YHKJE0, DZQBJE, XSRQ00,
                           FPDYRQ, FPDYSJ, PJZT00, JJZFE0, YLZFJE, CFDXJE, GWYBZ0, YBXJZF, SYBXZF, FYBJE0, BCKBCS,
                           QYXX00, CFYPJH, JKDID0)
    select p_new, o.PLBH00, o.PLMC00, o.XJJE00, o.FZPJH0, o.BRID00, o.GHH000, o.BRZJE0, o.ZFJE00, o.JZJE00, o.GFJE00,
           o.JMJE00, o.GRZHZF, o.SBGRZH, o.TCJJZF, o.SBTCJJ, o.SBZFE0, o.BJZFE0, o.YBZHYE, o.XJFKJE, o.ZZFK00, o.TSBZBH,
           p_op, p_name, 'Y', to_char(sysdate(), 'YYYYMMDD'), to_char(sysdate(), 'HH24:MI:SS'), o.XM0000, o.XB0000,
           o.ZZJE00, o.YHKJE0, o.DZQBJE, o.XSRQ00, to_char(sysdate(), 'YYYYMMDD'), to_char(sysdate(), 'HH24:MI:SS'), '0',
           o.JJZFE0, o.YLZFJE, o.CFDXJE, o.GWYBZ0, o.YBXJZF, o.SYBXZF, o.FYBJE0, o.BCKBCS, o.QYXX00, o.PJH000,
           o.JKDID0  -- a reprint brings in no money of its own: handed in stays handed in
      from SF_PJSYQK o where o.PJH000 = p_old;
    insert into SF_PJSYMX (PJH000, XMBH00, XMMC00, XMJE00, ZFBL00, QZFJE0)
    select p_new, XMBH00, XMMC00, XMJE00, ZFBL00, QZFJE0 from SF_PJSYMX where PJH000 = p_old;
    -- the statement reprints kept for the old invoice belong to the new one
    update SF_PJSYQK set FZPJH0 = p_new where PLBH00 = 11 and FZPJH0 = p_old;
$$;
CALL kv_grant('kv_sf_copy_invoice', 'owner');

-- An invoice printed at a desk put out again (the reprint kind "1" of SP_SF_FPBD00_REG000 for an
-- invoice of a desk operator): under its lock it must stand valid with a total above zero and, by
-- SF_MZFPPDSFXYBR, be the session operator's own; the new invoice carries it whole under a serial
-- of the operator's book (AS_YJJXH0 a hint), the old one is kept as void.
create procedure kv_sf_reissue_desk(p_pjh numeric, p_typed varchar, p_op numeric, p_czyxm varchar,
                                    inout AD_NEWPJH numeric, inout AS_YHMSG0 varchar, inout AS_SYSMSG varchar)
language plpgsql as $$
declare
    o SF_PJSYQK;
    v_new numeric;
    v_serial varchar;
begin
    perform kv_require_module('Action_FY_FP');
    AS_YHMSG0 := kv_invoice_operator_refusal(p_op, p_czyxm, '补打');
    if AS_YHMSG0 is not null then
        return;
    end if;
    -- a second desk reprinting the same invoice waits here and then finds it reprinted
    select * into o from SF_PJSYQK where PJH000 = p_pjh for update;
    AS_YHMSG0 := coalesce(kv_sf_invoice_refusal(o), kv_sf_owner_refusal(o, p_op));
    if AS_YHMSG0 is not null then
        AS_SYSMSG := concat('SP_SF_FPBD00_REG000: AD_PJH000=', coalesce(p_pjh::text, 'null'), ' PJZT00=', o.PJZT00,
                            ' NEWPJH=', coalesce(o.NEWPJH::text, ''), ' CZY000=', coalesce(o.CZY000::text, ''));
        return;
    end if;
    begin
        v_new := nextval('SQ_SF_PJSYQK_PJH000');
        perform kv_sf_copy_invoice(o.PJH000, v_new, p_op, p_czyxm);
        v_serial := kv_sf_take_invoice_serial(p_op, v_new, p_typed);
        update SF_PJSYQK set NEWPJH = v_new, PJZT00 = '1', ZFYY00 = concat('补打发票', coalesce(v_serial, ''))
         where PJH000 = o.PJH000;
    exception when sqlstate 'P0001' then
        AS_YHMSG0 := regexp_replace(sqlerrm, '!\*$', '');
        AS_SYSMSG := concat('SP_SF_FPBD00_REG000: ', sqlerrm);
        return;
    end;
    AD_NEWPJH := v_new;
end $$;
CALL kv_grant('kv_sf_reissue_desk', 'owner');

-- The four provincial fee groups (finance groups 31-34) of an invoice's lines, and what no group
-- holds; each with the line that carries most of it (its item and name stand for the group on a
-- split page) and the group's weighted self-pay ratio.
create function kv_sf_invoice_groups(p_pjh numeric)
returns table (GRP integer, AMOUNT numeric, XMBH00 numeric, XMMC00 varchar, ZFBL00 numeric)
language sql stable as $$
    with l as (
        select case when x.GZFPID between 31 and 34 then x.GZFPID - 30 else 5 end as grp, m.XMBH00, m.XMMC00,
               coalesce(m.XMJE00, 0) as amount, coalesce(m.ZFBL00, 1) as ratio
          from SF_PJSYMX m left join BM_FPXM00 x on x.BH0000 = m.XMBH00
         where m.PJH000 = p_pjh)
    select g.grp, g.amount, t.XMBH00, t.XMMC00,
           case when g.amount = 0 then 1 else round(g.weighted / g.amount, 4) end
      from (select grp, sum(amount) as amount, sum(amount * ratio) as weighted from l group by grp) g
      cross join lateral (select l.XMBH00, l.XMMC00 from l where l.grp = g.grp
                           order by abs(l.amount) desc, l.XMBH00 limit 1) t
$$;
CALL kv_grant('kv_sf_invoice_groups', 'owner');

-- SP_SF_FPCF00_REG000_NEW: the new invoices of a provincial invoice AD_PJH000, all in one unit:
-- pages AD_FPZS00 to AD_FPSL00 (the desk registers from 1), their amounts in AS_JE0000 as an
-- array of rows {medicine, examination, treatment, other, booked, personal, total}, the serials
-- the desk shows in AS_FPXH00 (hints), AD_YZJE00 the invoice total the desk loaded.
--   AS_SFBDFP "Y" a reprint, "N" a split after charging (page 1 is printed on the original's
--   paper), "M" view only (refused). One page: the invoice put out again whole. Several: each page
--   an invoice of its share, the payment parts given to the pages in turn (bank card first, as
--   the first page prints it).
--   AS_FPWDY0 "Y": the invoice is a reprint the reprint desk registered whose paper has not been
--   printed; one page is refused (that paper is the reprint), several record its serial void and
--   return it in AS_ZFXH00 for the cashier to take that paper out.
-- Under the invoice's lock it refuses (nothing written) an invoice reprinted, split, merged, voided
-- or changed since it was loaded, another cashier's reprint (SF_MZFPPDSFXYBR), a zero or blank
-- page, pages that do not add up field by field, and a split of an invoice not wholly paid at the
-- desk. AD_NEWPJH is the first new invoice; AS_NEWPJH and AS_PJXH00 list the new invoices and the
-- serials they were given, page by page.
create procedure SP_SF_FPCF00_REG000_NEW(
    AD_PJH000 numeric, AS_SFBDFP varchar, AD_CZY000 numeric, AS_CZYXM0 varchar, AS_SFZC00 varchar,
    AD_FPSL00 numeric, AD_FPZS00 numeric,
    inout AD_NEWPJH numeric default null, inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null,
    AS_JE0000 varchar default null, AS_FPXH00 varchar default null, AD_YZJE00 numeric default null,
    AS_FPWDY0 varchar default 'N',
    inout AS_NEWPJH varchar default null, inout AS_PJXH00 varchar default null, inout AS_ZFXH00 varchar default null)
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    v_op numeric := kv_operator_or(AD_CZY000);
    v_mode varchar := upper(trim(coalesce(AS_SFBDFP, '')));
    v_unprinted boolean := upper(trim(coalesce(AS_FPWDY0, ''))) = 'Y';
    o SF_PJSYQK;
    m numeric[];
    hints varchar[];
    n integer;
    k integer;
    j integer;
    grp record;
    orig numeric[] := array[0, 0, 0, 0, 0, 0, 0];
    sums numeric[] := array[0, 0, 0, 0, 0, 0, 0];
    v_grouped boolean;
    v_parted boolean;
    v_left numeric[];  -- payment parts left: bank card, cash, transfer, e-wallet, cash paid, transfer paid
    v_part numeric[];
    v_take numeric;
    v_rest numeric;
    v_sgn numeric;
    v_new numeric;
    v_serial varchar;
    v_book numeric;
    v_void numeric;
    ids varchar[] := '{}';
    serials varchar[] := '{}';
begin
    AD_NEWPJH := null; AS_YHMSG0 := null; AS_SYSMSG := null; AS_NEWPJH := null; AS_PJXH00 := null; AS_ZFXH00 := null;
    perform kv_require_family('charge', 'settlement', 'registration', 'refund', 'unit invoice', 'reprint');
    AS_YHMSG0 := kv_invoice_operator_refusal(v_op, AS_CZYXM0, '打印发票');
    if AS_YHMSG0 is not null then
        return;
    end if;
    if v_mode not in ('Y', 'N') then
        AS_YHMSG0 := '该窗口只能查看发票,不能打印!';
        AS_SYSMSG := concat('AS_SFBDFP=', coalesce(AS_SFBDFP, 'null'));
        return;
    end if;
    begin
        m := AS_JE0000::numeric[];
        hints := coalesce(nullif(AS_FPXH00, ''), '{}')::varchar[];
    exception when others then
        AS_YHMSG0 := '新发票的金额不是有效的数字,不能打印!';
        AS_SYSMSG := concat('SP_SF_FPCF00_REG000_NEW: ', sqlerrm);
        return;
    end;
    n := coalesce(array_length(m, 1), 0);
    if n < 1 or n > 5 or AD_FPSL00 is distinct from n or AD_FPZS00 is distinct from 1 then
        AS_YHMSG0 := '系统设置收费票据最多的张数为5张！';
        AS_SYSMSG := concat('pages=', n, ' AD_FPSL00=', coalesce(AD_FPSL00::text, 'null'), ' AD_FPZS00=',
                            coalesce(AD_FPZS00::text, 'null'));
        return;
    end if;
    if array_ndims(m) <> 2 or array_length(m, 2) <> 7 then
        AS_YHMSG0 := '每张新发票应有7项金额!';
        AS_SYSMSG := concat('AS_JE0000 dims=', array_dims(m));
        return;
    end if;
    select * into o from SF_PJSYQK where PJH000 = AD_PJH000 for update;
    AS_YHMSG0 := kv_sf_invoice_refusal(o);
    if AS_YHMSG0 is null and v_mode = 'Y' then
        AS_YHMSG0 := kv_sf_owner_refusal(o, v_op);
    end if;
    if AS_YHMSG0 is null and AD_YZJE00 is distinct from o.XJFKJE then
        AS_YHMSG0 := '该发票的金额已经改变,请重新打开发票窗口!';
    end if;
    if AS_YHMSG0 is null and v_unprinted and (n = 1 or o.CFYPJH is null) then
        AS_YHMSG0 := '该发票已经登记补打,请直接打印!';
    end if;
    if AS_YHMSG0 is null and n > 1 and (o.XJFKJE <> o.BRZJE0 or o.JKDID0 <> 0) then
        AS_YHMSG0 := '只有全部由病人支付、尚未缴款的发票才能拆分!';
    end if;
    if AS_YHMSG0 is not null then
        AS_SYSMSG := concat('SP_SF_FPCF00_REG000_NEW: AD_PJH000=', coalesce(AD_PJH000::text, 'null'), ' PJZT00=',
                            o.PJZT00, ' XJFKJE=', o.XJFKJE, ' AD_YZJE00=', coalesce(AD_YZJE00::text, 'null'));
        return;
    end if;
    for grp in select * from kv_sf_invoice_groups(o.PJH000) loop
        if grp.GRP <= 4 then
            orig[grp.GRP] := grp.AMOUNT;
        end if;
    end loop;
    orig[5] := o.JZJE00; orig[6] := o.ZFJE00; orig[7] := o.XJFKJE;
    v_grouped := orig[1] + orig[2] + orig[3] + orig[4] = orig[7];
    v_parted := orig[5] + orig[6] = orig[7];
    v_sgn := sign(o.XJFKJE);
    for k in 1..n loop
        for j in 1..7 loop
            if m[k][j] is null or m[k][j] <> round(m[k][j], 2) or abs(m[k][j]) >= 1e12 or sign(m[k][j]) = -v_sgn then
                AS_YHMSG0 := concat('[新发票', k, ']的第', j, '项金额不合法!');
                return;
            end if;
            sums[j] := sums[j] + m[k][j];
        end loop;
        if m[k][7] = 0 then
            AS_YHMSG0 := concat('打印失败，请核对[新发票', k, ']的内容，系统不允许打印空白发票！');
            return;
        end if;
        if (v_grouped and m[k][1] + m[k][2] + m[k][3] + m[k][4] <> m[k][7])
           or (v_parted and m[k][5] + m[k][6] <> m[k][7]) then
            AS_YHMSG0 := concat('[新发票', k, ']的各项金额之和与合计金额不符!');
            return;
        end if;
    end loop;
    for j in 1..7 loop
        if sums[j] <> orig[j] then
            AS_YHMSG0 := concat('收费票据打印失败！', chr(13), '新收费票据的总金额[', to_char(sums[7], 'FM9999999999990.00'),
                                '元]应该与原收费票据[', to_char(orig[7], 'FM9999999999990.00'), '元]的金额相等！', chr(13),
                                '请仔细核对后再打印！');
            AS_SYSMSG := concat('field ', j, ': ', sums[j], ' <> ', orig[j]);
            return;
        end if;
    end loop;
    begin
        if v_unprinted then
            -- the reprint's paper never went out: its serial is spoilt, kept as a recorded void
            v_void := nextval('SQ_SF_PJSYQK_PJH000');
            update SF_PJSYQK set PJXH00 = null, PJLYID = null where PJH000 = o.PJH000;
            insert into SF_PJSYQK (PJH000, FZPJH0, PLBH00, PLMC00, PJXH00, PJLYID, CZY000, CZYXM0, SFDY00, PJZT00,
                                   XM0000, ZFYY00, XSRQ00, DYRQ00, DYSJ00, JKDID0)
            values (v_void, v_void, o.PLBH00, o.PLMC00, o.PJXH00, o.PJLYID, v_op, AS_CZYXM0, 'N', '1', '票据作废',
                    '补打发票未打印即拆分', to_char(sysdate(), 'YYYYMMDD'), to_char(sysdate(), 'YYYYMMDD'),
                    to_char(sysdate(), 'HH24:MI:SS'), 0);
            AS_ZFXH00 := o.PJXH00;
        end if;
        update SF_PJSYQK set PJZT00 = case when n = 1 then '1' else '3' end,
                             ZFYY00 = case when n = 1 then '补打发票' else concat('拆分为', n, '张发票') end
         where PJH000 = o.PJH000;
        v_left := array[o.YHKJE0, o.XJJE00, o.ZZJE00, o.DZQBJE, o.XJFKJE, o.ZZFK00];
        for k in 1..n loop
            v_new := nextval('SQ_SF_PJSYQK_PJH000');
            v_serial := null; v_book := null;
            if n = 1 then
                perform kv_sf_copy_invoice(o.PJH000, v_new, v_op, AS_CZYXM0);
            else
                -- the payment parts in turn, the last page what is left
                v_part := array[0, 0, 0, 0, 0, 0];
                v_rest := m[k][7];
                for j in 1..4 loop
                    v_take := case when k = n then v_left[j]
                                   else v_sgn * least(abs(v_rest), greatest(v_sgn * v_left[j], 0)) end;
                    v_part[j] := v_take; v_left[j] := v_left[j] - v_take; v_rest := v_rest - v_take;
                end loop;
                v_part[5] := case when k = n then v_left[5] else v_sgn * least(abs(v_part[2]), greatest(v_sgn * v_left[5], 0)) end;
                v_part[6] := case when k = n then v_left[6] else v_sgn * least(abs(v_part[3]), greatest(v_sgn * v_left[6], 0)) end;
                v_left[5] := v_left[5] - v_part[5]; v_left[6] := v_left[6] - v_part[6];
                insert into SF_PJSYQK (PJH000, PLBH00, PLMC00, FZPJH0, BRID00, GHH000, BRZJE0, ZFJE00, JZJE00, GFJE00,
                                       JMJE00, YBZHYE, XJFKJE, ZZFK00, TSBZBH, CZY000, CZYXM0, SFDY00, DYRQ00, DYSJ00,
                                       XM0000, XB0000, YHKJE0, XJJE00, ZZJE00, DZQBJE, XSRQ00, FPDYRQ, FPDYSJ, PJZT00,
                                       QYXX00, BCKBCS, CFYPJH, JKDID0)
                values (v_new, o.PLBH00, o.PLMC00, o.FZPJH0, o.BRID00, o.GHH000, m[k][7], m[k][6], m[k][5],
                        case when k = 1 then o.GFJE00 else 0 end, case when k = 1 then o.JMJE00 else 0 end, o.YBZHYE,
                        v_part[5], v_part[6], o.TSBZBH, v_op, AS_CZYXM0, 'Y', to_char(sysdate(), 'YYYYMMDD'),
                        to_char(sysdate(), 'HH24:MI:SS'), o.XM0000, o.XB0000, v_part[1], v_part[2], v_part[3],
                        v_part[4], o.XSRQ00, to_char(sysdate(), 'YYYYMMDD'), to_char(sysdate(), 'HH24:MI:SS'), '0',
                        o.QYXX00, o.BCKBCS, o.PJH000, 0);
                -- one line per fee group of the page; what no group holds keeps its own line
                for grp in select * from kv_sf_invoice_groups(o.PJH000) loop
                    v_take := case when grp.GRP <= 4 then m[k][grp.GRP]
                                   when v_grouped then 0
                                   else m[k][7] - m[k][1] - m[k][2] - m[k][3] - m[k][4] end;
                    continue when v_take = 0;
                    insert into SF_PJSYMX (PJH000, XMBH00, XMMC00, XMJE00, ZFBL00)
                    values (v_new, grp.XMBH00, grp.XMMC00, v_take, grp.ZFBL00);
                end loop;
                if k = 1 then
                    update SF_PJSYQK set FZPJH0 = v_new where PLBH00 = 11 and FZPJH0 = o.PJH000;
                end if;
            end if;
            if k = 1 and v_mode = 'N' and trim(coalesce(o.PJXH00, '')) not in ('', '0') then
                -- after the charge the original's paper is still blank: the first page prints on it
                v_serial := o.PJXH00;
                v_book := o.PJLYID;
                update SF_PJSYQK set PJXH00 = null, PJLYID = null where PJH000 = o.PJH000;
                update SF_PJSYQK set PJXH00 = v_serial, PJLYID = v_book where PJH000 = v_new;
            else
                v_serial := kv_sf_take_invoice_serial(v_op, v_new, hints[k]);
            end if;
            if k = 1 then
                update SF_PJSYQK set NEWPJH = v_new where PJH000 = o.PJH000;
                AD_NEWPJH := v_new;
            end if;
            ids := ids || v_new::varchar;
            serials := serials || coalesce(v_serial, '');
        end loop;
    exception when sqlstate 'P0001' then
        -- a refusal of a page (a book used up, a typed number taken): the whole registration is undone
        AS_YHMSG0 := regexp_replace(sqlerrm, '!\*$', '');
        AS_SYSMSG := concat('SP_SF_FPCF00_REG000_NEW: ', sqlerrm);
        AD_NEWPJH := null; AS_ZFXH00 := null;
        return;
    end;
    AS_NEWPJH := array_to_string(ids, ',');
    AS_PJXH00 := array_to_string(serials, ',');
end $$;
CALL kv_grant('SP_SF_FPCF00_REG000_NEW', 'definer');

-- SP_SF_FPHBDY: the invoices AS_PJH000 (ids, comma-separated, at least two) of one patient merged
-- into the new invoice AD_NEWPJH (an id the desk took from SQ_SF_PJSYQK_PJH000), in one unit: each
-- locked (in id order, so two desks merging the same invoices wait for each other), each refused
-- unless valid with a total above zero, all of one patient and one hand-in. The new invoice sums
-- their amounts and lines under a serial of the operator's book (AS_PJXH00 a hint, blank or "0"
-- none); the merged ones are kept in state "2" pointing to it. The serial given comes back in
-- AS_XPJXH0.
create procedure SP_SF_FPHBDY(AD_NEWPJH numeric, AS_PJXH00 varchar, AS_PJH000 varchar, AD_CZY000 numeric,
                              AS_CZYXM0 varchar, inout AS_YHMSG0 varchar default null,
                              inout AS_SYSMSG varchar default null, inout AS_XPJXH0 varchar default null)
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    v_op numeric := kv_operator_or(AD_CZY000);
    ids numeric[];
    o SF_PJSYQK;
    f SF_PJSYQK;
    v_id numeric;
    v_serial varchar;
begin
    AS_YHMSG0 := null; AS_SYSMSG := null; AS_XPJXH0 := null;
    perform kv_require_module('Action_FY_FP', 'Action_FY_ZZJSFPDY');
    AS_YHMSG0 := kv_invoice_operator_refusal(v_op, AS_CZYXM0, '合并打印');
    if AS_YHMSG0 is not null then
        return;
    end if;
    if coalesce(AS_PJH000, '') !~ '^[0-9]{1,14}(,[0-9]{1,14})*$' then
        AS_YHMSG0 := '非法操作,请先选择要合并打印的发票!';
        AS_SYSMSG := concat('AS_PJH000=', coalesce(AS_PJH000, 'null'));
        return;
    end if;
    ids := string_to_array(AS_PJH000, ',')::numeric[];
    if (select count(distinct x) from unnest(ids) x) < 2 or array_length(ids, 1) <> (select count(distinct x) from unnest(ids) x) then
        AS_YHMSG0 := '非法操作,合并打印的发票的数量至少要在两张发票以上!';
        return;
    end if;
    if AD_NEWPJH is null or exists (select 1 from SF_PJSYQK where PJH000 = AD_NEWPJH) then
        AS_YHMSG0 := '新发票号已经使用,请重新合并!';
        AS_SYSMSG := concat('AD_NEWPJH=', coalesce(AD_NEWPJH::text, 'null'));
        return;
    end if;
    for v_id in select x from unnest(ids) x order by x loop
        select * into o from SF_PJSYQK where PJH000 = v_id for update;
        AS_YHMSG0 := kv_sf_invoice_refusal(o);
        if AS_YHMSG0 is not null then
            AS_YHMSG0 := concat('发票[', v_id, ']', AS_YHMSG0);
            return;
        end if;
    end loop;
    select * into f from SF_PJSYQK where PJH000 = ids[1];
    if exists (select 1 from SF_PJSYQK q where q.PJH000 = any (ids)
                and (q.BRID00 is distinct from f.BRID00 or q.JKDID0 is distinct from f.JKDID0
                     or q.PLBH00 is distinct from f.PLBH00)) then
        AS_YHMSG0 := '被合并的发票应该是同一个人的发票,请重新选择发票进行合并!';
        AS_SYSMSG := concat('BRID00=', f.BRID00);
        return;
    end if;
    begin
        insert into SF_PJSYQK (PJH000, PLBH00, PLMC00, FZPJH0, BRID00, GHH000, XM0000, XB0000, TSBZBH, QYXX00, XSRQ00,
                               BRZJE0, ZFJE00, JZJE00, GFJE00, JMJE00, GRZHZF, SBGRZH, TCJJZF, SBTCJJ, SBZFE0, BJZFE0,
                               YBZHYE, XJFKJE, ZZFK00, XJJE00, ZZJE00, YHKJE0, DZQBJE, JJZFE0, YLZFJE, CFDXJE, GWYBZ0,
                               YBXJZF, SYBXZF, FYBJE0, CZY000, CZYXM0, SFDY00, DYRQ00, DYSJ00, FPDYRQ, FPDYSJ, PJZT00,
                               JKDID0, CFYPJH)
        select AD_NEWPJH, f.PLBH00, f.PLMC00, f.FZPJH0, f.BRID00, f.GHH000, f.XM0000, f.XB0000, f.TSBZBH, f.QYXX00,
               f.XSRQ00, sum(BRZJE0), sum(ZFJE00), sum(JZJE00), sum(GFJE00), sum(JMJE00), sum(GRZHZF), sum(SBGRZH),
               sum(TCJJZF), sum(SBTCJJ), sum(SBZFE0), sum(BJZFE0), f.YBZHYE, sum(XJFKJE), sum(ZZFK00), sum(XJJE00),
               sum(ZZJE00), sum(YHKJE0), sum(DZQBJE), sum(JJZFE0), sum(YLZFJE), sum(CFDXJE), sum(GWYBZ0), sum(YBXJZF),
               sum(SYBXZF), sum(FYBJE0), v_op, AS_CZYXM0, 'Y', to_char(sysdate(), 'YYYYMMDD'),
               to_char(sysdate(), 'HH24:MI:SS'), to_char(sysdate(), 'YYYYMMDD'), to_char(sysdate(), 'HH24:MI:SS'), '0',
               f.JKDID0, f.PJH000
          from SF_PJSYQK where PJH000 = any (ids);
        insert into SF_PJSYMX (PJH000, XMBH00, XMMC00, XMJE00, ZFBL00, QZFJE0)
        select AD_NEWPJH, XMBH00, XMMC00, sum(XMJE00), ZFBL00, sum(QZFJE0)
          from SF_PJSYMX where PJH000 = any (ids) group by XMBH00, XMMC00, ZFBL00;
        v_serial := kv_sf_take_invoice_serial(v_op, AD_NEWPJH, AS_PJXH00);
        update SF_PJSYQK set PJZT00 = '2', NEWPJH = AD_NEWPJH, ZFYY00 = concat('合并打印为发票', AD_NEWPJH)
         where PJH000 = any (ids);
        update SF_PJSYQK set FZPJH0 = AD_NEWPJH where PLBH00 = 11 and FZPJH0 = any (ids);
    exception when sqlstate 'P0001' then
        AS_YHMSG0 := regexp_replace(sqlerrm, '!\*$', '');
        AS_SYSMSG := concat('SP_SF_FPHBDY: ', sqlerrm);
        return;
    end;
    AS_XPJXH0 := v_serial;
end $$;
CALL kv_grant('SP_SF_FPHBDY', 'definer');
