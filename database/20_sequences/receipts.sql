-- Receipt books and requisitions; the book ids continue above the demo's.
create sequence SQ_BM_PJLYQK_PJLYID start with 100001;
CALL kv_grant('SQ_BM_PJLYQK_PJLYID', 'desk');
create sequence SQ_PJ_SLB000_SLPJID;
CALL kv_grant('SQ_PJ_SLB000_SLPJID', 'desk');
create sequence SQ_PJ_SLMXB0_SLMXID;
CALL kv_grant('SQ_PJ_SLMXB0_SLMXID', 'desk');

create sequence SQ_BM_PJHXMX_HXID;
CALL kv_grant('SQ_BM_PJHXMX_HXID', 'desk');
