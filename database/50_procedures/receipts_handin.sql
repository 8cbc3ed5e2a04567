-- The cashiers' hand-in: registering a sheet, its accounting items checked again, confirming and
-- withdrawing, the cashier's cash advance, and the re-issue of a sheet's paper (kind "3" of
-- SP_SF_FPBD00_REG000, in reprints.sql). None of them commits: the desk ends the unit.

-- A sheet's accounting items and item lines from its figures and its records.
create function kv_sf_jkb_details(p_sheet numeric) returns void
language plpgsql as $$
begin
    delete from BM_JKKJMX where JKDH00 = p_sheet;
    delete from BM_JKMXB0 where JKDH00 = p_sheet;
    insert into BM_JKKJMX (JKDH00, XMBH00, XMMC00, XMJE00)
    select p_sheet, v.no, v.name, v.amount
      from (select sum(XJJE00) as cash, sum(ZZJE00) as transfer, sum(YHKJE0) as bank, sum(JZJE00) as account,
                   sum(GFJE00) as other, sum(HSZFJE + HSYHK0) as refunded, sum(JKJE00) as due
              from BM_JKBPJ0 where JKDH00 = p_sheet) s
     cross join lateral (values ('01', '现金', s.cash), ('02', '转账', s.transfer), ('03', '银行卡', s.bank),
                                ('04', '记账', s.account), ('05', '其他', s.other), ('06', '退费', s.refunded),
                                ('07', '应缴现金', s.due)) v(no, name, amount);
    insert into BM_JKMXB0 (JKDH00, XH0000, XMMC00, XMJE00, BZ0000)
    select p_sheet, row_number() over (order by a.ZFFS00, a.ZFFSMC), coalesce(a.ZFFSMC, '其他'), sum(a.JFJE00), '0'
      from SF_BRJFB0 a
     where a.JKBID0 = p_sheet and a.JFBZ00 not in ('4', '5') and a.JFLBID <> 5
     group by a.ZFFS00, a.ZFFSMC;
end $$;
CALL kv_grant('kv_sf_jkb_details', 'owner');

-- The type-5 paper of a sheet: from the operator's book in use (SF_PJHSC0 "1") or as typed ("0":
-- none), its use row written by the allocation as every paper's, then named the sheet's; returns
-- the use row's id, or 0.
create function kv_sf_jkb_paper(p_sheet numeric, p_op integer, p_typed varchar, p_cashier_name varchar)
returns numeric
language plpgsql as $$
declare
    n varchar := trim(coalesce(p_typed, ''));
    t record;
begin
    if SF_XT_GETCS('SF_PJHSC0', '') = '1' then
        t := SF_PJ_ALLOCATE(p_op, 5, null, false, '没有正在使用的收费员缴款单,请先领用缴款单',
                            '收费员缴款单已用完,请领用新的缴款单');
    elsif n = '' then
        perform kv_raise('请先输入缴款单序号！');
    elsif n = '0' then
        return 0;
    else
        t := SF_PJ_ALLOCATE(p_op, 5, n, false, '没有正在使用的收费员缴款单,请先领用缴款单', null);
    end if;
    update SF_PJSYQK set XM0000 = p_cashier_name, JKDID0 = p_sheet where PJH000 = t.PJH000;
    update BM_JKB000 set PJH000 = t.PJH000, PJXH00 = t.PJXH00 where JKDH00 = p_sheet;
    return t.PJH000;
end $$;
CALL kv_grant('kv_sf_jkb_paper', 'owner');

-- Registers the sheet of cashier key `p_key` up to `p_date` `p_time`: under the cashier's lock
-- every record of his not yet handed in and stamped at or before the end is marked with the new
-- sheet, his papers and public-medical rows likewise; the figures come from exactly the marked
-- rows. A record stamped before the end that commits after joins the next sheet. Raises refusals.
create function kv_sf_handin_register(p_date varchar, p_time varchar, p_op numeric, p_key varchar, p_serial varchar)
returns numeric
language plpgsql as $$
declare
    v_op integer := kv_operator_or(p_op);
    v_end timestamp;
    v_cashier integer;
    v_sheet numeric;
    v_name varchar;
    v_op_name varchar;
    v_yy varchar;
    n integer;
begin
    perform kv_require_module('Action_FY_JK');
    if coalesce(p_date, '') !~ '^[0-9]{8}$' or coalesce(p_time, '') !~ '^[0-9]{2}:[0-9]{2}:[0-9]{2}$' then
        perform kv_raise(concat('缴款截至时间[', coalesce(p_date, ''), ' ', coalesce(p_time, ''), ']不正确'));
    end if;
    begin
        v_end := to_timestamp(concat(p_date, ' ', p_time), 'YYYYMMDD HH24:MI:SS')::timestamp;
    exception when others then
        v_end := null;
    end;
    if v_end is null or to_char(v_end, 'YYYYMMDDHH24:MI:SS') <> concat(p_date, p_time) then
        perform kv_raise(concat('缴款截至时间[', p_date, ' ', p_time, ']不正确'));
    end if;
    if v_end > kv_sf_jk_latest_end() then
        perform kv_raise(concat('操作无效,缴款的截至时间必须比服务器时间早', kv_sf_jk_lead_minutes(), '分钟'));
    end if;
    v_cashier := kv_sf_cashier_of_key(p_key);
    select trim(ZWXM00) into v_name from BM_YGBM00 where YGBH00 = v_cashier;
    select trim(y.ZWXM00), rpad(trim(coalesce(b.YYID00, '')), 6) into v_op_name, v_yy
      from BM_YGBM00 y left join BM_BMBM00 b on b.BMBH00 = y.BMBH00 where y.YGBH00 = v_op;
    if v_op_name is null then
        perform kv_raise('没有该操作员,不能缴款');
    end if;
    -- one hand-in of a cashier at a time: a second desk waits, then finds only what is left
    perform pg_advisory_xact_lock(5901, v_cashier);
    v_sheet := nextval('SQ_BM_JKB000_JKDH00');
    insert into BM_JKB000 (JKDH00, JKRQ00, JKSJ00, SFY000, CZY000, PJBH00, mzbz00, PJH000, YYID00, CZYXM0)
    values (v_sheet, p_date, p_time, v_cashier, v_op, '1', '0', 0, v_yy, v_op_name);
    update SF_BRJFB0 set JKBID0 = v_sheet
     where JFCZY0 = v_cashier and JKBID0 = 0 and (JFRQ00, JFSJ00) <= (p_date, p_time);
    get diagnostics n = row_count;
    if n = 0 then
        perform kv_raise('系统查找不到收费员未缴款的记录！');
    end if;
    update SF_PJSYQK set JKDID0 = v_sheet
     where CZY000 = v_cashier and JKDID0 = 0 and PLBH00 <> 5
       and (coalesce(DYRQ00, XSRQ00, ''), coalesce(DYSJ00, '00:00:00')) <= (p_date, p_time);
    update SF_GYBB00 set JKDH00 = v_sheet
     where CZY000 = v_cashier and JKDH00 = 0
       and JZDH00 in (select a.JZDH00 from SF_BRJFB0 a where a.JKBID0 = v_sheet and a.JZDH00 <> 0);
    insert into BM_JKBPJ0 (JKDH00, PJBH00, PJMC00, PJQSH0, PJZZH0, PJHJJE, XJJE00, ZZJE00, YHKJE0, JZJE00, GFJE00,
                           YBZF00, DZQBJE, HSZFH0, HSZFJE, HSYHK0, JKJE00, PJZFH0, PJZFJE, JLS000)
    select v_sheet, f.* from kv_sf_jkb_figures(v_sheet) f;
    perform kv_sf_jkb_details(v_sheet);
    perform kv_sf_jkb_paper(v_sheet, v_op, p_serial, v_name);
    return v_sheet;
end $$;
CALL kv_grant('kv_sf_handin_register', 'owner');

-- The hand-in registration as the hand-in window calls it (both names: the window's site setting
-- chooses one). A refusal comes back in AS_YHMSG0 with nothing written.
create procedure SP_SF_JKB000_REG000_YJ(AS_JSRQ00 varchar, AS_JSSJ00 varchar, AD_CZY000 numeric, AS_CZYXM0 varchar,
                                        AS_SFY000 varchar, AS_YJJXH0 varchar, inout AS_YHMSG0 varchar default null,
                                        inout AS_SYSMSG varchar default null, inout AS_JKDH00 varchar default null)
language plpgsql as $$
begin
    AS_YHMSG0 := null; AS_SYSMSG := null; AS_JKDH00 := null;
    AS_JKDH00 := kv_sf_handin_register(AS_JSRQ00, AS_JSSJ00, AD_CZY000, AS_SFY000, AS_YJJXH0)::text;
exception when sqlstate 'P0001' then
    AS_YHMSG0 := regexp_replace(sqlerrm, '!\*$', '');
    AS_SYSMSG := concat('SP_SF_JKB000_REG000: ', sqlerrm);
    AS_JKDH00 := null;
end $$;
CALL kv_grant('SP_SF_JKB000_REG000_YJ', 'definer');

create procedure SP_SF_JKB000_REG000(AS_JSRQ00 varchar, AS_JSSJ00 varchar, AD_CZY000 numeric, AS_CZYXM0 varchar,
                                     AS_SFY000 varchar, AS_YJJXH0 varchar, inout AS_YHMSG0 varchar default null,
                                     inout AS_SYSMSG varchar default null, inout AS_JKDH00 varchar default null)
language plpgsql as $$
begin
    CALL SP_SF_JKB000_REG000_YJ(AS_JSRQ00, AS_JSSJ00, AD_CZY000, AS_CZYXM0, AS_SFY000, AS_YJJXH0, AS_YHMSG0, AS_SYSMSG,
                                AS_JKDH00);
end $$;
CALL kv_grant('SP_SF_JKB000_REG000', 'definer');

-- "缴款数据校验": the figures, items and lines of a sheet computed again from the rows it took in.
create procedure SP_SF_JKMXB0_UPDATE_ADD(AS_JKDH00 varchar, inout AS_YHMSG0 varchar default null,
                                         inout AS_SYSMSG varchar default null)
language plpgsql as $$
declare
    v_sheet numeric;
begin
    AS_YHMSG0 := null; AS_SYSMSG := null;
    perform kv_require_module('Action_MZ_JKQR00', 'Action_FY_JK');
    if trim(coalesce(AS_JKDH00, '')) !~ '^[0-9]{1,12}$' then
        perform kv_raise(concat('缴款单号[', coalesce(AS_JKDH00, ''), ']不正确'));
    end if;
    select JKDH00 into v_sheet from BM_JKB000 where JKDH00 = trim(AS_JKDH00)::numeric for update;
    if v_sheet is null then
        perform kv_raise(concat('缴款单[', trim(AS_JKDH00), ']不存在'));
    end if;
    delete from BM_JKBPJ0 where JKDH00 = v_sheet;
    insert into BM_JKBPJ0 (JKDH00, PJBH00, PJMC00, PJQSH0, PJZZH0, PJHJJE, XJJE00, ZZJE00, YHKJE0, JZJE00, GFJE00,
                           YBZF00, DZQBJE, HSZFH0, HSZFJE, HSYHK0, JKJE00, PJZFH0, PJZFJE, JLS000)
    select v_sheet, f.* from kv_sf_jkb_figures(v_sheet) f;
    perform kv_sf_jkb_details(v_sheet);
exception when sqlstate 'P0001' then
    AS_YHMSG0 := regexp_replace(sqlerrm, '!\*$', '');
    AS_SYSMSG := concat('SP_SF_JKMXB0_UPDATE_ADD: ', sqlerrm);
end $$;
CALL kv_grant('SP_SF_JKMXB0_UPDATE_ADD', 'definer');

-- Whether the operator confirms sheets: the module 4JKQR0 through one of his groups, and no
-- cashier himself (staff kind "5").
create function kv_sf_is_confirmer(p_op numeric) returns boolean
language sql stable as $$
    select p_op = 0
        or (exists (select 1 from XT_XTMK00 m
                      join XT_ZBQX00 q on q.XTDM00 = m.XTDM00 and q.MKDM00 = m.MKDM00
                      join XT_YHZB00 g on g.ZBDM00 = q.ZBDM00
                     where m.XTDM00 = '4' and m.MKDM00 = '4JKQR0' and m.BZ0000 <> '0' and g.YGBH00 = p_op)
            and exists (select 1 from BM_YGBM00 y where y.YGBH00 = p_op and coalesce(y.YGXZ00, '') not like '%5%'))
$$;
CALL kv_grant('kv_sf_is_confirmer', 'desk');

-- Confirms (p_kind "1") or withdraws ("2") the confirmation of sheet p_sheet by operator p_op under
-- the sheet's lock: a second confirmation or a withdrawal of an unconfirmed sheet is refused. An
-- operator who confirms no sheets but hands in himself may do neither. Raises refusals.
create function kv_sf_jkqr_write(p_sheet numeric, p_op numeric, p_kind varchar) returns void
language plpgsql as $$
declare
    v_name varchar;
    v_now timestamp := sysdate();
begin
    if p_kind not in ('1', '2') then
        perform kv_raise(concat('不能识别的确认类型[', p_kind, ']'));
    end if;
    select trim(ZWXM00) into v_name from BM_YGBM00 where YGBH00 = p_op;
    if v_name is null then
        perform kv_raise('没有该操作员,不能确认');
    end if;
    if not kv_sf_is_confirmer(p_op) and exists (select 1 from BM_JKB000 where SFY000 = p_op) then
        perform kv_raise('本操作员不能确认');
    end if;
    perform 1 from BM_JKB000 where JKDH00 = p_sheet and p_sheet <> 0 for update;
    if not found then
        perform kv_raise(concat('缴款单[', coalesce(p_sheet::text, ''), ']不存在'));
    end if;
    if p_kind = '1' then
        if exists (select 1 from bm_jkqr00 where JKDH00 = p_sheet) then
            perform kv_raise(concat('缴款单[', p_sheet, ']已经确认,不能重复确认'));
        end if;
        insert into bm_jkqr00 (JKDH00, QRRY00, QRRYXM, QRRQ00, QRSJ00)
        values (p_sheet, p_op, v_name, to_char(v_now, 'YYYYMMDD'), to_char(v_now, 'HH24:MI:SS'));
    else
        delete from bm_jkqr00 where JKDH00 = p_sheet;
        if not found then
            perform kv_raise(concat('缴款单[', p_sheet, ']尚未确认,不能取消确认'));
        end if;
    end if;
    insert into BM_JKQRLS (JKDH00, CZBZ00, CZY000, CZYXM0, CZRQ00, CZSJ00)
    values (p_sheet, p_kind, p_op, v_name, to_char(v_now, 'YYYYMMDD'), to_char(v_now, 'HH24:MI:SS'));
end $$;
CALL kv_grant('kv_sf_jkqr_write', 'owner');

-- Confirms (AS_CZBZ00 "1") or withdraws ("2") the confirmation of sheet AS_JKDH00 (kv_sf_jkqr_write).
create procedure SP_SF_JKQR00(AS_JKDH00 numeric, AS_CZY000 numeric, AS_CZYXM0 varchar, AS_CZBZ00 varchar,
                              inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null)
language plpgsql as $$
begin
    AS_YHMSG0 := null; AS_SYSMSG := null;
    perform kv_require_module('Action_MZ_JKQR00', 'Action_FY_JK');
    perform kv_sf_jkqr_write(AS_JKDH00, kv_operator_or(AS_CZY000), trim(coalesce(AS_CZBZ00, '')));
exception when sqlstate 'P0001' then
    AS_YHMSG0 := regexp_replace(sqlerrm, '!\*$', '');
    AS_SYSMSG := concat('SP_SF_JKQR00: ', sqlerrm);
end $$;
CALL kv_grant('SP_SF_JKQR00', 'definer');

-- The cashier's cash advance: a kind-5 cash record of the session's operator at the server's time,
-- of minus the amount (cash that left his drawer), so his next sheet and his list of records take
-- it off the cash due.
create procedure SP_SF_SFYXJ0_YJREG0(AD_SFY000 numeric, AD_YJJE00 numeric, AS_SFYXM0 varchar,
                                     inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null)
language plpgsql as $$
declare
    v_op integer := kv_operator_or(AD_SFY000);
    v_name varchar;
    v_now timestamp := sysdate();
begin
    AS_YHMSG0 := null; AS_SYSMSG := null;
    perform kv_require_module('Action_FY_JK');
    select trim(ZWXM00) into v_name from BM_YGBM00 where YGBH00 = v_op;
    if v_name is null then
        perform kv_raise('没有该操作员,不能预交');
    end if;
    if AD_YJJE00 is null then
        perform kv_raise('请输入正确的数值!');
    elsif AD_YJJE00 < 0 then
        perform kv_raise('现金预交金额应该不能是负值!');
    elsif AD_YJJE00 <> round(AD_YJJE00, 2) then
        perform kv_raise('现金预交金额最多到分!');
    elsif AD_YJJE00 >= 1e12 then
        perform kv_raise('现金预交金额超出范围!');
    end if;
    insert into SF_BRJFB0 (DJH000, XH0000, BRID00, JFLBID, JFJE00, JFRQ00, JFSJ00, ZFFS00, ZFFSMC, JFBZ00, JFCZY0, CZYXM0)
    values (nextval('SQ_SF_BRJFB0_DJH000'), 1, 0, 5, -AD_YJJE00, to_char(v_now, 'YYYYMMDD'), to_char(v_now, 'HH24:MI:SS'),
            1, '现金', '0', v_op, v_name);
exception when sqlstate 'P0001' then
    AS_YHMSG0 := regexp_replace(sqlerrm, '!\*$', '');
    AS_SYSMSG := concat('SP_SF_SFYXJ0_YJREG0: ', sqlerrm);
end $$;
CALL kv_grant('SP_SF_SFYXJ0_YJREG0', 'definer');

-- Today's advances of the session's operator, by the server's date.
create function kv_sf_advances_today(p_op numeric) returns numeric
language sql stable as $$
    select -coalesce(sum(JFJE00), 0) from SF_BRJFB0
     where JFLBID = 5 and JFCZY0 = kv_operator_or(p_op) and JFRQ00 = to_char(sysdate(), 'YYYYMMDD')
$$;
CALL kv_grant('kv_sf_advances_today', 'desk');

-- Re-issues the paper `p_pjh` of a hand-in sheet under a new type-5 serial of the operator (his
-- book's, or the typed one): the old paper is voided as replaced, the new one takes the sheet.
-- Under the sheet's lock, so two desks never both replace one paper.
create procedure kv_sf_reissue_handin(p_pjh numeric, p_typed varchar, p_op numeric, inout p_new numeric,
                                      inout p_msg varchar, inout p_sys varchar)
language plpgsql as $$
declare
    v_op integer := kv_operator_or(p_op);
    v_sheet BM_JKB000;
    v_old SF_PJSYQK;
    v_new numeric;
begin
    p_new := null; p_msg := null; p_sys := null;
    perform kv_require_module('Action_TJ_SFYJKCX');
    if not exists (select 1 from BM_YGBM00 where YGBH00 = v_op) then
        perform kv_raise('没有该操作员,不能补打');
    end if;
    select * into v_sheet from BM_JKB000 where PJH000 = p_pjh and p_pjh <> 0 for update;
    if v_sheet.JKDH00 is null then
        perform kv_raise('系统未查找到该缴款单对应的票据信息,不能补打');
    end if;
    select * into v_old from SF_PJSYQK where PJH000 = p_pjh;
    v_new := kv_sf_jkb_paper(v_sheet.JKDH00, v_op, case when trim(coalesce(p_typed, '')) = '0' then '' else p_typed end,
                             v_old.XM0000);
    update SF_PJSYQK set NEWPJH = v_new, PJZT00 = '1',
                         ZFYY00 = concat('补打缴款单', (select PJXH00 from SF_PJSYQK where PJH000 = v_new))
     where PJH000 = p_pjh;
    p_new := v_new;
exception when sqlstate 'P0001' then
    p_msg := regexp_replace(sqlerrm, '!\*$', '');
    p_sys := concat('SP_SF_FPBD00_REG000: ', sqlerrm);
    p_new := null;
end $$;
CALL kv_grant('kv_sf_reissue_handin', 'owner');

-- The day's automatic settlement before a hand-in (SF_JKDJSFZDJS "Y"): every patient account with
-- fees still unsettled in the period that is no insured patient's is settled by the settlement
-- procedure, with the totals it computes itself. The first refusal comes back with the patient's
-- name; nothing of the run stays then, as the caller rolls its unit back.
create procedure SP_SF_MZMRJZ(AS_KSRQ00 varchar, AS_JSRQ00 varchar, AS_KSSJ00 varchar, AS_JSSJ00 varchar,
                              AS_DGSFY0 varchar, AD_CZY000 numeric, AS_CZYXM0 varchar,
                              inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null)
language plpgsql as $$
declare
    v_op integer := kv_operator_or(AD_CZY000);
    v_name varchar;
    a record;
    t record;
    m varchar; s varchar;
    o_xj numeric; o_zz numeric; o_jz numeric; o_zf numeric; o_gr numeric; o_tj numeric; o_sbzh numeric;
    o_sbtj numeric; o_jj numeric; o_sy numeric; o_sb numeric; o_bj numeric; o_gwy numeric; o_hj numeric;
    o_pj varchar;
begin
    AS_YHMSG0 := null; AS_SYSMSG := null;
    perform kv_require_module('Action_FY_JK');
    select trim(ZWXM00) into v_name from BM_YGBM00 where YGBH00 = v_op;
    if v_name is null then
        AS_YHMSG0 := '没有该操作员,不能结算'; return;
    end if;
    if coalesce(AS_KSRQ00, '') !~ '^[0-9]{8}$' or coalesce(AS_JSRQ00, '') !~ '^[0-9]{8}$' or AS_KSRQ00 > AS_JSRQ00 then
        AS_YHMSG0 := '结算日期不正确';
        AS_SYSMSG := concat(coalesce(AS_KSRQ00, ''), '-', coalesce(AS_JSRQ00, ''));
        return;
    end if;
    for a in select distinct f.BRID00, f.JFLBID, p.BRXM00, p.BRXB00, p.FBBH00
               from kv_sf_unsettled f join BM_BRXXB0 p on p.BRID00 = f.BRID00
              where f.CZRQ00 between AS_KSRQ00 and AS_JSRQ00
                and coalesce(nullif(trim(p.YBLB00), ''), '0') = '0'
                and exists (select 1 from SF_BRZHXX z where z.BRID00 = f.BRID00 and z.JFLBID = f.JFLBID)
              order by f.BRID00, f.JFLBID loop
        select * into t from kv_sf_fee_totals(a.BRID00, a.JFLBID, AS_KSRQ00, AS_JSRQ00, '', '');
        continue when t.DOCS = 0;
        m := null; s := null;
        CALL SP_SF_BRFY00_JS0000('0', AS_KSRQ00, AS_JSRQ00, '', '', a.BRID00, a.JFLBID, a.BRXM00, a.BRXB00, a.FBBH00,
                                 t.HJJE00, t.JZJE00, t.GFJE00, t.ZFJE00, 0, '', 0, 0, t.ZFJE00, v_op, v_name, 0, '', '0',
                                 '0', 'N', '', 'N', o_xj, o_zz, o_jz, o_zf, o_gr, o_tj, o_sbzh, o_sbtj, o_jj, o_sy, o_sb,
                                 o_bj, o_gwy, m, s, o_hj, o_pj);
        if coalesce(trim(m), '') <> '' then
            AS_YHMSG0 := concat(trim(a.BRXM00), ': ', m);
            AS_SYSMSG := s;
            return;
        end if;
    end loop;
end $$;
CALL kv_grant('SP_SF_MZMRJZ', 'definer');
