create sequence SQ_BM_YBJS00_ID0000;
CALL kv_grant('SQ_BM_YBJS00_ID0000', 'desk');
-- Rows of one insurance request in the temporary request tables share one id.
create sequence SQ_SF_TEMP00_ID0000;
CALL kv_grant('SQ_SF_TEMP00_ID0000', 'desk');
