create sequence SQ_SF_BRJFB0_DJH000;
CALL kv_grant('SQ_SF_BRJFB0_DJH000', 'desk');
create sequence SQ_BM_YBYCJL_JLID00;
CALL kv_grant('SQ_BM_YBYCJL_JLID00', 'desk');
-- Receipt-use rows of prepayment receipts; far above the invoice ids the charging windows give.
create sequence SQ_SF_PJSYQK_PJH000 start with 7000000001;
CALL kv_grant('SQ_SF_PJSYQK_PJH000', 'desk');
create sequence SQ_SF_TYJEDJ_ID0000;
CALL kv_grant('SQ_SF_TYJEDJ_ID0000', 'desk');
