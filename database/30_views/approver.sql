-- Operators as approvers: the approver window looks a badge up here before the password check.
create view VW_SF_SFY000 as
    select YGBH00, DLMM00, ZWXM00, XKH000, CZBZ00
      from BM_YGBM00;
