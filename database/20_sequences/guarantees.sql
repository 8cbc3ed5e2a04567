create sequence SQ_SF_BRDB00_DBID00;  -- guarantee and arrears records
