-- Reductions and discounts of unsettled fees, and the supervisor's approvals of a visit's
-- reductions. Each entry locks the documents it changes before it reads what is left to reduce,
-- refuses settled documents and charged orders, and keeps a line's reductions within its amount.
-- A reduction lowers the cash part ZFJE00 with it, so what an account owes and what a settlement
-- adds up read it; a document's total stays the sum of its lines.

-- A line's reduction amount: above 0, to the cent, within the column.
create function kv_sf_jm_amount(p_amount numeric) returns varchar
language sql immutable as $$
    select case when p_amount is null then '请输入减免金额!'
                when p_amount <= 0 then '减免金额应为大于零的数值,请重新输入!'
                when p_amount <> round(p_amount, 2) then '减免金额只能精确到分,请重新输入!'
                when p_amount >= 1000000000000 then '减免金额超出范围,请重新输入!'
                else '' end
$$;
CALL kv_grant('kv_sf_jm_amount', 'definer');

-- What every reduction entry refuses before it writes: the mode, the amount (above 0, to the
-- cent), the approver (a member of staff for a reduction proper), texts within their columns and
-- an approval date that is a date and not later than today. Empty when all is in order.
create function kv_sf_jm_inputs(p_amount numeric, p_approver varchar, p_reason varchar, p_date varchar,
                                p_mode varchar) returns varchar
language plpgsql stable as $$
declare
    v_day date;
begin
    if coalesce(p_mode, '') not in ('1', '2') then
        return '非法操作,系统无法判断您所操作的类型!';
    end if;
    if kv_sf_jm_amount(p_amount) <> '' then
        return kv_sf_jm_amount(p_amount);
    end if;
    if p_mode = '1' then
        if coalesce(trim(p_approver), '') = '' then
            return '请选择批准人!';
        end if;
        if not exists (select 1 from BM_YGBM00 where ZWXM00 = trim(p_approver) and coalesce(CZBZ00, '1') = '1') then
            return concat('批准人"', trim(p_approver), '"不是本院在职人员,请重新选择!');
        end if;
    end if;
    if length(coalesce(trim(p_approver), '')) > 30 or length(coalesce(trim(p_reason), '')) > 60 then
        return '批准人或免收原因过长,请重新输入!';
    end if;
    if coalesce(p_date, '') !~ '^[0-9]{8}$' then
        return '批准日期无效,请重新输入!';
    end if;
    begin
        v_day := to_date(p_date, 'YYYYMMDD');
    exception when others then
        return '批准日期无效,请重新输入!';
    end;
    if to_char(v_day, 'YYYYMMDD') <> p_date or v_day > sysdate()::date then
        return '批准日期无效,请重新输入!';
    end if;
    return '';
end $$;
CALL kv_grant('kv_sf_jm_inputs', 'definer');

-- An approval's or take-back's amount: above 0 and, for a take-back, to the cent.
create function kv_sf_jmsp_amount(p_amount numeric, p_exact boolean) returns varchar
language sql immutable as $$
    select case when p_amount is null or round(p_amount, 2) <= 0 then '减免金额必须大于0,请重新操作!'
                when p_amount >= 1000000000000 then '减免金额超出范围,请重新操作!'
                when p_exact and p_amount <> round(p_amount, 2) then '金额只能精确到分,请重新操作!'
                else '' end
$$;
CALL kv_grant('kv_sf_jmsp_amount', 'definer');

-- SP_SF_FYMX00_JM0000: one line reduced ('1') or discounted ('2') by the amount.
-- One line's reduction once the run's inputs are checked: the amount off the line's cash part in
-- its self-pay ratio, the rest off its other parts.
create function kv_sf_jm_line(AD_CZY000 numeric, AD_MXID00 numeric, AD_JMJE00 numeric, AS_JMSHR0 varchar,
                              AS_JMYY00 varchar, AS_JMRQ00 varchar, AS_CZBZ00 varchar,
                              out AS_YHMSG0 varchar, out AS_SYSMSG varchar)
language plpgsql as $$
declare
    h SF_BRFY00%rowtype;
    m SF_FYMX00%rowtype;
    v_cash numeric;
    v_rest numeric;
    v_jz numeric;
    v_left numeric;
begin
    AD_CZY000 := kv_operator_or(AD_CZY000);  -- the session's operator, whatever the caller names
    AS_YHMSG0 := kv_sf_jm_amount(AD_JMJE00); AS_SYSMSG := '';
    if AS_YHMSG0 <> '' then return; end if;
    -- the patient's unsettled documents in one order for every desk (a reduction by total takes
    -- them so too), then the line's own, as a settlement takes it
    perform 1 from kv_sf_unsettled
     where BRID00 = (select f.BRID00 from SF_BRFY00 f join SF_FYMX00 l on l.DJH000 = f.DJH000 where l.MXID00 = AD_MXID00)
     order by DJH000 for update;
    select f.* into h from SF_BRFY00 f where f.DJH000 = (select DJH000 from SF_FYMX00 where MXID00 = AD_MXID00) for update;
    select * into m from SF_FYMX00 where MXID00 = AD_MXID00 for update;
    if not found or h.DJH000 is null then
        AS_YHMSG0 := '系统找不到要减免的费用明细,请重新读取病人费用!';
        AS_SYSMSG := concat('MXID00=', coalesce(AD_MXID00::text, '')); return;
    end if;
    if not kv_sf_is_unsettled(h.DJH000) then
        AS_YHMSG0 := '该费用已经结算,不能再减免!';
        AS_SYSMSG := concat('SF_BRFY00.JZDH00=', h.JZDH00::text); return;
    end if;
    if coalesce(m.CXBZ00, '') <> 'Z' then
        AS_YHMSG0 := '该费用不是正常的费用明细,不能减免!'; return;
    end if;
    if coalesce(m.JMBZ00, '0') <> '0' then
        AS_YHMSG0 := '该费用已经减免或优惠过,不能重复操作!';
        AS_SYSMSG := concat('JMBZ00=', m.JMBZ00); return;
    end if;
    if coalesce(m.HJJE00, 0) <= 0 then
        AS_YHMSG0 := '病人的金额为负的,没有必要进行免收操作!'; return;
    end if;
    if m.JMJE00 + AD_JMJE00 > m.HJJE00 then
        AS_YHMSG0 := '减免的累计金额不能大于原合计金额!';
        AS_SYSMSG := concat('历史累计的减免金额为:', m.JMJE00::text, ',合计金额:', m.HJJE00::text); return;
    end if;
    v_cash := round(m.ZFBL00 * AD_JMJE00, 2);
    v_rest := AD_JMJE00 - v_cash;
    if v_cash > m.ZFJE00 or v_rest > m.JZJE00 + m.GFJE00 then
        AS_YHMSG0 := '减免金额超过可减免数值,请重新输入!';
        AS_SYSMSG := concat('现金自付:', m.ZFJE00::text, ',减免自付部分:', v_cash::text); return;
    end if;
    -- nor more than the patient still pays on his unsettled fees (a reduction by total counts there)
    select coalesce(sum(l.ZFJE00), 0) into v_left
      from SF_FYMX00 l join kv_sf_unsettled f on f.DJH000 = l.DJH000
     where f.BRID00 = h.BRID00 and l.CXBZ00 = 'Z' and l.JMBZ00 is not null;
    if v_cash > v_left then
        AS_YHMSG0 := '减免金额超过可减免数值,请重新输入!';
        AS_SYSMSG := concat('可减免:', v_left::text, ',减免自付部分:', v_cash::text); return;
    end if;
    v_jz := least(v_rest, m.JZJE00);
    update SF_FYMX00
       set ZFJE00 = ZFJE00 - v_cash, JZJE00 = JZJE00 - v_jz, GFJE00 = GFJE00 - (v_rest - v_jz),
           JMJE00 = JMJE00 + AD_JMJE00, JMBZ00 = AS_CZBZ00, JMSHR0 = nullif(trim(AS_JMSHR0), ''),
           JMYY00 = nullif(trim(AS_JMYY00), ''), JMRQ00 = AS_JMRQ00, JMCZY0 = AD_CZY000
     where MXID00 = AD_MXID00;
end $$;
CALL kv_grant('kv_sf_jm_line', 'owner');

create procedure SP_SF_FYMX00_JM0000(AD_CZY000 numeric, AS_CZYXM0 varchar, AD_CZYKS0 numeric, AD_MXID00 numeric,
                                     AD_JMJE00 numeric, AS_JMSHR0 varchar, AS_JMYY00 varchar, AS_JMRQ00 varchar,
                                     AS_CZBZ00 varchar,
                                     inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null)
language plpgsql as $$
begin
    AD_CZY000 := kv_operator_or(AD_CZY000);  -- the session's operator, whatever the caller names
    perform kv_require_module('Action_FY_YH', 'Action_FY_JM');
    AS_YHMSG0 := kv_sf_jm_inputs(AD_JMJE00, AS_JMSHR0, AS_JMYY00, AS_JMRQ00, AS_CZBZ00); AS_SYSMSG := '';
    if AS_YHMSG0 <> '' then return; end if;
    select o.AS_YHMSG0, o.AS_SYSMSG into AS_YHMSG0, AS_SYSMSG
      from kv_sf_jm_line(AD_CZY000, AD_MXID00, AD_JMJE00, AS_JMSHR0, AS_JMYY00, AS_JMRQ00, AS_CZBZ00) o;
end $$;
CALL kv_grant('SP_SF_FYMX00_JM0000', 'definer');

-- The per-item run in one call: AS_LINES is a JSON array of {"mxid": line, "jmje": amount}. Each
-- line runs in a savepoint of its own: a line the procedure refuses ends the run (the lines before
-- it stay done), a line that raises is undone alone and the run goes on. AS_RESULT: a JSON array
-- of {"mxid", "state" ('done', 'refused', 'error'), "msg", "sys"}, one per line tried.
create procedure SP_SF_FYMX00_JM_ALL(AD_CZY000 numeric, AS_CZYXM0 varchar, AD_CZYKS0 numeric, AS_LINES text,
                                     AS_JMSHR0 varchar, AS_JMYY00 varchar, AS_JMRQ00 varchar, AS_CZBZ00 varchar,
                                     inout AS_RESULT text default null,
                                     inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null)
language plpgsql as $$
declare
    r record;
    msg varchar;
    sys varchar;
    v_run varchar;
    outcomes jsonb := '[]'::jsonb;
begin
    AD_CZY000 := kv_operator_or(AD_CZY000);  -- the session's operator, whatever the caller names
    perform kv_require_module('Action_FY_YH', 'Action_FY_JM');
    AS_YHMSG0 := ''; AS_SYSMSG := '';
    if AS_LINES is null or json_typeof(AS_LINES::json) <> 'array' then
        AS_YHMSG0 := '没有要减免的费用明细!'; AS_RESULT := '[]'; return;
    end if;
    -- the approver, reason, date and mode once for the run: refused, the first line names it
    v_run := kv_sf_jm_inputs(1, AS_JMSHR0, AS_JMYY00, AS_JMRQ00, AS_CZBZ00);
    for r in select * from json_to_recordset(AS_LINES::json) as x(mxid numeric, jmje numeric) loop
        msg := v_run; sys := '';
        begin
            if msg = '' then
                select o.AS_YHMSG0, o.AS_SYSMSG into msg, sys
                  from kv_sf_jm_line(AD_CZY000, r.mxid, r.jmje, AS_JMSHR0, AS_JMYY00, AS_JMRQ00, AS_CZBZ00) o;
            end if;
            if coalesce(msg, '') <> '' then
                raise exception using errcode = 'KV001', message = msg, detail = coalesce(sys, '');
            end if;
            outcomes := outcomes || jsonb_build_object('mxid', r.mxid, 'state', 'done', 'msg', '', 'sys', '');
        exception
            when sqlstate 'KV001' then
                get stacked diagnostics msg = message_text, sys = pg_exception_detail;
                outcomes := outcomes || jsonb_build_object('mxid', r.mxid, 'state', 'refused', 'msg', msg, 'sys', sys);
                AS_YHMSG0 := msg; AS_SYSMSG := sys;
                exit;
            when others then
                get stacked diagnostics sys = message_text;
                outcomes := outcomes || jsonb_build_object('mxid', r.mxid, 'state', 'error', 'msg', '系统操作失败!',
                                                           'sys', sys);
        end;
    end loop;
    AS_RESULT := outcomes::text;
end $$;
CALL kv_grant('SP_SF_FYMX00_JM_ALL', 'definer');

-- SP_SF_FYXX00_XMZJE0: one amount off the patient's unsettled fees, booked as a negative line of
-- the item "项目总额减免费" on the document of line AD_MXID00. The amount may not exceed what the
-- patient still pays on them (ad_KJMJE0 is the desk's figure; the server counts again under lock).
create procedure SP_SF_FYXX00_XMZJE0(AD_CZY000 numeric, AS_CZYXM0 varchar, AD_CZYKS0 numeric, AD_MXID00 numeric,
                                     AD_JMJE00 numeric, AS_JMSHR0 varchar, AS_JMYY00 varchar, AS_JMRQ00 varchar,
                                     AS_CZBZ00 varchar, ad_KJMJE0 numeric,
                                     inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null)
language plpgsql as $$
declare
    h SF_BRFY00%rowtype;
    m SF_FYMX00%rowtype;
    v_item integer;
    v_name varchar;
    v_fp integer;
    v_reducible numeric;
begin
    AD_CZY000 := kv_operator_or(AD_CZY000);  -- the session's operator, whatever the caller names
    perform kv_require_module('Action_FY_YH', 'Action_FY_JM');
    AS_YHMSG0 := ''; AS_SYSMSG := '';
    AS_YHMSG0 := kv_sf_jm_inputs(AD_JMJE00, AS_JMSHR0, AS_JMYY00, AS_JMRQ00, AS_CZBZ00);
    if AS_YHMSG0 <> '' then return; end if;
    select SFXMID, XMMC00, MZFPID into v_item, v_name, v_fp
      from BM_YYSFXM where coalesce(FLAG00, '1') = '1' and XMMC00 = '项目总额减免费' order by SFXMID limit 1;
    if v_item is null then
        AS_YHMSG0 := '系统查找不到收费项目名称为:<项目总额减免费>的收费项目,请与系统维护人员联系,添加该收费项目!';
        AS_SYSMSG := '收费项目不完整,请与系统维护人员联系!'; return;
    end if;
    select * into m from SF_FYMX00 where MXID00 = AD_MXID00;
    if not found then
        AS_YHMSG0 := '非法操作,系统无法得到要减免的费用对应的信息,请稍候再试!'; return;
    end if;
    select * into h from SF_BRFY00 where DJH000 = m.DJH000;
    -- every unsettled document of the patient, in one order for every desk
    perform 1 from kv_sf_unsettled where BRID00 = h.BRID00 order by DJH000 for update;
    select * into h from SF_BRFY00 where DJH000 = m.DJH000 for update;
    if not kv_sf_is_unsettled(h.DJH000) then
        AS_YHMSG0 := '该费用已经结算,不能再减免!';
        AS_SYSMSG := concat('SF_BRFY00.JZDH00=', h.JZDH00::text); return;
    end if;
    select coalesce(sum(l.ZFJE00), 0) into v_reducible
      from SF_FYMX00 l join kv_sf_unsettled f on f.DJH000 = l.DJH000
     where f.BRID00 = h.BRID00 and l.CXBZ00 = 'Z' and l.JMBZ00 is not null;
    if AD_JMJE00 > v_reducible then
        AS_YHMSG0 := '您所输入的减免金额不能大于可减免的总额,请重新输入!';
        AS_SYSMSG := concat('可减免总额:', v_reducible::text); return;
    end if;
    insert into SF_FYMX00 (DJH000, XMBH00, HJJE00, XH0000, ZFBL00, CXBZ00, XMMC00, XMDJ00, XMSL00, ZFJE00, JZJE00,
                           GFJE00, FPXMID, JMBZ00, JMSHR0, JMYY00, JMRQ00, JMCZY0)
    values (h.DJH000, v_item, -AD_JMJE00,
            (select coalesce(max(XH0000), 0) + 1 from SF_FYMX00 where DJH000 = h.DJH000), 1, 'Z', v_name,
            -AD_JMJE00, 1, -AD_JMJE00, 0, 0, v_fp, AS_CZBZ00, nullif(trim(AS_JMSHR0), ''),
            nullif(trim(AS_JMYY00), ''), AS_JMRQ00, AD_CZY000);
    update SF_BRFY00 set HJJE00 = HJJE00 - AD_JMJE00 where DJH000 = h.DJH000;
end $$;
CALL kv_grant('SP_SF_FYXX00_XMZJE0', 'definer');

-- What each invoice item of a visit's unsettled fees has left to reduce, with its reduction item,
-- in the order a whole-visit amount is spread. `p_gross` (SF_SFXYBFSJMJE "Y"): the items count
-- their lines' full amounts, else the amounts less the lines' own reductions; either way no more
-- than is still paid on them (`left_je` within its three parts), so a line reduced at the desk is
-- not reduced again.
create function kv_sf_visit_reducible(p_brid numeric, p_mzid numeric, p_gross boolean)
returns table (xmbh integer, fpxmid integer, xmmc varchar, left_je numeric, left_zf numeric, left_jz numeric,
               jmyxsx integer)
language sql stable as $$
    with lines as (
        select m.*, coalesce(i.MZFPID, m.FPXMID) as fp
          from SF_FYMX00 m
          join kv_sf_unsettled f on f.DJH000 = m.DJH000
          left join BM_YYSFXM i on i.SFXMID = m.XMBH00
         where f.BRID00 = p_brid and f.MZID00 = p_mzid and m.CXBZ00 = 'Z'),
    pend as (
        select fp, sum(case when p_gross then HJJE00 else HJJE00 - JMJE00 end) as je, sum(ZFJE00) as zf,
               sum(JZJE00) as jz, sum(GFJE00) as gf
          from lines where XMBH00 not in (select XMBH00 from bm_jmxmsx) group by fp),
    done as (
        select s.FPXMID as fp, -sum(l.HJJE00) as je, -sum(l.ZFJE00) as zf, -sum(l.JZJE00) as jz,
               -sum(l.GFJE00) as gf
          from lines l join bm_jmxmsx s on s.XMBH00 = l.XMBH00 group by s.FPXMID)
    select s.XMBH00, s.FPXMID, x.XMMC00,
           least(p.je - coalesce(d.je, 0),
                 greatest(p.zf - coalesce(d.zf, 0), 0) + greatest(p.jz - coalesce(d.jz, 0), 0)
                 + greatest(p.gf - coalesce(d.gf, 0), 0)),
           p.zf - coalesce(d.zf, 0), p.jz - coalesce(d.jz, 0), s.jmyxsx
      from pend p
      join bm_jmxmsx s on s.FPXMID = p.fp
      left join done d on d.fp = p.fp
      left join BM_YYSFXM x on x.SFXMID = s.XMBH00
     order by s.jmyxsx, s.FPXMID
$$;
CALL kv_grant('kv_sf_visit_reducible', 'definer');

-- Locks a visit's fee documents (in document order) and returns the newest unsettled one, or null.
create function kv_sf_lock_visit_fees(p_brid numeric, p_mzid numeric) returns numeric
language plpgsql as $$
declare
    v_djh numeric;
begin
    perform 1 from SF_BRFY00 where BRID00 = p_brid and MZID00 = p_mzid order by DJH000 for update;
    select max(DJH000) into v_djh from kv_sf_unsettled where BRID00 = p_brid and MZID00 = p_mzid;
    return v_djh;
end $$;
CALL kv_grant('kv_sf_lock_visit_fees', 'definer');

-- What an approval or take-back refuses first: its amount (`p_exact`: to the cent), an operator
-- who is no member of staff and an invoice item without a reduction item.
create function kv_sf_jmsp_inputs(p_amount numeric, p_exact boolean, p_czy numeric, p_fpxm numeric default 0)
returns varchar
language sql stable as $$
    select case when kv_sf_jmsp_amount(p_amount, p_exact) <> '' then kv_sf_jmsp_amount(p_amount, p_exact)
                when p_czy is null or not exists (select 1 from BM_YGBM00 where YGBH00 = p_czy)
                then '审批人不存在,请重新登录后再操作!'
                when coalesce(p_fpxm, 0) <> 0 and not exists (select 1 from bm_jmxmsx where FPXMID = p_fpxm)
                then '该发票项目没有对应的减免项目,请与系统维护人员联系!'
                else '' end
$$;
CALL kv_grant('kv_sf_jmsp_inputs', 'definer');

-- One line of the reduction journal.
create function kv_sf_jmsp_journal(p_brid numeric, p_mzid numeric, p_kind varchar, p_fpxm numeric, p_xmbh numeric,
                                   p_line numeric, p_amount numeric, p_czy numeric, p_czyxm varchar, p_czyks numeric)
returns void
language sql as $$
    insert into SF_JMSPJL (BRID00, MZID00, CZLX00, FPXMID, XMBH00, YDJID0, JE0000, CZY000, CZYXM0, CZYKS0, CZSJ00)
    values (p_brid, p_mzid, p_kind, p_fpxm, p_xmbh, p_line, p_amount, p_czy, p_czyxm, p_czyks, sysdate())
$$;
CALL kv_grant('kv_sf_jmsp_journal', 'owner');

-- SP_SF_BRFYJMSP: a supervisor's reduction of a visit's booked, unsettled fees, off one invoice
-- item (AD_JMFPXM) or off the whole visit (0, spread over the items in their reduction order).
-- Each share is a negative line of the item's reduction item on the visit's newest unsettled
-- document; the amount is rounded to the cent here.
create procedure SP_SF_BRFYJMSP(AD_BRID00 numeric, AD_MZID00 numeric, AD_JMFPXM numeric, AD_JMJE00 numeric,
                                AD_JMCZY0 numeric, AS_JMCZXM varchar, AD_CZYKS0 numeric,
                                inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null)
language plpgsql as $$
declare
    v_amt numeric := round(AD_JMJE00, 2);
    v_djh numeric;
    v_gross boolean;
    v_total numeric;
    v_left numeric;
    v_share numeric;
    v_zf numeric;
    v_jz numeric;
    r record;
begin
    AD_JMCZY0 := kv_operator_or(AD_JMCZY0);  -- the session's operator, whatever the caller names
    perform kv_require_module('Action_FY_YJJFYJMSP');
    AS_YHMSG0 := kv_sf_jmsp_inputs(AD_JMJE00, false, AD_JMCZY0, AD_JMFPXM); AS_SYSMSG := '';
    if AS_YHMSG0 <> '' then return; end if;
    v_gross := coalesce((select upper(trim(VALUE0)) from XT_XTCS00 where NAME00 = 'SF_SFXYBFSJMJE'), 'Y') <> 'N';
    v_djh := kv_sf_lock_visit_fees(AD_BRID00, AD_MZID00);
    if v_djh is null then
        AS_YHMSG0 := '该病人本次就诊没有未结算的费用,不能减免!'; return;
    end if;
    select coalesce(sum(greatest(left_je, 0)), 0) into v_total
      from kv_sf_visit_reducible(AD_BRID00, AD_MZID00, v_gross)
     where coalesce(AD_JMFPXM, 0) = 0 or fpxmid = AD_JMFPXM;
    if v_amt > v_total then
        AS_YHMSG0 := '减免金额不能大于该病人可减免的费用,请重新操作!';
        AS_SYSMSG := concat('可减免:', v_total::text); return;
    end if;
    v_left := v_amt;
    for r in select * from kv_sf_visit_reducible(AD_BRID00, AD_MZID00, v_gross)
              where (coalesce(AD_JMFPXM, 0) = 0 or fpxmid = AD_JMFPXM) and left_je > 0 loop
        exit when v_left <= 0;
        v_share := least(v_left, r.left_je);
        v_zf := least(v_share, greatest(r.left_zf, 0));
        v_jz := least(v_share - v_zf, greatest(r.left_jz, 0));
        insert into SF_FYMX00 (DJH000, XMBH00, HJJE00, XH0000, ZFBL00, CXBZ00, XMMC00, XMDJ00, XMSL00, ZFJE00,
                               JZJE00, GFJE00, FPXMID, JMBZ00, JMSHR0, JMRQ00, JMCZY0)
        values (v_djh, r.xmbh, -v_share, (select coalesce(max(XH0000), 0) + 1 from SF_FYMX00 where DJH000 = v_djh), 1,
                'Z', r.xmmc, -v_share, 1, -v_zf, -v_jz, -(v_share - v_zf - v_jz), r.fpxmid, '3', AS_JMCZXM,
                to_char(sysdate(), 'YYYYMMDD'), AD_JMCZY0);
        update SF_BRFY00 set HJJE00 = HJJE00 - v_share where DJH000 = v_djh;
        perform kv_sf_jmsp_journal(AD_BRID00, AD_MZID00, '1', r.fpxmid, r.xmbh, null, v_share, AD_JMCZY0, AS_JMCZXM, AD_CZYKS0);
        v_left := v_left - v_share;
    end loop;
end $$;
CALL kv_grant('SP_SF_BRFYJMSP', 'definer');

-- SP_SF_FYJMCX_REG000: takes back part of a visit's approved reductions of one reduction item,
-- from its newest reduction lines first; a line taken back whole goes.
create procedure SP_SF_FYJMCX_REG000(AD_BRID00 numeric, AD_MZID00 numeric, AD_XMBH00 numeric, AD_CXJMJE numeric,
                                     AD_CZY000 numeric, AS_CZYXM0 varchar, AD_CZYKS0 numeric,
                                     inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null)
language plpgsql as $$
declare
    v_total numeric;
    v_left numeric := AD_CXJMJE;
    v_take numeric;
    v_gf numeric;
    v_jz numeric;
    l record;
begin
    AD_CZY000 := kv_operator_or(AD_CZY000);  -- the session's operator, whatever the caller names
    perform kv_require_module('Action_FY_YJJFYJMSP');
    AS_YHMSG0 := kv_sf_jmsp_inputs(AD_CXJMJE, true, AD_CZY000); AS_SYSMSG := '';
    if AS_YHMSG0 <> '' then return; end if;
    if kv_sf_lock_visit_fees(AD_BRID00, AD_MZID00) is null then
        AS_YHMSG0 := '该病人本次就诊没有未结算的费用,不能撤消减免!'; return;
    end if;
    select coalesce(-sum(m.HJJE00), 0) into v_total
      from SF_FYMX00 m join kv_sf_unsettled f on f.DJH000 = m.DJH000
     where f.BRID00 = AD_BRID00 and f.MZID00 = AD_MZID00 and m.CXBZ00 = 'Z'
       and m.XMBH00 = AD_XMBH00 and m.JMBZ00 = '3';
    if AD_CXJMJE > v_total then
        AS_YHMSG0 := '取消减免金额不能大于该发票项目已减免的金额,请重新操作!';
        AS_SYSMSG := concat('已减免:', v_total::text); return;
    end if;
    for l in select m.* from SF_FYMX00 m join kv_sf_unsettled f on f.DJH000 = m.DJH000
              where f.BRID00 = AD_BRID00 and f.MZID00 = AD_MZID00 and m.CXBZ00 = 'Z'
                and m.XMBH00 = AD_XMBH00 and m.JMBZ00 = '3' and m.HJJE00 < 0
              order by m.DJH000 desc, m.MXID00 desc loop
        exit when v_left <= 0;
        v_take := least(v_left, -l.HJJE00);
        v_gf := least(v_take, -l.GFJE00);
        v_jz := least(v_take - v_gf, -l.JZJE00);
        if v_take = -l.HJJE00 then
            delete from SF_FYMX00 where MXID00 = l.MXID00;
        else
            update SF_FYMX00
               set HJJE00 = HJJE00 + v_take, XMDJ00 = HJJE00 + v_take, GFJE00 = GFJE00 + v_gf, JZJE00 = JZJE00 + v_jz,
                   ZFJE00 = ZFJE00 + (v_take - v_gf - v_jz)
             where MXID00 = l.MXID00;
        end if;
        update SF_BRFY00 set HJJE00 = HJJE00 + v_take where DJH000 = l.DJH000;
        v_left := v_left - v_take;
    end loop;
    perform kv_sf_jmsp_journal(AD_BRID00, AD_MZID00, '2', null, AD_XMBH00, null, AD_CXJMJE, AD_CZY000, AS_CZYXM0, AD_CZYKS0);
end $$;
CALL kv_grant('SP_SF_FYJMCX_REG000', 'definer');

-- The unbilled order lines of a visit that a reduction may touch: their orders not charged nor
-- withdrawn, locked (orders, then lines) in one order for every desk.
create function kv_sf_lock_visit_orders(p_brid numeric, p_mzid numeric) returns varchar
language plpgsql as $$
declare
    v_ghh varchar;
begin
    select GHH000 into v_ghh from SF_BRXXB0 where GHID00 = p_mzid and BRID00 = p_brid;
    if v_ghh is null then return null; end if;
    perform 1 from YJ_YW0000 where BRID00 = p_brid and ZYHGHH = v_ghh and MZZYBZ = '0' order by YJDJH0 for update;
    perform 1 from YJ_YWMX00 m join YJ_YW0000 o on o.YJDJH0 = m.YJDJH0
     where o.BRID00 = p_brid and o.ZYHGHH = v_ghh and o.MZZYBZ = '0' order by m.ID0000 for update of m;
    return v_ghh;
end $$;
CALL kv_grant('kv_sf_lock_visit_orders', 'definer');

-- An order line's reduction set to p_new: the price lowered (to four decimals) so that the line's
-- total is its original total less the reduction to the cent. Refuses a line whose order is
-- charged or withdrawn. The line is locked by the caller or here.
create function kv_sf_wjz_set_reduction(p_id numeric, p_new numeric, out o_msg varchar, out o_sys varchar)
language plpgsql as $$
declare
    o YJ_YW0000%rowtype;
    m YJ_YWMX00%rowtype;
    v_total numeric;
    v_orig numeric;
    v_new_total numeric;
    v_price numeric;
begin
    o_msg := ''; o_sys := '';
    select * into o from YJ_YW0000 where YJDJH0 = (select YJDJH0 from YJ_YWMX00 where ID0000 = p_id) for update;
    select * into m from YJ_YWMX00 where ID0000 = p_id for update;
    if not found or o.YJDJH0 is null then
        o_msg := '系统找不到该医技明细,请重新读取病人费用!'; o_sys := concat('ID0000=', coalesce(p_id::text, '')); return;
    end if;
    if o.SFDJH0 <> 0 then
        o_msg := '该医技单已经收费,不能再调整减免金额!'; o_sys := concat('SFDJH0=', o.SFDJH0::text); return;
    end if;
    if o.CXDJH0 is not null or o.XMZT00 <> '1' or m.CXBZ00 <> 'Z' then
        o_msg := '该医技单已经作废,不能再调整减免金额!'; return;
    end if;
    if m.XMSL00 <= 0 then
        o_msg := '该医技明细的数量无效,不能减免!'; return;
    end if;
    v_total := round(m.XMDJ00 * m.XMSL00, 2);
    v_orig := v_total + m.JMJE00;
    if p_new > v_orig then
        o_msg := '减免金额不能大于该项目的原金额,请重新操作!'; o_sys := concat('原金额:', v_orig::text); return;
    end if;
    v_new_total := v_orig - p_new;
    v_price := round(v_new_total / m.XMSL00, 4);
    if round(v_price * m.XMSL00, 2) <> v_new_total then
        o_msg := '减免后的单价与金额不符,请调整减免金额!';
        o_sys := concat('数量:', m.XMSL00::text, ',减免后金额:', v_new_total::text); return;
    end if;
    update YJ_YWMX00 set XMDJ00 = v_price, JMJE00 = p_new where ID0000 = p_id;
end $$;
CALL kv_grant('kv_sf_wjz_set_reduction', 'owner');

-- The unbilled order lines of a visit whose invoice item has a reduction item, with their totals.
create function kv_sf_visit_order_lines(p_brid numeric, p_ghh varchar, p_fp numeric)
returns table (id numeric, amount numeric, ord integer, fp integer)
language sql stable as $$
    select m.ID0000, round(m.XMDJ00 * m.XMSL00, 2), s.jmyxsx, s.FPXMID
      from YJ_YWMX00 m
      join YJ_YW0000 o on o.YJDJH0 = m.YJDJH0
      join BM_YYSFXM i on i.SFXMID = m.SFDM00
      join bm_jmxmsx s on s.FPXMID = i.MZFPID
     where o.BRID00 = p_brid and o.ZYHGHH = p_ghh and o.MZZYBZ = '0' and o.SFDJH0 = 0 and o.CXDJH0 is null
       and o.XMZT00 = '1' and m.CXBZ00 = 'Z' and m.XMSL00 > 0
       and (coalesce(p_fp, 0) = 0 or i.MZFPID = p_fp)
$$;
CALL kv_grant('kv_sf_visit_order_lines', 'definer');

-- SP_SF_BRWJZFYJMSP: a supervisor's reduction of a visit's unbilled order lines, off one invoice
-- item or off the whole visit (spread over the items in their reduction order, then line by line).
create procedure SP_SF_BRWJZFYJMSP(AD_BRID00 numeric, AD_MZID00 numeric, AD_JMFPXM numeric, AD_JMJE00 numeric,
                                   AD_JMCZY0 numeric, AS_JMCZXM varchar, AD_CZYKS0 numeric,
                                   inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null)
language plpgsql as $$
declare
    v_amt numeric := round(AD_JMJE00, 2);
    v_ghh varchar;
    v_total numeric;
    v_left numeric;
    v_share numeric;
    msg varchar;
    sys varchar;
    r record;
begin
    AD_JMCZY0 := kv_operator_or(AD_JMCZY0);  -- the session's operator, whatever the caller names
    perform kv_require_module('Action_FY_WJJFYJMSP');
    AS_YHMSG0 := kv_sf_jmsp_inputs(AD_JMJE00, false, AD_JMCZY0, AD_JMFPXM); AS_SYSMSG := '';
    if AS_YHMSG0 <> '' then return; end if;
    v_ghh := kv_sf_lock_visit_orders(AD_BRID00, AD_MZID00);
    if v_ghh is null then
        AS_YHMSG0 := '系统找不到该病人的挂号信息!'; return;
    end if;
    select coalesce(sum(greatest(amount, 0)), 0) into v_total from kv_sf_visit_order_lines(AD_BRID00, v_ghh, AD_JMFPXM);
    if v_amt > v_total then
        AS_YHMSG0 := '减免金额不能大于该病人可减免的金额,请重新操作!';
        AS_SYSMSG := concat('可减免:', v_total::text); return;
    end if;
    v_left := v_amt;
    for r in select k.id, k.amount, k.fp, m.JMJE00, m.SFDM00
               from kv_sf_visit_order_lines(AD_BRID00, v_ghh, AD_JMFPXM) k join YJ_YWMX00 m on m.ID0000 = k.id
              where k.amount > 0 order by k.ord, k.fp, k.id loop
        exit when v_left <= 0;
        v_share := least(v_left, r.amount);
        select o_msg, o_sys into msg, sys from kv_sf_wjz_set_reduction(r.id, r.JMJE00 + v_share);
        if msg <> '' then
            -- undo the shares booked so far: the caller rolls back on the message as well
            raise exception using errcode = 'KV001', message = msg, detail = sys;
        end if;
        perform kv_sf_jmsp_journal(AD_BRID00, AD_MZID00, '3', r.fp, r.SFDM00, r.id, v_share, AD_JMCZY0, AS_JMCZXM, AD_CZYKS0);
        v_left := v_left - v_share;
    end loop;
exception when sqlstate 'KV001' then
    get stacked diagnostics msg = message_text, sys = pg_exception_detail;
    AS_YHMSG0 := msg; AS_SYSMSG := sys;
end $$;
CALL kv_grant('SP_SF_BRWJZFYJMSP', 'definer');

-- SP_SF_WJZFYJMCX: takes back part of an order line's reduction: the reduction falls by the amount
-- and the price rises to match; more than the line's reduction is refused.
create procedure SP_SF_WJZFYJMCX(AD_ID0000 numeric, AD_CXJMJE numeric, AD_CZY000 numeric, AS_CZYXM0 varchar,
                                 AD_CZYKS0 numeric,
                                 inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null)
language plpgsql as $$
declare
    m YJ_YWMX00%rowtype;
    o YJ_YW0000%rowtype;
begin
    AD_CZY000 := kv_operator_or(AD_CZY000);  -- the session's operator, whatever the caller names
    perform kv_require_module('Action_FY_WJJFYJMSP');
    AS_YHMSG0 := kv_sf_jmsp_inputs(AD_CXJMJE, true, AD_CZY000); AS_SYSMSG := '';
    if AS_YHMSG0 <> '' then return; end if;
    select * into o from YJ_YW0000 where YJDJH0 = (select YJDJH0 from YJ_YWMX00 where ID0000 = AD_ID0000) for update;
    select * into m from YJ_YWMX00 where ID0000 = AD_ID0000 for update;
    if found and AD_CXJMJE > m.JMJE00 then
        AS_YHMSG0 := '取消减免金额不能大于该项目已减免的金额,请重新操作!';
        AS_SYSMSG := concat('已减免:', m.JMJE00::text); return;
    end if;
    select o_msg, o_sys into AS_YHMSG0, AS_SYSMSG from kv_sf_wjz_set_reduction(AD_ID0000, m.JMJE00 - AD_CXJMJE);
    if AS_YHMSG0 <> '' then return; end if;
    perform kv_sf_jmsp_journal(o.BRID00, (select GHID00 from SF_BRXXB0 where GHH000 = o.ZYHGHH), '4', null, m.SFDM00,
                               AD_ID0000, AD_CXJMJE, AD_CZY000, AS_CZYXM0, AD_CZYKS0);
end $$;
CALL kv_grant('SP_SF_WJZFYJMCX', 'definer');

-- SP_SF_WJZFYJMTZ: an order line's reduction set to a new amount (0 removes it). Raising it above
-- what the item allows (BM_YYSFXM.JMJE00) is refused; lowering it needs no such check.
create procedure SP_SF_WJZFYJMTZ(AD_ID0000 numeric, AD_XJMJE0 numeric, AD_CZY000 numeric, AS_CZYXM0 varchar,
                                 AD_CZYKS0 numeric,
                                 inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null)
language plpgsql as $$
declare
    m YJ_YWMX00%rowtype;
    o YJ_YW0000%rowtype;
    v_allowed numeric;
begin
    AD_CZY000 := kv_operator_or(AD_CZY000);  -- the session's operator, whatever the caller names
    perform kv_require_module('Action_FY_WJJFYJMSP');
    AS_YHMSG0 := ''; AS_SYSMSG := '';
    if AD_XJMJE0 is null or AD_XJMJE0 < 0 then
        AS_YHMSG0 := '新减免金额要大于等于0,请重新操作!'; return;
    end if;
    if AD_XJMJE0 <> round(AD_XJMJE0, 2) or AD_XJMJE0 >= 1000000000000 then
        AS_YHMSG0 := '您输入的新减免金额有误,请重新操作!'; return;
    end if;
    AS_YHMSG0 := kv_sf_jmsp_inputs(1, true, AD_CZY000);
    if AS_YHMSG0 <> '' then return; end if;
    select * into o from YJ_YW0000 where YJDJH0 = (select YJDJH0 from YJ_YWMX00 where ID0000 = AD_ID0000) for update;
    select * into m from YJ_YWMX00 where ID0000 = AD_ID0000 for update;
    if found then
        if AD_XJMJE0 = m.JMJE00 then
            AS_YHMSG0 := '新减免金额跟旧减免金额一样,请重新操作!'; return;
        end if;
        select coalesce(JMJE00, 0) into v_allowed from BM_YYSFXM where SFXMID = m.SFDM00;
        if AD_XJMJE0 > m.JMJE00 and AD_XJMJE0 > coalesce(v_allowed, 0) then
            AS_YHMSG0 := '新减免金额不能大于该项目允许减免的金额,请重新操作!';
            AS_SYSMSG := concat('允许减免:', coalesce(v_allowed, 0)::text); return;
        end if;
    end if;
    select o_msg, o_sys into AS_YHMSG0, AS_SYSMSG from kv_sf_wjz_set_reduction(AD_ID0000, AD_XJMJE0);
    if AS_YHMSG0 <> '' then return; end if;
    perform kv_sf_jmsp_journal(o.BRID00, (select GHID00 from SF_BRXXB0 where GHH000 = o.ZYHGHH), '5', null, m.SFDM00,
                               AD_ID0000, AD_XJMJE0 - m.JMJE00, AD_CZY000, AS_CZYXM0, AD_CZYKS0);
end $$;
CALL kv_grant('SP_SF_WJZFYJMTZ', 'definer');
