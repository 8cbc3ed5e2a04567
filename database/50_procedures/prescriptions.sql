-- The pricing desks' server entries: prescription numbers, the save and the removal of a desk
-- prescription, and the free registration of a walk-in buyer.

-- The next number of a counter ("MZYF_MZCFH": outpatient prescriptions). The counter row is
-- locked while it moves, so two desks never get one number; the caller commits at once on its
-- own short unit, so a number is never given again, even when its prescription is never saved.
create function SF_YK_GETLSH(P_LSH varchar) returns varchar
language plpgsql as $$
declare
    v numeric;
begin
    if P_LSH is null or trim(P_LSH) = '' or length(P_LSH) > 30 then
        perform kv_raise('流水号名称不对!');
    end if;
    update YK_LSH000 set DQLSH0 = DQLSH0 + 1 where LSHMC0 = P_LSH returning DQLSH0 into v;
    if not found then
        -- a new counter starts above every prescription already stored
        insert into YK_LSH000 (LSHMC0, DQLSH0)
        select P_LSH, coalesce(max(CFLSH0), 0) + 1 from YF_MZCF00
        on conflict (LSHMC0) do update set DQLSH0 = YK_LSH000.DQLSH0 + 1
        returning DQLSH0 into v;
    end if;
    return v::text;
end $$;

-- The desks' rounding: mode 0 half up (from 0.495001 of the last unit), mode 1 upward; any
-- other mode gives 0.
create function kv_yf_round(p_mode integer, p_digits integer, p_value numeric) returns numeric
language sql immutable as $$
    select case p_mode
               when 0 then round(p_value * power(10::numeric, p_digits) + 0.004999) / power(10::numeric, p_digits)
               when 1 then ceil(p_value * power(10::numeric, p_digits)) / power(10::numeric, p_digits)
               else 0 end
$$;

-- A prescription a live fee desk holds, or one no longer open: the refusal, or null.
create function kv_yf_mzcf_refusal(c YF_MZCF00) returns varchar
language sql stable as $$
    select case
        when c.CFZT00 <> '0' or coalesce(c.DJH000, 0) <> 0 then '该处方已经收费,不能修改或删除!'
        when c.CFSRBZ <> '2' then '非收费处输入的处方,收费处不能修改.'
        when c.SFXJJZ = '1' and SF_YF_CFSD_YX(c.SDPID0, c.SDKSSJ)
            then concat('该处方正在收费窗口(', coalesce(nullif(c.SDGZZ0, ''), '未知工作站'), ')收费,不能修改或删除!')
    end
$$;

-- Whether a line sent to the save is an object whose numbers are numbers: the drug's internal
-- number and the line id digits, the quantities, factor, ratio and prices plain decimals.
create function kv_yf_line_wellformed(e jsonb) returns boolean
language sql immutable as $$
    select jsonb_typeof(e) = 'object'
       and coalesce(e->>'ypnm', '') ~ '^[0-9]{1,9}$'
       and (e->>'cfid' is null or e->>'cfid' ~ '^[0-9]{1,18}$')
       and coalesce(e->>'csl', '') ~ '^-?[0-9]{1,12}(\.[0-9]{1,8})?$'
       and coalesce(e->>'ypzsl', '') ~ '^-?[0-9]{1,14}(\.[0-9]{1,8})?$'
       and coalesce(e->>'zhl', '') ~ '^-?[0-9]{1,12}(\.[0-9]{1,8})?$'
       and coalesce(e->>'lsdj', '') ~ '^-?[0-9]{1,12}(\.[0-9]{1,8})?$'
       and coalesce(e->>'gjdj', '') ~ '^-?[0-9]{1,12}(\.[0-9]{1,8})?$'
       and (e->>'zfbl' is null or e->>'zfbl' ~ '^[0-9]{1,4}(\.[0-9]{1,8})?$')
$$;
CALL kv_grant('kv_yf_line_wellformed', 'desk');

-- Saves a desk prescription with its lines (as_XGBZ '1' new, '2' a change of the version the
-- desk loaded). The lines come as one JSON array of objects: cfid (an existing line, changed; a
-- line not sent is removed), ypnm, ypmc, ypgg, jldw, zhl, lsdj, gjdj, csl, ypzsl, zfbl, yblb. The
-- total is checked against the lines by the desks' rounding (as_YBBZ 'Y': an insured patient's).
-- On a change the doctor (ad_YSGZH0 null) and the department (as_GHKS00 null) are kept. Callers
-- rely on as_YHMSG0 and the new version in ad_CFBBH0; the caller commits.
create procedure SP_YF_MZCF00_BC(
    ad_CFLSH0 numeric, as_XGBZ varchar, inout ad_CFBBH0 integer, ad_YFBMBH integer, as_YPDLBH varchar,
    ad_GHID00 numeric, as_GHH000 varchar, ad_BRID00 numeric, as_BRXM00 varchar, as_XB0000 varchar,
    as_CSRQ00 varchar, ad_YSGZH0 integer, as_SSKS00 varchar, as_YSXM00 varchar, as_GHKS00 varchar,
    as_CFXZ00 varchar, as_ZYTS00 varchar, ad_ZYDJS0 integer, ad_CZY000 integer, ad_CFZJE0 numeric,
    as_YBBZ varchar, as_LINES text,
    inout as_YHMSG0 varchar default null, inout as_SYSMSG varchar default null)
language plpgsql as $$
declare
    c YF_MZCF00%rowtype;
    v_lines jsonb;
    v_bad record;
    v_sum numeric;
    v_total numeric;
    v_mode integer := coalesce(nullif(SF_XT_GETCS('YF_CFMXJE_CZFS', '0'), ''), '0')::integer;
    v_digits integer := coalesce(nullif(SF_XT_GETCS('YF_CFMXJE_SRWS', '2'), ''), '2')::integer;
    v_tmode integer;
    v_tdigits integer;
begin
    as_YHMSG0 := ''; as_SYSMSG := '';
    -- the operator written is the session's own, not one the desk names
    ad_CZY000 := kv_operator_or(ad_CZY000);
    perform set_config('lock_timeout', '5s', true);
    if as_YBBZ = 'Y' then
        v_tmode := coalesce(nullif(SF_XT_GETCS('YF_CFZJE_CZFS_YB', '0'), ''), '0')::integer;
        v_tdigits := coalesce(nullif(SF_XT_GETCS('YF_CFZJE_SRWS_YB', '2'), ''), '2')::integer;
    else
        v_tmode := coalesce(nullif(SF_XT_GETCS('YF_CFZJE_CZFS', '0'), ''), '0')::integer;
        v_tdigits := coalesce(nullif(SF_XT_GETCS('YF_CFZJE_SRWS', '2'), ''), '2')::integer;
    end if;
    if ad_CFLSH0 is null or ad_CFLSH0 <= 0 or as_XGBZ not in ('1', '2') then
        as_YHMSG0 := '处方号不对！'; return;
    end if;
    if coalesce(ad_YFBMBH, 0) = 0 or not exists (select 1 from BM_BMBM00 where BMBH00 = ad_YFBMBH and BMXZ00 in ('2', '3')) then
        as_YHMSG0 := '药房名称不对！'; return;
    end if;
    if as_YPDLBH not in ('0', '1', '2') or coalesce(as_CFXZ00, '0') !~ '^[0-9]$' then
        as_YHMSG0 := '处方类别不对!'; return;
    end if;
    if coalesce(as_ZYTS00, '') !~ '^[0-9]{1,8}$' or as_ZYTS00::numeric < 1 or coalesce(ad_ZYDJS0, -1) < 0
       or ad_ZYDJS0 > as_ZYTS00::numeric then
        as_YHMSG0 := '无效代煎数!'; return;
    end if;
    if length(coalesce(as_BRXM00, '')) > 30 or length(coalesce(as_YSXM00, '')) > 30 then
        as_YHMSG0 := '姓名过长!'; return;
    end if;
    begin
        v_lines := as_LINES::jsonb;
    exception when others then
        as_YHMSG0 := '处方明细不对!'; as_SYSMSG := SQLERRM; return;
    end;
    if jsonb_typeof(v_lines) <> 'array' or jsonb_array_length(v_lines) = 0 then
        as_YHMSG0 := '处方没有药品!'; return;
    end if;
    -- every line an object of well-formed numbers first, so no cast below can fail on one
    select l.ord, l.e into v_bad
      from jsonb_array_elements(v_lines) with ordinality l(e, ord)
     where not kv_yf_line_wellformed(l.e)
     order by l.ord limit 1;
    if found then
        as_YHMSG0 := concat('第', v_bad.ord, '条药品明细不对!'); as_SYSMSG := v_bad.e::text; return;
    end if;
    -- every line: a drug of the master, a quantity above 0 and within range, prices not negative
    select l.ord, l.e into v_bad
      from jsonb_array_elements(v_lines) with ordinality l(e, ord)
      left join BM_YD0000 d on d.YPNM00 = (l.e->>'ypnm')::integer
     where d.YPNM00 is null or coalesce((l.e->>'csl')::numeric, 0) <= 0 or (l.e->>'csl')::numeric > 999999999
        or coalesce((l.e->>'ypzsl')::numeric, 0) <= 0 or coalesce((l.e->>'zhl')::numeric, 0) <= 0
        or coalesce((l.e->>'lsdj')::numeric, -1) < 0 or coalesce((l.e->>'gjdj')::numeric, -1) < 0
        or (l.e->>'ypzsl')::numeric <> (l.e->>'csl')::numeric * case when as_YPDLBH = '2' then as_ZYTS00::numeric else 1 end
        or length(coalesce(l.e->>'ypmc', '')) > 100 or length(coalesce(l.e->>'jldw', '')) > 10
        or coalesce(l.e->>'yblb', '7') not in ('4', '5', '6', '7')
     order by l.ord limit 1;
    if found then
        as_YHMSG0 := concat('第', v_bad.ord, '条药品明细不对!'); as_SYSMSG := v_bad.e::text; return;
    end if;
    select coalesce(sum(kv_yf_round(v_mode, v_digits, (e->>'ypzsl')::numeric * (e->>'lsdj')::numeric)), 0)
      into v_sum from jsonb_array_elements(v_lines) e;
    v_total := kv_yf_round(v_tmode, v_tdigits, v_sum);
    if ad_CFZJE0 is distinct from v_total then
        as_YHMSG0 := '处方总金额与明细不符,请重新计算!';
        as_SYSMSG := concat(ad_CFZJE0, ' <> ', v_total); return;
    end if;

    if as_XGBZ = '1' then
        begin
            insert into YF_MZCF00 (CFLSH0, YFBMBH, YPDLBH, CFLX00, GHID00, GHH000, BRID00, BRXM00, XB0000, CSRQ00,
                                   YSGZH0, SSKS00, YSXM00, CFSRBZ, GHKS00, CFXZ00, ZYTS00, ZYDJS0, CFZT00, CZY000,
                                   CFZJE0, SRRQ00, SRSJ00, CFBBH0)
            values (ad_CFLSH0, ad_YFBMBH, as_YPDLBH,
                    (select case as_YPDLBH when '2' then '中草药' when '1' then '中成药' else '西药' end),
                    nullif(ad_GHID00, 0), nullif(trim(as_GHH000), ''), nullif(ad_BRID00, 0), trim(as_BRXM00),
                    trim(as_XB0000), nullif(trim(as_CSRQ00), ''), ad_YSGZH0, as_SSKS00, trim(as_YSXM00), '2',
                    as_GHKS00, coalesce(as_CFXZ00, '0'), as_ZYTS00, ad_ZYDJS0, '0', ad_CZY000, v_total,
                    to_char(sysdate(), 'YYYYMMDD'), to_char(sysdate(), 'HH24:MI:SS'), 1);
        exception when unique_violation then
            as_YHMSG0 := concat('处方号', ad_CFLSH0, '已经存在,请重新划价!'); return;
        end;
        ad_CFBBH0 := 1;
    else
        begin
            select * into c from YF_MZCF00 where CFLSH0 = ad_CFLSH0 for update;
        exception when lock_not_available then
            as_YHMSG0 := '其他窗口正在修改该处方,请稍后再试!'; return;
        end;
        if not found then
            as_YHMSG0 := '该处方单不存在！'; return;
        end if;
        as_YHMSG0 := coalesce(kv_yf_mzcf_refusal(c), '');
        if as_YHMSG0 = '' and c.CFBBH0 is distinct from ad_CFBBH0 then
            as_YHMSG0 := '该处方已被其他窗口修改,请重新调出后再修改!';
        end if;
        if as_YHMSG0 <> '' then
            return;
        end if;
        update YF_MZCF00
           set GHID00 = nullif(ad_GHID00, 0), GHH000 = nullif(trim(as_GHH000), ''), BRID00 = nullif(ad_BRID00, 0),
               YPDLBH = as_YPDLBH, BRXM00 = trim(as_BRXM00), XB0000 = trim(as_XB0000),
               CSRQ00 = nullif(trim(as_CSRQ00), ''),
               YSGZH0 = coalesce(ad_YSGZH0, YSGZH0), SSKS00 = case when ad_YSGZH0 is null then SSKS00 else as_SSKS00 end,
               YSXM00 = trim(as_YSXM00), GHKS00 = coalesce(as_GHKS00, GHKS00), ZYTS00 = as_ZYTS00, ZYDJS0 = ad_ZYDJS0,
               CZY000 = ad_CZY000, CFZJE0 = v_total, CFBBH0 = CFBBH0 + 1
         where CFLSH0 = ad_CFLSH0
        returning CFBBH0 into ad_CFBBH0;
        -- lines the desk no longer sends
        delete from YF_MZCFMX m
         where m.CFLSH0 = ad_CFLSH0
           and not exists (select 1 from jsonb_array_elements(v_lines) e where (e->>'cfid')::numeric = m.CFID00);
        update YF_MZCFMX m
           set YPNM00 = (e->>'ypnm')::integer, YPMC00 = e->>'ypmc', YPGG00 = e->>'ypgg', JLDW00 = e->>'jldw',
               CFDW00 = e->>'jldw', ZHL000 = (e->>'zhl')::numeric, LSDJ00 = (e->>'lsdj')::numeric,
               GJDJ00 = (e->>'gjdj')::numeric, CSL000 = (e->>'csl')::numeric, ypzsl0 = (e->>'ypzsl')::numeric,
               ZFBL00 = coalesce((e->>'zfbl')::numeric, 1), YBLB00 = e->>'yblb',
               FPXMID = (select d.FPXMID from BM_YD0000 d where d.YPNM00 = (e->>'ypnm')::integer)
          from jsonb_array_elements(v_lines) e
         where m.CFLSH0 = ad_CFLSH0 and m.CFID00 = (e->>'cfid')::numeric;
    end if;
    insert into YF_MZCFMX (CFID00, CFLSH0, YPNM00, YPMC00, YPGG00, JLDW00, CFDW00, ZHL000, LSDJ00, GJDJ00, CSL000,
                           ypzsl0, ZFBL00, YBLB00, FPXMID)
    select nextval('SQ_YS_CFMX00_CFID00'), ad_CFLSH0, (e->>'ypnm')::integer, e->>'ypmc', e->>'ypgg', e->>'jldw',
           e->>'jldw', (e->>'zhl')::numeric, (e->>'lsdj')::numeric, (e->>'gjdj')::numeric, (e->>'csl')::numeric,
           (e->>'ypzsl')::numeric, coalesce((e->>'zfbl')::numeric, 1), e->>'yblb', d.FPXMID
      from jsonb_array_elements(v_lines) with ordinality l(e, ord)
      join BM_YD0000 d on d.YPNM00 = (e->>'ypnm')::integer
     where e->>'cfid' is null or not exists (select 1 from YF_MZCFMX m where m.CFLSH0 = ad_CFLSH0
                                                                         and m.CFID00 = (e->>'cfid')::numeric)
     order by l.ord;
end $$;

-- Removes a desk prescription the desk loaded (ad_CFBBH0: the version it loaded). Refused while a
-- live fee desk holds it, once charged, without the version, or when it changed since.
create procedure SP_YF_MZCF00_SC(ad_CFLSH0 numeric, ad_CFBBH0 integer,
                                 inout as_YHMSG0 varchar default null, inout as_SYSMSG varchar default null)
language plpgsql as $$
declare
    c YF_MZCF00%rowtype;
begin
    as_YHMSG0 := ''; as_SYSMSG := '';
    perform set_config('lock_timeout', '5s', true);
    begin
        select * into c from YF_MZCF00 where CFLSH0 = ad_CFLSH0 for update;
    exception when lock_not_available then
        as_YHMSG0 := '其他窗口正在修改该处方,请稍后再试!'; return;
    end;
    if not found then
        -- a new prescription's lines only: nothing was stored
        delete from YF_MZCFMX where CFLSH0 = ad_CFLSH0;
        return;
    end if;
    as_YHMSG0 := coalesce(kv_yf_mzcf_refusal(c), '');
    if as_YHMSG0 = '' and ad_CFBBH0 is null then
        as_YHMSG0 := '请先调出该处方,再删除!';
    elsif as_YHMSG0 = '' and c.CFBBH0 is distinct from ad_CFBBH0 then
        as_YHMSG0 := '该处方已被其他窗口修改,请重新调出后再修改!';
    end if;
    if as_YHMSG0 <> '' then
        return;
    end if;
    delete from YF_MZCFMX where CFLSH0 = ad_CFLSH0;
    delete from YF_MZCF00 where CFLSH0 = ad_CFLSH0;
end $$;

-- Registers a walk-in buyer free of charge ("免费号") on the server's date: a self-pay patient and
-- a registration without fee. The slip serial and the invoice number come from the operator's
-- books in use under their locks when the books number the papers (SF_PJHSC0 '1'), else they are
-- the typed ones checked as every paper's; AS_YJJXH0 and AS_FPXH00 are then only hints ('0': no
-- paper of that kind). The invoice taken is kept as the registration's paper (a use row of 0 under
-- its receipt id), so it is never given again. The caller's unit also holds the prescription's
-- save; callers rely on AS_GHH000, AS_BRID00 and AS_YHMSG0.
create procedure SP_SF_MZCFHJGMFH(
    AS_XM0000 varchar, AD_GHY000 numeric, AS_GHYXM0 varchar, AD_CZYKS0 numeric, AD_GHKS00 numeric,
    AD_JZYS00 numeric, AS_JZYSXM varchar, AD_GHHBID numeric, AS_YJJXH0 varchar, AS_FPXH00 varchar,
    AS_CZBZ00 varchar, inout AS_GHH000 varchar, inout AS_YHMSG0 varchar default null,
    inout AS_SYSMSG varchar default null, inout AS_BRID00 numeric default null)
language plpgsql as $$
declare
    now timestamp := sysdate();
    v_name varchar := trim(coalesce(AS_XM0000, ''));
    v_brid numeric;
    v_ghid numeric;
    v_slip varchar := trim(coalesce(AS_YJJXH0, '0'));
    v_invoice varchar := trim(coalesce(AS_FPXH00, '0'));
    v_invoice_book numeric;
    v_receipt numeric;
    v_book record;
    v_slip_row numeric;
    v_kind varchar;
begin
    AS_YHMSG0 := ''; AS_SYSMSG := ''; AS_GHH000 := ''; AS_BRID00 := 0;
    -- the registrar and the slip book are the session operator's, not ones the desk names
    AD_GHY000 := kv_operator_or(AD_GHY000);
    perform kv_require_module('Action_yf_lscf', 'Action_yf_cfhj');  -- the pricing windows
    perform set_config('lock_timeout', '5s', true);
    if v_name = '' or v_name ~ '[[:cntrl:]]' or length(v_name) > 30 then
        AS_YHMSG0 := '姓名不能为空!'; return;
    end if;
    if coalesce(AD_GHKS00, 0) = 0 or not exists (select 1 from BM_BMBM00 where BMBH00 = AD_GHKS00) then
        AS_YHMSG0 := '科室名称不对！'; return;
    end if;
    if coalesce(AD_GHY000, 0) = 0 or not exists (select 1 from BM_YGBM00 where YGBH00 = AD_GHY000) then
        AS_YHMSG0 := concat('操作员', AD_GHY000, '不存在!'); return;
    end if;
    select LBBH00::text into v_kind from BM_GHLBB0 where LBMC00 = '免费号';
    if v_kind is null then
        AS_YHMSG0 := '挂号类别[免费号]不存在,请先维护挂号类别!'; return;
    end if;
    begin
        if v_slip not in ('', '0') then
            select * into v_book from SF_PJ_ALLOCATE(AD_GHY000::integer, 0,
                                                     case when SF_XT_GETCS('SF_PJHSC0', '') <> '1' then v_slip end, true,
                                                     '没有正在使用的挂号单,请先领用挂号单!', '挂号单已用完,请领用新的挂号单!');
            v_slip := v_book.PJXH00;
            v_slip_row := v_book.PJH000;
        end if;
        v_receipt := nextval('SQ_SF_PJSYQK_PJH000');
        if v_invoice not in ('', '0') then
            select * into v_book from SF_PJ_ALLOCATE(AD_GHY000::integer, 1,
                                                     case when SF_XT_GETCS('SF_PJHSC0', '') <> '1' then v_invoice end, true,
                                                     '没有正在使用的门诊发票，请先领用发票！', '门诊发票已用完，请领用新的发票！',
                                                     v_receipt);
            v_invoice := v_book.PJXH00;
            v_invoice_book := v_book.PJLYID;
        else
            v_invoice := null;
        end if;
    exception
        when lock_not_available then
            AS_YHMSG0 := '其他窗口正在使用您的票据,请稍后再试!'; return;
        when raise_exception then
            AS_YHMSG0 := replace(SQLERRM, '!*', ''); return;
    end;
    v_brid := nextval('SQ_BM_BRXXB0_BRID00');
    insert into BM_BRXXB0 (BRID00, BRXM00, BRXB00, BRCSRQ, FBBH00, YBLB00, YBID00, YBKH00, SFYB00, CZY000)
    values (v_brid, v_name, '男', '20010101', 1, '0', '0', '0', 'N', AD_GHY000);
    v_ghid := nextval('SQ_SF_BRXXB0_GHID00');
    -- the papers were allocated with their rows: the patient goes on them (no money: a free registration)
    if v_invoice is not null then
        update SF_PJSYQK q set BRID00 = v_brid, GHH000 = lpad(v_ghid::text, 12, '0'), XM0000 = v_name, XB0000 = '男',
                               CZYXM0 = coalesce(nullif(AS_GHYXM0, ''), q.CZYXM0)
         where q.PJH000 = v_receipt;
    else
        v_receipt := null;
    end if;
    if v_slip_row is not null then
        update SF_PJSYQK q set BRID00 = v_brid, GHH000 = lpad(v_ghid::text, 12, '0'), XM0000 = v_name, XB0000 = '男',
                               CZYXM0 = coalesce(nullif(AS_GHYXM0, ''), q.CZYXM0)
         where q.PJH000 = v_slip_row;
    end if;
    insert into SF_BRXXB0 (GHID00, GHH000, BRID00, LBBH00, GHRQ00, GHSJ00, GHKS00, JZKS00, GHLB00, THBZ00, SFYY00,
                           GHJE00, GHFZJE, JZYS00, JZYSXM, GHY000, GHYXM0, FBBH00, GHDXH0, GHXZQK, SFCZ00, GHYXTS, PJH000)
    values (v_ghid, lpad(v_ghid::text, 12, '0'), v_brid, '0', to_char(now, 'YYYYMMDD'), to_char(now, 'HH24:MI:SS'),
            AD_GHKS00, AD_GHKS00, v_kind, '1', 'N', 0, 0, nullif(AD_JZYS00, 0), trim(AS_JZYSXM), AD_GHY000,
            AS_GHYXM0, 1, coalesce(nullif(v_slip, ''), '0'), 'N', '0', 1, v_receipt);
    AS_GHH000 := lpad(v_ghid::text, 12, '0');
    AS_BRID00 := v_brid;
end $$;
CALL kv_grant('SF_YK_GETLSH', 'desk');
CALL kv_grant('kv_yf_round', 'desk');
CALL kv_grant('kv_yf_mzcf_refusal', 'desk');
CALL kv_grant('SP_YF_MZCF00_BC', 'desk');
CALL kv_grant('SP_YF_MZCF00_SC', 'desk');
CALL kv_grant('SP_SF_MZCFHJGMFH', 'definer');
