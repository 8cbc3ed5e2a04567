-- The next free serial of a public-medical list prefix (date and badge, or a row's serial without
-- its last three characters): one more than the highest number written under the prefix, at least
-- three digits. Taken under the prefix's lock, which the charge's list row and the split share.
create function kv_gybb_next_serial(p_prefix varchar) returns varchar
language plpgsql as $$
declare
    n bigint;
begin
    perform pg_advisory_xact_lock(hashtext(concat('SF_GYBB00', p_prefix)));
    select max(substr(rtrim(SXH000), length(p_prefix) + 1)::bigint) into n
      from SF_GYBB00
     where SXH000 ~>=~ p_prefix and SXH000 ~<~ concat(p_prefix, chr(1114111))
       and substr(rtrim(SXH000), length(p_prefix) + 1) ~ '^[0-9]{3,15}$';
    n := coalesce(n, 0) + 1;
    -- lpad cuts a longer text: a fourth digit goes on as it is
    return concat(p_prefix, case when n < 1000 then lpad(n::text, 3, '0') else n::text end);
end $$;
