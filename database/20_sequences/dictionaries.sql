create sequence sq_BM_KSGHDY_KSGHID;
CALL kv_grant('sq_BM_KSGHDY_KSGHID', 'desk');

-- Contract units added at the window; the demo's units keep the ids below 1000.
create sequence SQ_BM_TYDWB0_DWID00 start with 1000;
CALL kv_grant('SQ_BM_TYDWB0_DWID00', 'owner');
create sequence SQ_BM_JZBRXX_JZBRID;
CALL kv_grant('SQ_BM_JZBRXX_JZBRID', 'owner');
alter table BM_JZBRXX alter column JZBRID set default nextval('SQ_BM_JZBRXX_JZBRID');
