-- Ids of the card hand-outs to cashiers.
create sequence SQ_IC_ICLYQK_ICLYID;
CALL kv_grant('SQ_IC_ICLYQK_ICLYID', 'desk');
