-- The six triggers the program's set-up requires before anyone works: a database without them is
-- refused. The row work of each belongs to the windows that write these tables and goes into its
-- function when they are built; until then each keeps the row as written.
create function tr_sf_keep_row() returns trigger language plpgsql as $$
begin
    return new;
end $$;

create trigger TR_SF_SF_BRFY00_INSERT before insert on SF_BRFY00 for each row execute function tr_sf_keep_row();
create trigger TR_SF_SF_BRJFB0_INSERT before insert on SF_BRJFB0 for each row execute function tr_sf_keep_row();
create trigger TR_SF_SF_BRJFB0_UPDATE before update on SF_BRJFB0 for each row execute function tr_sf_keep_row();
create trigger TR_SF_SF_BRDB00_UPDATE before update on SF_BRDB00 for each row execute function tr_sf_keep_row();
create trigger TR_SF_SF_PJSYQK_INSERT before insert on SF_PJSYQK for each row execute function tr_sf_keep_row();
create trigger TR_SF_SF_BRXXB0_INSERT before insert on SF_BRXXB0 for each row execute function tr_sf_keep_row();
