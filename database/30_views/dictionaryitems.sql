-- The proportions of the invoice-proportion window, with the item's and the scope's names.
create view vw_sf_tyfpblwh as
    select t.FBBH00, t.YBZXLB, t.YBBRLB, t.FPXMID, t.ZFBL00, t.MZZYBZ, p.XMMC00,
           case t.MZZYBZ when '1' then '门诊' when '2' then '住院' when '3' then '通用' end as MZZYMC
      from BM_TYJZBL t left join BM_FPXM00 p on p.FPXMID = t.FPXMID;
CALL kv_grant('vw_sf_tyfpblwh', 'desk');

-- The four levels of home-address places (the registration's address words carry no level).
create view VM_BM_BRXXZD as
    select z.XXZDID, z.MC0000, z.PY0000, z.WB0000, z.ZDLB00,
           case z.ZDLB00 when 1 then '省份' when 2 then '市(县、区)' when 3 then '镇（办事处）' when 4 then '街（乡）' end as ZDLBMC,
           z.FJDID0, cast(coalesce(nullif(trim(z.SFMRZ0), ''), '1') as integer) as SFMRZ0, z.SFYX00
      from BM_BRXXZD z where z.ZDLB00 between 1 and 4;
CALL kv_grant('VM_BM_BRXXZD', 'desk');
