-- Look-ups of the card-issue windows (the fee classes are vw_bm_brfbb0 of registration.sql).
create view VW_SF_YBBRLB as
    select a.YBMC00, a.PYSM00, a.WBSM00, a.FBBH00, a.YBLB00, b.FBMC00
      from IC_YBBRLB a join BM_BRFBB0 b on b.FBBH00 = a.FBBH00;
CALL kv_grant('VW_SF_YBBRLB', 'desk');

create view VW_BM_BRQTLB as
    select QTLBBH, QTLBMC from BM_BRQTLB;
CALL kv_grant('VW_BM_BRQTLB', 'desk');

create view VW_BM_FWBJ00 as
    select QTLBMC, PYSM00, WBSM00, FWBH00, FWBH00 as QTLBBH from BM_FWBJ00;
CALL kv_grant('VW_BM_FWBJ00', 'desk');
