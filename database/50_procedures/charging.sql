-- The outpatient charge: the walk-in patient, the fee document with its typed lines, the
-- prescriptions and orders charged under it, the fee header, and for a cash patient the payment
-- record, the settlement with its detail and invoice, and the insured result. Each procedure stays
-- callable alone; SP_SF_MZSF00_SAVE runs them as the steps of one save and names a failing one. The
-- rows a procedure writes and a later one completes (the header, the settlement, its payment line
-- and invoice) are written by shared functions, once and complete when the save runs the steps.
-- Rows are locked late and in one order: the documents (by number, each row before its lines), the
-- account row of an account patient, the registration-fee documents, the invoice book; the payment
-- lines that follow in the same unit lock the prepayment account they take from last.

-- A failure of a step, raised so that the entry's handler undoes every step before it.
create function kv_sf_step_failed(p_step varchar, p_msg varchar, p_sys varchar) returns void
language plpgsql as $$
begin
    raise exception using errcode = 'KV002', message = coalesce(p_msg, ''),
                          detail = coalesce(p_sys, ''), hint = coalesce(p_step, '');
end $$;
CALL kv_grant('kv_sf_step_failed', 'definer');

-- SP_SF_BRXXB0_ADD000: the master row of a walk-in patient. A walk-in without a record number
-- ("0" or blank) is kept without one: record numbers are unique, and every such walk-in has "0".
create procedure SP_SF_BRXXB0_ADD000(AD_CZY000 numeric, AS_BRXM00 varchar, AS_BRXB00 varchar, AS_BRBLH0 varchar,
                                     inout AD_BRID00 numeric default null,
                                     inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null)
language plpgsql as $$
begin
    AD_CZY000 := kv_operator_or(AD_CZY000);  -- the session's operator, whatever the caller names
    AS_YHMSG0 := ''; AS_SYSMSG := ''; AD_BRID00 := 0;
    if trim(coalesce(AS_BRXM00, '')) = '' then
        AS_YHMSG0 := '病人姓名不能为空！'; return;
    end if;
    AS_YHMSG0 := coalesce(kv_patient_text_error(AS_BRXM00, AS_BRXB00, null, null, null, null, null, null, null, null, null, null),
                          kv_text_error(trim(AS_BRBLH0), 'BM_BRXXB0.BRBLH0', '病历号'), '');
    if AS_YHMSG0 <> '' then
        return;
    end if;
    if trim(coalesce(AS_BRBLH0, '')) not in ('', '0') and exists (select 1 from BM_BRXXB0 where BRBLH0 = trim(AS_BRBLH0)) then
        AS_YHMSG0 := '病人病历号已经存在,请重新输入!'; return;
    end if;
    AD_BRID00 := nextval('SQ_BM_BRXXB0_BRID00');
    insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, FBBH00, YBLB00, YBID00, YBKH00)
    values (AD_BRID00, nullif(nullif(trim(AS_BRBLH0), ''), '0'), trim(AS_BRXM00), trim(coalesce(AS_BRXB00, '')),
            1, '0', '0', '0');
end $$;
CALL kv_grant('SP_SF_BRXXB0_ADD000', 'owner');  -- a step of the charge's entries, which ask the right

-- The typed rows of a save (JSON) in their order, each with its item as the item's key finds it
-- (lateral: never a pass over every item to hash them): the rows kv_sf_typed_lines checks and writes.
create function kv_sf_typed_rows(p_rows json)
returns table (xmbh bigint, xmmc varchar, xmgg varchar, xmdw varchar, xmdj numeric, xmsl numeric, hjje numeric,
               zfje numeric, jzje numeric, gfje numeric, qzfje numeric, kdks numeric, kdys numeric, zxks numeric,
               zxys numeric, sfydj varchar, zfbl varchar, n bigint, unknown boolean, item_name varchar, mzfpid integer)
language sql stable as $$
    select r.*, i.SFXMID is null, i.XMMC00, i.MZFPID
      from rows from (json_to_recordset(p_rows)
                      as (xmbh bigint, xmmc varchar, xmgg varchar, xmdw varchar, xmdj numeric, xmsl numeric,
                          hjje numeric, zfje numeric, jzje numeric, gfje numeric, qzfje numeric, kdks numeric,
                          kdys numeric, zxks numeric, zxys numeric, sfydj varchar, zfbl varchar))
           with ordinality as r(xmbh, xmmc, xmgg, xmdw, xmdj, xmsl, hjje, zfje, jzje, gfje, qzfje, kdks, kdys, zxks, zxys,
                                sfydj, zfbl, n)
      left join lateral (select i.SFXMID, i.XMMC00, i.MZFPID from BM_YYSFXM i where i.SFXMID = r.xmbh) i on true
$$;
CALL kv_grant('kv_sf_typed_rows', 'owner');

-- The typed lines of a fee document (JSON, the save's AS_ROWS), numbered after the lines it holds,
-- in one statement: every item must exist, every line's price, quantity and parts be zero or more,
-- its amount their product and its parts add up to it, else the first such line's message comes
-- back and nothing is written. Typed lines are never negative (a refund is a reversal of its own)
-- but those of the whole-amount reduction item (TJ_ZEJMXMID), which take either sign.
create function kv_sf_typed_lines(p_djh numeric, p_rows json, out o_msg varchar, out o_sys varchar)
language plpgsql as $$
declare
    bad record;
    v_reduction varchar := nullif(trim(SF_XT_GETCS('TJ_ZEJMXMID', '')), '');
    -- the columns' limits, read once for all lines
    l record := kv_column_limits(array['SF_FYMX00.XMDJ00', 'SF_FYMX00.XMSL00', 'SF_FYMX00.HJJE00', 'SF_FYMX00.ZFJE00',
                                       'SF_FYMX00.JZJE00', 'SF_FYMX00.GFJE00', 'SF_FYMX00.QZFJE0', 'SF_FYMX00.XMMC00',
                                       'SF_FYMX00.XMGG00', 'SF_FYMX00.XMDW00', 'SF_FYMX00.SFYDJ0', 'SF_FYMX00.KDKS00',
                                       'SF_FYMX00.KDYS00', 'SF_FYMX00.ZXKS00', 'SF_FYMX00.ZXYS00']);
    v_ok boolean;
    v_checked boolean := false;  -- the lines passed the checks written out
begin
    o_msg := ''; o_sys := '';
    -- Lines as desks send them pass a small test and are written by the same statement: each value
    -- inside a bound that lies within what every check below lets pass (a value at or past a bound
    -- is only looked at closer, never let through), the whole-amount reduction's lines always looked
    -- at closer. The checks, written out for every value, make a statement many times larger that
    -- each charge would build anew: they run only for lines that are not plainly fine, name the first
    -- line at fault, or let the same statement write the lines after all.
    loop
        with x as materialized (select * from kv_sf_typed_rows(p_rows)),
        -- (a bound 1 inside a column's range: rounding to its digits cannot reach the range then)
        judged as materialized (
            select x.*, coalesce(
                       not x.unknown and (v_reduction is null or x.xmbh::text <> v_reduction)
                       and x.xmdj >= 0 and abs(x.xmdj) <= l.max_abs[1] - 1
                       and x.xmsl >= 0 and abs(x.xmsl) <= l.max_abs[2] - 1
                       and abs(x.hjje) <= l.max_abs[3] - 1 and abs(x.xmdj * x.xmsl - x.hjje) < 0.01
                       and coalesce(x.zfje, 0) >= 0 and abs(coalesce(x.zfje, 0)) <= l.max_abs[4] - 1
                       and coalesce(x.jzje, 0) >= 0 and abs(coalesce(x.jzje, 0)) <= l.max_abs[5] - 1
                       and coalesce(x.gfje, 0) >= 0 and abs(coalesce(x.gfje, 0)) <= l.max_abs[6] - 1
                       and coalesce(x.qzfje, 0) >= 0 and abs(coalesce(x.qzfje, 0)) <= l.max_abs[7] - 1
                       and abs(coalesce(x.zfje, 0) + coalesce(x.jzje, 0) + coalesce(x.gfje, 0) - x.hjje) <= 0.01
                       and coalesce(length(coalesce(nullif(trim(x.xmmc), ''), x.item_name)), 0) <= l.max_chars[8]
                       and coalesce(length(x.xmgg), 0) <= l.max_chars[9]
                       and coalesce(length(x.xmdw), 0) <= l.max_chars[10]
                       and coalesce(length(x.sfydj), 0) <= l.max_chars[11]
                       and abs(coalesce(x.kdks, 0)) <= l.max_abs[12] - 1
                       and abs(coalesce(x.kdys, 0)) <= l.max_abs[13] - 1
                       and abs(coalesce(x.zxks, 0)) <= l.max_abs[14] - 1
                       and abs(coalesce(x.zxys, 0)) <= l.max_abs[15] - 1, false) as ok
              from x),
        written as (
            insert into SF_FYMX00 (DJH000, XMBH00, HJJE00, XH0000, ZFBL00, XMMC00, XMGG00, XMDW00, XMDJ00, XMSL00,
                                   ZFJE00, JZJE00, GFJE00, QZFJE0, KDKS00, KDYS00, ZXKS00, ZXYS00, SFYDJ0, FPXMID)
            select p_djh, xmbh, hjje, (select coalesce(max(XH0000), 0) from SF_FYMX00 where DJH000 = p_djh) + n,
                   least(case when trim(coalesce(zfbl, '')) ~ '^[0-9]*\.?[0-9]+$' then trim(zfbl)::numeric else 1 end,
                         9.9999),
                   coalesce(nullif(trim(xmmc), ''), item_name), xmgg, xmdw, xmdj, xmsl, coalesce(zfje, 0),
                   coalesce(jzje, 0), coalesce(gfje, 0), coalesce(qzfje, 0), kdks, kdys, zxks, zxys,
                   coalesce(nullif(sfydj, ''), '1'), MZFPID
              from judged where v_checked or (select bool_and(ok) from judged)
             order by n
            returning 1)
        select coalesce(bool_and(ok), true) into v_ok from judged;
        exit when v_ok or v_checked;
        with x as materialized (select * from kv_sf_typed_rows(p_rows)),
        -- a line no desk can mean: an unknown item, no or a negative price or quantity, an amount
        -- that is not price × quantity to the cent, a part or text its column cannot hold
        -- (materialized: the message is worked out once a line, not again in the filter)
        checked as materialized (
            select x.*, coalesce(
                       case when unknown then concat('收费项目', xmbh::text, '不存在!') end,
                       kv_number_limit_error(xmdj, l.max_abs[1], l.digits[1], concat('项目', nm, '的单价'), sg),
                       kv_number_limit_error(xmsl, l.max_abs[2], l.digits[2], concat('项目', nm, '的数量'), sg),
                       kv_number_limit_error(hjje, l.max_abs[3], l.digits[3], concat('项目', nm, '的金额'), 0),
                       case when abs(xmdj * xmsl - hjje) >= 0.01 then concat('项目', nm, '的金额与单价乘数量不符!') end,
                       kv_number_limit_error(zfje, l.max_abs[4], l.digits[4], concat('项目', nm, '的现金金额'), sg, false),
                       kv_number_limit_error(jzje, l.max_abs[5], l.digits[5], concat('项目', nm, '的记账金额'), sg, false),
                       kv_number_limit_error(gfje, l.max_abs[6], l.digits[6], concat('项目', nm, '的其它金额'), sg, false),
                       kv_number_limit_error(qzfje, l.max_abs[7], l.digits[7], concat('项目', nm, '的自费金额'), sg, false),
                       case when abs(coalesce(zfje, 0) + coalesce(jzje, 0) + coalesce(gfje, 0) - hjje) > 0.01
                            then concat('项目', nm, '的现金、记账和其它金额之和与合计金额不符!') end,
                       kv_text_limit_error(nm, l.max_chars[8], '项目名称'),
                       kv_text_limit_error(xmgg, l.max_chars[9], concat('项目', nm, '的规格')),
                       kv_text_limit_error(xmdw, l.max_chars[10], concat('项目', nm, '的单位')),
                       kv_text_limit_error(sfydj, l.max_chars[11], concat('项目', nm, '的定价标志')),
                       kv_number_limit_error(kdks, l.max_abs[12], l.digits[12], '开单科室', 0, false),
                       kv_number_limit_error(kdys, l.max_abs[13], l.digits[13], '开单医生', 0, false),
                       kv_number_limit_error(zxks, l.max_abs[14], l.digits[14], '执行科室', 0, false),
                       kv_number_limit_error(zxys, l.max_abs[15], l.digits[15], '执行医生', 0, false)) as msg
              from (select x.*, coalesce(nullif(trim(x.xmmc), ''), x.item_name) as nm,
                           case when x.xmbh::text = v_reduction then 0 else 1 end as sg from x offset 0) x)
        select f.msg, f.xmdj, f.xmsl, f.hjje, f.zfje, f.jzje, f.gfje into bad
          from checked f where f.msg is not null order by f.n limit 1;
        if found then
            o_msg := bad.msg;
            o_sys := concat('XMDJ00=', bad.xmdj::text, ' XMSL00=', bad.xmsl::text, ' HJJE00=', bad.hjje::text,
                            ' ZFJE00=', bad.zfje::text, ' JZJE00=', bad.jzje::text, ' GFJE00=', bad.gfje::text);
            return;
        end if;
        v_checked := true;
    end loop;
end $$;
CALL kv_grant('kv_sf_typed_lines', 'owner');

-- SP_SF_FYMX00_REG000: one typed line of a fee document. The parts must add up to the amount.
create procedure SP_SF_FYMX00_REG000(AD_DJH000 numeric, AD_XMBH00 numeric, AS_XMMC00 varchar, AS_XMGG00 varchar,
                                     AS_XMDW00 varchar, AD_XMDJ00 numeric, AD_XMSL00 numeric, AD_HJJE00 numeric,
                                     AD_ZFJE00 numeric, AD_JZJE00 numeric, AD_GFJE00 numeric, AD_QZFJE0 numeric,
                                     AD_KDKS00 numeric, AD_KDYS00 numeric, AD_ZXKS00 numeric, AD_ZXYS00 numeric,
                                     AS_SFYDJ0 varchar, AS_ZFBL00 varchar,
                                     inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null)
language plpgsql as $$
begin
    select o_msg, o_sys into AS_YHMSG0, AS_SYSMSG
      from kv_sf_typed_lines(AD_DJH000, json_build_array(json_build_object(
               'xmbh', AD_XMBH00, 'xmmc', AS_XMMC00, 'xmgg', AS_XMGG00, 'xmdw', AS_XMDW00, 'xmdj', AD_XMDJ00,
               'xmsl', AD_XMSL00, 'hjje', AD_HJJE00, 'zfje', AD_ZFJE00, 'jzje', AD_JZJE00, 'gfje', AD_GFJE00,
               'qzfje', AD_QZFJE0, 'kdks', AD_KDKS00, 'kdys', AD_KDYS00, 'zxks', AD_ZXKS00, 'zxys', AD_ZXYS00,
               'sfydj', AS_SFYDJ0, 'zfbl', AS_ZFBL00)));
end $$;
CALL kv_grant('SP_SF_FYMX00_REG000', 'owner');  -- a step of the charge's entries, which ask the right

-- SP_SF_YJCF00_QZFJE0: the full self-pay the cashier set on a document line ('0' prescription
-- line, '1' order line).
create procedure SP_SF_YJCF00_QZFJE0(AD_ID0000 numeric, AD_JE0000 numeric, AS_BZ0000 varchar,
                                     inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null)
language plpgsql as $$
declare
    n integer;
begin
    AS_YHMSG0 := ''; AS_SYSMSG := '';
    if coalesce(AD_JE0000, 0) < 0 then
        AS_YHMSG0 := '自费金额不能为负数!'; return;
    end if;
    if AS_BZ0000 = '1' then
        update YJ_YWMX00 set QZFJE0 = AD_JE0000 where ID0000 = AD_ID0000;
    else
        update YF_MZCFMX set QZFJE0 = AD_JE0000 where CFID00 = AD_ID0000;
    end if;
    get diagnostics n = row_count;
    if n = 0 then
        AS_YHMSG0 := concat('单据明细', AD_ID0000::text, '不存在!');
    end if;
end $$;
CALL kv_grant('SP_SF_YJCF00_QZFJE0', 'owner');  -- a step of the charge's entries, which ask the right

-- SP_SF_YJCF00_XGZFBL: a self-pay ratio the cashier changed on a document line, kept with its reason.
create procedure SP_SF_YJCF00_XGZFBL(AD_ID0000 numeric, AS_YJCFH0 varchar, AD_SFXMID numeric, AD_DJH000 numeric,
                                     AD_ZFBL00 numeric, AS_BZ0000 varchar, AD_CZY000 numeric, AS_CZYXM0 varchar,
                                     as_XGYY00 varchar, ad_OLDYB0 numeric,
                                     inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null)
language plpgsql as $$
declare
    v_old numeric;
    v_now timestamp := sysdate();
begin
    AD_CZY000 := kv_operator_or(AD_CZY000);  -- the session's operator, whatever the caller names
    AS_YHMSG0 := ''; AS_SYSMSG := '';
    if AD_ZFBL00 is null or AD_ZFBL00 < 0 or AD_ZFBL00 > 1 then
        AS_YHMSG0 := '自付比例必须在0到1之间!'; AS_SYSMSG := concat('ZFBL00=', AD_ZFBL00::text); return;
    end if;
    if AS_BZ0000 = '1' then
        select ZFBL00 into v_old from YJ_YWMX00 where ID0000 = AD_ID0000 for update;
    else
        select ZFBL00 into v_old from YF_MZCFMX where CFID00 = AD_ID0000 for update;
    end if;
    if not found then
        AS_YHMSG0 := concat('单据明细', AD_ID0000::text, '不存在!'); return;
    end if;
    if v_old = AD_ZFBL00 then
        return;
    end if;
    if AS_BZ0000 = '1' then
        update YJ_YWMX00 set ZFBL00 = AD_ZFBL00 where ID0000 = AD_ID0000;
    else
        update YF_MZCFMX set ZFBL00 = AD_ZFBL00 where CFID00 = AD_ID0000;
    end if;
    insert into SF_ZFBLXG (ID0000, BZ0000, YJCFH0, SFXMID, DJH000, YZFBL0, XZFBL0, XGYY00, OLDYB0, CZY000, CZYXM0,
                           CZRQ00, CZSJ00)
    values (AD_ID0000, coalesce(AS_BZ0000, '0'), AS_YJCFH0, AD_SFXMID, AD_DJH000, v_old, AD_ZFBL00, as_XGYY00,
            coalesce(ad_OLDYB0, 0), AD_CZY000, AS_CZYXM0, to_char(v_now, 'YYYYMMDD'), to_char(v_now, 'HH24:MI:SS'));
end $$;
CALL kv_grant('SP_SF_YJCF00_XGZFBL', 'owner');  -- a step of the charge's entries, which ask the right

-- SP_SF_YJCF00_XGZXKS: at a letter-coded site an order is executed by the charging department.
create procedure SP_SF_YJCF00_XGZXKS(AS_YJCFH0 varchar, AS_BZ0000 varchar, AD_DLKSBH numeric, AD_CZY000 numeric,
                                     inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null)
language plpgsql as $$
begin
    AD_CZY000 := kv_operator_or(AD_CZY000);  -- the session's operator, whatever the caller names
    AS_YHMSG0 := ''; AS_SYSMSG := '';
    if AS_BZ0000 = '1' then
        update YJ_YW0000 set YJKS00 = AD_DLKSBH where YJDJH0 = trim(AS_YJCFH0)::numeric and SFDJH0 = 0;
    end if;
end $$;
CALL kv_grant('SP_SF_YJCF00_XGZXKS', 'owner');  -- a step of the charge's entries, which ask the right

-- The fee lines of one document from its own lines. `p_lines` (the fee desk's figures of each line
-- as its grid holds them, JSON: id, hjje, zfje, jzje, gfje, qzfje, zxks, zxys) replaces the split
-- the ratios give; a line the desk did not see, or whose amount differs from what it imported, is
-- refused as changed since the import.
create function kv_sf_document_lines(p_kind varchar, p_doc numeric, p_djh numeric, p_lines text)
returns varchar
language plpgsql as $$
declare
    r record;
    g record;
    v_xh integer;
    v_seen integer := 0;
    v_given integer := 0;
begin
    select coalesce(max(XH0000), 0) into v_xh from SF_FYMX00 where DJH000 = p_djh;
    if p_lines is not null then
        select count(*) into v_given from json_array_elements(p_lines::json);
    end if;
    for r in
        select m.CFID00 as id, m.YPNM00 as item, m.YPMC00 as name, m.YPGG00 as spec, m.CFDW00 as unit,
               m.LSDJ00 as price, m.ypzsl0 as qty, m.ZFBL00 as ratio, m.GFBL00 as oratio, m.FPXMID as inv,
               m.QZFJE0 as fullself, null::integer as dept, null::integer as doctor
          from YF_MZCFMX m where p_kind = '0' and m.CFLSH0 = p_doc and m.THBZ00 = '0'
        union all
        select m.ID0000, m.SFDM00, i.XMMC00, i.GG0000, i.DW0000, m.XMDJ00, m.XMSL00, m.ZFBL00, m.GFBL00, i.MZFPID,
               m.QZFJE0, w.YJKS00, w.ZXR000
          from YJ_YWMX00 m join YJ_YW0000 w on w.YJDJH0 = m.YJDJH0 left join BM_YYSFXM i on i.SFXMID = m.SFDM00
         where p_kind = '1' and m.YJDJH0 = p_doc and m.CXBZ00 = 'Z'
         order by 1
    loop
        v_xh := v_xh + 1;
        if p_lines is null then
            insert into SF_FYMX00 (DJH000, XMBH00, HJJE00, XH0000, ZFBL00, XMMC00, XMGG00, XMDW00, XMDJ00, XMSL00, ZFJE00,
                                   JZJE00, GFJE00, QZFJE0, ZXKS00, ZXYS00, SFYDJ0, FPXMID, YDJLX0, YDJH00, YDJID0)
            select p_djh, r.item, a, v_xh, r.ratio, r.name, r.spec, r.unit, r.price, r.qty,
                   a - round(a * r.oratio, 2), 0, round(a * r.oratio, 2), coalesce(r.fullself, 0), r.dept, r.doctor,
                   '0', r.inv, p_kind, p_doc, r.id
              from (select round(r.price * r.qty, 2) as a) x;
        else
            select * into g from json_to_recordset(p_lines::json)
                   as x(id numeric, hjje numeric, zfje numeric, jzje numeric, gfje numeric, qzfje numeric,
                        zxks integer, zxys integer)
             where x.id = r.id;
            if not found then
                return concat(case p_kind when '0' then '处方' else '医技单' end, p_doc::text,
                              '导入后已被修改(增加了明细),请重新导入!');
            end if;
            if abs(g.hjje - round(r.price * r.qty, 2)) > 0.01 then
                return concat(case p_kind when '0' then '处方' else '医技单' end, p_doc::text,
                              '导入后已被修改(金额不符),请重新导入!');
            end if;
            if abs(coalesce(g.zfje, 0) + coalesce(g.jzje, 0) + coalesce(g.gfje, 0) - g.hjje) > 0.01 then
                return concat(case p_kind when '0' then '处方' else '医技单' end, p_doc::text,
                              '的现金、记账和其它金额之和与合计金额不符!');
            end if;
            v_seen := v_seen + 1;
            insert into SF_FYMX00 (DJH000, XMBH00, HJJE00, XH0000, ZFBL00, XMMC00, XMGG00, XMDW00, XMDJ00, XMSL00, ZFJE00,
                                   JZJE00, GFJE00, QZFJE0, ZXKS00, ZXYS00, SFYDJ0, FPXMID, YDJLX0, YDJH00, YDJID0)
            values (p_djh, r.item, g.hjje, v_xh, r.ratio, r.name, r.spec, r.unit, r.price, r.qty, coalesce(g.zfje, 0),
                    coalesce(g.jzje, 0), coalesce(g.gfje, 0), coalesce(g.qzfje, coalesce(r.fullself, 0)),
                    coalesce(g.zxks, r.dept), coalesce(g.zxys, r.doctor), '0', r.inv, p_kind, p_doc, r.id);
        end if;
    end loop;
    if p_lines is not null and v_seen <> v_given then
        return concat(case p_kind when '0' then '处方' else '医技单' end, p_doc::text, '导入后已被修改(明细已退),请重新导入!');
    end if;
    return '';
end $$;
CALL kv_grant('kv_sf_document_lines', 'owner');

-- SP_SF_YFCF00: charges a prescription under the fee document and marks it charged ('1', awaiting
-- the pharmacy), so no desk loads, changes or charges it again. The prescription row is locked; one
-- charged already, held by another live desk (`AD_SDRZH0`, `AD_SDCKID` name this desk) or changed
-- since the import (`AS_LINES`, see kv_sf_document_lines) is refused.
create procedure SP_SF_YFCF00(AS_CFLSH0 varchar, AD_DJH000 numeric, AD_SFCKBH numeric, AS_SFQZF0 varchar,
                              inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null,
                              AS_LINES text default null, AD_SDRZH0 numeric default null, AD_SDCKID integer default null)
language plpgsql as $$
declare
    c YF_MZCF00%rowtype;
    v_no numeric;
    v_other varchar;
    v_msg varchar;
begin
    AS_YHMSG0 := ''; AS_SYSMSG := '';
    if trim(coalesce(AS_CFLSH0, '')) !~ '^[0-9]+$' then
        AS_YHMSG0 := concat('处方流水号', coalesce(AS_CFLSH0, ''), '不合法!'); return;
    end if;
    v_no := trim(AS_CFLSH0)::numeric;
    select * into c from YF_MZCF00 where CFLSH0 = v_no for update;
    if not found then
        AS_YHMSG0 := concat('处方流水号:', v_no::text, '不存在!'); return;
    end if;
    if c.DJH000 <> 0 then
        AS_YHMSG0 := concat('处方流水号:', v_no::text, '已经收费,不能重复收费!');
        AS_SYSMSG := concat('YF_MZCF00.DJH000=', c.DJH000::text); return;
    end if;
    if c.BCCFH0 is not null or c.CFZT00 <> '0' then
        AS_YHMSG0 := concat('处方流水号:', v_no::text, '已退药或已处理,不能收费!'); return;
    end if;
    v_other := SF_YF_CFSD_QT(v_no, AD_SDRZH0, AD_SDCKID);
    if v_other is not null then
        AS_YHMSG0 := concat('处方流水号:', v_no::text, '正在其他收费窗口(', v_other, ')收费,不可收费!'); return;
    end if;
    v_msg := kv_sf_document_lines('0', v_no, AD_DJH000, AS_LINES);
    if v_msg <> '' then
        AS_YHMSG0 := v_msg; return;
    end if;
    update YF_MZCF00
       set DJH000 = AD_DJH000, CFZT00 = '1', SFXJJZ = '0', SDRZH0 = null, SDCKID = null, SDGZZ0 = null, SDPID0 = null, SDKSSJ = null
     where CFLSH0 = v_no;
end $$;
CALL kv_grant('SP_SF_YFCF00', 'owner');  -- a step of the charge's entries, which ask the right

-- SP_SF_YJDJ00: charges a medical-technology order under the fee document, as SP_SF_YFCF00 does a
-- prescription; the executing department and doctor are those of its last grid row.
create procedure SP_SF_YJDJ00(AD_YJDJH0 numeric, AD_DJH000 numeric, AD_ZXKS00 numeric, AD_ZXYS00 numeric,
                              inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null,
                              AS_LINES text default null)
language plpgsql as $$
declare
    o YJ_YW0000%rowtype;
    v_msg varchar;
begin
    AS_YHMSG0 := ''; AS_SYSMSG := '';
    select * into o from YJ_YW0000 where YJDJH0 = AD_YJDJH0 for update;
    if not found then
        AS_YHMSG0 := concat('医技单号:', AD_YJDJH0::text, '不存在!'); return;
    end if;
    if o.SFDJH0 <> 0 then
        AS_YHMSG0 := concat('医技单号:', AD_YJDJH0::text, '已经收费,不能重复收费!');
        AS_SYSMSG := concat('YJ_YW0000.SFDJH0=', o.SFDJH0::text); return;
    end if;
    if o.CXDJH0 is not null or o.XMZT00 <> '1' then
        AS_YHMSG0 := concat('医技单号:', AD_YJDJH0::text, '已作废,不能收费!'); return;
    end if;
    v_msg := kv_sf_document_lines('1', AD_YJDJH0, AD_DJH000, AS_LINES);
    if v_msg <> '' then
        AS_YHMSG0 := v_msg; return;
    end if;
    update SF_FYMX00 set ZXKS00 = coalesce(AD_ZXKS00, ZXKS00), ZXYS00 = coalesce(AD_ZXYS00, ZXYS00)
     where DJH000 = AD_DJH000 and YDJLX0 = '1' and YDJH00 = AD_YJDJH0 and AS_LINES is null;
    update YJ_YW0000 set SFDJH0 = AD_DJH000 where YJDJH0 = AD_YJDJH0;
end $$;
CALL kv_grant('SP_SF_YJDJ00', 'owner');  -- a step of the charge's entries, which ask the right

-- SP_YJ_YWZXGD: an order executed at once by the charging department (letter-coded sites). Reports
-- by exception.
create procedure SP_YJ_YWZXGD(PYJDJH0 numeric, PZXJLID numeric, PZXSL00 numeric, PZXR000 numeric, PZXKS00 numeric,
                              PXTZDZX varchar, PCOMMIT varchar)
language plpgsql as $$
declare
    n integer;
begin
    perform kv_require_family('charge');  -- the windows' menu right
    update YJ_YW0000 set ZXR000 = PZXR000, YJKS00 = coalesce(PZXKS00, YJKS00)
     where YJDJH0 = PYJDJH0 and SFDJH0 <> 0;
    get diagnostics n = row_count;
    if n = 0 then
        raise exception '医技单%未收费,不能执行', PYJDJH0;
    end if;
end $$;
CALL kv_grant('SP_YJ_YWZXGD', 'definer');

-- The cash part of a patient's fee documents on an account that wait for their settlement: the
-- account owes it already, so a charge or a payment from the account must leave room for it. A
-- document a unit's summary took is settled there and owes nothing more.
create function kv_sf_account_owed(p_brid numeric, p_jflbid integer) returns numeric
language sql stable as $$
    select coalesce(sum(m.ZFJE00), 0.00) from kv_sf_unsettled f join SF_FYMX00 m on m.DJH000 = f.DJH000
     where f.BRID00 = p_brid and f.JFLBID = p_jflbid
$$;
CALL kv_grant('kv_sf_account_owed', 'definer');

-- The fee header over a document's lines, with SP_SF_BRFY00_REG000's checks. `p_jzdh` other than 0
-- writes it settled under that settlement, as a cash charge saved in one call has it; 0 leaves it
-- waiting for its settlement. `p_ybskye` is the insurance balance the desk's card swipe of this
-- charge counted; it covers no more than the swipe kept on the prepayment account (YBYZF0).
-- `p_lines` (count, total, cash part of the document's lines): a caller that has just read them and
-- made sure of the patient in the same call passes them, and neither is looked up again.
create function kv_sf_fee_header(p_ybdjh varchar, p_mzh varchar, p_mzid numeric, p_jflbmc varchar,
                                 p_brid numeric, p_xm varchar, p_brfb numeric, p_czy numeric,
                                 p_czyxm varchar, p_czyks numeric, p_djh numeric, p_jzdh numeric,
                                 p_ybskye numeric default 0, p_lines numeric[] default null,
                                 out o_msg varchar, out o_sys varchar)
language plpgsql as $$
declare
    v_lb integer;
    v_lines bigint;
    v_total numeric;
    v_cash numeric;
    v_owed numeric;
    v_swiped numeric := 0;
    a SF_BRZHXX%rowtype;
    l record;  -- the columns' limits
    v_now timestamp := sysdate();
begin
    o_msg := ''; o_sys := '';
    if p_lines is null and not exists (select 1 from BM_BRXXB0 where BRID00 = p_brid) then
        o_sys := concat('病人ID=', coalesce(p_brid::text, ''), '不存在!');
        o_msg := o_sys; return;
    end if;
    l := kv_column_limits(array['SF_BRFY00.XM0000', 'SF_BRFY00.CZYXM0', 'SF_BRFY00.MZH000', 'SF_BRFY00.YBDJH0']);
    o_sys := coalesce(kv_text_limit_error(p_xm, l.max_chars[1], '病人姓名'),
                      kv_text_limit_error(p_czyxm, l.max_chars[2], '操作员姓名'),
                      kv_text_limit_error(coalesce(nullif(p_mzh, ''), '0'), l.max_chars[3], '挂号号'),
                      kv_text_limit_error(p_ybdjh, l.max_chars[4], '医保单据号'), '');
    if o_sys <> '' then
        o_msg := o_sys; return;
    end if;
    select JFLBID into v_lb from BM_BRJFLB where JFLBMC = trim(coalesce(p_jflbmc, ''));
    if v_lb is null then
        o_sys := concat('账户类别', coalesce(p_jflbmc, ''), '不存在');
        o_msg := o_sys; return;
    end if;
    if p_lines is null then
        select count(*), coalesce(sum(HJJE00), 0), coalesce(sum(ZFJE00), 0) into v_lines, v_total, v_cash
          from SF_FYMX00 where DJH000 = p_djh;
    else
        v_lines := p_lines[1]; v_total := p_lines[2]; v_cash := p_lines[3];
    end if;
    if v_lines = 0 then
        o_sys := concat('费用单据', p_djh::text, '没有明细');
        o_msg := o_sys; return;
    end if;
    if v_lb <> 0 then
        select * into a from SF_BRZHXX where BRID00 = p_brid and JFLBID = v_lb for update;
        if not found then
            o_sys := concat('病人', p_brid::text, '没有', p_jflbmc, '账户');
            o_msg := o_sys; return;
        end if;
        if a.SFDJ00 <> '0' then
            o_sys := '账户已冻结'; o_msg := o_sys; return;
        end if;
        -- every account the desk checked (prepayment, contract unit) is checked again under its lock
        v_owed := kv_sf_account_owed(p_brid, v_lb);
        if coalesce(p_ybskye, 0) > 0 then
            select least(p_ybskye, coalesce(max(YBYZF0), 0)) into v_swiped
              from SF_BRZHXX where BRID00 = p_brid and JFLBID = 1;
            v_swiped := greatest(v_swiped, 0);
        end if;
        if a.ZYE000 - coalesce(a.TYJE00, 0) + coalesce(a.YXQFJE, 0) + coalesce(a.YBZHYE, 0) + v_swiped - v_owed
                        < v_cash - 0.00001 then
            o_sys := concat('账户余额', a.ZYE000::text, ',停用金额', coalesce(a.TYJE00, 0)::text, ',允许欠费',
                            coalesce(a.YXQFJE, 0)::text,
                            case when v_swiped > 0 then concat(',医保刷卡余额', v_swiped::text) end,
                            ',未结算费用', v_owed::text, ',本次费用', v_cash::text);
            o_msg := '账户金额不够'; return;
        end if;
    end if;
    insert into SF_BRFY00 (DJH000, BRID00, JZDH00, MZID00, HJJE00, MZH000, JFLBID, CZRQ00, CZSJ00, YBDJH0, XM0000, BRFB00,
                           JFLBMC, CZY000, CZYXM0, CZYKS0)
    values (p_djh, p_brid, coalesce(p_jzdh, 0), p_mzid, v_total, coalesce(nullif(p_mzh, ''), '0'),
            case when coalesce(p_jzdh, 0) <> 0 then 0 else v_lb end, to_char(v_now, 'YYYYMMDD'),
            to_char(v_now, 'HH24:MI:SS'), coalesce(nullif(p_ybdjh, ''), '0'), p_xm, p_brfb, trim(p_jflbmc), p_czy, p_czyxm,
            p_czyks);
end $$;
CALL kv_grant('kv_sf_fee_header', 'owner');

-- A fee line taken back: its negated copy as line `p_xh` of document `p_djh` (kind 'C'), the line
-- itself marked taken back ('B'). Corrections and refunds both write it so.
create function kv_sf_fee_line_reversal(p_mxid numeric, p_djh numeric, p_xh integer) returns void
language sql as $$
    insert into SF_FYMX00 (DJH000, XMBH00, HJJE00, XH0000, ZFBL00, CXBZ00, SFYBXM, XMMC00, XMGG00, XMDW00, XMDJ00, XMSL00,
                           ZFJE00, JZJE00, GFJE00, QZFJE0, KDKS00, KDYS00, ZXKS00, ZXYS00, SFYDJ0, FPXMID, YDJLX0, YDJH00,
                           YDJID0, JMBZ00, JMJE00)
    select p_djh, m.XMBH00, -m.HJJE00, p_xh, m.ZFBL00, 'C', m.SFYBXM, m.XMMC00, m.XMGG00, m.XMDW00, m.XMDJ00, -m.XMSL00,
           -m.ZFJE00, -m.JZJE00, -m.GFJE00, -m.QZFJE0, m.KDKS00, m.KDYS00, m.ZXKS00, m.ZXYS00, m.SFYDJ0, m.FPXMID,
           m.YDJLX0, m.YDJH00, m.YDJID0, m.JMBZ00, -m.JMJE00
      from SF_FYMX00 m where m.MXID00 = p_mxid;
    update SF_FYMX00 set CXBZ00 = 'B' where MXID00 = p_mxid;
$$;
CALL kv_grant('kv_sf_fee_line_reversal', 'owner');

-- SP_SF_BRFY00_REG000: the fee header over the document's lines. For an account patient the
-- account row is locked and must still cover the document's cash part as the desk's check
-- required (balance - stop limit + allowed arrears), after the fees already waiting on it for
-- their settlement; the part is booked when the fees are settled.
create procedure SP_SF_BRFY00_REG000(AS_YBDJH0 varchar, AS_MZH000 varchar, AD_MZID00 numeric, AS_JFLBMC varchar,
                                     AD_BRID00 numeric, AS_XM0000 varchar, AD_BRFB00 numeric, AD_CZY000 numeric,
                                     AS_CZYXM0 varchar, AD_CZYKS0 numeric, AD_DJH000 numeric,
                                     inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null)
language plpgsql as $$
declare
    r record;
begin
    AD_CZY000 := kv_operator_or(AD_CZY000);  -- the session's operator, whatever the caller names
    perform kv_require_family('charge');  -- the windows' menu right
    r := kv_sf_fee_header(AS_YBDJH0, AS_MZH000, AD_MZID00, AS_JFLBMC, AD_BRID00, AS_XM0000, AD_BRFB00, AD_CZY000,
                          AS_CZYXM0, AD_CZYKS0, AD_DJH000, 0);
    AS_YHMSG0 := r.o_msg; AS_SYSMSG := r.o_sys;
end $$;
CALL kv_grant('SP_SF_BRFY00_REG000', 'definer');

-- The settlement row of a cash charge, after SP_SF_JFJZB0_REG000's check of the cash due
-- (`p_cashdue`). SP_SF_JFJZB0_REG000 writes it before the settlement's invoice exists (`p_pjh` null),
-- and SP_SF_JZMX00_REG000 brings it up to date; a charge saved in one call writes it complete.
create function kv_sf_settlement_row(p_jzdh numeric, p_brid numeric, p_czy numeric, p_czyxm varchar,
                                     p_jflbmc varchar, p_sfyb varchar, p_yblb varchar, p_cashdue numeric,
                                     p_hjje numeric, p_zfje numeric, p_jzje numeric, p_gfje numeric,
                                     p_xjfkje numeric, p_tcjjzf numeric, p_grzhzf numeric, p_jfdjh numeric,
                                     p_mzid numeric, p_fbbh numeric, p_pjh numeric, p_ybdjh varchar default '0',
                                     out o_msg varchar, out o_sys varchar)
language plpgsql as $$
declare
    l record;  -- the columns' limits
    v_now timestamp := sysdate();
begin
    o_msg := ''; o_sys := '';
    if coalesce(p_cashdue, 0) < 0 then
        o_msg := '现金支付金额不能为负数!'; o_sys := concat('ZFJE00=', p_cashdue::text); return;
    end if;
    l := kv_column_limits(array['SF_JZB000.HJJE00', 'SF_JZB000.ZFJE00', 'SF_JZB000.JZJE00', 'SF_JZB000.GFJE00',
                                'SF_JZB000.XJFKJE', 'SF_JZB000.TCJJZF', 'SF_JZB000.GRZHZF', 'SF_JZB000.CZYXM0',
                                'SF_JZB000.JFLBMC']);
    o_msg := coalesce(kv_limits_error(array[p_hjje, p_zfje, p_jzje, p_gfje, p_xjfkje, p_tcjjzf, p_grzhzf],
                                      l.max_abs[1:7], l.digits[1:7],
                                      array['费用合计', '现金金额', '记账金额', '其它金额', '现金金额', '统筹支付',
                                            '个人账户支付'],
                                      array[0, 0, 0, 0, 0, 0, 0], array[false, false, false, false, false, false, false],
                                      array[p_czyxm, p_jflbmc], l.max_chars[8:9], array['操作员姓名', '账户类别']), '');
    if o_msg <> '' then
        return;
    end if;
    insert into SF_JZB000 (JZDH00, BRID00, JZRQ00, JZSJ00, CZY000, JZY000, CZYXM0, YBDJH0, HJJE00, ZFJE00, JZJE00, GFJE00,
                           XJFKJE, TCJJZF, GRZHZF, JFDJH0, JFLBMC, SFYB00, YBLB00, MZID00, FBBH00, PJH000)
    values (p_jzdh, p_brid, to_char(v_now, 'YYYYMMDD'), to_char(v_now, 'HH24:MI:SS'), p_czy, p_czy, p_czyxm,
            coalesce(p_ybdjh, '0'), coalesce(p_hjje, 0), coalesce(p_zfje, 0), coalesce(p_jzje, 0), coalesce(p_gfje, 0),
            coalesce(p_xjfkje, 0), coalesce(p_tcjjzf, 0), coalesce(p_grzhzf, 0), p_jfdjh, p_jflbmc,
            case when p_sfyb = 'Y' then 'Y' else 'N' end,
            nullif(p_yblb, ''), p_mzid, p_fbbh, p_pjh);
end $$;
CALL kv_grant('kv_sf_settlement_row', 'owner');

-- A cash charge's payment line 1: the cash due, until the payment dialog replaces it by the methods
-- the patient used; with the settlement's invoice (`p_pjh`, `p_pjxh`) once it has one.
create function kv_sf_cash_line(p_jfdjh numeric, p_brid numeric, p_jfje numeric, p_czy numeric,
                                p_czyxm varchar, p_jzdh numeric, p_pjh numeric, p_pjxh varchar) returns void
language plpgsql as $$
declare
    v_now timestamp := sysdate();
begin
    insert into SF_BRJFB0 (DJH000, XH0000, BRID00, JFLBID, JFJE00, JFRQ00, JFSJ00, ZFFS00, ZFFSMC, JFBZ00, JFCZY0, CZYXM0,
                           JZDH00, PJH000, PJXH00, PLBH00)
    values (p_jfdjh, 1, p_brid, 0, coalesce(p_jfje, 0), to_char(v_now, 'YYYYMMDD'), to_char(v_now, 'HH24:MI:SS'), 1, '现金',
            '0', p_czy, p_czyxm, p_jzdh, p_pjh::text, p_pjxh, case when p_pjh is not null then 1 end);
end $$;
CALL kv_grant('kv_sf_cash_line', 'owner');

-- SP_SF_JFJZB0_REG000: the payment record and the settlement of a cash charge. The payment line 1
-- holds the cash due; the payment dialog replaces it by the methods the patient used. The fund
-- documents are the insurance's: the settlement number stands for them here.
create procedure SP_SF_JFJZB0_REG000(AD_BRID00 numeric, AS_JFLBMC varchar, AD_TCJJZF numeric, AD_GRZHZF numeric,
                                     AD_ZFJE00 numeric, AD_JZJE00 numeric, AS_ZPZH00 varchar, AD_JFCZY0 numeric,
                                     AS_CZYXM0 varchar, AS_SFYB00 varchar, AS_SFJF00 varchar,
                                     inout AD_DJH000 numeric default null, inout AD_JZDH00 numeric default null,
                                     inout AD_TJDJH0 numeric default null, inout AD_GZDJH0 numeric default null,
                                     inout AD_SBZHDH numeric default null, inout AD_SBTJDH numeric default null,
                                     inout AD_JJDJH0 numeric default null, inout AD_SYDJH0 numeric default null,
                                     inout AD_SBDJH0 numeric default null, inout AD_BJDJH0 numeric default null,
                                     inout AD_GWYDJH numeric default null,
                                     inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null)
language plpgsql as $$
declare
    r record;
    v_djh numeric := nextval('SQ_SF_BRJFB0_DJH000');
    v_jzdh numeric := nextval('SQ_SF_JZB000_JZDH00');
begin
    AD_JFCZY0 := kv_operator_or(AD_JFCZY0);  -- the session's operator, whatever the caller names
    r := kv_sf_settlement_row(v_jzdh, AD_BRID00, AD_JFCZY0, AS_CZYXM0, AS_JFLBMC, AS_SFYB00, AS_ZPZH00, AD_ZFJE00,
                              coalesce(AD_ZFJE00, 0) + coalesce(AD_JZJE00, 0) + coalesce(AD_TCJJZF, 0) + coalesce(AD_GRZHZF, 0),
                              AD_ZFJE00, AD_JZJE00, 0, 0, AD_TCJJZF, AD_GRZHZF, v_djh, null, null, null);
    AS_YHMSG0 := r.o_msg; AS_SYSMSG := r.o_sys;
    if AS_YHMSG0 <> '' then
        return;
    end if;
    perform kv_sf_cash_line(v_djh, AD_BRID00, AD_ZFJE00, AD_JFCZY0, AS_CZYXM0, v_jzdh, null, null);
    AD_DJH000 := v_djh; AD_JZDH00 := v_jzdh;
    AD_TJDJH0 := 0; AD_GZDJH0 := 0; AD_SBZHDH := 0; AD_SBTJDH := 0; AD_JJDJH0 := 0; AD_SYDJH0 := 0;
    AD_SBDJH0 := 0; AD_BJDJH0 := 0; AD_GWYDJH := 0;
end $$;
CALL kv_grant('SP_SF_JFJZB0_REG000', 'owner');  -- a step of the charge's entries, which ask the right

-- SP_SF_BRGHXX_ADD000: a registration-fee document kept on account, settled with this charge.
create procedure SP_SF_BRGHXX_ADD000(AD_DJH000 numeric, AD_JZDH00 numeric, AD_CZY000 numeric, AS_CZYXM0 varchar,
                                     AD_CZYKS0 numeric,
                                     inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null)
language plpgsql as $$
declare
    f SF_BRFY00%rowtype;
begin
    AD_CZY000 := kv_operator_or(AD_CZY000);  -- the session's operator, whatever the caller names
    AS_YHMSG0 := ''; AS_SYSMSG := '';
    select * into f from SF_BRFY00 where DJH000 = AD_DJH000 for update;
    if not found then
        AS_YHMSG0 := concat('挂号费用单据', AD_DJH000::text, '不存在!'); return;
    end if;
    -- a document a unit's summary took is settled there, as one with a settlement of its own
    if not kv_sf_is_unsettled(AD_DJH000) then
        AS_YHMSG0 := concat('挂号费用单据', AD_DJH000::text, '已经结算,不能重复收费!');
        AS_SYSMSG := concat('SF_BRFY00.JZDH00=', f.JZDH00::text); return;
    end if;
    update SF_BRFY00 set JZDH00 = AD_JZDH00, JFLBID = 0, JSQLB0 = nullif(JFLBID, 0) where DJH000 = AD_DJH000;
end $$;
CALL kv_grant('SP_SF_BRGHXX_ADD000', 'owner');  -- a step of the charge's entries, which ask the right

-- The settlement's lines by invoice item (SF_JZMX00) and the same lines on its invoice p_pjh
-- (SF_PJSYMX), from the fee lines of the documents settled under p_jzdh.
create function kv_sf_settlement_lines(p_jzdh numeric, p_pjh numeric) returns void
language plpgsql as $$
begin
    -- the lines document by document (offset 0 keeps the join so): a table without statistics yet,
    -- as in a new database, must not have every charge read all lines; the invoice's lines are the
    -- same, written by the same statement
    with detail as (
        insert into SF_JZMX00 (JZDH00, XH0000, XMMC00, XMJE00, ZFBL00, XMBH00)
        select p_jzdh, row_number() over (order by coalesce(x.BH0000, 0)), coalesce(x.XMMC00, '其它'), sum(m.HJJE00),
               case when sum(m.HJJE00) = 0 then 1 else round(sum(m.ZFJE00) / sum(m.HJJE00), 4) end, coalesce(x.BH0000, 0)
          from SF_BRFY00 f
         cross join lateral (select l.HJJE00, l.ZFJE00, l.FPXMID from SF_FYMX00 l where l.DJH000 = f.DJH000 offset 0) m
          left join BM_FPXM00 x on x.FPXMID = m.FPXMID
         where f.JZDH00 = p_jzdh
         group by x.BH0000, x.XMMC00
        returning XH0000, XMBH00, XMMC00, XMJE00, ZFBL00)
    insert into SF_PJSYMX (PJH000, XMBH00, XMMC00, XMJE00, ZFBL00)
    select p_pjh, XMBH00, XMMC00, XMJE00, ZFBL00 from detail order by XH0000;
end $$;
CALL kv_grant('kv_sf_settlement_lines', 'owner');

-- The detail by invoice item of a settlement over the fee documents settled under it, and its
-- invoice `p_pjh`: its lines and the use row with its serial. The serial comes from the cashier's
-- book when numbering is on (SF_PJHSC0 "1", the book row locked, last of the charge's rows), else it
-- is the typed one, which must lie in the cashier's active book and be free for every paper
-- (SF_PJ_TAKETYPEDNO); "0" or blank leaves the invoice without a serial. Returns the serial.
create function kv_sf_settlement_invoice(p_jzdh numeric, p_pjh numeric, p_brid numeric, p_xm varchar,
                                         p_xb varchar, p_typed varchar, p_czy numeric, p_czyxm varchar,
                                         p_brzje numeric, p_zfje numeric, p_jzje numeric, p_gfje numeric,
                                         p_jmje numeric, p_grzhzf numeric, p_tcjjzf numeric, p_xjfkje numeric)
returns varchar
language plpgsql as $$
declare
    v_ghh varchar;
    v_typed varchar := trim(coalesce(p_typed, ''));
    v_numbered boolean := SF_XT_GETCS('SF_PJHSC0', '') = '1';
    t record;
    v_now timestamp := sysdate();
begin
    select max(MZH000) into v_ghh from SF_BRFY00 where JZDH00 = p_jzdh;
    perform kv_sf_settlement_lines(p_jzdh, p_pjh);
    if v_numbered or v_typed not in ('', '0') then
        -- the invoice's row written once, with its serial (the book row locked, last of the charge's rows)
        t := SF_PJ_ALLOCATE(p_czy::integer, 1, case when not v_numbered then v_typed end, false,
                            '没有正在使用的门诊发票，请先领用发票！', '门诊发票已用完，请领用新的发票！', p_pjh, p_pjh,
                            json_build_object('brid00', p_brid, 'ghh000', v_ghh, 'czyxm0', p_czyxm,
                                              'xm0000', coalesce(nullif(trim(p_xm), ''), '未知'),
                                              'xb0000', coalesce(nullif(trim(p_xb), ''), '未知'),
                                              'xjje00', coalesce(p_zfje, 0), 'brzje0', coalesce(p_brzje, 0),
                                              'zfje00', coalesce(p_zfje, 0), 'jzje00', coalesce(p_jzje, 0),
                                              'gfje00', coalesce(p_gfje, 0), 'jmje00', coalesce(p_jmje, 0),
                                              'grzhzf', coalesce(p_grzhzf, 0), 'tcjjzf', coalesce(p_tcjjzf, 0),
                                              'xjfkje', coalesce(p_xjfkje, 0)));
        return t.PJXH00;
    end if;
    insert into SF_PJSYQK (PJH000, PLBH00, XJJE00, FZPJH0, BRID00, GHH000, BRZJE0, ZFJE00, JZJE00, GFJE00, JMJE00, GRZHZF,
                           TCJJZF, XJFKJE, CZY000, CZYXM0, XM0000, XB0000, XSRQ00, PLMC00)
    values (p_pjh, 1, coalesce(p_zfje, 0), p_pjh, p_brid, v_ghh, coalesce(p_brzje, 0), coalesce(p_zfje, 0),
            coalesce(p_jzje, 0), coalesce(p_gfje, 0), coalesce(p_jmje, 0), coalesce(p_grzhzf, 0),
            coalesce(p_tcjjzf, 0), coalesce(p_xjfkje, 0), p_czy, p_czyxm,
            coalesce(nullif(trim(p_xm), ''), '未知'), coalesce(nullif(trim(p_xb), ''), '未知'),
            to_char(v_now, 'YYYYMMDD'), '门诊发票');
    return null;  -- no serial
end $$;
CALL kv_grant('kv_sf_settlement_invoice', 'owner');

-- SP_SF_JZMX00_REG000: the settlement's detail by invoice item, its invoice (use row, lines and
-- serial) and the fee documents settled. `AS_YJJXH0` is the serial the window showed; the one used
-- comes back in `AS_PJXH00`.
create procedure SP_SF_JZMX00_REG000(AD_BRID00 numeric, AS_BRXM00 varchar, AS_BRXB00 varchar, AD_MZID00 numeric,
                                     AD_JFDJH0 numeric, AD_DJH000 numeric, AD_JZDH00 numeric, AS_YJJXH0 varchar,
                                     AD_JFCZY0 numeric, AS_CZYXM0 varchar, AD_BRZJE0 numeric, AD_HJJE00 numeric,
                                     AD_JZJE00 numeric, AD_GFJE00 numeric, AD_JMJE00 numeric, AD_ZZFKJE numeric,
                                     AD_GRZHZF numeric, AD_TCJJZF numeric, AD_ZFJE00 numeric, AD_XJFKJE numeric,
                                     AS_JMYY00 varchar, AD_FBBH00 numeric, AS_YBLB00 varchar, AS_YBBRLB varchar,
                                     inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null,
                                     inout AS_PJXH00 varchar default null)
language plpgsql as $$
declare
    v_pjh numeric;
begin
    AD_JFCZY0 := kv_operator_or(AD_JFCZY0);  -- the session's operator, whatever the caller names
    perform kv_require_family('charge');  -- the windows' menu right
    AS_YHMSG0 := ''; AS_SYSMSG := ''; AS_PJXH00 := null;
    update SF_BRFY00 set JZDH00 = AD_JZDH00, JFLBID = 0, JSQLB0 = nullif(JFLBID, 0)
     where DJH000 = AD_DJH000 and kv_sf_is_unsettled(DJH000);
    v_pjh := nextval('SQ_SF_PJSYQK_PJH000');
    AS_PJXH00 := kv_sf_settlement_invoice(AD_JZDH00, v_pjh, AD_BRID00, AS_BRXM00, AS_BRXB00, AS_YJJXH0, AD_JFCZY0, AS_CZYXM0,
                                          AD_BRZJE0, AD_ZFJE00, AD_JZJE00, AD_GFJE00, AD_JMJE00, AD_GRZHZF, AD_TCJJZF,
                                          AD_XJFKJE);
    update SF_JZB000
       set PJH000 = v_pjh, MZID00 = AD_MZID00, HJJE00 = coalesce(AD_HJJE00, 0), ZFJE00 = coalesce(AD_ZFJE00, 0),
           XJFKJE = coalesce(AD_XJFKJE, 0), JZJE00 = coalesce(AD_JZJE00, 0), GFJE00 = coalesce(AD_GFJE00, 0),
           GRZHZF = coalesce(AD_GRZHZF, 0), TCJJZF = coalesce(AD_TCJJZF, 0), FBBH00 = AD_FBBH00,
           YBLB00 = coalesce(nullif(AS_YBLB00, ''), YBLB00)
     where JZDH00 = AD_JZDH00;
    update SF_BRJFB0 set JFJE00 = coalesce(AD_ZFJE00, 0), PJH000 = v_pjh::text, PJXH00 = AS_PJXH00, PLBH00 = 1
     where DJH000 = AD_JFDJH0 and XH0000 = 1;
end $$;
CALL kv_grant('SP_SF_JZMX00_REG000', 'definer');

-- SP_SF_YJCF00_XGZFBL_ADD: the fee class a charge was made under when the desk changed it.
create procedure SP_SF_YJCF00_XGZFBL_ADD(AD_DJH000 numeric, AD_JZDH00 numeric, AD_YFBBH0 numeric, AD_XFBBH0 numeric,
                                         AS_BZ0000 varchar, AD_CZY000 numeric, AS_CZYXM0 varchar,
                                         inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null)
language plpgsql as $$
declare
    v_now timestamp := sysdate();
    v_brid numeric;
    v_limit integer;
    v_count integer;
begin
    AD_CZY000 := kv_operator_or(AD_CZY000);  -- the session's operator, whatever the caller names
    AS_YHMSG0 := ''; AS_SYSMSG := '';
    if AD_YFBBH0 is not distinct from AD_XFBBH0 then
        return;
    end if;
    select BRID00 into v_brid from SF_BRFY00 where DJH000 = AD_DJH000;
    if not found then
        AS_YHMSG0 := concat('费用单据', AD_DJH000::text, '不存在!'); return;
    end if;
    -- the patient's changes are counted again under the patient's lock: two desks that each
    -- allowed one more change of one patient's class cannot both pass the limit
    select case when trim(VALUE0) ~ '^[0-9]{1,9}$' then trim(VALUE0)::integer else 0 end into v_limit
      from XT_XTCS00 where NAME00 = 'SF_XZXGTBLBCS';
    if coalesce(v_limit, 0) > 0 then
        perform pg_advisory_xact_lock(hashtext('SF_FBXGJL'), hashtext(v_brid::text));
        select count(*) into v_count from SF_JSFBXG where BRID00 = v_brid;
        if v_count >= v_limit then
            AS_YHMSG0 := concat('该病人修改“投保类别”次数', (v_count + 1)::text, '已经超过了限制次数', v_limit::text, chr(13),
                                '不允许再修改');
            return;
        end if;
    end if;
    insert into SF_FBXGJL (DJH000, JZDH00, YFBBH0, XFBBH0, BZ0000, CZY000, CZYXM0, CZRQ00, CZSJ00)
    values (AD_DJH000, AD_JZDH00, AD_YFBBH0, AD_XFBBH0, AS_BZ0000, AD_CZY000, AS_CZYXM0, to_char(v_now, 'YYYYMMDD'),
            to_char(v_now, 'HH24:MI:SS'));
end $$;
CALL kv_grant('SP_SF_YJCF00_XGZFBL_ADD', 'owner');  -- a step of the charge's entries, which ask the right

-- SP_SF_GYBRFYBB_RZ0000: the charge's row of the public-medical list, with the report's amounts
-- from the settlement's lines. A new list's serial is taken here under a lock of the list's prefix
-- (the split of a row takes the same lock), so two desks of one login never share one; the next
-- serial follows the highest number of the prefix, also one a split wrote past 999.
create procedure SP_SF_GYBRFYBB_RZ0000(AD_BRID00 numeric, AD_XM0000 varchar, AD_JZDH00 numeric, AD_CZY000 numeric,
                                       AS_CZYXM0 varchar, AS_SXH000 varchar, AS_JKDH00 numeric, AS_GYZH00 varchar,
                                       AS_SFYJK0 varchar,
                                       inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null,
                                       ad_JZDHNEW numeric default null)
language plpgsql as $$
declare
    v_seq varchar := trim(coalesce(AS_SXH000, ''));
    v_prefix varchar;
    j sf_jzb000%rowtype;
    o SF_GYBB00%rowtype;
begin
    AD_CZY000 := kv_operator_or(AD_CZY000);  -- the session's operator, whatever the caller names
    perform kv_require_family('charge', 'refund');  -- the windows' menu right
    AS_YHMSG0 := ''; AS_SYSMSG := '';
    -- A refund (ad_JZDHNEW given): -1 when the amount did not change, the list stands; else the
    -- refunded settlement's rows are reversed and what is kept goes on the list the row was on,
    -- while that list is not handed in (a new list otherwise).
    if ad_JZDHNEW is not null then
        if ad_JZDHNEW = -1 then
            return;
        end if;
        select * into o from SF_GYBB00 where JZDH00 = AD_JZDH00 and CXBZ00 = 'Z' order by GYBBID limit 1 for update;
        update SF_GYBB00 set CXBZ00 = '+' where JZDH00 = AD_JZDH00 and CXBZ00 = 'Z';
        AD_JZDH00 := ad_JZDHNEW;
        if not exists (select 1 from sf_jzb000 where JZDH00 = AD_JZDH00 and HJJE00 <> 0) then
            return;
        end if;
        v_seq := case when o.GYBBID is not null and o.JKDH00 = 0 then o.SXH000 else '' end;
        AS_GYZH00 := coalesce(o.GYZH00, AS_GYZH00);
    end if;
    if AS_SFYJK0 = '1' or v_seq = '' then
        v_prefix := left(v_seq, greatest(length(v_seq) - 3, 0));
        if v_prefix = '' then
            v_prefix := concat(to_char(sysdate(), 'YYYYMMDD'),
                               upper(coalesce((select XKH000 from BM_YGBM00 where YGBH00 = AD_CZY000), AD_CZY000::text)));
        end if;
        v_seq := kv_gybb_next_serial(v_prefix);
    end if;
    select * into j from sf_jzb000 where JZDH00 = AD_JZDH00;
    insert into SF_GYBB00 (SXH000, BRID00, CZY000, JZDH00, JKDH00, XM0000, CZYXM0, GYZH00, SFYJK0, YYBH00, RQ0000, JZDM00,
                           ZYF000, XYF000, ZLF000, JCF000, CWF000, HLF000, SSF000, SXF000, GJF000, HYF000, ZCF000,
                           JZHJ00, ZFBL00, GFZFJE, GFJZJE, GRZFJE, HJJE00, CXBZ00)
    select v_seq, AD_BRID00, AD_CZY000, AD_JZDH00, coalesce(AS_JKDH00, 0), AD_XM0000, AS_CZYXM0, AS_GYZH00,
           coalesce(AS_SFYJK0, '0'), SF_SF_GETYYID00(), coalesce(j.JZRQ00, to_char(sysdate(), 'YYYYMMDD')), '1',
           coalesce(sum(m.XMJE00) filter (where g.k = 'ZY'), 0), coalesce(sum(m.XMJE00) filter (where g.k = 'XY'), 0),
           coalesce(sum(m.XMJE00) filter (where g.k = 'ZL'), 0), coalesce(sum(m.XMJE00) filter (where g.k = 'JC'), 0),
           coalesce(sum(m.XMJE00) filter (where g.k = 'CW'), 0), coalesce(sum(m.XMJE00) filter (where g.k = 'HL'), 0),
           coalesce(sum(m.XMJE00) filter (where g.k = 'SS'), 0), coalesce(sum(m.XMJE00) filter (where g.k = 'SX'), 0),
           coalesce(sum(m.XMJE00) filter (where g.k = 'GJ'), 0), coalesce(sum(m.XMJE00) filter (where g.k = 'HY'), 0),
           coalesce(sum(m.XMJE00) filter (where g.k = 'ZC'), 0),
           coalesce(j.JZJE00, 0) + coalesce(j.GFJE00, 0),
           case when coalesce(j.HJJE00, 0) <> 0 then round(coalesce(j.ZFJE00, 0) / j.HJJE00, 4) else 0 end,
           0, coalesce(j.JZJE00, 0) + coalesce(j.GFJE00, 0), coalesce(j.ZFJE00, 0), coalesce(j.HJJE00, 0), 'Z'
      from (select 1) one
      left join sf_jzmx00 m on m.JZDH00 = AD_JZDH00
      left join lateral (select case
                  when m.XMMC00 ~ '(中药|中成药|草药)' then 'ZY' when m.XMMC00 ~ '西药' then 'XY'
                  when m.XMMC00 ~ '(高检|特检)' then 'GJ' when m.XMMC00 ~ '检查' then 'JC'
                  when m.XMMC00 ~ '化验' then 'HY' when m.XMMC00 ~ '床位' then 'CW'
                  when m.XMMC00 ~ '护理' then 'HL' when m.XMMC00 ~ '手术' then 'SS'
                  when m.XMMC00 ~ '输血' then 'SX' when m.XMMC00 ~ '(诊金|诊查|挂号)' then 'ZC'
                  else 'ZL' end as k) g on true;
end $$;
CALL kv_grant('SP_SF_GYBRFYBB_RZ0000', 'definer');

-- SP_SF_YBSF00_BCREG0: the insurance result of an insured cash charge, kept with its settlement;
-- the settlement, its invoice and payment line take the scheme's shares.
create procedure SP_SF_YBSF00_BCREG0(AS_YBDJH0 varchar, AD_DJH000 numeric, AD_TJDJH0 numeric, AD_GZDJH0 numeric,
                                     AD_SBTJDH numeric, AD_SBZHDH numeric, AD_JJDJH0 numeric, AD_SYDJH0 numeric,
                                     AD_SBDJH0 numeric, AD_BJDJH0 numeric, AD_GWYDJH numeric, AD_JZDH00 numeric,
                                     AS_YBLB00 varchar, AD_ZFJE00 numeric, AD_TCJJZF numeric, AD_GRZHZF numeric,
                                     AD_YBXJZF numeric, AD_SBZFJE numeric, AD_SBTJJE numeric, AD_SBZHJE numeric,
                                     AS_YBJZRQ varchar, AS_YBJZSJ varchar, AD_YBZHYE numeric, AS_TSBZBH varchar,
                                     AS_BJJBIE varchar, AD_JJZFE0 numeric, AD_SYBXZF numeric, AD_SBZFE0 numeric,
                                     AD_BJZFE0 numeric, AD_BCKBCS numeric, AD_GWYBZ0 numeric, AD_FYBJE0 numeric,
                                     AD_YLZFJE numeric, AD_CFDXJE numeric,
                                     ad_YBYL01 numeric, ad_YBYL02 numeric, ad_YBYL03 numeric, ad_YBYL04 numeric,
                                     ad_YBYL05 numeric, ad_YBYL06 numeric, ad_YBYL07 numeric, ad_YBYL08 numeric,
                                     ad_YBYL09 numeric, ad_YBYL10 numeric, ad_YBYL11 numeric, ad_YBYL12 numeric,
                                     ad_YBYL13 numeric,
                                     inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null)
language plpgsql as $$
declare
    j SF_JZB000%rowtype;
begin
    AS_YHMSG0 := ''; AS_SYSMSG := '';
    if trim(coalesce(AS_YBDJH0, '')) in ('', '0') then
        AS_YHMSG0 := '医保返回的单据号为空,不能保存医保结算结果!'; return;
    end if;
    select * into j from SF_JZB000 where JZDH00 = AD_JZDH00 for update;
    if not found then
        AS_YHMSG0 := concat('结算单', AD_JZDH00::text, '不存在!'); return;
    end if;
    if coalesce(AD_ZFJE00, 0) < 0 or coalesce(AD_TCJJZF, 0) < 0 or coalesce(AD_GRZHZF, 0) < 0 then
        AS_YHMSG0 := '医保返回的金额不能为负数!';
        AS_SYSMSG := concat('ZFJE00=', AD_ZFJE00::text, ' TCJJZF=', AD_TCJJZF::text, ' GRZHZF=', AD_GRZHZF::text);
        return;
    end if;
    if abs(coalesce(AD_ZFJE00, 0) + coalesce(AD_TCJJZF, 0) + coalesce(AD_GRZHZF, 0) + j.JZJE00 + j.GFJE00
           + coalesce(AD_SBTJJE, 0) + coalesce(AD_SBZHJE, 0) + coalesce(AD_JJZFE0, 0) + coalesce(AD_SYBXZF, 0)
           + coalesce(AD_GWYBZ0, 0) - j.HJJE00) > 0.01 then
        AS_YHMSG0 := '医保返回的各项支付之和与本次费用总额不符,不能保存!';
        AS_SYSMSG := concat('HJJE00=', j.HJJE00::text, ' ZFJE00=', AD_ZFJE00::text, ' TCJJZF=', AD_TCJJZF::text,
                            ' GRZHZF=', AD_GRZHZF::text);
        return;
    end if;
    begin
        insert into SF_YBSF00 (JZDH00, YBDJH0, YBLB00, ZFJE00, TCJJZF, GRZHZF, YBXJZF, SBTJJE, SBZHJE, YBJZRQ, YBJZSJ,
                               YBZHYE, TSBZBH, BJJBIE, JJZFE0, SYBXZF, SBZFE0, BJZFE0, BCKBCS, GWYBZ0, FYBJE0, YLZFJE,
                               CFDXJE, YBYL)
        values (AD_JZDH00, trim(AS_YBDJH0), AS_YBLB00, coalesce(AD_ZFJE00, 0), coalesce(AD_TCJJZF, 0),
                coalesce(AD_GRZHZF, 0), coalesce(AD_YBXJZF, 0), coalesce(AD_SBTJJE, 0), coalesce(AD_SBZHJE, 0),
                AS_YBJZRQ, AS_YBJZSJ, AD_YBZHYE, nullif(AS_TSBZBH, ''), AS_BJJBIE, coalesce(AD_JJZFE0, 0),
                coalesce(AD_SYBXZF, 0), coalesce(AD_SBZFE0, 0), coalesce(AD_BJZFE0, 0), coalesce(AD_BCKBCS, 0)::integer,
                coalesce(AD_GWYBZ0, 0), coalesce(AD_FYBJE0, 0), coalesce(AD_YLZFJE, 0), coalesce(AD_CFDXJE, 0),
                array[ad_YBYL01, ad_YBYL02, ad_YBYL03, ad_YBYL04, ad_YBYL05, ad_YBYL06, ad_YBYL07, ad_YBYL08,
                      ad_YBYL09, ad_YBYL10, ad_YBYL11, ad_YBYL12, ad_YBYL13]);
    exception when unique_violation then
        AS_YHMSG0 := concat('医保单据号', trim(AS_YBDJH0), '已经保存过,不能重复保存!'); return;
    end;
    update SF_JZB000 set YBDJH0 = trim(AS_YBDJH0), ZFJE00 = coalesce(AD_ZFJE00, 0), TCJJZF = coalesce(AD_TCJJZF, 0),
                         GRZHZF = coalesce(AD_GRZHZF, 0), XJFKJE = coalesce(AD_ZFJE00, 0), SFYB00 = 'Y',
                         YBLB00 = coalesce(nullif(AS_YBLB00, ''), YBLB00)
     where JZDH00 = AD_JZDH00;
    update SF_BRFY00 set YBDJH0 = trim(AS_YBDJH0) where JZDH00 = AD_JZDH00;
    update SF_PJSYQK q set ZFJE00 = coalesce(AD_ZFJE00, 0), XJJE00 = coalesce(AD_ZFJE00, 0), XJFKJE = coalesce(AD_ZFJE00, 0),
                           TCJJZF = coalesce(AD_TCJJZF, 0), GRZHZF = coalesce(AD_GRZHZF, 0), YBZHYE = AD_YBZHYE,
                           TSBZBH = nullif(AS_TSBZBH, ''), JJZFE0 = coalesce(AD_JJZFE0, 0), YLZFJE = coalesce(AD_YLZFJE, 0),
                           CFDXJE = coalesce(AD_CFDXJE, 0), GWYBZ0 = coalesce(AD_GWYBZ0, 0),
                           YBXJZF = coalesce(AD_YBXJZF, 0), SYBXZF = coalesce(AD_SYBXZF, 0),
                           FYBJE0 = coalesce(AD_FYBJE0, 0), BCKBCS = coalesce(AD_BCKBCS, 0)::integer
     where q.PJH000 = j.PJH000;
    update SF_BRJFB0 set JFJE00 = coalesce(AD_ZFJE00, 0) where DJH000 = j.JFDJH0 and XH0000 = 1;
end $$;
CALL kv_grant('SP_SF_YBSF00_BCREG0', 'owner');  -- a step of the charge's entries, which ask the right

-- Runs one step: a procedure's message ends the save, named.
create function kv_sf_check_step(p_step varchar, p_msg varchar, p_sys varchar) returns void
language plpgsql as $$
begin
    if coalesce(trim(p_msg), '') <> '' then
        perform kv_sf_step_failed(p_step, p_msg, p_sys);
    end if;
end $$;
CALL kv_grant('kv_sf_check_step', 'definer');

-- kv_sf_charge_save: one save of the fee-entry window in one call. It takes the header, the typed
-- rows (AS_ROWS, JSON: xmbh, xmmc, xmgg, xmdw, xmdj, xmsl, hjje, zfje, jzje, gfje, qzfje, kdks,
-- kdys, zxks, zxys, sfydj, zfbl), the documents (AS_DOCS, JSON: kind '0'/'1', doc, zxks, zxys and
-- lines with id, sfxmid, hjje, zfje, jzje, gfje, qzfje, qzfje0 as imported, zfbl) and the
-- registration-fee documents kept on account (AS_GHDJ, a JSON array), and runs the procedures of
-- the charge as its steps (few statements: a charge's statements are most of what it costs the
-- server). The totals the window passes must match the lines written, to the cent. A charge is
-- never negative (a refund is a reversal of its own); a patient that is not there, totals missing
-- or beyond their columns and texts longer than theirs are refused before the first step.
-- A failing step raises KV002 (its message, the system message as detail, the step as hint) or a
-- kv_raise refusal, and the failed statement's undo takes every step back: the desk calls it so,
-- without a subtransaction of its own. Cash patients (AD_JFLBID 0) get their settlement, invoice
-- and payment line; account patients only the document and header. AS_ZMYY00 'Y' (a letter-coded
-- site) has each document executed by the login department AD_CZYKS0 and each order at once.
-- AD_YBSKYE: the insurance balance this charge's card swipe counted on the account (see kv_sf_fee_header).
-- AD_YDJH00, AS_PYYB00, AS_BDGC00: a scheme charge: its fee document is the number its submission was
-- sent under (AD_YDJH00, drawn at the submission, kept on every retry), and a cash charge ties the
-- scheme's settlement (JSON: jzjlh, jsywh, sbzfje, zfje) to its own through the bind procedure
-- AS_BDGC00 names (one of kv_sf_scheme_binds(); blank: the employee scheme's), after the settlement.
-- The scheme settled the lines: its total must be theirs to less than 5 fen, and a scheme charge is
-- never kept on account (the scheme's fund part would never be bound and the account pay it all).
-- AD_HJJE00, AD_ZFJE00, AD_JZJE00: a cash charge's settled totals as the settlement row holds them.
create procedure kv_sf_charge_save(
    AD_CZY000 numeric, AS_CZYXM0 varchar, AD_CZYKS0 numeric, AD_SFCKBH numeric, AD_SDRZH0 numeric, AD_SDCKID integer,
    AS_BRXM00 varchar, AS_BRXB00 varchar, AS_BRBLH0 varchar, AD_MZID00 numeric, AS_MZH000 varchar,
    AS_JFLBMC varchar, AD_JFLBID numeric, AD_BRFB00 numeric, AS_YBLB00 varchar, AS_YBBRLB varchar,
    AS_SFYB00 varchar, AS_SFQZF0 varchar, AS_YJJXH0 varchar,
    AD_ZFHJ00 numeric, AD_JZHJ00 numeric, AD_GFHJ00 numeric, AD_CASHDUE numeric, AD_CASHRND numeric,
    AS_ROWS text, AS_DOCS text, AS_GHDJ text, AS_ZYDJS0 text,
    AS_GHZXJ varchar, AD_LSCFH0 numeric, AS_LSCFXM varchar, AS_LSCFGH varchar,
    AS_XGFB00 varchar, AD_YFBBH0 numeric, AS_FBXGYY varchar, AS_XGZFBL varchar, AS_ZFBLYY varchar, AD_OLDYB0 numeric,
    AS_GYBB00 varchar, AS_GYSXH0 varchar, AS_GYZH00 varchar, AS_GYXLB0 varchar,
    inout AD_BRID00 numeric,
    inout AD_DJH000 numeric default null, inout AD_JFDJH0 numeric default null, inout AD_JZDH00 numeric default null,
    inout AS_PJXH00 varchar default null, inout AS_STEP varchar default null,
    inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null,
    AS_ZMYY00 varchar default 'N', AD_YBSKYE numeric default 0,
    inout AD_HJJE00 numeric default null, inout AD_ZFJE00 numeric default null, inout AD_JZJE00 numeric default null,
    AD_YDJH00 numeric default null, AS_PYYB00 text default null, AS_BDGC00 varchar default null)
language plpgsql as $$
declare
    v_brid numeric := coalesce(AD_BRID00, 0);
    v_created boolean := false;
    v_msg varchar; v_sys varchar;
    v_id numeric;
    r record;
    d record;
    res record;  -- a step's messages
    l record;    -- columns' limits
    v_zf numeric; v_jz numeric; v_gf numeric;
    v_reg numeric;
    v_pjh numeric;
    v_regfees numeric[] := '{}';
    v_pyyb json;  -- the scheme's settlement this charge takes
    v_bind varchar;  -- the procedure that binds it
    v_lines numeric;  -- the lines' total, before any rounding of the cash
    v_fund numeric;  -- the employee scheme's fund part, when the settlement's rows are written with it
    v_cash numeric;  -- and the patient's cash then
    v_doclines numeric[];  -- the document's lines (count, total, cash part) as the totals check read them
begin
    AD_CZY000 := kv_operator_or(AD_CZY000);  -- the session's operator, whatever the caller names
    perform kv_require_family('charge');  -- the windows' menu right
    AS_YHMSG0 := ''; AS_SYSMSG := ''; AS_STEP := ''; AD_DJH000 := 0; AD_JFDJH0 := 0; AD_JZDH00 := 0; AS_PJXH00 := null;
    AD_HJJE00 := null; AD_ZFJE00 := null; AD_JZJE00 := null;
    if coalesce(trim(AS_PYYB00), '') <> '' then
        v_pyyb := AS_PYYB00::json;
        v_bind := upper(coalesce(nullif(trim(AS_BDGC00), ''), 'SP_SF_PYYBSF_BCREG0'));
        if not v_bind = any(kv_sf_scheme_binds()) then
            perform kv_sf_step_failed('SP_SF_MZSF00_SAVE', '医保结算的绑定过程不正确!', concat('AS_BDGC00=', AS_BDGC00));
        end if;
        if not exists (select 1 from pg_proc where proname = lower(v_bind) and prokind = 'p') then
            perform kv_sf_step_failed(v_bind, '该医保接口的提交尚未安装!', v_bind);
        end if;
        if AD_JFLBID <> 0 then
            perform kv_sf_step_failed(v_bind, '非现金结算，不能提交医保结算，应改为现金结算，再操作!',
                                      concat('AD_JFLBID=', AD_JFLBID::text));
        end if;
    end if;
    -- what no desk can mean, before the first write: a patient that is not there, totals that
    -- are missing or beyond their columns (a charge is never negative), texts too long
    -- (kv_number_error and kv_text_error against the columns' limits read in one call)
    l := kv_column_limits(array['SF_JZB000.ZFJE00', 'SF_JZB000.JZJE00', 'SF_JZB000.GFJE00', 'SF_JZB000.XJFKJE',
                                'SF_JZB000.ZFJE00', 'SF_JZB000.HJJE00', 'SF_BRFY00.CZY000', 'SF_BRFY00.CZYKS0',
                                'SF_BRFY00.BRFB00', 'YF_MZCF00.SDCKID', 'BM_BRXXB0.BRXM00', 'BM_BRXXB0.BRXB00',
                                'BM_BRXXB0.BRBLH0', 'SF_BRFY00.MZH000', 'SF_BRFY00.JFLBMC', 'SF_BRFY00.CZYXM0',
                                'SF_PJSYQK.PJXH00', 'SF_JZB000.YBLB00']);
    v_msg := coalesce(
        case when v_brid <> 0 and not exists (select 1 from BM_BRXXB0 where BRID00 = v_brid)
             then concat('病人ID=', v_brid::text, '不存在!') end,
        kv_limits_error(array[AD_ZFHJ00, AD_JZHJ00, AD_GFHJ00, AD_CASHDUE, AD_CASHRND,
                           AD_JZHJ00 + AD_CASHDUE + AD_GFHJ00, AD_CZY000, AD_CZYKS0, AD_BRFB00, AD_SFCKBH],
                     l.max_abs[1:10], l.digits[1:10],
                     array['现金合计', '记账合计', '其它合计', '应收现金', '应收现金', '费用合计', '操作员',
                           '操作员科室', '费别', '收费窗口'],
                     array[0, 0, 0, 1, 1, 0, 0, 0, 0, 0],
                     array[true, true, true, AD_JFLBID = 0, AD_JFLBID = 0, false, true, false, false, false],
                     array[trim(AS_BRXM00), trim(AS_BRXB00), trim(AS_BRBLH0), trim(AS_MZH000), trim(AS_JFLBMC),
                           AS_CZYXM0, trim(AS_YJJXH0), trim(AS_YBLB00)],
                     l.max_chars[11:18],
                     array['病人姓名', '性别', '病历号', '挂号号', '账户类别', '操作员姓名', '发票号', '医保类别']));
    if v_msg is not null then
        perform kv_sf_step_failed('SP_SF_MZSF00_SAVE', v_msg, '');
    end if;
    if coalesce(AS_GHDJ, '[]') <> '[]' then
        v_regfees := array(select value::numeric from json_array_elements_text(AS_GHDJ::json));
    end if;
    -- the walk-in patient
    if v_brid = 0 then
        v_msg := ''; v_sys := '';
        call SP_SF_BRXXB0_ADD000(AD_CZY000, AS_BRXM00, AS_BRXB00, coalesce(nullif(trim(AS_BRBLH0), ''), '0'),
                                 v_brid, v_msg, v_sys);
        perform kv_sf_check_step('SP_SF_BRXXB0_ADD000', v_msg, v_sys);
        v_created := true;
        -- a walk-in's prescription takes the name and sex typed at the desk
        if AS_LSCFXM = 'Y' and coalesce(AD_LSCFH0, 0) <> 0 then
            update YF_MZCF00 set BRXM00 = trim(AS_BRXM00), XB0000 = trim(AS_BRXB00) where CFLSH0 = AD_LSCFH0;
        end if;
    end if;
    -- the registration fee on account becomes cash
    if AS_GHZXJ = 'Y' then
        v_msg := ''; v_sys := ''; v_reg := 0;
        call SP_SF_YJJGHZXJ_EDIT00(AD_MZID00, 1, v_reg, v_msg, v_sys);
        perform kv_sf_check_step('SP_SF_YJJGHZXJ_EDIT00', v_msg, v_sys);
    end if;
    -- a scheme charge's fee document is the number its submission was sent under
    if v_pyyb is not null then
        if v_bind = 'SP_SF_PYYBSF_BCREG0' and (coalesce(AD_YDJH00, 0) <= 0 or not exists (
               select 1 from SF_PYYBDJ where PYWLSH = AD_YDJH00::text and BRID00 = v_brid and CXZT00 = '0')) then
            perform kv_sf_step_failed('SP_SF_PYYBSF_BCREG0', '番禺医保的提交记录不存在或已经收费,请重新提交!',
                                      concat('PYWLSH=', AD_YDJH00::text));
        end if;
        -- a number a charge already took is another desk's or an earlier press's charge
        if coalesce(AD_YDJH00, 0) <= 0 or exists (select 1 from SF_BRFY00 where DJH000 = AD_YDJH00) then
            perform kv_sf_step_failed(v_bind, '医保提交的单据号不存在或已经收费,请重新提交!',
                                      concat('AD_YDJH00=', coalesce(AD_YDJH00, 0)::text));
        end if;
        AD_DJH000 := AD_YDJH00;
    elsif coalesce(AD_YDJH00, 0) > 0 then
        -- a document number drawn before the save (a submission's), kept on a retry
        if exists (select 1 from SF_BRFY00 where DJH000 = AD_YDJH00) then
            perform kv_sf_step_failed('SP_SF_MZSF00_SAVE', '该单据号已经收费,请重新提交!', concat('AD_YDJH00=', AD_YDJH00::text));
        end if;
        AD_DJH000 := AD_YDJH00;
    else
        AD_DJH000 := nextval('SQ_SF_BRJFB0_DJH000');
    end if;
    -- the typed lines: SP_SF_FYMX00_REG000's step for every row at once
    res := kv_sf_typed_lines(AD_DJH000, coalesce(AS_ROWS, '[]')::json);
    if res.o_msg <> '' then
        perform kv_sf_step_failed('SP_SF_FYMX00_REG000', res.o_msg, res.o_sys);
    end if;
    -- a temporary prescription's free registration
    if AS_LSCFGH = 'Y' and coalesce(AD_LSCFH0, 0) <> 0 then
        update YF_MZCF00 set GHH000 = rpad(trim(AS_MZH000), 12) where CFLSH0 = AD_LSCFH0;
        v_created := true;
    end if;
    -- the documents, in one order of their numbers so two desks lock them alike
    if coalesce(AS_DOCS, '[]') <> '[]' then
        for d in select x.kind, x.doc, x.zxks, x.zxys, x.lines::text as lines
                   from json_to_recordset(AS_DOCS::json)
                        as x(kind varchar, doc numeric, zxks numeric, zxys numeric, lines json)
                  order by x.kind, x.doc loop
            -- the document's own row before its lines, the lines by number: every desk locks alike
            if d.kind = '0' then
                perform 1 from YF_MZCF00 where CFLSH0 = d.doc for update;
            else
                perform 1 from YJ_YW0000 where YJDJH0 = d.doc for update;
            end if;
            if v_created and d.kind = '0' then
                update YF_MZCF00 set BRID00 = v_brid where CFLSH0 = d.doc;
            end if;
            for r in select * from json_to_recordset(d.lines::json)
                     as y(id numeric, sfxmid numeric, qzfje numeric, qzfje0 numeric, zfbl numeric) order by y.id loop
                if r.qzfje is distinct from r.qzfje0 then
                    v_msg := ''; v_sys := '';
                    call SP_SF_YJCF00_QZFJE0(r.id, r.qzfje, d.kind, v_msg, v_sys);
                    perform kv_sf_check_step('SP_SF_YJCF00_QZFJE0', v_msg, v_sys);
                end if;
                if AS_XGZFBL = 'Y' and r.zfbl is not null then
                    v_msg := ''; v_sys := '';
                    call SP_SF_YJCF00_XGZFBL(r.id, d.doc::text, r.sfxmid, AD_DJH000, r.zfbl, d.kind, AD_CZY000,
                                             AS_CZYXM0, AS_ZFBLYY, AD_OLDYB0, v_msg, v_sys);
                    perform kv_sf_check_step('SP_SF_YJCF00_XGZFBL', v_msg, v_sys);
                end if;
            end loop;
            if AS_ZMYY00 = 'Y' then
                -- a letter-coded site: the login department executes the document, and its
                -- discount records are stamped charged before the procedure's message counts
                v_msg := ''; v_sys := '';
                call SP_SF_YJCF00_XGZXKS(d.doc::text, d.kind, AD_CZYKS0, AD_CZY000, v_msg, v_sys);
                update SF_YHBRJL set JZRQ00 = to_char(sysdate(), 'YYYYMMDD'), JZSJ00 = to_char(sysdate(), 'HH24:MI:SS')
                 where YJCFH0 = d.doc::text and SFYP00 = case when d.kind = '0' then 'Y' else 'N' end;
                perform kv_sf_check_step('SP_SF_YJCF00_XGZXKS', v_msg, v_sys);
            end if;
            v_msg := ''; v_sys := '';
            if d.kind = '0' then
                call SP_SF_YFCF00(d.doc::text, AD_DJH000, coalesce(AD_SFCKBH, 0), AS_SFQZF0, v_msg, v_sys, d.lines,
                                  AD_SDRZH0, AD_SDCKID);
                perform kv_sf_check_step('SP_SF_YFCF00', v_msg, v_sys);
            else
                call SP_SF_YJDJ00(d.doc, AD_DJH000, d.zxks, d.zxys, v_msg, v_sys, d.lines);
                perform kv_sf_check_step('SP_SF_YJDJ00', v_msg, v_sys);
                if AS_ZMYY00 = 'Y' then
                    -- executed at once; the procedure reports by exception, named here as a step
                    begin
                        call SP_YJ_YWZXGD(d.doc, 0, 0, AD_CZY000, AD_CZYKS0, 'Y', 'N');
                    exception when others then
                        get stacked diagnostics v_msg = message_text, v_sys = pg_exception_context;
                        perform kv_sf_step_failed('SP_YJ_YWZXGD', v_msg, v_sys);
                    end;
                end if;
            end if;
        end loop;
    end if;
    -- decoction doses the load recorded
    if coalesce(AS_ZYDJS0, '[]') <> '[]' then
        update YF_MZCF00 set ZYDJS0 = 0
         where CFLSH0 in (select value::numeric from json_array_elements_text(AS_ZYDJS0::json));
    end if;
    -- what the window passed against what the lines hold
    select coalesce(sum(ZFJE00), 0), coalesce(sum(JZJE00), 0), coalesce(sum(GFJE00), 0),
           array[count(*), coalesce(sum(HJJE00), 0), coalesce(sum(ZFJE00), 0)]
      into v_zf, v_jz, v_gf, v_doclines
      from SF_FYMX00 where DJH000 = AD_DJH000;
    if AD_JFLBID = 0 and cardinality(v_regfees) > 0 then
        select v_zf + coalesce(sum(ZFJE00), 0), v_jz + coalesce(sum(JZJE00), 0), v_gf + coalesce(sum(GFJE00), 0)
          into v_zf, v_jz, v_gf
          from SF_FYMX00 where DJH000 = any(v_regfees);
    end if;
    if abs(v_zf - coalesce(AD_ZFHJ00, 0)) > 0.01 or abs(v_jz - coalesce(AD_JZHJ00, 0)) > 0.01
       or abs(v_gf - coalesce(AD_GFHJ00, 0)) > 0.01 then
        perform kv_sf_step_failed('SF_FYMX00', '收费合计与费用明细不符,请重新计算后再收费!',
                                  concat('明细: 现金', v_zf::text, ' 记账', v_jz::text, ' 其它', v_gf::text,
                                         '; 窗口: 现金', coalesce(AD_ZFHJ00, 0)::text, ' 记账',
                                         coalesce(AD_JZHJ00, 0)::text, ' 其它', coalesce(AD_GFHJ00, 0)::text));
    end if;
    -- A cash charge is settled in this call: its rows are written once, complete, in the steps'
    -- order (SP_SF_BRFY00_REG000, SP_SF_JFJZB0_REG000, SP_SF_BRGHXX_ADD000, SP_SF_JZMX00_REG000),
    -- where the procedures called one by one write each row first and complete it later.
    if AD_JFLBID = 0 then
        AD_JZDH00 := nextval('SQ_SF_JZB000_JZDH00');
    end if;
    -- The employee scheme's split written with the rows, where its bind would rewrite the four rows
    -- the save has just written (kv_sf_scheme_share then books only the fund's payment line): only
    -- where the bind's share cannot refuse or differ (the fund within the total, no account or other
    -- part) and no other step of this save reads the cash part.
    if v_pyyb is not null and v_bind = 'SP_SF_PYYBSF_BCREG0' and AD_JFLBID = 0 and AD_JZHJ00 = 0
       and AD_GFHJ00 = 0 and AD_CASHDUE is not null and cardinality(v_regfees) = 0
       and coalesce(AS_XGFB00, 'N') <> 'Y' and coalesce(AS_GYBB00, 'N') <> 'Y'
       and coalesce(trim(v_pyyb->>'jsywh'), '') <> '' then
        v_fund := (v_pyyb->>'sbzfje')::numeric;
        v_cash := AD_CASHDUE - v_fund;  -- the settlement's total less the fund, as the share books it
        if v_fund is null or v_fund <= 0 or v_cash < 0 then
            v_fund := null; v_cash := null;
        end if;
    end if;
    -- the fee header
    res := kv_sf_fee_header(case when v_fund is not null then trim(v_pyyb->>'jsywh') else '0' end,
                          coalesce(nullif(trim(AS_MZH000), ''), '0'), AD_MZID00, AS_JFLBMC, v_brid, AS_BRXM00,
                          AD_BRFB00, AD_CZY000, AS_CZYXM0, AD_CZYKS0, AD_DJH000, AD_JZDH00, AD_YBSKYE, v_doclines);
    if res.o_msg <> '' then
        perform kv_sf_step_failed('SP_SF_BRFY00_REG000', res.o_msg, res.o_sys);
    end if;
    if AD_JFLBID = 0 then
        -- the settlement
        AD_JFDJH0 := nextval('SQ_SF_BRJFB0_DJH000');
        v_pjh := nextval('SQ_SF_PJSYQK_PJH000');
        res := kv_sf_settlement_row(AD_JZDH00, v_brid, AD_CZY000, AS_CZYXM0, AS_JFLBMC,
                                  case when v_fund is not null then 'Y' else AS_SFYB00 end, AS_YBLB00, AD_CASHDUE,
                                  AD_JZHJ00 + AD_CASHDUE + AD_GFHJ00, coalesce(v_cash, AD_CASHRND), AD_JZHJ00, AD_GFHJ00,
                                  coalesce(v_cash, AD_CASHDUE), coalesce(v_fund, 0), 0, AD_JFDJH0, AD_MZID00, AD_BRFB00,
                                  v_pjh, case when v_fund is not null then trim(v_pyyb->>'jsywh') else '0' end);
        if res.o_msg <> '' then
            perform kv_sf_step_failed('SP_SF_JFJZB0_REG000', res.o_msg, res.o_sys);
        end if;
        if cardinality(v_regfees) > 0 then
            for v_id in select x from unnest(v_regfees) x order by 1 loop
                v_msg := ''; v_sys := '';
                call SP_SF_BRGHXX_ADD000(v_id, AD_JZDH00, AD_CZY000, AS_CZYXM0, AD_CZYKS0, v_msg, v_sys);
                perform kv_sf_check_step('SP_SF_BRGHXX_ADD000', v_msg, v_sys);
            end loop;
        end if;
        -- the settlement's detail and invoice (a refusal of its serial is raised), its payment line
        AS_PJXH00 := kv_sf_settlement_invoice(AD_JZDH00, v_pjh, v_brid, AS_BRXM00, AS_BRXB00, AS_YJJXH0, AD_CZY000,
                                              AS_CZYXM0, AD_JZHJ00 + AD_CASHDUE + AD_GFHJ00, coalesce(v_cash, AD_CASHRND),
                                              AD_JZHJ00, AD_GFHJ00, 0, 0, coalesce(v_fund, 0), coalesce(v_cash, AD_CASHDUE));
        perform kv_sf_cash_line(AD_JFDJH0, v_brid, coalesce(v_cash, AD_CASHRND), AD_CZY000, AS_CZYXM0, AD_JZDH00, v_pjh,
                                AS_PJXH00);
        if AS_XGFB00 = 'Y' then
            v_msg := ''; v_sys := '';
            call SP_SF_YJCF00_XGZFBL_ADD(AD_DJH000, AD_JZDH00, AD_YFBBH0, AD_BRFB00, AS_FBXGYY, AD_CZY000, AS_CZYXM0,
                                         v_msg, v_sys);
            perform kv_sf_check_step('SP_SF_YJCF00_XGZFBL_ADD', v_msg, v_sys);
        end if;
        if AS_GYBB00 = 'Y' then
            v_msg := ''; v_sys := '';
            call SP_SF_GYBRFYBB_RZ0000(v_brid, AS_BRXM00, AD_JZDH00, AD_CZY000, AS_CZYXM0, AS_GYSXH0, 0, AS_GYZH00,
                                       AS_GYXLB0, v_msg, v_sys);
            perform kv_sf_check_step('SP_SF_GYBRFYBB_RZ0000', v_msg, v_sys);
        end if;
        -- the scheme's settlement tied to this one, its fund part booked: the scheme compared its
        -- total with the lines' (before the cash was rounded), in fen
        if v_pyyb is not null then
            v_lines := v_zf + v_jz + v_gf;
            if abs(round(v_lines * 100) - round((coalesce((v_pyyb->>'sbzfje')::numeric, 0)
                                                 + coalesce((v_pyyb->>'zfje')::numeric, 0)
                                                 + coalesce((v_pyyb->>'yyfdje')::numeric, 0)) * 100)) >= 5 then
                perform kv_sf_step_failed(v_bind, '本次收费金额与医保结算的总金额不符,不能收费!',
                                          concat('明细合计', v_lines::text, ' 医保统筹', v_pyyb->>'sbzfje', ' 医保自付',
                                                 v_pyyb->>'zfje'));
            end if;
            v_msg := ''; v_sys := '';
            -- the documents the settlement step returns (SP_SF_JFJZB0_REG000's AD_TJDJH0 and AD_DJH000):
            -- no fund document, the settlement is written without a fund part (a bind draws its own
            -- for the fund's line), and the cash payment document
            case v_bind
                when 'SP_SF_PYYBSF_BCREG0' then
                    call SP_SF_PYYBSF_BCREG0(v_brid, AD_JZDH00, AD_DJH000::text, v_pyyb->>'jzjlh', v_pyyb->>'jsywh',
                                             0, (v_pyyb->>'sbzfje')::numeric, AD_JFDJH0,
                                             (v_pyyb->>'zfje')::numeric, v_msg, v_sys);
                when 'SP_SF_PYJMYBSF_BCREG0' then
                    call SP_SF_PYJMYBSF_BCREG0(v_brid, AD_JZDH00, AD_DJH000::text, v_pyyb->>'jzjlh', v_pyyb->>'jsywh',
                                               0, (v_pyyb->>'sbzfje')::numeric, AD_JFDJH0,
                                               (v_pyyb->>'zfje')::numeric, v_lines, v_msg, v_sys);
                when 'SP_SF_GDYBSF00_BCREG0' then
                    -- the front server's settlement: its batch, the patient's and the fund's parts, the
                    -- hospital's share (none unless the scheme says), the day it settled
                    call SP_SF_GDYBSF00_BCREG0(AS_YBDJH0 => v_pyyb->>'jsywh', AD_JZDH00 => AD_JZDH00,
                                               AD_ZFJE00 => (v_pyyb->>'zfje')::numeric,
                                               AD_TCJJZF => (v_pyyb->>'sbzfje')::numeric,
                                               AD_YYFDJE => coalesce((v_pyyb->>'yyfdje')::numeric, 0),
                                               AS_YBJZRQ => coalesce(v_pyyb->>'jsrq', to_char(sysdate(), 'YYYYMMDD')),
                                               AS_YBJZSJ => '00:00:00', AS_SFXZZF => 'N',
                                               AD_TKHJJE => coalesce((v_pyyb->>'zyzje')::numeric, v_lines),
                                               AS_YHMSG0 => v_msg, AS_SYSMSG => v_sys);
                when 'SP_SF_GTYBSF00_BCREG0' then
                    call SP_SF_GTYBSF00_BCREG0(v_brid, AD_JZDH00, AD_DJH000::text, v_pyyb->>'jzjlh', v_pyyb->>'jsywh',
                                               0, (v_pyyb->>'sbzfje')::numeric, AD_JFDJH0,
                                               (v_pyyb->>'zfje')::numeric, v_lines, v_msg, v_sys);
            end case;
            perform kv_sf_check_step(v_bind, v_msg, v_sys);
        end if;
        -- the settled totals as stored, which the window shows next: no read of its own after the commit
        select HJJE00, ZFJE00, JZJE00 into AD_HJJE00, AD_ZFJE00, AD_JZJE00 from SF_JZB000 where JZDH00 = AD_JZDH00;
    end if;
    AD_BRID00 := v_brid;
end $$;
CALL kv_grant('kv_sf_charge_save', 'definer');

-- SP_SF_MZSF00_SAVE: kv_sf_charge_save for callers that go on in the same statement: a failing
-- step undoes every step (the caller's unit stays as it was before the call) and is named in
-- AS_STEP with its messages.
create procedure SP_SF_MZSF00_SAVE(
    AD_CZY000 numeric, AS_CZYXM0 varchar, AD_CZYKS0 numeric, AD_SFCKBH numeric, AD_SDRZH0 numeric, AD_SDCKID integer,
    AS_BRXM00 varchar, AS_BRXB00 varchar, AS_BRBLH0 varchar, AD_MZID00 numeric, AS_MZH000 varchar,
    AS_JFLBMC varchar, AD_JFLBID numeric, AD_BRFB00 numeric, AS_YBLB00 varchar, AS_YBBRLB varchar,
    AS_SFYB00 varchar, AS_SFQZF0 varchar, AS_YJJXH0 varchar,
    AD_ZFHJ00 numeric, AD_JZHJ00 numeric, AD_GFHJ00 numeric, AD_CASHDUE numeric, AD_CASHRND numeric,
    AS_ROWS text, AS_DOCS text, AS_GHDJ text, AS_ZYDJS0 text,
    AS_GHZXJ varchar, AD_LSCFH0 numeric, AS_LSCFXM varchar, AS_LSCFGH varchar,
    AS_XGFB00 varchar, AD_YFBBH0 numeric, AS_FBXGYY varchar, AS_XGZFBL varchar, AS_ZFBLYY varchar, AD_OLDYB0 numeric,
    AS_GYBB00 varchar, AS_GYSXH0 varchar, AS_GYZH00 varchar, AS_GYXLB0 varchar,
    inout AD_BRID00 numeric,
    inout AD_DJH000 numeric default null, inout AD_JFDJH0 numeric default null, inout AD_JZDH00 numeric default null,
    inout AS_PJXH00 varchar default null, inout AS_STEP varchar default null,
    inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null,
    AS_ZMYY00 varchar default 'N', AD_YBSKYE numeric default 0,
    AD_YDJH00 numeric default null, AS_PYYB00 text default null, AS_BDGC00 varchar default null)
language plpgsql as $$
declare
    v_hj numeric; v_zf numeric; v_jz numeric;  -- the settled totals, which these callers read themselves
begin
    AD_CZY000 := kv_operator_or(AD_CZY000);  -- the session's operator, whatever the caller names
    perform kv_require_family('charge');  -- the windows' menu right
    AS_YHMSG0 := ''; AS_SYSMSG := ''; AS_STEP := ''; AD_DJH000 := 0; AD_JFDJH0 := 0; AD_JZDH00 := 0; AS_PJXH00 := null;
    begin
        call kv_sf_charge_save(AD_CZY000, AS_CZYXM0, AD_CZYKS0, AD_SFCKBH, AD_SDRZH0, AD_SDCKID, AS_BRXM00, AS_BRXB00,
                               AS_BRBLH0, AD_MZID00, AS_MZH000, AS_JFLBMC, AD_JFLBID, AD_BRFB00, AS_YBLB00, AS_YBBRLB,
                               AS_SFYB00, AS_SFQZF0, AS_YJJXH0, AD_ZFHJ00, AD_JZHJ00, AD_GFHJ00, AD_CASHDUE, AD_CASHRND,
                               AS_ROWS, AS_DOCS, AS_GHDJ, AS_ZYDJS0, AS_GHZXJ, AD_LSCFH0, AS_LSCFXM, AS_LSCFGH, AS_XGFB00,
                               AD_YFBBH0, AS_FBXGYY, AS_XGZFBL, AS_ZFBLYY, AD_OLDYB0, AS_GYBB00, AS_GYSXH0, AS_GYZH00,
                               AS_GYXLB0, AD_BRID00, AD_DJH000, AD_JFDJH0, AD_JZDH00, AS_PJXH00, AS_STEP, AS_YHMSG0,
                               AS_SYSMSG, AS_ZMYY00, AD_YBSKYE, v_hj, v_zf, v_jz, AD_YDJH00, AS_PYYB00, AS_BDGC00);
    exception
        when sqlstate 'KV002' then
            get stacked diagnostics AS_YHMSG0 = message_text, AS_SYSMSG = pg_exception_detail, AS_STEP = pg_exception_hint;
            AD_DJH000 := 0; AD_JFDJH0 := 0; AD_JZDH00 := 0; AS_PJXH00 := null;
        when sqlstate 'P0001' then
            -- a refusal raised inside a step (the invoice number)
            get stacked diagnostics AS_YHMSG0 = message_text, AS_SYSMSG = pg_exception_context;
            AS_YHMSG0 := replace(AS_YHMSG0, '!*', '');
            AS_STEP := 'SP_SF_JZMX00_REG000';
            AD_DJH000 := 0; AD_JFDJH0 := 0; AD_JZDH00 := 0; AS_PJXH00 := null;
    end;
end $$;
CALL kv_grant('SP_SF_MZSF00_SAVE', 'definer');

-- SP_SF_MZSF00_YBSAVE: the second call of an insured cash charge, after the scheme's reply: the
-- patient's cash part by SF_SF_YBFYJS, the insurance result by SP_SF_YBSF00_BCREG0 and, when the
-- desk asks, the public-medical list row. AS_REPLY holds the reply's amounts by key (JSON).
create procedure SP_SF_MZSF00_YBSAVE(AD_JZDH00 numeric, AD_BRID00 numeric, AS_BRXM00 varchar, AD_CZY000 numeric,
                                     AS_CZYXM0 varchar, AS_YBDJH0 varchar, AS_YBLB00 varchar, AS_TSBZBH varchar,
                                     AD_HJJE00 numeric, AS_REPLY text,
                                     AS_GYBB00 varchar, AS_GYSXH0 varchar, AS_GYZH00 varchar, AS_GYXLB0 varchar,
                                     inout AD_ZFJE00 numeric default null, inout AS_STEP varchar default null,
                                     inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null)
language plpgsql as $$
declare
    x json := coalesce(AS_REPLY, '{}')::json;
    j SF_JZB000%rowtype;
    v_msg varchar; v_sys varchar;
    yl numeric[];
begin
    AD_CZY000 := kv_operator_or(AD_CZY000);  -- the session's operator, whatever the caller names
    perform kv_require_family('charge');  -- the windows' menu right
    AS_YHMSG0 := ''; AS_SYSMSG := ''; AS_STEP := ''; AD_ZFJE00 := 0;
    begin
        yl := array(select coalesce((x->>concat('ybyl', lpad(i::text, 2, '0')))::numeric, 0) from generate_series(1, 13) i);
        AD_ZFJE00 := SF_SF_YBFYJS(AD_HJJE00, (x->>'jjzfe0')::numeric, (x->>'zhzfe0')::numeric, (x->>'dbzhzf')::numeric,
                                  (x->>'dbjjzf')::numeric, (x->>'bjjjzf')::numeric, (x->>'gwybz0')::numeric,
                                  (x->>'dbgrzf')::numeric, (x->>'grzfe0')::numeric, AD_BRID00,
                                  yl[1], yl[2], yl[3], yl[4], yl[5], yl[6], yl[7], yl[8], yl[9], yl[10], yl[11], yl[12], yl[13],
                                  (x->>'sybxzf')::numeric, '1', '1');
        select * into j from SF_JZB000 where JZDH00 = AD_JZDH00;
        v_msg := ''; v_sys := '';
        call SP_SF_YBSF00_BCREG0(AS_YBDJH0, j.JFDJH0, 0, 0, 0, 0, 0, 0, 0, 0, 0, AD_JZDH00, AS_YBLB00, AD_ZFJE00,
                                 (x->>'jjzfe0')::numeric, (x->>'zhzfe0')::numeric, (x->>'grzfe0')::numeric, 0,
                                 (x->>'dbjjzf')::numeric, (x->>'dbzhzf')::numeric, x->>'sfrq00', x->>'sfsj00',
                                 (x->>'grzhye')::numeric, AS_TSBZBH, x->>'bjjbie', (x->>'bjjjzf')::numeric,
                                 (x->>'sybxzf')::numeric, (x->>'sbzfe0')::numeric, (x->>'bjzfe0')::numeric,
                                 (x->>'bckbcs')::numeric, (x->>'gwybz0')::numeric, (x->>'fybfy0')::numeric,
                                 (x->>'ylzfje')::numeric, (x->>'cfdxje')::numeric,
                                 yl[1], yl[2], yl[3], yl[4], yl[5], yl[6], yl[7], yl[8], yl[9], yl[10], yl[11], yl[12], yl[13],
                                 v_msg, v_sys);
        perform kv_sf_check_step('SP_SF_YBSF00_BCREG0', v_msg, v_sys);
        if AS_GYBB00 = 'Y' then
            v_msg := ''; v_sys := '';
            call SP_SF_GYBRFYBB_RZ0000(AD_BRID00, AS_BRXM00, AD_JZDH00, AD_CZY000, AS_CZYXM0, AS_GYSXH0, 0, AS_GYZH00,
                                       AS_GYXLB0, v_msg, v_sys);
            perform kv_sf_check_step('SP_SF_GYBRFYBB_RZ0000', v_msg, v_sys);
        end if;
    exception
        when sqlstate 'KV002' then
            get stacked diagnostics AS_YHMSG0 = message_text, AS_SYSMSG = pg_exception_detail, AS_STEP = pg_exception_hint;
        when invalid_text_representation then
            get stacked diagnostics AS_SYSMSG = message_text;
            AS_YHMSG0 := '医保返回的金额不合法!'; AS_STEP := 'SF_SF_YBFYJS';
    end;
end $$;
CALL kv_grant('SP_SF_MZSF00_YBSAVE', 'definer');

-- SP_JK_MZZYSC: one choice of the health-record option window: a settlement line (AS_FLAG00 '0')
-- or the closing call (AS_FLAG00 '1', AD_XMBH00 0). Reports by exception. A settlement keeps one
-- choice per line and one closing row: a later confirmation replaces the earlier one.
create procedure SP_JK_MZZYSC(AD_MZZYID numeric, AD_BRID00 numeric, AD_XMBH00 numeric, AD_JZDH00 numeric,
                              AS_JZSCBZ varchar, AS_MXSCBZ varchar, AS_BRSCBZ varchar, AS_MZZYBZ varchar,
                              AS_FLAG00 varchar)
language plpgsql as $$
declare
    v_now timestamp := sysdate();
    v_visit numeric;
begin
    select coalesce(MZID00, 0) into v_visit from SF_JZB000 where JZDH00 = AD_JZDH00 and BRID00 = AD_BRID00 limit 1;
    if not found then
        perform kv_raise(concat('结账单', coalesce(AD_JZDH00::text, ''), '不是该病人的结账记录!'));
    end if;
    if coalesce(AD_MZZYID, 0) <> v_visit then
        perform kv_raise(concat('就诊号', coalesce(AD_MZZYID::text, ''), '不是结账单', AD_JZDH00::text, '的就诊!'));
    end if;
    if coalesce(AS_FLAG00, '') not in ('0', '1')
       or coalesce(AS_JZSCBZ, '') not in ('0', '1') or coalesce(AS_MXSCBZ, '') not in ('0', '1')
       or coalesce(AS_BRSCBZ, '') not in ('0', '1') or coalesce(AS_MZZYBZ, '0') not in ('0', '1') then
        perform kv_raise('上传标志不正确!');
    end if;
    if AS_FLAG00 = '1' and coalesce(AD_XMBH00, 0) <> 0 then
        perform kv_raise('上传标志不正确!');
    end if;
    if AS_FLAG00 = '0' and not exists (select 1 from sf_jzmx00 where JZDH00 = AD_JZDH00 and XMBH00 = AD_XMBH00) then
        perform kv_raise(concat('结账单', AD_JZDH00::text, '没有项目', coalesce(AD_XMBH00::text, ''), '!'));
    end if;
    insert into JK_MZZYSC (MZZYID, BRID00, XMBH00, JZDH00, JZSCBZ, MXSCBZ, BRSCBZ, MZZYBZ, FLAG00, CZRQ00, CZSJ00)
    values (AD_MZZYID, AD_BRID00, coalesce(AD_XMBH00, 0), AD_JZDH00, AS_JZSCBZ, AS_MXSCBZ, AS_BRSCBZ,
            coalesce(AS_MZZYBZ, '0'), AS_FLAG00, to_char(v_now, 'YYYYMMDD'), to_char(v_now, 'HH24:MI:SS'))
    on conflict (JZDH00, XMBH00, FLAG00) do update
       set MZZYID = excluded.MZZYID, JZSCBZ = excluded.JZSCBZ, MXSCBZ = excluded.MXSCBZ, BRSCBZ = excluded.BRSCBZ,
           MZZYBZ = excluded.MZZYBZ, CZRQ00 = excluded.CZRQ00, CZSJ00 = excluded.CZSJ00;
end $$;
CALL kv_grant('SP_JK_MZZYSC', 'definer');
