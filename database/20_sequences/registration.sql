create sequence SQ_SF_YSPBB0_YSPBID;
create sequence SQ_SF_YSGHHB_GHHBID;
create sequence SQ_SF_FJGHF0_FJID00;
create sequence SQ_SF_GHF000_GHFID0;
