-- Guarantees and allowed arrears: a record raises the account's allowed arrears (YXQFJE) by its
-- amount while it is in force; a cancellation or its expiry takes the amount off again, once.

-- Whether the password typed for an approver of that kind opens it: the typed text comes in its
-- stored (scrambled) form and is compared here; an approver without a password takes an empty one.
create function kv_approver_password_ok(p_ygbh numeric, p_kind varchar, p_typed varchar, p_typed_empty boolean)
returns boolean
language sql stable as $$
    select coalesce((select case when coalesce(trim(DBKL00), '') = '' then p_typed_empty
                                 else not p_typed_empty and trim(DBKL00) = coalesce(trim(p_typed), '') end
                       from ZY_DBQXB0 where YGBH00 = p_ygbh and BZ0000 = p_kind), false)
$$;
CALL kv_grant('kv_approver_password_ok', 'owner');

-- Ends one record in force, under its lock and the account's: the allowed arrears lose its amount.
-- False when the record is no longer in force (ended by another desk meanwhile).
create function kv_brdb00_end(p_dbid numeric, p_czy numeric, p_czyxm varchar) returns boolean
language plpgsql as $$
declare
    d SF_BRDB00%rowtype;
    v_now timestamp := sysdate();
begin
    select * into d from SF_BRDB00 where DBID00 = p_dbid for update;
    if not found or d.SFYX00 <> 'Y' then
        return false;
    end if;
    update SF_BRZHXX set YXQFJE = coalesce(YXQFJE, 0) - d.DBJE00 where BRID00 = d.BRID00 and JFLBID = d.JFLBID;
    update SF_BRDB00 set SFYX00 = 'N', JSRBH0 = p_czy, JSRXM0 = p_czyxm, JSRQ00 = to_char(v_now, 'YYYYMMDD'),
                         JSSJ00 = to_char(v_now, 'HH24:MI:SS')
     where DBID00 = p_dbid;
    return true;
end $$;
CALL kv_grant('kv_brdb00_end', 'owner');

-- SP_SF_BRDB00_REG000: a guarantee (AS_SSLB00 '1') or arrears ('2') of AD_DBJE00 until the deadline,
-- approved by AD_YGBH00, who must approve that kind; AS_DBKL00 is the approver's password as typed,
-- scrambled (our addition: the comparison is the server's). Raises the account's allowed arrears.
-- Registration and cancellation need the module right of the kind's list window.
-- Every refusal in AS_YHMSG0 leaves nothing; the caller ends its unit.
create procedure SP_SF_BRDB00_REG000(AD_YGBH00 numeric, AD_JFLBID numeric, AD_BRID00 numeric, AD_DBJE00 numeric,
                                     AD_CZY000 numeric, AS_CZYXM0 varchar, AS_SSLB00 varchar, AS_DBYY00 varchar,
                                     AS_DBJSRQ varchar, AS_DBJSSJ varchar,
                                     inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null,
                                     AS_DBKL00 varchar default null, AB_KLEMPTY boolean default true)
language plpgsql as $$
declare
    v_now timestamp := sysdate();
    v_name varchar;
begin
    AS_YHMSG0 := ''; AS_SYSMSG := '';
    AD_CZY000 := kv_operator_or(AD_CZY000);  -- the session's operator registers it
    perform kv_require_module(case when AS_SSLB00 = '2' then 'Action_YJJ_QFGL' else 'Action_YJJ_DBGL' end);
    if coalesce(AS_SSLB00, '') not in ('1', '2') then
        AS_YHMSG0 := '担保类型不对!'; AS_SYSMSG := concat('AS_SSLB00=', AS_SSLB00); return;
    end if;
    if AD_DBJE00 is null or AD_DBJE00 < 0 or AD_DBJE00 >= 1e8 or AD_DBJE00 <> round(AD_DBJE00, 2) then
        AS_YHMSG0 := '请输入正确的担保金额!'; AS_SYSMSG := concat('AD_DBJE00=', AD_DBJE00); return;
    end if;
    AS_YHMSG0 := coalesce(kv_text_error(AS_DBYY00, 'SF_BRDB00.DBYY00', '备注'),
                          kv_text_error(AS_CZYXM0, 'SF_BRDB00.CZYXM0', '操作员姓名'), '');
    if AS_YHMSG0 <> '' then
        return;
    end if;
    -- a deadline that is no date or time of day ("20261340", "25:00:00") is refused, not raised
    begin
        if coalesce(AS_DBJSRQ, '') !~ '^[0-9]{8}$' or coalesce(AS_DBJSSJ, '') !~ '^[0-9]{2}:[0-9]{2}:[0-9]{2}$'
           or to_char(to_date(AS_DBJSRQ, 'YYYYMMDD'), 'YYYYMMDD') <> AS_DBJSRQ
           or to_char(AS_DBJSSJ::time, 'HH24:MI:SS') <> AS_DBJSSJ then
            AS_YHMSG0 := '截止时间不对!';
        end if;
    exception when others then
        AS_YHMSG0 := '截止时间不对!';
    end;
    if AS_YHMSG0 <> '' then
        AS_SYSMSG := concat(AS_DBJSRQ, ' ', AS_DBJSSJ); return;
    end if;
    if AS_DBJSRQ || AS_DBJSSJ < to_char(v_now, 'YYYYMMDDHH24:MI:SS') then
        AS_YHMSG0 := '请重新输入截止时间,系统要求截止时间不能小于当前时间!'; return;
    end if;
    select y.ZWXM00 into v_name from ZY_DBQXB0 q join BM_YGBM00 y on y.YGBH00 = q.YGBH00
     where q.YGBH00 = AD_YGBH00 and q.BZ0000 = AS_SSLB00;
    if v_name is null then
        AS_YHMSG0 := case AS_SSLB00 when '1' then '该职工不能审核担保!' else '该职工不能审核欠费!' end; return;
    end if;
    if not kv_approver_password_ok(AD_YGBH00, AS_SSLB00, AS_DBKL00, coalesce(AB_KLEMPTY, true)) then
        AS_YHMSG0 := '口令不正确！'; return;
    end if;
    perform 1 from SF_BRZHXX where BRID00 = AD_BRID00 and JFLBID = AD_JFLBID for update;
    if not found then
        AS_YHMSG0 := '系统查找不到该病人预交金账户信息！'; return;
    end if;
    update SF_BRZHXX set YXQFJE = coalesce(YXQFJE, 0) + AD_DBJE00 where BRID00 = AD_BRID00 and JFLBID = AD_JFLBID;
    insert into SF_BRDB00 (DBID00, BRID00, JFLBID, SSLB00, DBJE00, DBRQ00, DBSJ00, YGBH00, YGXM00, DBJSRQ, DBJSSJ, DBYY00,
                           CZY000, CZYXM0, SFYX00)
    values (nextval('SQ_SF_BRDB00_DBID00'), AD_BRID00, AD_JFLBID, AS_SSLB00, AD_DBJE00, to_char(v_now, 'YYYYMMDD'),
            to_char(v_now, 'HH24:MI:SS'), AD_YGBH00, v_name, AS_DBJSRQ, AS_DBJSSJ, coalesce(AS_DBYY00, ''),
            AD_CZY000, AS_CZYXM0, 'Y');
end $$;
CALL kv_grant('SP_SF_BRDB00_REG000', 'definer');

-- SP_SF_BRDB00_CANCEL: ends the record AD_BRDBID of kind AS_SSLB00 under its lock; the amount
-- taken off is the record's own (AD_DBJE00 and the other keys are only checked against it).
create procedure SP_SF_BRDB00_CANCEL(AD_BRDBID numeric, AD_JFLBID numeric, AD_BRID00 numeric, AD_DBJE00 numeric,
                                     AS_SSLB00 varchar, AD_CZY000 numeric, AS_CZYXM0 varchar,
                                     inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null)
language plpgsql as $$
begin
    AS_YHMSG0 := ''; AS_SYSMSG := '';
    AD_CZY000 := kv_operator_or(AD_CZY000);  -- the session's operator ends it
    perform kv_require_module(case when AS_SSLB00 = '2' then 'Action_YJJ_QFGL' else 'Action_YJJ_DBGL' end);
    AS_YHMSG0 := coalesce(kv_text_error(AS_CZYXM0, 'SF_BRDB00.JSRXM0', '操作员姓名'), '');
    if AS_YHMSG0 <> '' then
        return;
    end if;
    if not exists (select 1 from SF_BRDB00 where DBID00 = AD_BRDBID and BRID00 = AD_BRID00 and SSLB00 = AS_SSLB00) then
        AS_YHMSG0 := '系统查找不到该担保记录!'; AS_SYSMSG := concat('BRDBID=', AD_BRDBID); return;
    end if;
    if not kv_brdb00_end(AD_BRDBID, AD_CZY000, AS_CZYXM0) then
        AS_YHMSG0 := '该记录已失效,不能再取消!'; AS_SYSMSG := concat('BRDBID=', AD_BRDBID); return;
    end if;
end $$;
CALL kv_grant('SP_SF_BRDB00_CANCEL', 'definer');

-- SP_SF_BRDB00_CIR000: every record in force whose deadline date lies before today ends, through
-- the same ending as a cancellation; a second desk doing the same waits and ends nothing twice.
create procedure SP_SF_BRDB00_CIR000()
language plpgsql as $$
declare
    v_id numeric;
begin
    for v_id in select DBID00 from SF_BRDB00 where SFYX00 = 'Y' and DBJSRQ < to_char(sysdate(), 'YYYYMMDD')
                 order by DBID00 for update loop
        perform kv_brdb00_end(v_id, null, null);
    end loop;
end $$;
CALL kv_grant('SP_SF_BRDB00_CIR000', 'definer');
