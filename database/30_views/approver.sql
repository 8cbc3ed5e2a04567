-- Operators as approvers: the approver window looks a badge up here before the password check.
-- The card hand-out's cashier look-up lists it too, by name, badge and codes (never the password:
-- the desk may not read it).
create view VW_SF_SFY000 as
    select y.YGBH00, y.ZWXM00, y.XKH000, y.CZBZ00, y.PYSM00, y.WBSM00,
           (select b.BMMC00 from BM_BMBM00 b where b.BMBH00 = y.BMBH00) as BMMC00
      from BM_YGBM00 y;
CALL kv_grant('VW_SF_SFY000', 'desk');
