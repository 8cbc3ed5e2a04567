-- Helpers of the prepayment procedures and views.

-- A system parameter of this system as the client's parameter cache gives it: the value of the
-- name (trimmed, any letter case), or the default when there is no row.
create function SF_XT_GETCS(as_NAME varchar, as_DEFAULT varchar) returns varchar
language sql stable as $$
    select coalesce((select trim(VALUE0) from XT_XTCS00
                      where upper(trim(NAME00)) = upper(trim(as_NAME))
                        and (SYXT00 is null or SYXT00 = '999' or position('4' in SYXT00) > 0)
                      order by NAME00 limit 1), as_DEFAULT)
$$;
