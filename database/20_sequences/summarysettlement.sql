create sequence SQ_SF_TYBRJZ_TYJZDH;
