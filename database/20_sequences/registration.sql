create sequence SQ_SF_YSPBB0_YSPBID;
create sequence SQ_SF_YSGHHB_GHHBID;
create sequence SQ_SF_FJGHF0_FJID00;
create sequence SQ_SF_GHF000_GHFID0;
create sequence SQ_SF_BRXXB0_GHID00 start with 100001;  -- registrations; the number is the id in 12 digits
create sequence SQ_SF_JZB000_JZDH00 start with 10000001;
