-- 科室挂号类别对应: a department and a registration category it may be registered under.
create procedure SP_SF_KSGHDY_EDIT00(AD_KSGHID numeric, AD_BMBH00 numeric, AS_BMMC00 varchar, AD_LBBH00 numeric,
                                     AS_LBMC00 varchar, AS_CZBZ00 varchar, inout AS_YHMSG0 varchar,
                                     inout AS_SYSMSG varchar, as_BKSZY0 varchar)
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    v_dept varchar := trim(coalesce(AS_BMMC00, ''));
    v_cat varchar := trim(coalesce(AS_LBMC00, ''));
begin
    AS_YHMSG0 := ''; AS_SYSMSG := concat('AD_KSGHID=', coalesce(AD_KSGHID::text, 'null'), ' AS_CZBZ00=', AS_CZBZ00);
    perform kv_require_module('Action_ZD_KSGHDY');
    perform pg_advisory_xact_lock(hashtext('BM_KSGHDY'));
    if coalesce(AS_CZBZ00, '') not in ('1', '2', '3') then
        AS_YHMSG0 := '非法的操作标志,保存失败!';
        return;
    end if;
    if AS_CZBZ00 = '3' then
        delete from BM_KSGHDY where KSGHID = AD_KSGHID;
        if not found then AS_YHMSG0 := '该对应关系不存在,请刷新后重试!'; end if;
        return;
    end if;
    AS_YHMSG0 := coalesce(kv_gbk_text_error(v_dept, 50, '科室名称'), kv_gbk_text_error(v_cat, 30, '挂号类别名称'), '');
    if AS_YHMSG0 = '' and (v_dept = '' or v_cat = '') then
        AS_YHMSG0 := '你所输入的数据不完整,请重新输入!';
    end if;
    if AS_YHMSG0 = '' and not exists (select 1 from BM_BMBM00 where BMBH00 = AD_BMBH00 and trim(BMMC00) = v_dept) then
        AS_YHMSG0 := '你所输入的数据不完整,请重新输入!';
    end if;
    if AS_YHMSG0 = '' and not exists (select 1 from BM_GHLBB0 where LBBH00 = AD_LBBH00 and trim(LBMC00) = v_cat) then
        AS_YHMSG0 := '你所输入的数据不完整,请重新输入!';
    end if;
    if AS_YHMSG0 = '' and coalesce(as_BKSZY0, '') not in ('Y', 'N') then
        AS_YHMSG0 := '是否本科室专用只能是"Y"或者"N"!';
    end if;
    if AS_YHMSG0 = '' and exists (select 1 from BM_KSGHDY where BMBH00 = AD_BMBH00 and LBBH00 = AD_LBBH00
                                     and (AS_CZBZ00 = '1' or KSGHID <> AD_KSGHID)) then
        AS_YHMSG0 := '该科室已经对应该挂号类别,请重新输入!';
    end if;
    if AS_YHMSG0 <> '' then
        return;
    end if;
    if AS_CZBZ00 = '1' then
        insert into BM_KSGHDY (KSGHID, BMBH00, BMMC00, LBBH00, LBMC00, BKSZY0)
        values (nextval('sq_BM_KSGHDY_KSGHID'), AD_BMBH00, v_dept, AD_LBBH00, v_cat, as_BKSZY0);
    else
        update BM_KSGHDY set BMBH00 = AD_BMBH00, BMMC00 = v_dept, LBBH00 = AD_LBBH00, LBMC00 = v_cat, BKSZY0 = as_BKSZY0
         where KSGHID = AD_KSGHID;
        if not found then AS_YHMSG0 := '该对应关系不存在,请刷新后重试!'; end if;
    end if;
end $$;
CALL kv_grant('SP_SF_KSGHDY_EDIT00', 'definer');

-- 病人家庭地址字典表: a place of one of the four levels under a place of the level above (0 none).
create procedure SP_BM_BRXXZD_EDIT00(AD_ZTBH00 numeric, AS_ZDLB00 numeric, AS_ZTMC00 varchar, AS_PY0000 varchar,
                                     AS_WB0000 varchar, AS_FJDID0 numeric, AS_SFMRZ0 numeric, AS_CZBZ00 varchar,
                                     inout AS_YHMSG0 varchar, inout AS_SYSMSG varchar)
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    v_name varchar := trim(AS_ZTMC00);
    v_parent integer := coalesce(AS_FJDID0, 0);
begin
    AS_YHMSG0 := ''; AS_SYSMSG := concat('AD_ZTBH00=', coalesce(AD_ZTBH00::text, 'null'), ' AS_CZBZ00=', AS_CZBZ00);
    perform kv_require_module('Action_ZD_BRXXZD_DZ');
    perform pg_advisory_xact_lock(hashtext('BM_BRXXZD'));
    AS_YHMSG0 := coalesce(kv_dictionary_row_error(AS_CZBZ00, AS_ZTMC00, 100, '地址名称', AS_PY0000, AS_WB0000, 30), '');
    if AS_YHMSG0 = '' and AS_CZBZ00 = '3' then
        if exists (select 1 from BM_BRXXZD where FJDID0 = AD_ZTBH00 and ZDLB00 between 1 and 4) then
            AS_YHMSG0 := '该地方下还有地址,不能删除!';
        else
            delete from BM_BRXXZD where XXZDID = AD_ZTBH00;
            if not found then AS_YHMSG0 := '该地址不存在,请刷新后重试!'; end if;
        end if;
        return;
    end if;
    if AS_YHMSG0 = '' and coalesce(AS_ZDLB00, 0) not in (1, 2, 3, 4) then
        AS_YHMSG0 := '请选择地址类型!';
    end if;
    if AS_YHMSG0 = '' and v_parent <> 0
       and not exists (select 1 from BM_BRXXZD where XXZDID = v_parent and ZDLB00 = AS_ZDLB00 - 1) then
        AS_YHMSG0 := '所属地方不是上一级的地址,请重新选择!';
    end if;
    if AS_YHMSG0 = '' and coalesce(AS_SFMRZ0, -1) not in (0, 1) then
        AS_YHMSG0 := '默认地方标志只能是0或者1!';
    end if;
    if AS_YHMSG0 = '' and AS_CZBZ00 = '2' and AS_ZDLB00 <> (select ZDLB00 from BM_BRXXZD where XXZDID = AD_ZTBH00)
       and exists (select 1 from BM_BRXXZD where FJDID0 = AD_ZTBH00 and ZDLB00 between 1 and 4) then
        AS_YHMSG0 := '该地方下还有地址,不能改变地址类型!';
    end if;
    if AS_YHMSG0 = '' and exists (select 1 from BM_BRXXZD where ZDLB00 = AS_ZDLB00 and FJDID0 = v_parent and MC0000 = v_name
                                     and (AS_CZBZ00 = '1' or XXZDID <> AD_ZTBH00)) then
        AS_YHMSG0 := '该地方下已经有这个地址,请重新输入!';
    end if;
    if AS_YHMSG0 <> '' then
        return;
    end if;
    if AS_CZBZ00 = '1' then
        insert into BM_BRXXZD (XXZDID, MC0000, PY0000, WB0000, ZDLB00, FJDID0, SFMRZ0)
        values (nextval('SQ_BM_BRXXZD_XXZDID'), v_name, trim(AS_PY0000), trim(AS_WB0000), AS_ZDLB00, v_parent, AS_SFMRZ0::text);
    else
        update BM_BRXXZD set MC0000 = v_name, PY0000 = trim(AS_PY0000), WB0000 = trim(AS_WB0000), ZDLB00 = AS_ZDLB00,
                             FJDID0 = v_parent, SFMRZ0 = AS_SFMRZ0::text
         where XXZDID = AD_ZTBH00;
        if not found then AS_YHMSG0 := '该地址不存在,请刷新后重试!'; end if;
    end if;
end $$;
CALL kv_grant('SP_BM_BRXXZD_EDIT00', 'definer');
