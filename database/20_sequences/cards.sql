-- Ids of the card hand-outs to cashiers.
create sequence SQ_IC_ICLYQK_ICLYID;
create sequence SQ_SF_JZB000_JZDH00 start with 60000000;
