create sequence SQ_XT_YHXXRZ_ID0000;
CALL kv_grant('SQ_XT_YHXXRZ_ID0000', 'desk');
