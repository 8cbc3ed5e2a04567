create sequence SQ_BM_TYZD00_NBBH00 start with 1000000;
CALL kv_grant('SQ_BM_TYZD00_NBBH00', 'desk');
create sequence SQ_BM_BRXXB0_BRID00 start with 100000;
CALL kv_grant('SQ_BM_BRXXB0_BRID00', 'desk');
create sequence SQ_SF_BRFY00_DJH000 start with 50000000;
CALL kv_grant('SQ_SF_BRFY00_DJH000', 'desk');
