-- Helpers of the prepayment procedures and views.

-- A system parameter of this system as the client's parameter cache gives it: the value of the
-- name (trimmed, any letter case), or the default when there is no row.
create function SF_XT_GETCS(as_NAME varchar, as_DEFAULT varchar) returns varchar
language plpgsql stable as $$
declare
    v varchar;
begin
    -- PL/pgSQL keeps the plan for the session: every save asks for parameters
    select trim(VALUE0) into v from XT_XTCS00
     where upper(trim(NAME00)) = upper(trim(as_NAME))
       and (SYXT00 is null or SYXT00 = '999' or position('4' in SYXT00) > 0)
     order by NAME00 limit 1;
    return coalesce(v, as_DEFAULT);
end $$;

-- What the patient pays himself of an insured charge: the self-paid share and the major-illness
-- self-paid part, less what the health fund covers, rounded once to the fen. The other shares and
-- the kind flags are passed by every caller in one order and kept for the schemes that need them.
create function SF_SF_YBFYJS(bcbxf0 numeric, jjzfe0 numeric, zhzfe0 numeric, dbzhzf numeric, dbjjzf numeric,
                             bjjjzf numeric, gwybz0 numeric, dbgrzf numeric, grzfe0 numeric, brid00 numeric,
                             ybyl01 numeric, ybyl02 numeric, ybyl03 numeric, ybyl04 numeric, ybyl05 numeric,
                             ybyl06 numeric, ybyl07 numeric, ybyl08 numeric, ybyl09 numeric, ybyl10 numeric,
                             ybyl11 numeric, ybyl12 numeric, ybyl13 numeric, sybxzf numeric,
                             as_kind1 varchar, as_kind2 varchar) returns numeric
language sql immutable as $$
    select round(coalesce(grzfe0, 0) + coalesce(dbgrzf, 0) - coalesce(bjjjzf, 0), 2)
$$;
