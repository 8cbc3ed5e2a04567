create sequence SQ_SF_PJSYQK_GYJZD0 start with 1;
CALL kv_grant('SQ_SF_PJSYQK_GYJZD0', 'desk');
create sequence SQ_BM_GYFPHZ_HZDLB0_ID0000 start with 1;
CALL kv_grant('SQ_BM_GYFPHZ_HZDLB0_ID0000', 'desk');
-- Batch ids of the statistics tables; the caption map BM_GHKSTJ_KSDY00 keys batches of this
-- sequence and of SQ_BM_ghkstj_ID0000 alike, so this one takes the odd numbers and that one the even.
create sequence SQ_BM_YYSFTJ_ID0000 start with 1 increment by 2;
CALL kv_grant('SQ_BM_YYSFTJ_ID0000', 'desk');
