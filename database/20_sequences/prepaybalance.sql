-- Batch ids and keys of the prepayment balance reports' result rows.
-- even numbers: SQ_BM_YYSFTJ_ID0000 takes the odd ones (both key batches of BM_GHKSTJ_KSDY00)
create sequence SQ_BM_ghkstj_ID0000 start with 2 increment by 2;
CALL kv_grant('SQ_BM_ghkstj_ID0000', 'desk');
create sequence SQ_BM_XMTJ00_ID0000;
CALL kv_grant('SQ_BM_XMTJ00_ID0000', 'desk');
create sequence SQ_BM_ZHTJ00_FLAG00;
CALL kv_grant('SQ_BM_ZHTJ00_FLAG00', 'desk');
