-- Corrections of fees not yet settled: the reversal prescriptions and orders written against a
-- charged prescription or order, and single fee lines of the prepayment account taken back. Each
-- entry writes a reversing fee document (CXDJH0 = the document corrected, lines CXBZ00 'C', amounts
-- zero or less) that waits for the settlement with the document it reverses, so the part the account
-- owes for them (kv_sf_account_owed) falls by the reversed cash part. Like the settlement, an entry
-- locks the account row first and then the document, and checks again under the locks that the
-- document is still unsettled, of the patient the desk shows and not corrected already. A refusal
-- comes back in AS_YHMSG0 with nothing written; the caller ends its unit. They never commit.

-- The checks every correction makes of the desk's values; null when they are in order.
create function kv_sf_correction_input_error(p_czyxm varchar, p_shrxm varchar, p_shryy varchar) returns varchar
language plpgsql as $$
declare
    l record;
begin
    if trim(coalesce(p_shryy, '')) = '' then
        return '请输入更正原因!';
    end if;
    if trim(coalesce(p_shrxm, '')) = '' then
        return '请输入审核人!';
    end if;
    l := kv_column_limits(array['SF_FYGZJL.SHRYY0', 'SF_FYGZJL.SHRXM0', 'SF_FYGZJL.CZYXM0']);
    return coalesce(kv_text_limit_error(trim(p_shryy), l.max_chars[1], '更正原因'),
                    kv_text_limit_error(trim(p_shrxm), l.max_chars[2], '审核人'),
                    kv_text_limit_error(p_czyxm, l.max_chars[3], '操作员姓名'));
end $$;
CALL kv_grant('kv_sf_correction_input_error', 'definer');

-- Locks the account of the document (when it has one) and then the document, and checks it under
-- the locks; a refusal, or '' when the caller may go on (the document stays locked).
create function kv_sf_correction_lock(p_djh numeric, p_brid numeric) returns varchar
language plpgsql as $$
declare
    v_brid numeric;
    v_lb integer;
    v_jzdh numeric;
begin
    select BRID00, JFLBID into v_brid, v_lb from SF_BRFY00 where DJH000 = p_djh;
    if not found then
        return concat('费用单据', coalesce(p_djh::text, ''), '不存在!');
    end if;
    if p_brid is not null and v_brid is distinct from p_brid then
        return '该费用不是当前病人的费用,不能更正!';
    end if;
    if coalesce(v_lb, 0) <> 0 then
        perform 1 from SF_BRZHXX where BRID00 = v_brid and JFLBID = v_lb for update;
    end if;
    select JZDH00 into v_jzdh from SF_BRFY00 where DJH000 = p_djh for update;
    if not kv_sf_is_unsettled(p_djh) then
        return '该费用已经结算,不能更正,请刷新后再试!';
    end if;
    return '';
end $$;
CALL kv_grant('kv_sf_correction_lock', 'definer');

-- The reversing document's header over the lines written under `p_new`, and its record.
create function kv_sf_correction_close(p_kind varchar, p_key numeric, p_doc numeric, p_new numeric, p_xm varchar,
                                       p_czy numeric, p_czyxm varchar, p_czyks numeric, p_shrxm varchar,
                                       p_shryy varchar) returns numeric
language plpgsql as $$
declare
    d SF_BRFY00%rowtype;
    v_total numeric;
    v_now timestamp := sysdate();
begin
    select * into d from SF_BRFY00 where DJH000 = p_doc;
    select coalesce(sum(HJJE00), 0) into v_total from SF_FYMX00 where DJH000 = p_new;
    insert into SF_BRFY00 (DJH000, BRID00, JZDH00, MZID00, HJJE00, MZH000, JFLBID, CZRQ00, CZSJ00, YBDJH0, XM0000, BRFB00,
                           JFLBMC, CZY000, CZYXM0, CZYKS0, CXDJH0)
    values (p_new, d.BRID00, 0, d.MZID00, v_total, d.MZH000, d.JFLBID, to_char(v_now, 'YYYYMMDD'),
            to_char(v_now, 'HH24:MI:SS'), d.YBDJH0, coalesce(nullif(trim(p_xm), ''), d.XM0000), d.BRFB00,
            d.JFLBMC, p_czy, p_czyxm, p_czyks, d.DJH000);
    insert into SF_FYGZJL (GZLX00, YDJH00, CXDJH0, DJH000, BRID00, HJJE00, CZY000, CZYXM0, CZYKS0, SHRXM0, SHRYY0,
                           CZRQ00, CZSJ00)
    values (p_kind, p_key, d.DJH000, p_new, d.BRID00, v_total, p_czy, p_czyxm, p_czyks, trim(p_shrxm),
            trim(p_shryy), to_char(v_now, 'YYYYMMDD'), to_char(v_now, 'HH24:MI:SS'));
    return v_total;
end $$;
CALL kv_grant('kv_sf_correction_close', 'owner');

-- The reversal prescriptions p_rev of prescription p_cf, as a correction or a refund (p_what) takes
-- them: each quantity negative, and no drug taken back beyond what the prescription and its
-- reversals taken so far leave. '' or the refusal.
create function kv_sf_reversal_prescriptions_error(p_cf numeric, p_rev numeric[], p_what varchar) returns varchar
language sql stable as $$
    select case
        when exists (select 1 from YF_MZCFMX where CFLSH0 = any (p_rev) and ypzsl0 >= 0) then '冲销处方的数量必须为负数!'
        when exists (select 1
                       from (select m.YPNM00, sum(m.ypzsl0) as qty from YF_MZCFMX m
                              where m.CFLSH0 = p_cf
                                 or m.CFLSH0 = any (p_rev)
                                 or m.CFLSH0 in (select x.CFLSH0 from YF_MZCF00 x where x.BCCFH0 = p_cf and x.DJH000 <> 0)
                              group by m.YPNM00) q
                      where q.qty < 0) then concat('冲销数量超过了原处方的数量,不能', p_what, '!')
        else '' end
$$;
CALL kv_grant('kv_sf_reversal_prescriptions_error', 'owner');

-- The same of the reversal orders p_rev of order p_yj.
create function kv_sf_reversal_orders_error(p_yj numeric, p_rev numeric[], p_what varchar) returns varchar
language sql stable as $$
    select case
        when exists (select 1 from YJ_YWMX00 where YJDJH0 = any (p_rev) and XMSL00 >= 0) then '冲销医技单的数量必须为负数!'
        when exists (select 1
                       from (select m.SFDM00, sum(m.XMSL00) as qty from YJ_YWMX00 m
                              where m.YJDJH0 = p_yj
                                 or m.YJDJH0 = any (p_rev)
                                 or m.YJDJH0 in (select x.YJDJH0 from YJ_YW0000 x where x.CXDJH0 = p_yj and x.SFDJH0 <> 0)
                              group by m.SFDM00) q
                      where q.qty < 0) then concat('冲销数量超过了原医技单的数量,不能', p_what, '!')
        else '' end
$$;
CALL kv_grant('kv_sf_reversal_orders_error', 'owner');

-- The fee lines of the reversal prescriptions p_rev on document p_new, after its last line; their
-- total.
create function kv_sf_reversal_prescription_lines(p_new numeric, p_rev numeric[]) returns numeric
language plpgsql as $$
declare
    v_xh integer;
    v_total numeric := 0;
    r record;
begin
    select coalesce(max(XH0000), 0) into v_xh from SF_FYMX00 where DJH000 = p_new;
    for r in
        select m.CFID00, m.CFLSH0, m.YPNM00, m.YPMC00, m.YPGG00, m.CFDW00, m.LSDJ00, m.ypzsl0, m.GFBL00, m.ZFBL00,
               m.FPXMID, round(m.LSDJ00 * m.ypzsl0, 2) as a
          from YF_MZCFMX m where m.CFLSH0 = any (p_rev) order by m.CFLSH0, m.CFID00
    loop
        v_xh := v_xh + 1;
        v_total := v_total + r.a;
        insert into SF_FYMX00 (DJH000, XMBH00, HJJE00, XH0000, ZFBL00, CXBZ00, XMMC00, XMGG00, XMDW00, XMDJ00, XMSL00,
                               ZFJE00, JZJE00, GFJE00, SFYDJ0, FPXMID, YDJLX0, YDJH00, YDJID0)
        values (p_new, r.YPNM00, r.a, v_xh, r.ZFBL00, 'C', r.YPMC00, r.YPGG00, r.CFDW00, r.LSDJ00, r.ypzsl0,
                r.a - round(r.a * coalesce(r.GFBL00, 0), 2), 0, round(r.a * coalesce(r.GFBL00, 0), 2), '0', r.FPXMID,
                '0', r.CFLSH0, r.CFID00);
    end loop;
    return v_total;
end $$;
CALL kv_grant('kv_sf_reversal_prescription_lines', 'owner');

-- The fee lines of the reversal orders p_rev on document p_new, after its last line; their total.
create function kv_sf_reversal_order_lines(p_new numeric, p_rev numeric[]) returns numeric
language plpgsql as $$
declare
    v_xh integer;
    v_total numeric := 0;
    r record;
begin
    select coalesce(max(XH0000), 0) into v_xh from SF_FYMX00 where DJH000 = p_new;
    for r in
        select m.ID0000, m.YJDJH0, m.SFDM00, i.XMMC00, i.GG0000, i.DW0000, m.XMDJ00, m.XMSL00, m.ZFBL00, m.GFBL00,
               i.MZFPID, w.YJKS00, w.ZXR000, round(m.XMDJ00 * m.XMSL00, 2) as a
          from YJ_YWMX00 m join YJ_YW0000 w on w.YJDJH0 = m.YJDJH0 left join BM_YYSFXM i on i.SFXMID = m.SFDM00
         where m.YJDJH0 = any (p_rev) order by m.YJDJH0, m.ID0000
    loop
        v_xh := v_xh + 1;
        v_total := v_total + r.a;
        insert into SF_FYMX00 (DJH000, XMBH00, HJJE00, XH0000, ZFBL00, CXBZ00, XMMC00, XMGG00, XMDW00, XMDJ00, XMSL00,
                               ZFJE00, JZJE00, GFJE00, ZXKS00, ZXYS00, SFYDJ0, FPXMID, YDJLX0, YDJH00, YDJID0)
        values (p_new, r.SFDM00, r.a, v_xh, r.ZFBL00, 'C', r.XMMC00, r.GG0000, r.DW0000, r.XMDJ00, r.XMSL00,
                r.a - round(r.a * coalesce(r.GFBL00, 0), 2), 0, round(r.a * coalesce(r.GFBL00, 0), 2), r.YJKS00,
                r.ZXR000, '0', r.MZFPID, '1', r.YJDJH0, r.ID0000);
    end loop;
    return v_total;
end $$;
CALL kv_grant('kv_sf_reversal_order_lines', 'owner');

-- SP_SF_BRTF00_CFD000: the reversal prescriptions written against prescription AS_CFLSH0, all of
-- them together. Their quantities are negative and, with the reversals corrected before, take back
-- no more of a drug than the prescription holds.
create procedure SP_SF_BRTF00_CFD000(AS_CFLSH0 varchar, AD_CZY000 numeric, AS_CZYXM0 varchar, AD_CZYKS0 numeric,
                                     AS_SHRXM0 varchar, AS_SHRYY0 varchar,
                                     inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null,
                                     AD_BRID00 numeric default null)
language plpgsql as $$
declare
    v_cf numeric;
    c YF_MZCF00%rowtype;
    v_msg varchar;
    v_new numeric;
    v_rev numeric[];
begin
    AD_CZY000 := kv_operator_or(AD_CZY000);  -- the session's operator, whatever the caller names
    perform kv_require_module('Action_FY_TF');
    AS_YHMSG0 := ''; AS_SYSMSG := '';
    AS_YHMSG0 := coalesce(kv_sf_correction_input_error(AS_CZYXM0, AS_SHRXM0, AS_SHRYY0), '');
    if AS_YHMSG0 <> '' then return; end if;
    if trim(coalesce(AS_CFLSH0, '')) !~ '^[0-9]{1,14}$' then
        AS_YHMSG0 := '处方号不正确!'; AS_SYSMSG := coalesce(AS_CFLSH0, ''); return;
    end if;
    v_cf := trim(AS_CFLSH0)::numeric;
    select * into c from YF_MZCF00 where CFLSH0 = v_cf;
    if not found or c.DJH000 = 0 then
        AS_YHMSG0 := concat('处方', v_cf, '未收费,不能更正!'); return;
    end if;
    v_msg := kv_sf_correction_lock(c.DJH000, AD_BRID00);
    if v_msg <> '' then
        AS_YHMSG0 := v_msg; AS_SYSMSG := concat('CFLSH0=', v_cf); return;
    end if;
    select array_agg(d.CFLSH0 order by d.CFLSH0) into v_rev
      from (select CFLSH0 from YF_MZCF00
             where BCCFH0 = v_cf and GHH000 is not distinct from c.GHH000 and CFZT00 in ('0', '5') and DJH000 = 0
             order by CFLSH0 for update) d;
    if v_rev is null then
        AS_YHMSG0 := concat('处方', v_cf, '没有待更正的冲销处方,可能已经更正!'); return;
    end if;
    AS_YHMSG0 := kv_sf_reversal_prescriptions_error(v_cf, v_rev, '更正');
    if AS_YHMSG0 <> '' then
        AS_SYSMSG := array_to_string(v_rev, ','); return;
    end if;
    v_new := nextval('SQ_SF_BRFY00_DJH000');
    perform kv_sf_reversal_prescription_lines(v_new, v_rev);
    update YF_MZCF00 set DJH000 = v_new where CFLSH0 = any (v_rev);
    perform kv_sf_correction_close('0', v_cf, c.DJH000, v_new, null, AD_CZY000, AS_CZYXM0, AD_CZYKS0, AS_SHRXM0,
                                   AS_SHRYY0);
end $$;
CALL kv_grant('SP_SF_BRTF00_CFD000', 'definer');

-- SP_SF_YJGZ00_YJD000: the reversal orders written against order AD_CXDJH0, all of them together;
-- their quantities are negative.
create procedure SP_SF_YJGZ00_YJD000(AD_CXDJH0 numeric, AD_CZY000 numeric, AS_CZYXM0 varchar, AD_CZYKS0 numeric,
                                     AS_SHRXM0 varchar, AS_SHRYY0 varchar,
                                     inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null,
                                     AD_BRID00 numeric default null)
language plpgsql as $$
declare
    o YJ_YW0000%rowtype;
    v_msg varchar;
    v_new numeric;
    v_rev numeric[];
begin
    AD_CZY000 := kv_operator_or(AD_CZY000);  -- the session's operator, whatever the caller names
    perform kv_require_module('Action_FY_TF');
    AS_YHMSG0 := ''; AS_SYSMSG := '';
    AS_YHMSG0 := coalesce(kv_sf_correction_input_error(AS_CZYXM0, AS_SHRXM0, AS_SHRYY0), '');
    if AS_YHMSG0 <> '' then return; end if;
    select * into o from YJ_YW0000 where YJDJH0 = AD_CXDJH0;
    if not found or o.SFDJH0 = 0 then
        AS_YHMSG0 := concat('医技单', coalesce(AD_CXDJH0::text, ''), '未收费,不能更正!'); return;
    end if;
    v_msg := kv_sf_correction_lock(o.SFDJH0, AD_BRID00);
    if v_msg <> '' then
        AS_YHMSG0 := v_msg; AS_SYSMSG := concat('YJDJH0=', AD_CXDJH0); return;
    end if;
    select array_agg(d.YJDJH0 order by d.YJDJH0) into v_rev
      from (select YJDJH0 from YJ_YW0000
             where CXDJH0 = AD_CXDJH0 and ZYHGHH is not distinct from o.ZYHGHH and SFDJH0 = 0
             order by YJDJH0 for update) d;
    if v_rev is null then
        AS_YHMSG0 := concat('医技单', AD_CXDJH0, '没有待更正的冲销单,可能已经更正!'); return;
    end if;
    AS_YHMSG0 := kv_sf_reversal_orders_error(AD_CXDJH0, v_rev, '更正');
    if AS_YHMSG0 <> '' then
        AS_SYSMSG := array_to_string(v_rev, ','); return;
    end if;
    v_new := nextval('SQ_SF_BRFY00_DJH000');
    perform kv_sf_reversal_order_lines(v_new, v_rev);
    update YJ_YW0000 set SFDJH0 = v_new where YJDJH0 = any (v_rev);
    perform kv_sf_correction_close('1', AD_CXDJH0, o.SFDJH0, v_new, null, AD_CZY000, AS_CZYXM0, AD_CZYKS0, AS_SHRXM0,
                                   AS_SHRYY0);
end $$;
CALL kv_grant('SP_SF_YJGZ00_YJD000', 'definer');

-- SP_SF_BRTF00_REG000: one fee line of an unsettled prepayment-account document, priced from the
-- item master, taken back whole: the line becomes 'B' (reversed) and its negated copy 'C' goes on
-- the reversing document.
create procedure SP_SF_BRTF00_REG000(AD_FYMXID numeric, AD_DJH000 numeric, AS_XM0000 varchar, AS_XB0000 varchar,
                                     AD_CZY000 numeric, AS_CZYXM0 varchar, AD_CZYKS0 numeric,
                                     AS_SHRXM0 varchar, AS_SHRYY0 varchar,
                                     inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null,
                                     AD_BRID00 numeric default null)
language plpgsql as $$
declare
    m SF_FYMX00%rowtype;
    v_msg varchar;
    v_new numeric;
begin
    AD_CZY000 := kv_operator_or(AD_CZY000);  -- the session's operator, whatever the caller names
    perform kv_require_module('Action_FY_TF');
    AS_YHMSG0 := ''; AS_SYSMSG := '';
    AS_YHMSG0 := coalesce(kv_sf_correction_input_error(AS_CZYXM0, AS_SHRXM0, AS_SHRYY0),
                          kv_text_error(AS_XM0000, 'SF_BRFY00.XM0000', '病人姓名'), '');
    if AS_YHMSG0 <> '' then return; end if;
    v_msg := kv_sf_correction_lock(AD_DJH000, AD_BRID00);
    if v_msg <> '' then
        AS_YHMSG0 := v_msg; AS_SYSMSG := concat('MXID00=', coalesce(AD_FYMXID::text, '')); return;
    end if;
    if (select JFLBID from SF_BRFY00 where DJH000 = AD_DJH000) is distinct from 1 then
        AS_YHMSG0 := '只能更正预交金账户的费用!'; return;
    end if;
    select * into m from SF_FYMX00 where MXID00 = AD_FYMXID and DJH000 = AD_DJH000 for update;
    if not found then
        AS_YHMSG0 := '该费用明细不存在!'; AS_SYSMSG := concat('MXID00=', coalesce(AD_FYMXID::text, '')); return;
    end if;
    if coalesce(m.CXBZ00, 'Z') <> 'Z' then
        AS_YHMSG0 := '该费用已经更正,不能重复更正!'; return;
    end if;
    if coalesce(m.SFYDJ0, '') <> '1' then
        AS_YHMSG0 := '该费用不是收费处登记的费用,不能更正!'; return;
    end if;
    v_new := nextval('SQ_SF_BRFY00_DJH000');
    perform kv_sf_fee_line_reversal(AD_FYMXID, v_new, 1);
    perform kv_sf_correction_close('2', AD_FYMXID, AD_DJH000, v_new, AS_XM0000, AD_CZY000, AS_CZYXM0, AD_CZYKS0,
                                   AS_SHRXM0, AS_SHRYY0);
end $$;
CALL kv_grant('SP_SF_BRTF00_REG000', 'definer');
