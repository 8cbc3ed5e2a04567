-- Operators' login roles. An operator who may log in (CZBZ00 '1') has a role of his own in the desk
-- role; its secret is his password. The roles follow BM_YGBM00 in the same unit (trigger below).

-- Makes, opens or closes the role of one operator as his row stands. A removed operator's role is
-- closed like a stopped one's (a row put back, as a restore does, opens it with its secret); the
-- roles go with their database (kv_operator_roles_drop).
create procedure kv_operator_role_sync(a_ygbh00 numeric)
language plpgsql as $$
declare
    v_role text := kv_operator_role(a_ygbh00);
    v_active boolean;
begin
    select CZBZ00 = '1' into v_active from BM_YGBM00 where YGBH00 = a_ygbh00;
    if not found then
        if exists (select 1 from pg_roles where rolname = v_role) then
            execute format('ALTER ROLE %I NOLOGIN', v_role);
        end if;
        return;
    end if;
    if not exists (select 1 from pg_roles where rolname = v_role) then
        execute format('CREATE ROLE %I NOLOGIN IN ROLE kavrel_desk', v_role);
        -- safety net behind the program's own rule: a session left idle in a transaction this long
        -- is ended by the server (the program says so and reconnects)
        execute format('ALTER ROLE %I SET idle_in_transaction_session_timeout = %L', v_role, '15min');
    end if;
    -- a stopped operator's role stays (it is named in logs) but cannot connect
    execute format('ALTER ROLE %I %s', v_role, case when v_active then 'LOGIN' else 'NOLOGIN' end);
end $$;
call kv_grant('kv_operator_role_sync', 'definer');
revoke execute on procedure kv_operator_role_sync(numeric) from kavrel_desk;

-- The login role a login id connects as, before any password is checked (the bootstrap account
-- asks): NULL when no operator of that id may log in. Nothing stored of the operator is handed out.
create function kv_login_role(AS_XKH000 varchar) returns text
language sql stable as $$
    select kv_operator_role(YGBH00) from BM_YGBM00
     where upper(XKH000) = upper(trim(AS_XKH000)) and CZBZ00 = '1' order by YGBH00 limit 1
$$;
call kv_grant('kv_login_role', 'definer');
grant execute on function kv_login_role(varchar) to kavrel_prelogin;

-- The login id of the staff member a staff card names, read before any password is checked (the
-- card modes of the login window fill the login id from the card): an active operator's only.
create function kv_login_badge(AD_YGBH00 numeric) returns varchar
language sql stable as $$
    select XKH000 from BM_YGBM00 where YGBH00 = AD_YGBH00 and CZBZ00 = '1'
$$;
call kv_grant('kv_login_badge', 'definer');
grant execute on function kv_login_badge(numeric) to kavrel_prelogin;

-- Every operator's role, as after a copy of the database (a new name means new roles).
create procedure kv_operator_roles_make()
language plpgsql as $$
declare
    v numeric;
begin
    for v in select YGBH00 from BM_YGBM00 loop
        call kv_operator_role_sync(v);
    end loop;
end $$;
call kv_grant('kv_operator_roles_make', 'owner');

-- Drops the roles of this database's operators (before the database itself is dropped).
create procedure kv_operator_roles_drop()
language plpgsql as $$
declare
    v text;
begin
    for v in select rolname from pg_roles where left(rolname, length(current_database()) + 3) = current_database() || '_op' loop
        execute format('DROP ROLE %I', v);
    end loop;
end $$;
call kv_grant('kv_operator_roles_drop', 'owner');

-- Sets the secret an operator's role connects with (the tool's demo operators, a password change).
-- Only the owner's tools call it directly; the desk changes a password through SP_XT_YHMM_CHANGE.
-- The secret comes in the server's stored form (SCRAM-SHA-256, made on the client): no password
-- reaches the server, so none can stand in its statement log.
create procedure kv_operator_secret(a_ygbh00 numeric, a_secret text)
language plpgsql as $$
begin
    if coalesce(a_secret, '') !~ '^SCRAM-SHA-256\$[0-9]+:[A-Za-z0-9+/=]+\$[A-Za-z0-9+/=]+:[A-Za-z0-9+/=]+$' then
        perform kv_raise('登录密码的形式不对');
    end if;
    call kv_operator_role_sync(a_ygbh00);
    if exists (select 1 from BM_YGBM00 where YGBH00 = a_ygbh00) then
        execute format('ALTER ROLE %I PASSWORD %L', kv_operator_role(a_ygbh00), a_secret);
    end if;
end $$;
call kv_grant('kv_operator_secret', 'owner');

-- The password check of a login id without handing out what is stored: the caller sends the
-- typed password in the two stored forms (the hash of the employee number, the old form; AS_EMPTY
-- '1' when nothing was typed) and learns the employee number and whether it matches. Mode '0'
-- compares YHKL00, else DLMM00 when no hash is stored (or AS_USEHASH '-1': a system without the
-- algorithm flag reads no hash); modes '1'/'2' the operator's valid staff card (ICKMM0), AS_USEHASH
-- '1' making them compare the hash.
-- Row: YGBH00 0 when no such operator may log in; JG0000 '1' the password matches, '-' not compared:
-- an operator's session learns only about his own password (another operator's, an approver's, is
-- proved by opening his login role, which the server checks and logs); YHKL00 '1' when a hash is stored.
create function SF_XT_YHMM_CHECK(AS_DLFS00 varchar, AS_XKH000 varchar, AS_HASH varchar, AS_OLDFORM varchar,
                                 AS_EMPTY varchar, AS_USEHASH varchar)
returns table (YGBH00 numeric, JG0000 varchar, YHKL00 varchar)
language plpgsql stable as $$
declare
    v_no numeric;
    v_hash varchar;
    v_old varchar;
begin
    if AS_DLFS00 = '0' then
        select y.YGBH00, trim(coalesce(y.YHKL00, '')), trim(coalesce(y.DLMM00, '')) into v_no, v_hash, v_old
          from BM_YGBM00 y where upper(y.XKH000) = upper(AS_XKH000) and y.CZBZ00 = '1' order by y.YGBH00 limit 1;
    else
        select y.YGBH00, trim(coalesce(y.YHKL00, '')), trim(coalesce(c.ICKMM0, '')) into v_no, v_hash, v_old
          from IC_YHXX00 c join BM_YGBM00 y on y.YGBH00 = c.YGBH00
         where upper(y.XKH000) = upper(AS_XKH000) and c.ZT0000 = '1' and y.CZBZ00 = '1' limit 1;
    end if;
    if v_no is null then
        return query select 0::numeric, '0'::varchar, '0'::varchar;
        return;
    end if;
    if kv_session_operator() is not null and v_no <> kv_session_operator() then
        return query select v_no, '-'::varchar, case when v_hash <> '' then '1' else '0' end::varchar;
        return;
    end if;
    return query select v_no,
        case when (AS_DLFS00 = '0' and v_hash <> '' and coalesce(AS_USEHASH, '') <> '-1')
                  or (AS_DLFS00 <> '0' and AS_USEHASH = '1')
             then case when coalesce(AS_HASH, '') <> '' and AS_HASH = v_hash then '1' else '0' end
             else case when coalesce(AS_OLDFORM, '') = v_old or (v_old = '' and AS_EMPTY = '1') then '1' else '0' end
        end::varchar,
        case when v_hash <> '' then '1' else '0' end::varchar;
end $$;
call kv_grant('SF_XT_YHMM_CHECK', 'definer');

-- The one-time move of an accepted old-form password to the hash, where no hash is stored: the
-- caller proves the password by its old form (DLMM00, or the valid staff card's ICKMM0), as the
-- check did, so nobody sets another operator's hash without knowing his password.
create procedure SP_XT_YHKL00_FILL(AD_YGBH00 numeric, AS_OLDFORM varchar, AS_EMPTY varchar, AS_YHKL00 varchar)
language plpgsql as $$
begin
    update BM_YGBM00 y set YHKL00 = AS_YHKL00
     where y.YGBH00 = AD_YGBH00 and trim(coalesce(y.YHKL00, '')) = ''
       and (trim(coalesce(y.DLMM00, '')) = coalesce(AS_OLDFORM, '')
            or (trim(coalesce(y.DLMM00, '')) = '' and AS_EMPTY = '1')
            or exists (select 1 from IC_YHXX00 c where c.YGBH00 = y.YGBH00 and c.ZT0000 = '1'
                                                   and trim(coalesce(c.ICKMM0, '')) = coalesce(AS_OLDFORM, '')));
end $$;
call kv_grant('SP_XT_YHKL00_FILL', 'definer');

-- Once the session's operator logs in by his hash (his role's secret is the salted, slow form the
-- login compares), the old form is of no more use: it is cleared, so it cannot be decoded.
create procedure SP_XT_DLMM00_CLEAR()
language sql as $$
    update BM_YGBM00 set DLMM00 = null
     where YGBH00 = kv_session_operator() and trim(coalesce(YHKL00, '')) <> '' and DLMM00 is not null
$$;
call kv_grant('SP_XT_DLMM00_CLEAR', 'definer');

-- Whether a hash is the operator's stored login password (AS_LB0000 '0') or second password ('1'):
-- the session's own operator only (the change windows' checks), nothing stored is handed out.
create function SF_XT_YHMM_IS(AD_YGBH00 numeric, AS_LB0000 varchar, AS_HASH varchar) returns boolean
language sql stable as $$
    select coalesce(AS_HASH, '') <> '' and exists (
        select 1 from BM_YGBM00
         where YGBH00 = kv_operator_or(AD_YGBH00)
           and case when AS_LB0000 = '1' then YHKL01 else YHKL00 end = AS_HASH)
$$;
call kv_grant('SF_XT_YHMM_IS', 'definer');

-- A password change of the session's operator: the old password (as its hash) must match, or, with
-- no old password given, the login password must have expired (DLXTMMXQ days since MMQRRQ; the
-- renewal dates it). The new hash goes into YHKL00 (AS_LB0000 '0', and AS_NEWSCRAM, the new password
-- in the server's stored form made on the client, becomes the login role's secret) or YHKL01 ('1',
-- the second password). An account that is no operator names him.
create procedure SP_XT_YHMM_CHANGE(AD_YGBH00 numeric, AS_LB0000 varchar, AS_OLDHASH varchar, AS_NEWHASH varchar,
                                   AS_NEWSCRAM varchar)
language plpgsql as $$
declare
    v_op numeric := kv_operator_or(AD_YGBH00);
    v_row BM_YGBM00%rowtype;
    v_days integer;
begin
    if AS_LB0000 not in ('0', '1') then
        perform kv_raise('密码类别不对');
    end if;
    select * into v_row from BM_YGBM00 where YGBH00 = v_op for update;
    if not found then
        perform kv_raise('操作员不存在');
    end if;
    if AS_OLDHASH is null then
        select case when trim(VALUE0) ~ '^[0-9]{1,6}$' then trim(VALUE0)::integer else 0 end into v_days
          from XT_XTCS00 where NAME00 = 'DLXTMMXQ';
        if AS_LB0000 <> '0' or coalesce(v_days, 0) = 0
           or (coalesce(v_row.MMQRRQ, '') ~ '^[0-9]{8}$'
               and to_date(v_row.MMQRRQ, 'YYYYMMDD') + v_days > sysdate()::date) then
            perform kv_raise('旧密码输入有误，修改失败！');
        end if;
    elsif trim(coalesce(case when AS_LB0000 = '1' then v_row.YHKL01 else v_row.YHKL00 end, '')) <> AS_OLDHASH then
        perform kv_raise('旧密码输入有误，修改失败！');
    end if;
    if AS_LB0000 = '1' then
        update BM_YGBM00 set YHKL01 = AS_NEWHASH where YGBH00 = v_op;
    else
        -- the renewal of an expired password dates it; a change from the menu leaves the date
        update BM_YGBM00 set YHKL00 = AS_NEWHASH,
               MMQRRQ = case when AS_OLDHASH is null then to_char(sysdate(), 'YYYYMMDD') else MMQRRQ end
         where YGBH00 = v_op;
        call kv_operator_secret(v_op, AS_NEWSCRAM);
    end if;
end $$;
call kv_grant('SP_XT_YHMM_CHANGE', 'definer');
