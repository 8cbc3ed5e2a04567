create sequence SQ_SF_TYBRJZ_TYJZDH;
CALL kv_grant('SQ_SF_TYBRJZ_TYJZDH', 'desk');
