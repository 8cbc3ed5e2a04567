-- A card into stock as blank under its number. P_YWCZ00 names the business: "7" a recycled card,
-- "0" an old card read for the first time. The number must be new; the card's old rows keep
-- their history.
create procedure SP_IC_ICKRK0(P_ICKNBH varchar, P_ICKH00 varchar, P_YWCZ00 varchar, P_ICKMM0 varchar,
                              P_KMH000 varchar, P_KLDH00 varchar, P_SFDM00 varchar, P_YGBH00 numeric)
language plpgsql as $$
begin
    if coalesce(trim(P_ICKH00), '') = '' then
        perform kv_raise('卡号为空，不能入库');
    end if;
    if exists (select 1 from IC_YHXX00 where ICKH00 = P_ICKH00) then
        perform kv_raise('卡号' || P_ICKH00 || '已存在，不能入库');
    end if;
    insert into IC_YHXX00 (ICKH00, ICKNBH, KMH000, KLDH00, ZT0000, ICKMM0, ICKLB0, SFDM00, ICKJE0)
    values (P_ICKH00, P_ICKNBH, P_KMH000, P_KLDH00, '0', nullif(P_ICKMM0, ''), '0', P_SFDM00, 0);
    insert into XT_XTCZRZ (CZTABLE, CZRYBM, DATAID, CZNR00)
    values ('IC_YHXX00', P_YGBH00, P_ICKH00, concat('IC卡入库(', P_YWCZ00, ') 内码:', P_ICKNBH));
end $$;
