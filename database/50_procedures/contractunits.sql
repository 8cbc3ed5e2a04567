-- The check-up units' invoices: printing one (its number, the unit's payment document) and
-- reprinting one under a new number. The caller's unit commits; a refusal writes nothing.

-- The row the check-up unit's invoice template prints an invoice from (BM_GHKSTJ under the invoice
-- id): the unit, the total, the serial and the receipt's 18 cells (06 with its parts 07 and 08, 05
-- with 17 and 18). Written anew whenever an invoice of a unit is put out under a number.
create function kv_sf_unit_invoice_row(p_pjh numeric) returns void
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    c numeric[] := array_fill(0::numeric, array[18]);
    r record;
begin
    for r in select x.MZDYXH as cell, sum(m.XMJE00) as amount
               from SF_PJSYMX m join BM_FPXM00 x on x.FPXMID = m.XMBH00
              where m.PJH000 = p_pjh and x.MZDYXH between 1 and 18
              group by x.MZDYXH loop
        c[r.cell] := r.amount;
    end loop;
    c[6] := c[6] + c[7] + c[8];
    c[5] := c[5] + c[17] + c[18];
    delete from BM_GHKSTJ where ID0000 = p_pjh;
    insert into BM_GHKSTJ (ID0000, DYID00, GHRQ00, XMHJ00, BEIZHU, GHKS01, GHKS02, GHKS03, GHKS04, GHKS05, GHKS06,
                           GHKS07, GHKS08, GHKS09, GHKS10, GHKS11, GHKS12, GHKS13, GHKS14, GHKS15, GHKS16, GHKS17,
                           GHKS18)
    select q.PJH000, q.BRID00, coalesce((select max(u.DWMC00) from BM_TYDWB0 u where u.BRID00 = q.BRID00), q.XM0000),
           q.BRZJE0, q.PJXH00, c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8], c[9], c[10], c[11], c[12], c[13], c[14],
           c[15], c[16], c[17], c[18]
      from SF_PJSYQK q where q.PJH000 = p_pjh;
end $$;
CALL kv_grant('kv_sf_unit_invoice_row', 'definer');

-- SP_SF_TJDWPJDY: prints the waiting invoice AD_TJPJH0 of settlement AD_TJJZDH for the unit whose
-- account patient is AD_BRID00. The invoice row is locked: a second desk waits and is then told it
-- is printed. Its number is the next of the operator's book (SF_PJ_TAKEINVOICENO). Unless the unit
-- pays later (AS_JZXE00 '1'), AD_DJH000 is a payment document holding the amount due as its line 1,
-- which the payment dialog replaces by the methods used. AD_PJH000 is the printed invoice.
create procedure SP_SF_TJDWPJDY(AD_BRID00 numeric, AD_TJJZDH numeric, AD_TJPJH0 numeric, AD_ZFJE00 numeric,
                                AD_CZY000 numeric, AS_CZYXM0 varchar, AS_JZXE00 varchar,
                                inout AD_PJH000 numeric default null, inout AD_DJH000 numeric default null,
                                inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null)
language plpgsql as $$
declare
    q SF_PJSYQK;
    v_no varchar;
    v_now timestamp := sysdate();
begin
    perform kv_require_module('Action_FY_DWBRPJDY');  -- the windows' menu right
    AD_PJH000 := null; AD_DJH000 := null; AS_YHMSG0 := ''; AS_SYSMSG := '';
    -- the session's operator prints, whoever the desk names
    AD_CZY000 := kv_operator_or(AD_CZY000);
    -- and under that operator's own name
    AS_CZYXM0 := coalesce((select ZWXM00 from BM_YGBM00 where YGBH00 = AD_CZY000), AS_CZYXM0);
    AS_YHMSG0 := kv_pj_operator_refusal(AD_CZY000, AS_CZYXM0, '没有该操作员,不能打印发票!');
    if AS_YHMSG0 is not null then
        AS_SYSMSG := concat('AD_CZY000=', coalesce(AD_CZY000::text, 'null'));
        return;
    end if;
    AS_YHMSG0 := '';
    if AD_ZFJE00 is null or AD_ZFJE00 < 0 then
        AS_YHMSG0 := '发票金额不能为空或负数!';
        AS_SYSMSG := concat('AD_ZFJE00=', coalesce(AD_ZFJE00::text, 'null'));
        return;
    end if;
    if length(coalesce(AS_JZXE00, '')) > 1 then
        AS_YHMSG0 := '单位记账标志只能是一个字符!';
        AS_SYSMSG := concat('AS_JZXE00=', AS_JZXE00);
        return;
    end if;
    if not exists (select 1 from BM_TYDWB0 where BRID00 = AD_BRID00) then
        AS_YHMSG0 := '该病人不是体检单位,不能打印单位发票!';
        AS_SYSMSG := concat('AD_BRID00=', coalesce(AD_BRID00::text, 'null'));
        return;
    end if;
    -- whether a payment is taken is the unit's, not the desk's, to say
    if (coalesce(trim(AS_JZXE00), '0') = '1') <> ((select coalesce(max(JZXE00), 0) from BM_TYDWB0 where BRID00 = AD_BRID00) = 1) then
        AS_YHMSG0 := '体检单位的记账标志已经改变,请重新查找!';
        AS_SYSMSG := concat('AS_JZXE00=', coalesce(AS_JZXE00, 'null'));
        return;
    end if;
    select * into q from SF_PJSYQK where PJH000 = AD_TJPJH0 for update;
    if not found or q.ZFBZ00 <> '0' or q.BRID00 is distinct from AD_BRID00
       or not exists (select 1 from sf_jzb000 j where j.JZDH00 = AD_TJJZDH and j.PJH000 = q.FZPJH0) then
        AS_YHMSG0 := '系统未找到该体检单位的发票,请重新查找!';
        AS_SYSMSG := concat('AD_TJPJH0=', coalesce(AD_TJPJH0::text, 'null'), ' AD_TJJZDH=', coalesce(AD_TJJZDH::text, 'null'));
        return;
    end if;
    if q.SFDY00 = 'Y' then
        AS_YHMSG0 := '该发票已经打印,不能重复打印!';
        AS_SYSMSG := concat('SF_PJSYQK.PJH000=', q.PJH000::text);
        return;
    end if;
    if AD_ZFJE00 is distinct from q.BRZJE0 then
        AS_YHMSG0 := '发票金额已经改变,请重新查找!';
        AS_SYSMSG := concat('BRZJE0=', q.BRZJE0::text, ' AD_ZFJE00=', coalesce(AD_ZFJE00::text, 'null'));
        return;
    end if;
    begin
        v_no := SF_PJ_TAKEINVOICENO(AD_CZY000::integer, q.PJH000);
    exception when sqlstate 'P0001' then
        AS_YHMSG0 := regexp_replace(sqlerrm, '!\*$', '');
        AS_SYSMSG := concat('SP_SF_TJDWPJDY: ', sqlerrm);
        return;
    end;
    update SF_PJSYQK
       set SFDY00 = 'Y', CZY000 = AD_CZY000, CZYXM0 = AS_CZYXM0, XJJE00 = BRZJE0, XJFKJE = BRZJE0,
           DYRQ00 = to_char(v_now, 'YYYYMMDD'), DYSJ00 = to_char(v_now, 'HH24:MI:SS'),
           FPDYRQ = to_char(v_now, 'YYYYMMDD'), FPDYSJ = to_char(v_now, 'HH24:MI:SS')
     where PJH000 = q.PJH000;
    if coalesce(trim(AS_JZXE00), '0') <> '1' then
        AD_DJH000 := nextval('SQ_SF_BRJFB0_DJH000');
        perform kv_sf_cash_line(AD_DJH000, AD_BRID00, q.BRZJE0, AD_CZY000, AS_CZYXM0, AD_TJJZDH, q.PJH000, v_no);
        update sf_jzb000 set JFDJH0 = AD_DJH000 where JZDH00 = AD_TJJZDH;
    end if;
    perform kv_sf_unit_invoice_row(q.PJH000);
    AD_PJH000 := q.PJH000;
end $$;
CALL kv_grant('SP_SF_TJDWPJDY', 'definer');

-- SP_SF_TJDWPJ_ZFFS: after the payment dialog booked a unit invoice's lines, the invoice's and the
-- settlement's amounts by method follow the lines' sums: cash (methods 1 and 5), transfer (2),
-- bank card (8). The lines themselves stay as booked.
create procedure SP_SF_TJDWPJ_ZFFS(AD_PJH000 numeric, inout AS_YHMSG0 varchar default null,
                                   inout AS_SYSMSG varchar default null)
language plpgsql as $$
declare
    q SF_PJSYQK;
    v_jzdh numeric;
    v_djh numeric;
    s record;
begin
    perform kv_require_family('unit invoice');  -- the windows' menu right
    AS_YHMSG0 := ''; AS_SYSMSG := '';
    select * into q from SF_PJSYQK where PJH000 = AD_PJH000 for update;
    select j.JZDH00, j.JFDJH0 into v_jzdh, v_djh from sf_jzb000 j where j.PJH000 = q.FZPJH0;
    if q.PJH000 is null or v_djh is null then
        AS_YHMSG0 := '系统未找到该发票的交费记录!';
        AS_SYSMSG := concat('AD_PJH000=', coalesce(AD_PJH000::text, 'null'));
        return;
    end if;
    select coalesce(sum(JFJE00) filter (where ZFFS00 not in (2, 8)), 0) as cash,
           coalesce(sum(JFJE00) filter (where ZFFS00 = 2), 0) as transfer,
           coalesce(sum(JFJE00) filter (where ZFFS00 = 8), 0) as card
      into s from SF_BRJFB0 where DJH000 = v_djh;
    update SF_PJSYQK set XJJE00 = s.cash, XJFKJE = s.cash, ZZJE00 = s.transfer, ZZFK00 = s.transfer, YHKJE0 = s.card
     where PJH000 = q.PJH000;
    update sf_jzb000 set ZZFKJE = s.transfer where JZDH00 = v_jzdh;
end $$;
CALL kv_grant('SP_SF_TJDWPJ_ZFFS', 'definer');

-- SP_SF_TJDWPJBD: reprints the printed invoice AD_PJH000 under the next number of the
-- operator's book. Only the operator who printed it may; the old paper is kept as void, linked to
-- the new one (NEWPJH). The paper is locked first: a second reprint of it waits and is then refused.
create procedure SP_SF_TJDWPJBD(AD_PJH000 numeric, AD_CZY000 numeric, AS_CZYXM0 varchar,
                                inout AD_NEWPJH numeric default null, inout AS_YHMSG0 varchar default null,
                                inout AS_SYSMSG varchar default null)
language plpgsql as $$
declare
    o SF_PJSYQK;
    v_book record;
    v_new numeric;
    v_now timestamp := sysdate();
begin
    perform kv_require_module('Action_FY_DWBRPJBD');  -- the windows' menu right
    AD_NEWPJH := null; AS_YHMSG0 := ''; AS_SYSMSG := '';
    -- the session's operator reprints, whoever the desk names
    AD_CZY000 := kv_operator_or(AD_CZY000);
    -- and under that operator's own name
    AS_CZYXM0 := coalesce((select ZWXM00 from BM_YGBM00 where YGBH00 = AD_CZY000), AS_CZYXM0);
    AS_YHMSG0 := kv_pj_operator_refusal(AD_CZY000, AS_CZYXM0, '没有该操作员,不能补打!');
    if AS_YHMSG0 is not null then
        AS_SYSMSG := concat('AD_CZY000=', coalesce(AD_CZY000::text, 'null'));
        return;
    end if;
    AS_YHMSG0 := '';
    -- any printed invoice of a settlement (the rows of vw_sf_fp0000), not only the units' own
    select * into o from SF_PJSYQK where PJH000 = AD_PJH000 for update;
    if not found or not exists (select 1 from sf_jzb000 j where j.PJH000 = o.FZPJH0) then
        AS_YHMSG0 := '系统未找到该发票,请重新查找!';
        AS_SYSMSG := concat('AD_PJH000=', coalesce(AD_PJH000::text, 'null'));
        return;
    end if;
    if o.NEWPJH is not null or o.ZFBZ00 <> '0' then
        AS_YHMSG0 := '该发票已经补打或作废,请重新查找!';
        AS_SYSMSG := concat('SF_PJSYQK.PJH000=', o.PJH000::text, ' NEWPJH=', coalesce(o.NEWPJH::text, ''));
        return;
    end if;
    if o.SFDY00 <> 'Y' then
        AS_YHMSG0 := '该发票还没有打印,不能补打!';
        return;
    end if;
    if o.CZY000 is distinct from AD_CZY000::integer then
        AS_YHMSG0 := concat('该发票原打印操作员是', coalesce((select ZWXM00 from BM_YGBM00 where YGBH00 = o.CZY000), o.CZYXM0),
                            ',只能由该操作员才能进行补打');
        AS_SYSMSG := concat('CZY000=', coalesce(o.CZY000::text, 'null'), ' AD_CZY000=', AD_CZY000::text);
        return;
    end if;
    v_new := nextval('SQ_SF_PJSYQK_PJH000');
    begin
        -- the copy stays in the settlement's invoice group (FZPJH0), so the settlement still finds it
        select * into v_book from SF_PJ_ALLOCATE(AD_CZY000::integer, 1, null, false, '没有正在使用的门诊发票，请先领用发票！',
                                                 '门诊发票已用完，请领用新的发票！', v_new, o.FZPJH0);
    exception when sqlstate 'P0001' then
        AS_YHMSG0 := regexp_replace(sqlerrm, '!\*$', '');
        AS_SYSMSG := concat('SP_SF_TJDWPJBD: ', sqlerrm);
        return;
    end;
    update SF_PJSYQK q
       set (PLBH00, PLMC00, XJJE00, BRID00, GHH000, BRZJE0, ZFJE00, JZJE00, GFJE00, JMJE00, GRZHZF, SBGRZH, TCJJZF,
            SBTCJJ, SBZFE0, BJZFE0, YBZHYE, XJFKJE, ZZFK00, TSBZBH, CZYXM0, XM0000, XB0000, ZZJE00, YHKJE0, DZQBJE, XSRQ00,
            PJZT00, JKDID0)
         = (select o.PLBH00, o.PLMC00, o.XJJE00, o.BRID00, o.GHH000, o.BRZJE0, o.ZFJE00, o.JZJE00, o.GFJE00, o.JMJE00,
                   o.GRZHZF, o.SBGRZH, o.TCJJZF, o.SBTCJJ, o.SBZFE0, o.BJZFE0, o.YBZHYE, o.XJFKJE, o.ZZFK00, o.TSBZBH,
                   AS_CZYXM0, o.XM0000, o.XB0000, o.ZZJE00, o.YHKJE0, o.DZQBJE, o.XSRQ00,
                   -- a paper handed in stays handed in: a reprint brings in no money of its own
                   o.PJZT00, o.JKDID0)
     where q.PJH000 = v_new;
    -- the new paper prints its own lines: the layouts read them by the paper's id
    insert into SF_PJSYMX (PJH000, XMBH00, XMMC00, XMJE00, ZFBL00, QZFJE0)
    select v_new, XMBH00, XMMC00, XMJE00, ZFBL00, QZFJE0 from SF_PJSYMX where PJH000 = o.PJH000;
    update SF_PJSYQK set NEWPJH = v_new, PJZT00 = '1', ZFYY00 = concat('补打发票', v_book.PJXH00)
     where PJH000 = o.PJH000;
    perform kv_sf_unit_invoice_row(v_new);
    AD_NEWPJH := v_new;
end $$;
CALL kv_grant('SP_SF_TJDWPJBD', 'definer');
