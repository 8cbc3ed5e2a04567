-- The views the look-up pickers and look-up edits search.

-- Departments of the department picker; the picker adds the kind condition on BMXZ00.
-- KSGHDY '1': the department may use only the categories it lists in BM_KSGHDY.
create view vw_sf_mzghks as
    select d.BMBH00, d.BH0000, d.BMMC00, d.PYSM00, d.WBSM00, d.BMXZ00, d.YYID00, d.FLAG00,
           case when exists (select 1 from BM_KSGHDY k where k.BMBH00 = d.BMBH00) then '1' else '0' end as KSGHDY
      from BM_BMBM00 d;
CALL kv_grant('vw_sf_mzghks', 'desk');

-- Doctors: active staff marked as doctors, with their department and its hospital.
create view VW_SF_YSXX00 as
    select y.YGBH00, y.XKH000, y.PYSM00, y.WBSM00, y.ZWXM00, y.YWXM00, y.XB0000,
           y.BMBH00, d.BMMC00, d.YYID00
      from BM_YGBM00 y left join BM_BMBM00 d on d.BMBH00 = y.BMBH00
     where y.SFYS00 = 'Y' and y.CZBZ00 = '1';
CALL kv_grant('VW_SF_YSXX00', 'desk');

-- Active staff: the keeper look-up of the card hand-out.
create view VW_SF_YGBM00 as
    select y.YGBH00, y.XKH000, y.ZWXM00, y.PYSM00, y.WBSM00, y.BMBH00, b.BMMC00
      from BM_YGBM00 y left join BM_BMBM00 b on b.BMBH00 = y.BMBH00
     where y.CZBZ00 = '1';
CALL kv_grant('VW_SF_YGBM00', 'desk');

create view VW_BM_ZKMC00 as
    select ZKBM00, ZKMC00, PY0000, WB0000
      from BM_ZKMC00
     where SFYX00 = 'Y';
CALL kv_grant('VW_BM_ZKMC00', 'desk');

create view VW_BM_XS0000 as
    select BH0000, MC0000, PYSM00, WBSM00, BZ0000
      from BM_XS0000;
CALL kv_grant('VW_BM_XS0000', 'desk');
