-- Paper settings of the print windows "报表纸张设置" and "套打纸张设置". Neither commits: the
-- client's unit ends the transaction.

-- The operator's paper for grid reports: width and length in mm as typed, orientation '0'
-- portrait or '1' landscape, kept as the operator's parameters.
create or replace procedure SP_SF_PAGE00_SETUP0(
    AD_YGBH00 integer, AS_PDIREC varchar, AS_PHEIGH varchar, AS_PWIDTH varchar,
    inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null)
language plpgsql as $$
declare
    r record;
begin
    AD_YGBH00 := kv_operator_or(AD_YGBH00);  -- the session's operator, whatever the caller names
    AS_YHMSG0 := null;
    AS_SYSMSG := null;
    if AD_YGBH00 is null then
        AS_YHMSG0 := '没有操作员,不能保存纸张设置!';
        return;
    end if;
    -- The same operator may save at two workstations at once: without the lock both would
    -- delete what neither sees yet and keep two rows per setting.
    perform pg_advisory_xact_lock(hashtext('XT_YHCS00'), AD_YGBH00);
    for r in select * from (values ('SF_USER_PageWidth', AS_PWIDTH, '报表纸张宽度'),
                                   ('SF_USER_PageHeigh', AS_PHEIGH, '报表纸张长度'),
                                   ('SF_USER_PageDirect', AS_PDIREC, '报表纸张方向')) v(name, value, remark) loop
        delete from XT_YHCS00 where YGBH00 = AD_YGBH00 and NAME00 = r.name;
        insert into XT_YHCS00 (YGBH00, NAME00, VALUE0, BZ0000) values (AD_YGBH00, r.name, r.value, r.remark);
    end loop;
end $$;
CALL kv_grant('SP_SF_PAGE00_SETUP0', 'definer');

-- The paper of the outpatient invoice and of the registration slip for every workstation.
create or replace procedure SP_SF_FPPAGE_SETUP0(
    AS_PHEIGH varchar, AS_PWIDTH varchar, AS_GHDGD0 varchar, AS_GHDKD0 varchar,
    inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null)
language plpgsql as $$
declare
    r record;
begin
    AS_YHMSG0 := null;
    AS_SYSMSG := null;
    for r in select * from (values ('SF_FPWidth', AS_PWIDTH, '门诊发票宽度'),
                                   ('SF_FPHeigh', AS_PHEIGH, '门诊发票高度'),
                                   ('SF_GHDWidth', AS_GHDKD0, '挂号单宽度'),
                                   ('SF_GHDHeigh', AS_GHDGD0, '挂号单高度')) v(name, value, remark) loop
        -- A setting not kept yet would be added by two desks saving at once: one at a time.
        perform pg_advisory_xact_lock(hashtext('XT_XTCS00'), hashtext(r.name));
        update XT_XTCS00 set VALUE0 = r.value where NAME00 = r.name;
        if not found then
            insert into XT_XTCS00 (NAME00, VALUE0, BZ0000) values (r.name, r.value, r.remark);
        end if;
    end loop;
end $$;
CALL kv_grant('SP_SF_FPPAGE_SETUP0', 'definer');
