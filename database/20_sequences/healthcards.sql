-- Rows of the health-card issue's journal.
create sequence SQ_IC_JKKDJ0_DJID00;
CALL kv_grant('SQ_IC_JKKDJ0_DJID00', 'desk');
