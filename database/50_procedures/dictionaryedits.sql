-- The operator's own settings and the dictionary edit dialogs' saves (contract units and their
-- credit patients). Each runs for the session's operator; none commits: the window commits the
-- save on a blank AS_YHMSG0 and rolls it back otherwise.

-- 系统参数设置: the operator's rows of XT_YHCS00, one per setting. The four system values
-- (AD_GHYXTS, AS_DYYBFP, AS_MZBLH0, AS_PJHSC0) come from disabled controls holding the session's
-- copy: they are taken and ignored, since storing them would undo an administrator's newer value.
create or replace procedure SP_SF_PARAMS_SETUP0(
    AD_YGBH00 integer, AD_GHYXTS integer, AS_HZSRF0 varchar, AS_FZSRF0 varchar, AS_DYYBFP varchar,
    AS_MZBLH0 varchar, AS_PJHSC0 varchar, AS_MZFP00 varchar, AS_MZGHD0 varchar, AS_MZYJJD varchar,
    AS_MZRQD0 varchar, as_MZBLDY varchar, AS_TBAR00 varchar, AS_NEWFPGS varchar, AS_QYKPXT varchar,
    AS_XHPP00 varchar, AS_FHJLS0 varchar, as_DYJSD0 varchar, inout AS_YHMSG0 varchar, inout AS_SYSMSG varchar,
    as_JSDDY0 varchar, as_YJJTK0 varchar, as_DYJSTK varchar)
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    v_op integer := kv_operator_or(AD_YGBH00);
    r record;
begin
    AS_YHMSG0 := '';
    AS_SYSMSG := '';
    perform kv_require_module('Action_XT_params');
    if v_op is null or not exists (select 1 from BM_YGBM00 where YGBH00 = v_op) then
        AS_YHMSG0 := '没有该操作员,不能保存系统参数!';
        AS_SYSMSG := concat('AD_YGBH00=', coalesce(v_op::text, 'null'));
        return;
    end if;
    if coalesce(AS_FHJLS0, '') !~ '^[0-9]{1,3}$' or AS_FHJLS0::integer > 100 then
        AS_YHMSG0 := '返回记录数必须是0到100之间的整数!';
        AS_SYSMSG := concat('AS_FHJLS0=', coalesce(AS_FHJLS0, 'null'));
        return;
    end if;
    -- what no window sends: a flag outside its values, a name longer than the row holds
    for r in select * from (values ('AS_MZFP00', AS_MZFP00, 'YN'), ('AS_MZGHD0', AS_MZGHD0, 'YN'),
                                   ('AS_MZYJJD', AS_MZYJJD, 'YN'), ('AS_MZRQD0', AS_MZRQD0, 'YN'),
                                   ('as_MZBLDY', as_MZBLDY, 'YN'), ('AS_TBAR00', AS_TBAR00, 'YN'),
                                   ('AS_NEWFPGS', AS_NEWFPGS, 'YN'), ('AS_QYKPXT', AS_QYKPXT, 'YN'),
                                   ('AS_XHPP00', AS_XHPP00, 'YNX'), ('as_DYJSD0', as_DYJSD0, 'NYM'),
                                   ('as_JSDDY0', as_JSDDY0, 'YN'), ('as_YJJTK0', as_YJJTK0, 'YN'),
                                   ('as_DYJSTK', as_DYJSTK, 'NY')) v(name, value, allowed) loop
        if r.value is null or length(r.value) <> 1 or position(r.value in r.allowed) = 0 then
            AS_YHMSG0 := '系统参数的取值不正确,请重新设置!';
            AS_SYSMSG := concat(r.name, '=', coalesce(r.value, 'null'));
            return;
        end if;
    end loop;
    AS_YHMSG0 := coalesce(kv_text_error(AS_HZSRF0, 'XT_YHCS00.VALUE0', '汉字输入法'),
                          kv_text_error(AS_FZSRF0, 'XT_YHCS00.VALUE0', '辅助输入法的查询方式'), '');
    if AS_YHMSG0 <> '' then
        return;
    end if;
    -- The same operator may save at two workstations at once: one after the other.
    perform pg_advisory_xact_lock(hashtext('XT_YHCS00'), v_op);
    insert into XT_YHCS00 (YGBH00, NAME00, VALUE0, BZ0000)
    select v_op, name, value, remark
      from (values ('HZSRF0', AS_HZSRF0, '汉字输入法'), ('FZSRF0', AS_FZSRF0, '辅助输入法查询方式'),
                   ('IPTDRT', AS_XHPP00, '辅助输入法匹配方向'), ('RTNRUM', AS_FHJLS0, '辅助输入法返回记录数'),
                   ('XSTBAR', AS_TBAR00, '显示系统快捷工具条'), ('NEWFPGS', AS_NEWFPGS, '使用新发票格式'),
                   ('SF_QYKPXT', AS_QYKPXT, '启用财政开票系统'), ('MZFP00', AS_MZFP00, '门诊发票打印设置'),
                   ('MZGHD0', AS_MZGHD0, '门诊挂号单打印设置'), ('MZYJJD', AS_MZYJJD, '门诊预交金打印设置'),
                   ('MZRQD0', AS_MZRQD0, '门诊缴款单打印设置'), ('SF_MZBLDY', as_MZBLDY, '门诊病历打印设置'),
                   ('MZJSD0', as_JSDDY0, '结算单打印设置'), ('SF_SFDYJSD', as_DYJSD0, '费用结算打印选择'),
                   ('SF_SFDYYJJTK', as_YJJTK0, '费用结算是否打印预交金退款单'),
                   ('SF_SFDYJSD_TK', as_DYJSTK, '费用退款打印选择')) v(name, value, remark)
    on conflict (YGBH00, NAME00) do update set VALUE0 = excluded.VALUE0, BZ0000 = excluded.BZ0000;
end $$;
CALL kv_grant('SP_SF_PARAMS_SETUP0', 'definer');

-- The texts of a contract unit as the dialog sends them, against their columns.
create function kv_tydwb0_text_error(p_dwbh text, p_dwmc text, p_dwqc text, p_py text, p_wb text, p_dwzh text,
                                     p_khyh text, p_dwzl text, p_dwbxlx text, p_dwbxbh text, p_dwqx text,
                                     p_dwfr text, p_dwdh text, p_dwdz text, p_dwyb text, p_dwbz text) returns varchar
language sql stable as $$
    select coalesce(kv_text_error(p_dwbh, 'BM_TYDWB0.DWBH00', '单位编号'), kv_text_error(p_dwmc, 'BM_TYDWB0.DWMC00', '单位名称'),
                    kv_text_error(p_dwqc, 'BM_TYDWB0.DWQC00', '单位全称'), kv_text_error(p_py, 'BM_TYDWB0.PY0000', '拼音编码'),
                    kv_text_error(p_wb, 'BM_TYDWB0.WB0000', '五笔编码'), kv_text_error(p_dwzh, 'BM_TYDWB0.DWZH00', '银行账号'),
                    kv_text_error(p_khyh, 'BM_TYDWB0.KHYH00', '开户银行'), kv_text_error(p_dwzl, 'BM_TYDWB0.DWZL00', '单位种类'),
                    kv_text_error(p_dwbxlx, 'BM_TYDWB0.DWBXLX', '保险类型'), kv_text_error(p_dwbxbh, 'BM_TYDWB0.DWBXBH', '单位代码'),
                    kv_text_error(p_dwqx, 'BM_TYDWB0.DWQX00', '区县代码'), kv_text_error(p_dwfr, 'BM_TYDWB0.DWFR00', '单位法人'),
                    kv_text_error(p_dwdh, 'BM_TYDWB0.DWDH00', '电话'), kv_text_error(p_dwdz, 'BM_TYDWB0.DWDZ00', '单位地址'),
                    kv_text_error(p_dwyb, 'BM_TYDWB0.DWYB00', '邮编'), kv_text_error(p_dwbz, 'BM_TYDWB0.DWBZ00', '备注'))
$$;
CALL kv_grant('kv_tydwb0_text_error', 'owner');

-- A "YYYYMMDD" text that is a day of the calendar.
create function kv_is_day_text(p text) returns boolean language plpgsql immutable as $$
begin
    if p is null or p !~ '^[0-9]{8}$' then
        return false;
    end if;
    return to_char(to_date(p, 'YYYYMMDD'), 'YYYYMMDD') = p;
exception when others then
    return false;
end $$;
CALL kv_grant('kv_is_day_text', 'desk');

-- 特约单位管理's dialog: AS_CZBZ00 "1" adds a unit (its id from SQ_BM_TYDWB0_DWID00), "2" changes
-- unit AD_DWID00 (the last save wins), "3" takes it out of use (SFYX00 "N", stop date the
-- server's today); a unit is never deleted.
create or replace procedure SP_SF_TYDWB0_EDIT00(
    AD_DWID00 numeric, AS_DWBH00 varchar, AS_DWMC00 varchar, AS_DWQC00 varchar, AS_PY0000 varchar,
    AS_WB0000 varchar, AS_DWZH00 varchar, AS_KHYH00 varchar, AS_DWZL00 varchar, AS_DWBXLX varchar,
    AS_DWBXBH varchar, AS_DWQYRQ varchar, AS_DWQX00 varchar, AS_DWFR00 varchar, AS_DWDH00 varchar,
    AS_DWDZ00 varchar, AS_DWYB00 varchar, AS_DWBZ00 varchar, inout AS_YHMSG0 varchar, inout AS_SYSMSG varchar,
    AS_CZBZ00 varchar)
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    v_op integer := kv_operator_or(null);
    v_name varchar;
    v_today varchar := to_char(sysdate(), 'YYYYMMDD');
begin
    AS_YHMSG0 := '';
    AS_SYSMSG := '';
    perform kv_require_module('Action_XT_TYDW00');
    v_name := (select ZWXM00 from BM_YGBM00 where YGBH00 = v_op);
    if coalesce(AS_CZBZ00, '') not in ('1', '2', '3') then
        AS_YHMSG0 := '非法的操作标志,保存失败!';
        AS_SYSMSG := concat('AS_CZBZ00=', coalesce(AS_CZBZ00, 'null'));
        return;
    end if;
    if AS_CZBZ00 in ('2', '3') and not exists (select 1 from BM_TYDWB0 where DWID00 = AD_DWID00 for update) then
        AS_YHMSG0 := '系统找不到该特约单位,请重新查询!';
        AS_SYSMSG := concat('AD_DWID00=', coalesce(AD_DWID00::text, 'null'));
        return;
    end if;
    if AS_CZBZ00 = '3' then
        update BM_TYDWB0 set SFYX00 = 'N', DWTZRQ = v_today, CZYXM0 = v_name, CZRQ00 = v_today where DWID00 = AD_DWID00;
        return;
    end if;
    if coalesce(AS_DWBH00, '') = '' or coalesce(AS_DWMC00, '') = '' or coalesce(AS_DWQC00, '') = ''
       or trim(coalesce(AS_DWBXBH, '')) = '' or trim(coalesce(AS_DWZL00, '')) = '' then
        AS_YHMSG0 := '单位编号、单位名称、单位全称、单位代码和单位种类都不能为空!';
        return;
    end if;
    if not kv_is_day_text(AS_DWQYRQ) then
        AS_YHMSG0 := '启用日期不正确,请重新输入!';
        AS_SYSMSG := concat('AS_DWQYRQ=', coalesce(AS_DWQYRQ, 'null'));
        return;
    end if;
    AS_YHMSG0 := coalesce(kv_tydwb0_text_error(AS_DWBH00, AS_DWMC00, AS_DWQC00, AS_PY0000, AS_WB0000, AS_DWZH00, AS_KHYH00,
                                               AS_DWZL00, AS_DWBXLX, AS_DWBXBH, AS_DWQX00, AS_DWFR00, AS_DWDH00, AS_DWDZ00,
                                               AS_DWYB00, AS_DWBZ00), '');
    if AS_YHMSG0 <> '' then
        return;
    end if;
    if AS_CZBZ00 = '1' then
        insert into BM_TYDWB0 (DWID00, DWBH00, DWMC00, DWQC00, PY0000, WB0000, DWZH00, KHYH00, DWZL00, DWBXLX, DWBXBH,
                               DWQYRQ, DWQX00, DWFR00, DWDH00, DWDZ00, DWYB00, DWBZ00, SFYX00, CZYXM0, CZRQ00)
        values (nextval('SQ_BM_TYDWB0_DWID00'), AS_DWBH00, AS_DWMC00, AS_DWQC00, AS_PY0000, AS_WB0000, AS_DWZH00, AS_KHYH00,
                AS_DWZL00, AS_DWBXLX, AS_DWBXBH, AS_DWQYRQ, AS_DWQX00, AS_DWFR00, AS_DWDH00, AS_DWDZ00, AS_DWYB00, AS_DWBZ00,
                'Y', v_name, v_today);
    else
        update BM_TYDWB0
           set DWBH00 = AS_DWBH00, DWMC00 = AS_DWMC00, DWQC00 = AS_DWQC00, PY0000 = AS_PY0000, WB0000 = AS_WB0000,
               DWZH00 = AS_DWZH00, KHYH00 = AS_KHYH00, DWZL00 = AS_DWZL00, DWBXLX = AS_DWBXLX, DWBXBH = AS_DWBXBH,
               DWQYRQ = AS_DWQYRQ, DWQX00 = AS_DWQX00, DWFR00 = AS_DWFR00, DWDH00 = AS_DWDH00, DWDZ00 = AS_DWDZ00,
               DWYB00 = AS_DWYB00, DWBZ00 = AS_DWBZ00, CZYXM0 = v_name, CZRQ00 = v_today
         where DWID00 = AD_DWID00;
    end if;
end $$;
CALL kv_grant('SP_SF_TYDWB0_EDIT00', 'definer');

-- 启用(&Q): puts unit AD_DWID00 back into use (no row when there is no such unit).
create or replace procedure SP_SF_TYDWB0_QY0000(AD_DWID00 numeric, inout AS_YHMSG0 varchar default null,
                                                inout AS_SYSMSG varchar default null)
language plpgsql security definer set search_path = public, pg_temp as $$
begin
    AS_YHMSG0 := '';
    AS_SYSMSG := '';
    perform kv_require_module('Action_XT_TYDW00');
    update BM_TYDWB0 set SFYX00 = 'Y' where DWID00 = AD_DWID00;
end $$;
CALL kv_grant('SP_SF_TYDWB0_QY0000', 'definer');

-- The patient texts of the credit-patient dialog beyond those the desks share.
create function kv_jzbrxx_text_error(p_blh text, p_hyzk text, p_yb text, p_lxgx text, p_lxxm text, p_lxdz text,
                                     p_lxdh text, p_ztqk text, p_lx text, p_beizhu text, p_dbrxm text, p_gx text,
                                     p_bz text) returns varchar
language sql stable as $$
    select coalesce(kv_text_error(p_blh, 'BM_BRXXB0.BRBLH0', '病历号'), kv_text_error(p_hyzk, 'BM_BRXXB0.BRHYZK', '婚姻状况'),
                    kv_text_error(p_yb, 'BM_BRXXB0.BRYB00', '邮编'), kv_text_error(p_lxgx, 'BM_BRXXB0.BRLXGX', '联系人关系'),
                    kv_text_error(p_lxxm, 'BM_BRXXB0.BRLXXM', '联系人'), kv_text_error(p_lxdz, 'BM_BRXXB0.BRLXDZ', '联系人地址'),
                    kv_text_error(p_lxdh, 'BM_BRXXB0.BRLXDH', '联系电话'), kv_text_error(p_ztqk, 'BM_BRXXB0.BRZTQK', '职退'),
                    kv_text_error(p_lx, 'BM_BRXXB0.BRLX00', '病人类型'), kv_text_error(p_beizhu, 'BM_BRXXB0.BZ0000', '籍贯'),
                    kv_text_error(p_dbrxm, 'BM_JZBRXX.DBRXM0', '担保人'), kv_text_error(p_gx, 'BM_JZBRXX.GX0000', '担保人关系'),
                    kv_text_error(p_bz, 'BM_JZBRXX.BZ0000', '备注'))
$$;
CALL kv_grant('kv_jzbrxx_text_error', 'owner');

-- 记账病人信息设置: AS_CZBZ00 "1" puts patient AD_BRID00 (0: a new patient, his record number
-- made here when none is typed) into unit AD_TYDWID, "2" changes credit row AD_JZBRID, "3" takes
-- it out of use and clears the patient's unit. The patient's row is locked first: of two desks
-- putting one patient into two units, the second finds him taken and is refused.
create or replace procedure SP_SF_JZBRB0_EDIT00(
    AD_JZBRID numeric, AD_BRID00 numeric, AS_BRBLH0 varchar, AS_MRN000 varchar, AS_BRGFZH varchar,
    AS_KSRQ00 varchar, AS_JSRQ00 varchar, AD_JZSX00 numeric, AD_DBRBH0 numeric, AS_DBRXM0 varchar,
    AS_GX0000 varchar, AS_BZ0000 varchar, AS_BRXM00 varchar, AS_BRXB00 varchar, AS_BRCSRQ varchar,
    AS_BRHYZK varchar, AS_BRZY00 varchar, AS_BRMZ00 varchar, AS_BRZJBH varchar, AS_FBMC00 varchar,
    AS_BRDH00 varchar, AS_BRJTDZ varchar, AS_BRYB00 varchar, AD_TYDWID numeric, AS_TYDWMC varchar,
    AS_BRLXGX varchar, AS_BRLXXM varchar, AS_BRLXDZ varchar, AS_BRLXDH varchar, AS_BRZTQK varchar,
    AS_BRLX00 varchar, AS_YBZXMC varchar, AS_BRLBMC varchar, AS_BEIZHU varchar, AD_CZY000 numeric,
    AS_CZYXM0 varchar, AS_CZBZ00 varchar, inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null)
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    v_op integer := kv_operator_or(AD_CZY000);
    v_name varchar;
    v_today varchar := to_char(sysdate(), 'YYYYMMDD');
    v_brid numeric := nullif(AD_BRID00, 0);
    v_row BM_JZBRXX;
    v_unit BM_TYDWB0;
    v_held integer;
    v_held_name varchar;
    v_fbbh integer;
    v_yblb varchar;
    v_ybbrlb varchar;
    v_blh varchar := nullif(trim(coalesce(AS_BRBLH0, '')), '');
    v_mrn varchar := nullif(trim(coalesce(AS_MRN000, '')), '');
begin
    AS_YHMSG0 := '';
    AS_SYSMSG := '';
    perform kv_require_module('Action_XT_TYDW00');
    v_name := coalesce((select ZWXM00 from BM_YGBM00 where YGBH00 = v_op), AS_CZYXM0);
    if coalesce(AS_CZBZ00, '') not in ('1', '2', '3') then
        AS_YHMSG0 := '非法的操作标志,保存失败!';
        AS_SYSMSG := concat('AS_CZBZ00=', coalesce(AS_CZBZ00, 'null'));
        return;
    end if;
    if AS_CZBZ00 in ('2', '3') then
        select * into v_row from BM_JZBRXX where JZBRID = AD_JZBRID for update;
        if not found or v_row.SFYX00 <> 'Y' then
            AS_YHMSG0 := '该记账病人已经停用或不存在,请重新查询!';
            AS_SYSMSG := concat('AD_JZBRID=', coalesce(AD_JZBRID::text, 'null'));
            return;
        end if;
        v_brid := v_row.BRID00;
    end if;
    if AS_CZBZ00 = '3' then
        perform 1 from BM_BRXXB0 where BRID00 = v_brid for update;
        update BM_JZBRXX set SFYX00 = 'N', CZY000 = v_op, CZYXM0 = v_name, CZRQ00 = v_today where JZBRID = AD_JZBRID;
        update BM_BRXXB0 set TYDWID = null, TYDWMC = null where BRID00 = v_brid and TYDWID = v_row.TYDWID;
        return;
    end if;

    -- what the dialog checks, and what no dialog sends
    select * into v_unit from BM_TYDWB0 where DWID00 = AD_TYDWID;
    if not found then
        AS_YHMSG0 := '请输入该病人的特约单位的名称!';
        AS_SYSMSG := concat('AD_TYDWID=', coalesce(AD_TYDWID::text, 'null'));
        return;
    end if;
    if coalesce(v_unit.SFYX00, 'Y') <> 'Y' then
        AS_YHMSG0 := concat('特约单位', trim(v_unit.DWMC00), '已经停用,不能登记记账病人!');
        return;
    end if;
    if trim(coalesce(AS_BRGFZH, '')) = '' or trim(coalesce(AS_BRXM00, '')) = '' then
        AS_YHMSG0 := '记账号和姓名都不能为空!';
        return;
    end if;
    if coalesce(AS_BRXB00, '') not in ('男', '女') then
        AS_YHMSG0 := '性别只能是男或女!';
        AS_SYSMSG := concat('AS_BRXB00=', coalesce(AS_BRXB00, 'null'));
        return;
    end if;
    v_fbbh := (select FBBH00 from BM_BRFBB0 where FBMC00 = AS_FBMC00 order by FBBH00 limit 1);
    if v_fbbh is null then
        AS_YHMSG0 := concat('费别', coalesce(AS_FBMC00, ''), '不存在,请重新选择!');
        return;
    end if;
    if not kv_is_day_text(AS_KSRQ00) or not kv_is_day_text(AS_JSRQ00) or not kv_is_day_text(AS_BRCSRQ) then
        AS_YHMSG0 := '日期不正确,请重新输入!';
        AS_SYSMSG := concat('AS_KSRQ00=', AS_KSRQ00, ' AS_JSRQ00=', AS_JSRQ00, ' AS_BRCSRQ=', AS_BRCSRQ);
        return;
    end if;
    -- a credit counts only while its start <= today <= its end: an end before the start never does
    if AS_JSRQ00 < AS_KSRQ00 then
        AS_YHMSG0 := '记账结束日期不能早于记账开始日期,请重新输入!';
        return;
    end if;
    if AD_JZSX00 is null or AD_JZSX00 < 0 or AD_JZSX00 <> round(AD_JZSX00, 2) then
        AS_YHMSG0 := '记账上限必须是不小于零的金额,最多两位小数!';
        AS_SYSMSG := concat('AD_JZSX00=', coalesce(AD_JZSX00::text, 'null'));
        return;
    end if;
    AS_YHMSG0 := coalesce(kv_number_error(AD_JZSX00, 'BM_JZBRXX.JZSX00', '记账上限'),
                          kv_number_error(AD_DBRBH0, 'BM_JZBRXX.DBRBH0', '担保人编号', 1, false),
                          kv_patient_text_error(AS_BRXM00, AS_BRXB00, AS_BRCSRQ, null, AS_BRZJBH, AS_BRDH00, AS_BRJTDZ,
                                                v_unit.DWMC00, AS_BRZY00, AS_BRMZ00, AS_BRGFZH, v_mrn),
                          kv_jzbrxx_text_error(v_blh, AS_BRHYZK, AS_BRYB00, AS_BRLXGX, AS_BRLXXM, AS_BRLXDZ, AS_BRLXDH,
                                               AS_BRZTQK, AS_BRLX00, AS_BEIZHU, AS_DBRXM0, AS_GX0000, AS_BZ0000), '');
    if AS_YHMSG0 <> '' then
        return;
    end if;
    v_yblb := coalesce((select YBLB00 from IC_YBBRLB where FBBH00 = v_fbbh and YBMC00 = AS_YBZXMC order by YBLB00 limit 1), '0');
    v_ybbrlb := (select YBBRLB from BM_YBBRLB where YBZXLB = v_yblb and FBBH00 = v_fbbh and BRLBMC = AS_BRLBMC
                  order by YBBRLB limit 1);

    if v_brid is null then
        -- a new patient: his own id and a record number made as the card issue makes one
        v_brid := nextval('SQ_BM_BRXXB0_BRID00');
        if v_blh is null or v_blh = '0' then
            v_blh := '*' || nextval('SQ_BM_BRXXB0_BRBLH0');
        end if;
        begin
            insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, FBBH00, YBLB00, YBKH00, JKRQ00, JKSJ00)
            values (v_brid, v_blh, AS_BRXM00, AS_BRXB00, AS_BRCSRQ, v_fbbh, v_yblb, '0', v_today, to_char(sysdate(), 'HH24:MI:SS'));
        exception when unique_violation then
            AS_YHMSG0 := concat('病历号', v_blh, '已经存在,请重新输入!');
            return;
        end;
    else
        select TYDWID into v_held from BM_BRXXB0 where BRID00 = v_brid for update;
        if not found then
            AS_YHMSG0 := '系统找不到该病人的信息,请重新查找!';
            AS_SYSMSG := concat('AD_BRID00=', v_brid);
            return;
        end if;
        -- one unit per patient: another unit of his, or another credit row in use, refuses him
        if AS_CZBZ00 = '1' then
            select t.DWMC00 into v_held_name
              from BM_JZBRXX j join BM_TYDWB0 t on t.DWID00 = j.TYDWID
             where j.BRID00 = v_brid and j.SFYX00 = 'Y' limit 1;
            if v_held_name is null and v_held is not null then
                v_held_name := coalesce((select DWMC00 from BM_TYDWB0 where DWID00 = v_held), v_held::text);
            end if;
        elsif v_held is not null and v_held <> AD_TYDWID and v_held <> v_row.TYDWID then
            v_held_name := coalesce((select DWMC00 from BM_TYDWB0 where DWID00 = v_held), v_held::text);
        end if;
        if v_held_name is not null then
            AS_YHMSG0 := concat('该病人已拥有对应的特约单位!特约单位名称: ', trim(v_held_name));
            return;
        end if;
        if v_blh is null or v_blh = '0' then
            v_blh := (select BRBLH0 from BM_BRXXB0 where BRID00 = v_brid);
        end if;
        begin
            update BM_BRXXB0 set BRBLH0 = v_blh, BRXM00 = AS_BRXM00, BRXB00 = AS_BRXB00, BRCSRQ = AS_BRCSRQ,
                                 FBBH00 = v_fbbh, YBLB00 = v_yblb
             where BRID00 = v_brid;
        exception when unique_violation then
            AS_YHMSG0 := concat('病历号', v_blh, '已经存在,请重新输入!');
            return;
        end;
    end if;
    update BM_BRXXB0
       set MRN000 = coalesce(v_mrn, nullif(MRN000, '0')), BRGFZH = AS_BRGFZH, TYDWID = AD_TYDWID, TYDWMC = v_unit.DWMC00,
           BRHYZK = AS_BRHYZK, BRZY00 = AS_BRZY00, BRMZ00 = AS_BRMZ00, BRZJBH = AS_BRZJBH, BRDH00 = AS_BRDH00,
           BRJTDZ = AS_BRJTDZ, BRYB00 = AS_BRYB00, BRLXGX = AS_BRLXGX, BRLXXM = AS_BRLXXM, BRLXDZ = AS_BRLXDZ,
           BRLXDH = AS_BRLXDH, BRZTQK = AS_BRZTQK, BRLX00 = coalesce(nullif(trim(AS_BRLX00), ''), '普通病人'),
           YBBRLB = v_ybbrlb, BZ0000 = AS_BEIZHU
     where BRID00 = v_brid;
    if AS_CZBZ00 = '1' then
        begin
            insert into BM_JZBRXX (JZBRID, BRID00, SFYX00, KSRQ00, JSRQ00, TYDWID, BRGFZH, JZSX00, DBRBH0, DBRXM0, GX0000,
                                   BZ0000, CZY000, CZYXM0, CZRQ00)
            values (nextval('SQ_BM_JZBRXX_JZBRID'), v_brid, 'Y', AS_KSRQ00, AS_JSRQ00, AD_TYDWID, AS_BRGFZH, AD_JZSX00,
                    AD_DBRBH0, AS_DBRXM0, AS_GX0000, AS_BZ0000, v_op, v_name, v_today);
        exception when unique_violation then
            AS_YHMSG0 := '该病人已拥有对应的特约单位!';
            return;
        end;
    else
        update BM_JZBRXX
           set KSRQ00 = AS_KSRQ00, JSRQ00 = AS_JSRQ00, TYDWID = AD_TYDWID, BRGFZH = AS_BRGFZH, JZSX00 = AD_JZSX00,
               DBRBH0 = AD_DBRBH0, DBRXM0 = AS_DBRXM0, GX0000 = AS_GX0000, BZ0000 = AS_BZ0000, CZY000 = v_op,
               CZYXM0 = v_name, CZRQ00 = v_today
         where JZBRID = AD_JZBRID;
    end if;
end $$;
CALL kv_grant('SP_SF_JZBRB0_EDIT00', 'definer');
