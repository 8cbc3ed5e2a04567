-- The version of each downloaded railway catalogue row (BM_YBSFXM_GTYB.GXXLH0).
create sequence SQ_BM_YBSFXM_GTYB_GXXLH0;
CALL kv_grant('SQ_BM_YBSFXM_GTYB_GXXLH0', 'desk');
