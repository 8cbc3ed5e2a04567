create sequence SQ_SF_PJSYQK_GYJZD0 start with 1;
CALL kv_grant('SQ_SF_PJSYQK_GYJZD0', 'desk');
create sequence SQ_BM_GYFPHZ_HZDLB0_ID0000 start with 1;
CALL kv_grant('SQ_BM_GYFPHZ_HZDLB0_ID0000', 'desk');
create sequence SQ_BM_YYSFTJ_ID0000 start with 1;
CALL kv_grant('SQ_BM_YYSFTJ_ID0000', 'desk');
