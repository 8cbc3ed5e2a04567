create sequence SQ_BM_MZCFQD_TEMP00_ID0000;
CALL kv_grant('SQ_BM_MZCFQD_TEMP00_ID0000', 'desk');
-- Serials of the settlement statements, one per statement issued.
create sequence SQ_BM_JSD000_LSH000 start with 100001;
CALL kv_grant('SQ_BM_JSD000_LSH000', 'desk');
