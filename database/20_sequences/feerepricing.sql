create sequence SQ_SF_YHBRJL_JLID00 start with 1000001;  -- discount records of repriced document lines
CALL kv_grant('SQ_SF_YHBRJL_JLID00', 'desk');
