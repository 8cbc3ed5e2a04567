-- Patient marks and record numbers of the card issue.

-- The patient's blacklist mark: flag 0 counts every mark row (in force or not), any other flag only
-- the rows in force. Not 0 means the patient carries the mark.
create function SF_GET_HMDBR0(p_brid numeric, p_flag numeric, p_xt text) returns numeric
language sql stable as $$
    select count(*)::numeric from BM_TYZD00
     where ZDMC00 = '黑名单病人信息维护' and BH0000 = p_brid::text
       and (coalesce(p_flag, 0) = 0 or YXBZ00 = '1')
$$;
CALL kv_grant('SF_GET_HMDBR0', 'desk');

-- The next yearly record number "*" + the year's two digits + p_digits digits, from the year's
-- counter row taken under its lock: two desks never get one number, the first use of a year makes
-- its row. A year whose numbers no longer fit the digits is refused.
create function SF_BM_BRBLH0_YEARLY(p_digits integer) returns varchar
language plpgsql as $$
declare
    yy text := to_char(sysdate(), 'YY');
    n  integer := coalesce(nullif(p_digits, 0), 5);
    v  bigint;
begin
    if n < 1 or n > 23 then
        perform kv_raise(concat('病历号位数', p_digits::text, '不正确！'));
    end if;
    insert into BM_BLHJSQ (ND0000, DQZ000) values (yy, 0) on conflict do nothing;
    update BM_BLHJSQ set DQZ000 = DQZ000 + 1 where ND0000 = yy returning DQZ000 into v;
    if length(v::text) > n then
        perform kv_raise(concat('本年度', n::text, '位病历号已经用完，请与系统管理员联系！'));
    end if;
    return concat('*', yy, lpad(v::text, n, '0'));
end $$;
CALL kv_grant('SF_BM_BRBLH0_YEARLY', 'definer');
