-- The six triggers the program's set-up requires before anyone works: a database without them is
-- refused. The row work of each belongs to the windows that write these tables and goes into its
-- function when they are built; until then each keeps the row as written.
create function tr_sf_keep_row() returns trigger language plpgsql as $$
begin
    return new;
end $$;
CALL kv_grant('tr_sf_keep_row', 'definer');

create trigger TR_SF_SF_BRFY00_INSERT before insert on SF_BRFY00 for each row execute function tr_sf_keep_row();
create trigger TR_SF_SF_BRJFB0_INSERT before insert on SF_BRJFB0 for each row execute function tr_sf_keep_row();
create trigger TR_SF_SF_BRJFB0_UPDATE before update on SF_BRJFB0 for each row execute function tr_sf_keep_row();
create trigger TR_SF_SF_BRDB00_UPDATE before update on SF_BRDB00 for each row execute function tr_sf_keep_row();
create trigger TR_SF_SF_PJSYQK_INSERT before insert on SF_PJSYQK for each row execute function tr_sf_keep_row();
create trigger TR_SF_SF_BRXXB0_INSERT before insert on SF_BRXXB0 for each row execute function tr_sf_keep_row();

-- An operator made, stopped, renumbered or removed makes or closes his login role in the same unit.
create function kv_bm_ygbm00_role() returns trigger language plpgsql as $$
begin
    if tg_op in ('UPDATE', 'DELETE') then
        call kv_operator_role_sync(old.YGBH00);
    end if;
    if tg_op in ('INSERT', 'UPDATE') then
        call kv_operator_role_sync(new.YGBH00);
    end if;
    return null;
end $$;
call kv_grant('kv_bm_ygbm00_role', 'definer');
create trigger BM_YGBM00_ROLE after insert or delete or update of YGBH00, CZBZ00 on BM_YGBM00
    for each row execute function kv_bm_ygbm00_role();

-- A module made or removed, a right given to or taken from a group, an operator put into or taken
-- out of a group: the module roles and their members follow in the same unit.
create function kv_rights_roles() returns trigger language plpgsql as $$
begin
    call kv_module_roles_sync();
    return null;
end $$;
call kv_grant('kv_rights_roles', 'definer');
create trigger XT_XTMK00_ROLES after insert or delete or update or truncate on XT_XTMK00
    for each statement execute function kv_rights_roles();
create trigger XT_ZBQX00_ROLES after insert or delete or update or truncate on XT_ZBQX00
    for each statement execute function kv_rights_roles();
create trigger XT_YHZB00_ROLES after insert or delete or update or truncate on XT_YHZB00
    for each statement execute function kv_rights_roles();

-- The day the invoice windows list an invoice by (printed, else issued, else its settlement's day),
-- kept on the row so that a period search is an index range instead of a scan of every invoice.
create function kv_sf_pjsyqk_listday() returns trigger language plpgsql as $$
begin
    new.FPCXRQ := coalesce(new.FPDYRQ, new.XSRQ00,
                           (select j.JZRQ00 from SF_JZB000 j where j.PJH000 = new.FZPJH0 limit 1));
    return new;
end $$;
call kv_grant('kv_sf_pjsyqk_listday', 'definer');
-- A row that holds its day already (a printed or issued one writing it) skips the call.
create trigger SF_PJSYQK_LISTDAY before insert or update of FPDYRQ, XSRQ00, FZPJH0, FPCXRQ on SF_PJSYQK
    for each row when (new.FPDYRQ is null and new.XSRQ00 is null
                       or new.FPCXRQ is distinct from coalesce(new.FPDYRQ, new.XSRQ00))
    execute function kv_sf_pjsyqk_listday();

-- A settlement written after its invoices gives its day to those that have no date of their own.
-- Most settlements are written before their invoice: a look at the index first spares the update's
-- opening of every index of the invoices.
create function kv_sf_jzb000_listday() returns trigger language plpgsql as $$
begin
    if exists (select 1 from SF_PJSYQK q
                where q.FZPJH0 = new.PJH000 and q.FPDYRQ is null and q.XSRQ00 is null
                  and q.FPCXRQ is distinct from new.JZRQ00) then
        update SF_PJSYQK q set FPCXRQ = new.JZRQ00
         where q.FZPJH0 = new.PJH000 and q.FPDYRQ is null and q.XSRQ00 is null
           and q.FPCXRQ is distinct from new.JZRQ00;
    end if;
    return null;
end $$;
call kv_grant('kv_sf_jzb000_listday', 'definer');
create trigger SF_JZB000_LISTDAY after insert or update of JZRQ00, PJH000 on SF_JZB000
    for each row execute function kv_sf_jzb000_listday();
