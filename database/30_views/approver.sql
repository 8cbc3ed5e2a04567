-- Operators as approvers: the approver window looks a badge up here before the password check.
-- The card hand-out's cashier look-up lists it too, by name, badge and codes (never the password).
create view VW_SF_SFY000 as
    select YGBH00, DLMM00, ZWXM00, XKH000, CZBZ00, PYSM00, WBSM00
      from BM_YGBM00;
