-- Cancelling ('0') or voiding ('2') an appointment: the appointment locked and refused unless it
-- is still open; it then leaves the open ones (THBZ00 '0') with its own state in YYZT00 and the
-- day, time and operator stamped. While its clinic has not begun, the number and the time slot
-- go back to the table (the slot by the appointment no longer counting). The desk commits or
-- rolls back the call as a unit of its own.
create procedure SP_SF_YYBRGL(AD_MZID00 numeric, AD_CZY000 numeric, AS_CZYXM0 varchar, AS_CZBZ00 varchar,
                              inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null)
language plpgsql as $$
declare
    now timestamp := sysdate();
    r SF_BRXXB0%rowtype;
    t SF_YSGHHB%rowtype;
    flag varchar := trim(coalesce(AS_CZBZ00, ''));
begin
    AD_CZY000 := kv_operator_or(AD_CZY000);  -- the session's operator, whatever the caller names
    AS_YHMSG0 := ''; AS_SYSMSG := '';
    perform set_config('lock_timeout', '5s', true);
    if flag not in ('0', '2') then
        AS_YHMSG0 := '预约操作标志不正确!'; AS_SYSMSG := concat('AS_CZBZ00=', AS_CZBZ00); return;
    end if;
    select * into r from SF_BRXXB0 where GHID00 = AD_MZID00 for update;
    if not found then
        AS_YHMSG0 := '该预约挂号记录不存在!'; AS_SYSMSG := concat('GHID00=', AD_MZID00); return;
    elsif r.SFYY00 <> 'Y' then
        AS_YHMSG0 := '该记录不是预约挂号!'; AS_SYSMSG := concat('GHID00=', AD_MZID00); return;
    elsif r.THBZ00 <> '1' or r.THRQ00 is not null then
        AS_YHMSG0 := '该预约挂号已经被接收、取消或作废,请重新查询!';
        AS_SYSMSG := concat('THBZ00=', r.THBZ00, ' YYZT00=', r.YYZT00, ' THRQ00=', r.THRQ00);
        return;
    end if;
    update SF_BRXXB0
       set THBZ00 = '0', YYZT00 = flag, THRQ00 = to_char(now, 'YYYYMMDD'), THSJ00 = to_char(now, 'HH24:MI:SS'),
           THY000 = AD_CZY000, THYXM0 = AS_CZYXM0
     where GHID00 = r.GHID00;
    if r.GHHBID is not null then
        select * into t from SF_YSGHHB where GHHBID = r.GHHBID for update;
        if found and to_timestamp(concat(t.GHMZSJ, t.GHQSSJ), 'YYYYMMDDHH24:MI:SS')::timestamp > now then
            update SF_YSGHHB set GHYYHS = greatest(GHYYHS - 1, 0), GHYGHS = greatest(GHYGHS - 1, 0)
             where GHHBID = t.GHHBID;
        end if;
    end if;
exception when lock_not_available then
    AS_YHMSG0 := '其他操作员正在处理该预约挂号,请稍后再试!';
    AS_SYSMSG := SQLERRM;
end $$;
CALL kv_grant('SP_SF_YYBRGL', 'definer');

-- Closing an appointment taken over into a registration, in the registration's unit: only one
-- still open is closed ('2', YYZT00 'Z'); false when another desk took it over, cancelled or
-- voided it first.
create function kv_close_taken_over_appointment(p_ghid numeric) returns boolean
language plpgsql as $$
declare
    n integer;
begin
    update SF_BRXXB0 set THBZ00 = '2', YYZT00 = 'Z'
     where GHID00 = p_ghid and SFYY00 = 'Y' and THBZ00 = '1' and THRQ00 is null;
    get diagnostics n = row_count;
    return n = 1;
end $$;
CALL kv_grant('kv_close_taken_over_appointment', 'definer');

-- Checking in an online appointment: only one not yet checked in, on the server's clock; the
-- platform's booking is marked too. The caller commits.
create function kv_check_in_online_appointment(p_yyid numeric, p_operator integer) returns varchar
language plpgsql as $$
declare
    now timestamp := sysdate();
    b SF_YYBRB0%rowtype;
begin
    p_operator := kv_operator_or(p_operator);  -- the session's operator, whatever the caller names
    update SF_YYBRB0 set BDCZY0 = p_operator, BDRQ00 = to_char(now, 'YYYYMMDD'), BDSJ00 = to_char(now, 'HH24:MI:SS')
     where YYID00 = p_yyid and BDRQ00 is null
    returning * into b;
    if not found then
        return '该患者已经由其他窗口报到,请重新查询!';
    end if;
    if coalesce(trim(b.ID), '0') not in ('', '0') then
        update IK_YYGHXX set BDCZY0 = p_operator, BDRQ00 = b.BDRQ00, BDSJ00 = b.BDSJ00 where ID = b.ID;
    end if;
    return '';
end $$;
CALL kv_grant('kv_check_in_online_appointment', 'definer');
