-- The income summaries read a fee item's lines by item (the card deposit, one item's drill-down).
create index SF_FYMX00_XMBH00_DJH000 on SF_FYMX00 (XMBH00, DJH000);
