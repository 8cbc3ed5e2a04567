create sequence sq_BM_KSGHDY_KSGHID;
CALL kv_grant('sq_BM_KSGHDY_KSGHID', 'desk');
