-- The public-medical account sheets as the sheet query lists them, with the category's name.
create view VW_SF_JZD000 as
select (select min(c.HZDMC0) from BM_GYFPHZ c where c.HZDLB0 = h.JZDLB0) as JZDMC0,
       h.GYJZD0, h.JZDLB0, h.HBRQ00, h.HBSJ00,
       coalesce((select y.ZWXM00 from BM_YGBM00 y where y.YGBH00 = h.CZR000), h.CZR000::text) as CZR000,
       h.FPNY00, h.ZH0000, h.FPZS00
  from SF_GYJZDH h;
CALL kv_grant('VW_SF_JZD000', 'desk');
