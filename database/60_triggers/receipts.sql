-- What every paper carries, whichever procedure writes it: the type's name, the cashier's name, its
-- group (itself when alone), no hand-in yet, and for a serial taken from a book and not voided the
-- print mark with the server's date and time.
create function kv_pj_use_row_contract() returns trigger
language plpgsql as $$
declare
    v_now timestamp := sysdate();
begin
    if new.PLMC00 is null and new.PLBH00 is not null then
        select t.PLMC00 into new.PLMC00 from BM_PJLXB0 t where t.PLBH00 = new.PLBH00;
    end if;
    if new.CZYXM0 is null and new.CZY000 is not null then
        select y.ZWXM00 into new.CZYXM0 from BM_YGBM00 y where y.YGBH00 = new.CZY000;
    end if;
    new.FZPJH0 := coalesce(new.FZPJH0, new.PJH000);
    new.JKDID0 := coalesce(new.JKDID0, 0);
    if new.PJLYID is not null and new.PJXH00 is not null and new.PJZT00 <> '1'
       and (tg_op = 'INSERT' or old.PJXH00 is distinct from new.PJXH00 or old.PJLYID is distinct from new.PJLYID) then
        new.SFDY00 := 'Y';
    end if;
    if new.SFDY00 = 'Y' then
        new.DYRQ00 := coalesce(new.DYRQ00, to_char(v_now, 'YYYYMMDD'));
        new.DYSJ00 := coalesce(new.DYSJ00, to_char(v_now, 'HH24:MI:SS'));
        new.FPDYRQ := coalesce(new.FPDYRQ, new.DYRQ00);
        new.FPDYSJ := coalesce(new.FPDYSJ, new.DYSJ00);
    end if;
    return new;
end $$;
CALL kv_grant('kv_pj_use_row_contract', 'owner');
create trigger SF_PJSYQK_CONTRACT before insert or update of PJXH00, PJLYID, SFDY00 on SF_PJSYQK
    for each row execute function kv_pj_use_row_contract();
