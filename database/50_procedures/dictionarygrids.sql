-- The saves of the inline-grid dictionary windows and of the registration fees. AS_CZBZ00 "1"
-- adds a row (its key from the table's sequence, above every key there), "2" changes row
-- AD_..., "3" deletes it. Names are stored trimmed and are unique after trimming; texts are
-- checked in GBK bytes, the width the printed lists and the slips give them. A row that other
-- rows use is not deleted, nor a code the program itself relies on. None commits: the window
-- commits on a blank AS_YHMSG0 and rolls back otherwise.

-- A text longer than `p_bytes` GBK bytes (or with a character GBK has no form for): the message.
create function kv_gbk_text_error(p_value text, p_bytes integer, p_label text) returns varchar
language plpgsql immutable as $$
declare
    n integer;
begin
    if p_value is null then
        return null;
    end if;
    begin
        n := octet_length(convert_to(p_value, 'GBK'));
    exception when others then
        return concat(p_label, '含有不能打印的字符!');
    end;
    if n > p_bytes then
        return concat(p_label, '太长,不能超过', p_bytes, '个字节!');
    end if;
    return null;
end $$;
CALL kv_grant('kv_gbk_text_error', 'desk');

-- The key of a new row: the sequence's next value, moved above the largest key of the table when
-- rows were added without it. Runs under the table's advisory lock.
create function kv_next_key(p_sequence text, p_table text, p_column text) returns integer
language plpgsql as $$
declare
    v_key integer := nextval(p_sequence);
    v_max integer;
begin
    execute format('select max(%I) from %I', p_column, p_table) into v_max;
    if v_max is not null and v_key <= v_max then
        v_key := v_max + 1;
        perform setval(p_sequence, v_key);
    end if;
    return v_key;
end $$;
CALL kv_grant('kv_next_key', 'owner');

-- The first refusal of an operation flag, a blank name and the texts' widths, or NULL.
create function kv_dictionary_row_error(p_flag text, p_name text, p_name_bytes integer, p_name_label text,
                                        p_py text, p_wb text, p_code_bytes integer default 10) returns varchar
language sql immutable as $$
    select case when coalesce(p_flag, '') not in ('1', '2', '3') then '非法的操作标志,保存失败!'
                when p_flag <> '3' and trim(coalesce(p_name, '')) = '' then concat(p_name_label, '不能为空!')
                when p_flag <> '3' then coalesce(kv_gbk_text_error(trim(p_name), p_name_bytes, p_name_label),
                                                 kv_gbk_text_error(p_py, p_code_bytes, '拼音编码'),
                                                 kv_gbk_text_error(p_wb, p_code_bytes, '五笔编码')) end
$$;
CALL kv_grant('kv_dictionary_row_error', 'owner');

create function kv_yn_error(p_value text, p_label text) returns varchar language sql immutable as $$
    select case when coalesce(p_value, '') not in ('Y', 'N') then concat(p_label, '只能是"Y"或者"N"!') end
$$;
CALL kv_grant('kv_yn_error', 'owner');

-- 病人交费类别维护. Categories 0, 1, 2 and 4 carry cash, prepayment, contract and unit accounts;
-- 5 books the cashiers' cash advances, with no row here.
create procedure SP_SF_BRJFLB_EDIT00(AD_JFLBID numeric, AS_JFLBMC varchar, AS_SYBZ00 varchar, AS_SFMZ00 varchar,
                                     AS_PY0000 varchar, AS_WB0000 varchar, inout AS_YHMSG0 varchar,
                                     inout AS_SYSMSG varchar, AS_CZBZ00 varchar)
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    v_name varchar := trim(AS_JFLBMC);
    v_key integer;
begin
    AS_YHMSG0 := ''; AS_SYSMSG := concat('AD_JFLBID=', coalesce(AD_JFLBID::text, 'null'), ' AS_CZBZ00=', AS_CZBZ00);
    perform pg_advisory_xact_lock(hashtext('BM_BRJFLB'));
    AS_YHMSG0 := coalesce(kv_dictionary_row_error(AS_CZBZ00, AS_JFLBMC, 30, '交费类别', AS_PY0000, AS_WB0000), '');
    if AS_YHMSG0 = '' and AS_CZBZ00 = '3' then
        if AD_JFLBID in (0, 1, 2, 4, 5) then
            AS_YHMSG0 := '该交费类别是系统必需的,不能删除!';
        elsif exists (select 1 from SF_BRJFB0 where JFLBID = AD_JFLBID) or exists (select 1 from SF_BRZHXX where JFLBID = AD_JFLBID)
              or exists (select 1 from SF_BRFY00 where JFLBID = AD_JFLBID) or exists (select 1 from SF_BRDB00 where JFLBID = AD_JFLBID)
              or exists (select 1 from SF_MZSF00_YBJK where JFLBID = AD_JFLBID) or exists (select 1 from SF_TYJEDJ where JFLBID = AD_JFLBID) then
            AS_YHMSG0 := '该交费类别已经使用,不能删除!';
        else
            delete from BM_BRJFLB where JFLBID = AD_JFLBID;
        end if;
        return;
    end if;
    if AS_YHMSG0 = '' and coalesce(AS_SYBZ00, '') not in ('1', '0') then
        AS_YHMSG0 := '使用标志只能是"1"或者"0"!';
    end if;
    AS_YHMSG0 := coalesce(nullif(AS_YHMSG0, ''), kv_yn_error(trim(AS_SFMZ00), '是否门诊'), '');
    if AS_YHMSG0 = '' and exists (select 1 from BM_BRJFLB where trim(JFLBMC) = v_name
                                     and (AS_CZBZ00 = '1' or JFLBID <> AD_JFLBID)) then
        AS_YHMSG0 := '该交费类别已经存在,请重新输入!';
    end if;
    if AS_YHMSG0 <> '' then
        return;
    end if;
    if AS_CZBZ00 = '1' then
        -- a new category never takes a kind movements already carry: 5 is the cashiers' cash
        -- advances, which have no category row
        v_key := kv_next_key('SQ_BM_BRJFLB_JFLBID', 'bm_brjflb', 'jflbid');
        while v_key = 5 or exists (select 1 from SF_BRJFB0 where JFLBID = v_key)
              or exists (select 1 from SF_BRZHXX where JFLBID = v_key) loop
            v_key := kv_next_key('SQ_BM_BRJFLB_JFLBID', 'bm_brjflb', 'jflbid');
        end loop;
        insert into BM_BRJFLB (JFLBID, JFLBMC, SYBZ00, SFMZ00, PY0000, WB0000)
        values (v_key, v_name, AS_SYBZ00, trim(AS_SFMZ00), AS_PY0000, AS_WB0000);
    else
        update BM_BRJFLB set JFLBMC = v_name, SYBZ00 = AS_SYBZ00, SFMZ00 = trim(AS_SFMZ00), PY0000 = AS_PY0000, WB0000 = AS_WB0000
         where JFLBID = AD_JFLBID;
        if not found then AS_YHMSG0 := '该交费类别不存在,请刷新后重试!'; end if;
    end if;
end $$;
CALL kv_grant('SP_SF_BRJFLB_EDIT00', 'definer');

-- 病人费别字典表. Fee class 3 is the one the insurance code reads.
create procedure SP_SF_BRFBB0_EDIT00(AD_FBBH00 numeric, AS_FBMC00 varchar, AS_SFDYFP varchar, AS_PY0000 varchar,
                                     AS_WB0000 varchar, inout AS_YHMSG0 varchar, inout AS_SYSMSG varchar,
                                     AS_CZBZ00 varchar)
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    v_name varchar := trim(AS_FBMC00);
begin
    AS_YHMSG0 := ''; AS_SYSMSG := concat('AD_FBBH00=', coalesce(AD_FBBH00::text, 'null'), ' AS_CZBZ00=', AS_CZBZ00);
    perform kv_require_module('Action_ZD_BRFBGL');
    perform pg_advisory_xact_lock(hashtext('BM_BRFBB0'));
    AS_YHMSG0 := coalesce(kv_dictionary_row_error(AS_CZBZ00, AS_FBMC00, 30, '费别名称', AS_PY0000, AS_WB0000), '');
    if AS_YHMSG0 = '' and AS_CZBZ00 = '3' then
        if AD_FBBH00 = 3 then
            AS_YHMSG0 := '该费别是系统必需的,不能删除!';
        elsif exists (select 1 from BM_BRXXB0 where FBBH00 = AD_FBBH00) or exists (select 1 from SF_BRXXB0 where FBBH00 = AD_FBBH00)
              or exists (select 1 from BM_SFXMJG where FBBH00 = AD_FBBH00) or exists (select 1 from sf_jzb000 where FBBH00 = AD_FBBH00)
              or exists (select 1 from SF_YHBRJL where FBBH00 = AD_FBBH00) or exists (select 1 from BM_BRZTQK where FBBH00 = AD_FBBH00)
              or exists (select 1 from BM_GYFPHZ where FBBH00 = AD_FBBH00) or exists (select 1 from BM_GYZTWH where FBBH00 = AD_FBBH00)
              or exists (select 1 from BM_FZXDY0 where FBBH00 = AD_FBBH00) or exists (select 1 from BM_YBZFBL where FBBH00 = AD_FBBH00)
              or exists (select 1 from BM_YBBRLB where FBBH00 = AD_FBBH00) or exists (select 1 from BM_YBSFDY where FBBH00 = AD_FBBH00)
              or exists (select 1 from IC_YBBRLB where FBBH00 = AD_FBBH00) then
            AS_YHMSG0 := '该费别已经使用,不能删除!';
        else
            delete from BM_BRFBB0 where FBBH00 = AD_FBBH00;
        end if;
        return;
    end if;
    AS_YHMSG0 := coalesce(nullif(AS_YHMSG0, ''), kv_yn_error(AS_SFDYFP, '打印发票'), '');
    if AS_YHMSG0 = '' and exists (select 1 from BM_BRFBB0 where trim(FBMC00) = v_name
                                     and (AS_CZBZ00 = '1' or FBBH00 <> AD_FBBH00)) then
        AS_YHMSG0 := '该费别已经存在,请重新输入!';
    end if;
    if AS_YHMSG0 <> '' then
        return;
    end if;
    if AS_CZBZ00 = '1' then
        insert into BM_BRFBB0 (FBBH00, FBMC00, SFDYFP, PY0000, WB0000)
        values (kv_next_key('SQ_BM_BRFBB0_FBBH00', 'bm_brfbb0', 'fbbh00'), v_name, AS_SFDYFP, AS_PY0000, AS_WB0000);
    else
        update BM_BRFBB0 set FBMC00 = v_name, SFDYFP = AS_SFDYFP, PY0000 = AS_PY0000, WB0000 = AS_WB0000 where FBBH00 = AD_FBBH00;
        if not found then AS_YHMSG0 := '该费别不存在,请刷新后重试!'; end if;
    end if;
end $$;
CALL kv_grant('SP_SF_BRFBB0_EDIT00', 'definer');

-- 病人支付方式维护. Methods 1, 2, 8, 18 and 19 are booked by the program's own windows.
create procedure SP_SF_BRZFFS_EDIT00(AD_ZFFSBH numeric, AS_ZFFSMC varchar, AS_SFDYFP varchar, AS_PY0000 varchar,
                                     AS_WB0000 varchar, inout AS_YHMSG0 varchar, inout AS_SYSMSG varchar,
                                     AS_CZBZ00 varchar)
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    v_name varchar := trim(AS_ZFFSMC);
begin
    AS_YHMSG0 := ''; AS_SYSMSG := concat('AD_ZFFSBH=', coalesce(AD_ZFFSBH::text, 'null'), ' AS_CZBZ00=', AS_CZBZ00);
    perform pg_advisory_xact_lock(hashtext('BM_ZFFS00'));
    AS_YHMSG0 := coalesce(kv_dictionary_row_error(AS_CZBZ00, AS_ZFFSMC, 30, '支付方式', AS_PY0000, AS_WB0000), '');
    if AS_YHMSG0 = '' and AS_CZBZ00 = '3' then
        if AD_ZFFSBH in (1, 2, 8, 18, 19) then
            AS_YHMSG0 := '该支付方式是系统必需的,不能删除!';
        elsif exists (select 1 from SF_BRJFB0 where ZFFS00 = AD_ZFFSBH) then
            AS_YHMSG0 := '该支付方式已经使用,不能删除!';
        else
            delete from BM_ZFFS00 where ZFFS00 = AD_ZFFSBH;
        end if;
        return;
    end if;
    AS_YHMSG0 := coalesce(nullif(AS_YHMSG0, ''), kv_yn_error(AS_SFDYFP, '打印发票'), '');
    if AS_YHMSG0 = '' and exists (select 1 from BM_ZFFS00 where trim(ZFFSMC) = v_name
                                     and (AS_CZBZ00 = '1' or ZFFS00 <> AD_ZFFSBH)) then
        AS_YHMSG0 := '该支付方式已经存在,请重新输入!';
    end if;
    if AS_YHMSG0 <> '' then
        return;
    end if;
    if AS_CZBZ00 = '1' then
        insert into BM_ZFFS00 (ZFFS00, ZFFSMC, XSXH00, SFDYFP, PY0000, WB0000)
        select k, v_name, k, AS_SFDYFP, AS_PY0000, AS_WB0000
          from kv_next_key('SQ_BM_ZFFS00_ZFFS00', 'bm_zffs00', 'zffs00') k;
    else
        update BM_ZFFS00 set ZFFSMC = v_name, SFDYFP = AS_SFDYFP, PY0000 = AS_PY0000, WB0000 = AS_WB0000 where ZFFS00 = AD_ZFFSBH;
        if not found then AS_YHMSG0 := '该支付方式不存在,请刷新后重试!'; end if;
    end if;
end $$;
CALL kv_grant('SP_SF_BRZFFS_EDIT00', 'definer');

-- 挂号类别字典表. Most rows name a category by its number; schedules and the staff-category
-- departments store its name, so a rename carries them along in the same unit (number tables are
-- made by joining schedules on that name). A category in use goes out of use (SFYX00 "N") instead
-- of being deleted.
create procedure SP_SF_GHLBB0_EDIT00(AD_LBBH00 numeric, AS_LBMC00 varchar, AS_PY0000 varchar, AS_WB0000 varchar,
                                     AS_QXBZ00 numeric, AS_CZBZ00 varchar, inout AS_YHMSG0 varchar,
                                     inout AS_SYSMSG varchar)
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    v_name varchar := trim(AS_LBMC00);
    v_old varchar;
begin
    AS_YHMSG0 := ''; AS_SYSMSG := concat('AD_LBBH00=', coalesce(AD_LBBH00::text, 'null'), ' AS_CZBZ00=', AS_CZBZ00);
    perform kv_require_module('Action_ZD_GHLB');
    perform pg_advisory_xact_lock(hashtext('BM_GHLBB0'));
    AS_YHMSG0 := coalesce(kv_dictionary_row_error(AS_CZBZ00, AS_LBMC00, 30, '挂号类别', AS_PY0000, AS_WB0000), '');
    if AS_YHMSG0 = '' and AS_CZBZ00 = '3' then
        v_old := (select LBMC00 from BM_GHLBB0 where LBBH00 = AD_LBBH00);
        if exists (select 1 from SF_GHF000 where GHLBBH = AD_LBBH00) or exists (select 1 from SF_YSGHHB where GHLBBH = AD_LBBH00)
           or exists (select 1 from SF_YSCZXX where GHLBBH = AD_LBBH00) or exists (select 1 from BM_KSGHDY where LBBH00 = AD_LBBH00)
           or exists (select 1 from SF_BRXXB0 where GHLB00 = AD_LBBH00::text) or exists (select 1 from SF_FJGHF0 where FJGHLB = AD_LBBH00)
           or exists (select 1 from BM_YGBM00 where MRGHLB = AD_LBBH00) or exists (select 1 from SF_YSPBB0 where YSMZLB = v_old)
           or exists (select 1 from BM_ZGLBKS where LBBH00 = AD_LBBH00 or LBMC00 = v_old) then
            update BM_GHLBB0 set SFYX00 = 'N' where LBBH00 = AD_LBBH00;
        else
            delete from BM_GHLBB0 where LBBH00 = AD_LBBH00;
        end if;
        return;
    end if;
    if AS_YHMSG0 = '' and (AS_QXBZ00 is null or AS_QXBZ00 not in (0, 1, 2, 3)) then
        AS_YHMSG0 := '号别权限只能是"都可以"、"不能开处方"、"不能开项目"或者"都不能"!';
    end if;
    if AS_YHMSG0 = '' and exists (select 1 from BM_GHLBB0 where trim(LBMC00) = v_name
                                     and (AS_CZBZ00 = '1' or LBBH00 <> AD_LBBH00)) then
        AS_YHMSG0 := '该挂号类别已经存在,请重新输入!';
    end if;
    if AS_YHMSG0 <> '' then
        return;
    end if;
    if AS_CZBZ00 = '1' then
        insert into BM_GHLBB0 (LBBH00, LBMC00, PYSM00, WBSM00, GHQXBZ, SFYX00)
        values (kv_next_key('SQ_BM_GHLBB0_LBBH00', 'bm_ghlbb0', 'lbbh00'), v_name, AS_PY0000, AS_WB0000, AS_QXBZ00, 'Y');
    else
        v_old := (select LBMC00 from BM_GHLBB0 where LBBH00 = AD_LBBH00 and SFYX00 = 'Y' for update);
        if v_old is null then
            AS_YHMSG0 := '该挂号类别不存在,请刷新后重试!';
            return;
        end if;
        update BM_GHLBB0 set LBMC00 = v_name, PYSM00 = AS_PY0000, WBSM00 = AS_WB0000, GHQXBZ = AS_QXBZ00
         where LBBH00 = AD_LBBH00;
        if v_old <> v_name then
            update SF_YSPBB0 set YSMZLB = v_name where YSMZLB = v_old;
            update BM_ZGLBKS set LBMC00 = v_name where LBBH00 = AD_LBBH00 or (LBBH00 is null and LBMC00 = v_old);
        end if;
    end if;
end $$;
CALL kv_grant('SP_SF_GHLBB0_EDIT00', 'definer');

-- 病人职退字典表. Patients carry the state's name (BM_BRXXB0.BRZTQK).
create procedure SP_SF_BRZTB0_EDIT00(AD_ZTBH00 numeric, AS_ZTMC00 varchar, AS_PY0000 varchar, AS_WB0000 varchar,
                                     inout AS_YHMSG0 varchar, inout AS_SYSMSG varchar, AS_CZBZ00 varchar)
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    v_name varchar := trim(AS_ZTMC00);
begin
    AS_YHMSG0 := ''; AS_SYSMSG := concat('AD_ZTBH00=', coalesce(AD_ZTBH00::text, 'null'), ' AS_CZBZ00=', AS_CZBZ00);
    perform kv_require_module('Action_ZD_BRZT');
    perform pg_advisory_xact_lock(hashtext('BM_BRZTB0'));
    AS_YHMSG0 := coalesce(kv_dictionary_row_error(AS_CZBZ00, AS_ZTMC00, 30, '职退名称', AS_PY0000, AS_WB0000), '');
    if AS_YHMSG0 = '' and AS_CZBZ00 = '3' then
        if exists (select 1 from BM_BRXXB0 p join BM_BRZTB0 z on trim(z.ZTMC00) = trim(p.BRZTQK) where z.ZTBH00 = AD_ZTBH00) then
            AS_YHMSG0 := '该职退已经使用,不能删除!';
        else
            delete from BM_BRZTB0 where ZTBH00 = AD_ZTBH00;
        end if;
        return;
    end if;
    if AS_YHMSG0 = '' and exists (select 1 from BM_BRZTB0 where trim(ZTMC00) = v_name
                                     and (AS_CZBZ00 = '1' or ZTBH00 <> AD_ZTBH00)) then
        AS_YHMSG0 := '该职退已经存在,请重新输入!';
    end if;
    if AS_YHMSG0 <> '' then
        return;
    end if;
    if AS_CZBZ00 = '1' then
        insert into BM_BRZTB0 (ZTBH00, ZTMC00, PY0000, WB0000)
        values (kv_next_key('SQ_BM_BRZTB0_ZTBH00', 'bm_brztb0', 'ztbh00'), v_name, AS_PY0000, AS_WB0000);
    else
        update BM_BRZTB0 set ZTMC00 = v_name, PY0000 = AS_PY0000, WB0000 = AS_WB0000 where ZTBH00 = AD_ZTBH00;
        if not found then AS_YHMSG0 := '该职退不存在,请刷新后重试!'; end if;
    end if;
end $$;
CALL kv_grant('SP_SF_BRZTB0_EDIT00', 'definer');

-- 票据类型维护. Types 0, 1, 2, 5, 7, 9 and 11 are the papers the program prints.
create procedure SP_SF_PJLXB0_EDIT00(AD_PLBH00 numeric, AS_PLMC00 varchar, AS_PY0000 varchar, AS_WB0000 varchar,
                                     inout AS_YHMSG0 varchar, inout AS_SYSMSG varchar, AS_CZBZ00 varchar)
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    v_name varchar := trim(AS_PLMC00);
begin
    AS_YHMSG0 := ''; AS_SYSMSG := concat('AD_PLBH00=', coalesce(AD_PLBH00::text, 'null'), ' AS_CZBZ00=', AS_CZBZ00);
    perform pg_advisory_xact_lock(hashtext('BM_PJLXB0'));
    AS_YHMSG0 := coalesce(kv_dictionary_row_error(AS_CZBZ00, AS_PLMC00, 30, '票据类型', AS_PY0000, AS_WB0000), '');
    if AS_YHMSG0 = '' and AS_CZBZ00 = '3' then
        if AD_PLBH00 in (0, 1, 2, 5, 7, 9, 11) then
            AS_YHMSG0 := '该票据类型是系统必需的,不能删除!';
        elsif exists (select 1 from BM_PJLYQK where PJLXBM = AD_PLBH00) or exists (select 1 from SF_PJSYQK where PLBH00 = AD_PLBH00)
              or exists (select 1 from SF_BRJFB0 where PLBH00 = AD_PLBH00) or exists (select 1 from SF_ZFFPXH where PLBH00 = AD_PLBH00)
              or exists (select 1 from PJ_SLMXB0 where PLBH00 = AD_PLBH00) or exists (select 1 from sf_zrkpqk where plbh00 = AD_PLBH00::text) then
            AS_YHMSG0 := '该票据类型已经使用,不能删除!';
        else
            delete from BM_PJLXB0 where PLBH00 = AD_PLBH00;
        end if;
        return;
    end if;
    if AS_YHMSG0 = '' and exists (select 1 from BM_PJLXB0 where trim(PLMC00) = v_name
                                     and (AS_CZBZ00 = '1' or PLBH00 <> AD_PLBH00)) then
        AS_YHMSG0 := '该票据类型已经存在,请重新输入!';
    end if;
    if AS_YHMSG0 <> '' then
        return;
    end if;
    if AS_CZBZ00 = '1' then
        insert into BM_PJLXB0 (PLBH00, PLMC00, PY0000, WB0000)
        values (kv_next_key('SQ_BM_PJLXB0_PLBH00', 'bm_pjlxb0', 'plbh00'), v_name, AS_PY0000, AS_WB0000);
    else
        update BM_PJLXB0 set PLMC00 = v_name, PY0000 = AS_PY0000, WB0000 = AS_WB0000 where PLBH00 = AD_PLBH00;
        if not found then AS_YHMSG0 := '该票据类型不存在,请刷新后重试!'; end if;
    end if;
end $$;
CALL kv_grant('SP_SF_PJLXB0_EDIT00', 'definer');

-- A "HH24:MI:SS" text that is a time of day.
create function kv_is_time_text(p text) returns boolean language sql immutable as $$
    select p is not null and p ~ '^([01][0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9]$'
$$;
CALL kv_grant('kv_is_time_text', 'desk');

-- 门诊排班时间表. Schedules store the period's name (SF_YSPBB0.YSPBSJ): a rename carries them
-- along in the same unit, and a period they use stays. An end earlier than the start runs past
-- midnight; an end equal to the start is no period.
create procedure SP_SF_MZSJB0_EDIT00(AD_MZSJID numeric, AS_MZSJ00 varchar, AS_KSSJ00 varchar, AS_JSSJ00 varchar,
                                     inout AS_YHMSG0 varchar, inout AS_SYSMSG varchar, AS_CZBZ00 varchar)
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    v_name varchar := trim(AS_MZSJ00);
    v_old varchar;
begin
    AS_YHMSG0 := ''; AS_SYSMSG := concat('AD_MZSJID=', coalesce(AD_MZSJID::text, 'null'), ' AS_CZBZ00=', AS_CZBZ00);
    perform kv_require_module('Action_ZD_PBSJB');
    perform pg_advisory_xact_lock(hashtext('BM_MZSJB0'));
    AS_YHMSG0 := coalesce(kv_dictionary_row_error(AS_CZBZ00, AS_MZSJ00, 20, '门诊时间', null, null), '');
    if AS_YHMSG0 <> '' then
        return;
    end if;
    if AS_CZBZ00 in ('2', '3') then
        v_old := (select MZSJ00 from BM_MZSJB0 where MZSJID = AD_MZSJID for update);
        if v_old is null then
            AS_YHMSG0 := '该门诊时间不存在,请刷新后重试!';
            return;
        end if;
    end if;
    if AS_CZBZ00 = '3' then
        if exists (select 1 from SF_YSPBB0 where YSPBSJ = v_old) then
            AS_YHMSG0 := '该门诊时间已经排班使用,不能删除!';
        else
            delete from BM_MZSJB0 where MZSJID = AD_MZSJID;
        end if;
        return;
    end if;
    if not kv_is_time_text(AS_KSSJ00) or not kv_is_time_text(AS_JSSJ00) then
        AS_YHMSG0 := '开始时间和结束时间必须是"时:分:秒"!';
    elsif AS_KSSJ00 = AS_JSSJ00 then
        AS_YHMSG0 := '结束时间不能等于开始时间!';
    elsif exists (select 1 from BM_MZSJB0 where trim(MZSJ00) = v_name and (AS_CZBZ00 = '1' or MZSJID <> AD_MZSJID)) then
        AS_YHMSG0 := '该门诊时间已经存在,请重新输入!';
    end if;
    if AS_YHMSG0 <> '' then
        return;
    end if;
    if AS_CZBZ00 = '1' then
        insert into BM_MZSJB0 (MZSJID, MZSJ00, KSSJ00, JSSJ00, XH0000)
        select k, v_name, AS_KSSJ00, AS_JSSJ00, k from kv_next_key('SQ_BM_MZSJB0_MZSJID', 'bm_mzsjb0', 'mzsjid') k;
    else
        update BM_MZSJB0 set MZSJ00 = v_name, KSSJ00 = AS_KSSJ00, JSSJ00 = AS_JSSJ00 where MZSJID = AD_MZSJID;
        if v_old <> v_name then
            update SF_YSPBB0 set YSPBSJ = v_name where YSPBSJ = v_old;
        end if;
    end if;
end $$;
CALL kv_grant('SP_SF_MZSJB0_EDIT00', 'definer');

-- 专科名称字典表. The code is text ("01"); a new one is the next number at the width of the
-- largest numeric code.
create procedure SP_SF_ZKMC00_EDIT00(AD_ZKBM00 varchar, AS_ZKMC00 varchar, AS_PY0000 varchar, AS_WB0000 varchar,
                                     AS_CZBZ00 varchar, inout AS_YHMSG0 varchar, inout AS_SYSMSG varchar)
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    v_name varchar := trim(AS_ZKMC00);
    v_code varchar;
begin
    AS_YHMSG0 := ''; AS_SYSMSG := concat('AD_ZKBM00=', coalesce(AD_ZKBM00, 'null'), ' AS_CZBZ00=', AS_CZBZ00);
    perform kv_require_module('Action_ZD_ZKMC');
    perform pg_advisory_xact_lock(hashtext('BM_ZKMC00'));
    AS_YHMSG0 := coalesce(kv_dictionary_row_error(AS_CZBZ00, AS_ZKMC00, 30, '专科名称', AS_PY0000, AS_WB0000), '');
    if AS_YHMSG0 = '' and AS_CZBZ00 = '3' then
        if exists (select 1 from SF_YSPBB0 where YSZKBH = AD_ZKBM00) or exists (select 1 from SF_YSGHHB where GHZKBH = AD_ZKBM00)
           or exists (select 1 from SF_YSCZXX where GHZKBH = AD_ZKBM00) then
            AS_YHMSG0 := '该专科已经使用,不能删除!';
        else
            delete from BM_ZKMC00 where ZKBM00 = AD_ZKBM00;
        end if;
        return;
    end if;
    if AS_YHMSG0 = '' and exists (select 1 from BM_ZKMC00 where trim(ZKMC00) = v_name
                                     and (AS_CZBZ00 = '1' or ZKBM00 <> AD_ZKBM00)) then
        AS_YHMSG0 := '该专科名称已经存在,请重新输入!';
    end if;
    if AS_YHMSG0 <> '' then
        return;
    end if;
    if AS_CZBZ00 = '1' then
        select lpad((coalesce(max(ZKBM00::bigint), 0) + 1)::text, greatest(coalesce(max(length(ZKBM00)), 2), 1), '0')
          into v_code from BM_ZKMC00 where ZKBM00 ~ '^[0-9]{1,18}$';
        insert into BM_ZKMC00 (ZKBM00, ZKMC00, PY0000, WB0000, SFYX00) values (v_code, v_name, AS_PY0000, AS_WB0000, 'Y');
    else
        update BM_ZKMC00 set ZKMC00 = v_name, PY0000 = AS_PY0000, WB0000 = AS_WB0000 where ZKBM00 = AD_ZKBM00;
        if not found then AS_YHMSG0 := '该专科不存在,请刷新后重试!'; end if;
    end if;
end $$;
CALL kv_grant('SP_SF_ZKMC00_EDIT00', 'definer');

-- 门诊挂号费维护: one fee item of one registration category, named by the category's trimmed
-- name. A category carries an item once for appointments and once for the desk (SFYY00).
create procedure SP_SF_GHF000_EDIT00(AD_GHFID0 numeric, AS_LBMC00 varchar, AD_SFXMID numeric, AS_SFYY00 varchar,
                                     AS_YDJM00 varchar, AS_CZBZ00 varchar, inout AS_YHMSG0 varchar,
                                     inout AS_SYSMSG varchar)
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    v_lb integer;
begin
    AS_YHMSG0 := ''; AS_SYSMSG := concat('AD_GHFID0=', coalesce(AD_GHFID0::text, 'null'), ' AS_CZBZ00=', AS_CZBZ00);
    perform kv_require_module('Action_ZD_GHFWH');
    if coalesce(AS_CZBZ00, '') not in ('1', '2', '3') then
        AS_YHMSG0 := '非法的操作标志,保存失败!';
        return;
    end if;
    if AS_CZBZ00 = '3' then
        delete from SF_GHF000 where GHFID0 = AD_GHFID0;
        if not found then AS_YHMSG0 := '该挂号费不存在,请刷新后重试!'; end if;
        return;
    end if;
    v_lb := (select LBBH00 from BM_GHLBB0 where trim(LBMC00) = trim(AS_LBMC00) and SFYX00 = 'Y');
    if v_lb is null then
        AS_YHMSG0 := '没有这个挂号类别,请重新选择!';
        AS_SYSMSG := concat('AS_LBMC00=', AS_LBMC00);
        return;
    end if;
    perform pg_advisory_xact_lock(hashtext('SF_GHF000'), v_lb);
    if not exists (select 1 from BM_YYSFXM where SFXMID = AD_SFXMID) then
        AS_YHMSG0 := '没有这个收费项目,请重新选择!';
        AS_SYSMSG := concat('AD_SFXMID=', coalesce(AD_SFXMID::text, 'null'));
        return;
    end if;
    AS_YHMSG0 := coalesce(kv_yn_error(AS_SFYY00, '预约使用'), kv_yn_error(AS_YDJM00, '优待减免'), '');
    if AS_YHMSG0 = '' and exists (select 1 from SF_GHF000 where GHLBBH = v_lb and SFXMID = AD_SFXMID and SFYY00 = AS_SFYY00
                                     and (AS_CZBZ00 = '1' or GHFID0 <> AD_GHFID0)) then
        AS_YHMSG0 := '该挂号类别已经设定了这个收费项目!';
    end if;
    if AS_YHMSG0 <> '' then
        return;
    end if;
    if AS_CZBZ00 = '1' then
        insert into SF_GHF000 (GHFID0, GHLBBH, SFXMID, SFYY00, YDJM00)
        values (nextval('SQ_SF_GHF000_GHFID0'), v_lb, AD_SFXMID, AS_SFYY00, AS_YDJM00);
    else
        update SF_GHF000 set GHLBBH = v_lb, SFXMID = AD_SFXMID, SFYY00 = AS_SFYY00, YDJM00 = AS_YDJM00 where GHFID0 = AD_GHFID0;
        if not found then AS_YHMSG0 := '该挂号费不存在,请刷新后重试!'; end if;
    end if;
end $$;
CALL kv_grant('SP_SF_GHF000_EDIT00', 'definer');

-- 0 when BM_PARAMS no longer lists exactly the accounting items (by id, code and name): the
-- statistics order must be rebuilt. The order itself is not compared: a chosen order stays.
create function SF_SF_CHECKHSXM() returns numeric language sql stable as $$
    select case when (select count(*) from BM_PARAMS) = (select count(*) from bm_yyhsxm)
                 and not exists (select HSXMID, BH0000, HSXMMC from bm_yyhsxm
                                 except select ID0000, BH0000, XMMC00 from BM_PARAMS)
                then 1 else 0 end
$$;
CALL kv_grant('SF_SF_CHECKHSXM', 'desk');
