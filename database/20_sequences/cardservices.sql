-- Numbers a recycled card is given.
create sequence SQ_IC_YHXX00_ICKH00 start with 8000000001;
CALL kv_grant('SQ_IC_YHXX00_ICKH00', 'desk');
