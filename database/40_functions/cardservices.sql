-- A new number for a card given back to stock: the next number no card holds yet.
create function SF_IC_ICKH00() returns varchar language plpgsql volatile as $$
declare
    n varchar;
begin
    loop
        n := nextval('SQ_IC_YHXX00_ICKH00')::text;
        exit when not exists (select 1 from IC_YHXX00 where ICKH00 = n);
    end loop;
    return n;
end $$;
CALL kv_grant('SF_IC_ICKH00', 'definer');
