create sequence SQ_SF_BRDB00_DBID00;  -- guarantee and arrears records
CALL kv_grant('SQ_SF_BRDB00_DBID00', 'owner');
