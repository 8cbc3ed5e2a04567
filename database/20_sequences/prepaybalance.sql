-- Batch ids and keys of the prepayment balance reports' result rows.
create sequence SQ_BM_ghkstj_ID0000;
CALL kv_grant('SQ_BM_ghkstj_ID0000', 'desk');
create sequence SQ_BM_XMTJ00_ID0000;
CALL kv_grant('SQ_BM_XMTJ00_ID0000', 'desk');
create sequence SQ_BM_ZHTJ00_FLAG00;
CALL kv_grant('SQ_BM_ZHTJ00_FLAG00', 'desk');
