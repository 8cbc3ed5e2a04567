create sequence SQ_SF_JZB000_JZDH00 start with 80000000;
