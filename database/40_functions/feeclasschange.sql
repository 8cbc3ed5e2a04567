-- The fee classes an operator may give a patient in the fee-class change window: those in use.
-- The login id is taken so that a site can narrow the list per operator without a new signature.
create function SF_SF_GETFBBH(as_dlid varchar, ad_fbbh numeric, as_sfyx varchar)
returns varchar
language sql stable as $$
    select case when coalesce(nullif(trim(as_sfyx), ''), 'Y') = 'Y'
                 and exists (select 1 from BM_BRFBB0 where FBBH00 = ad_fbbh) then 'Y' else 'N' end;
$$;
CALL kv_grant('SF_SF_GETFBBH', 'desk');
