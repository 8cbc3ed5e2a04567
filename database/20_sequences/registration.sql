create sequence SQ_SF_YSPBB0_YSPBID;
create sequence SQ_SF_YSGHHB_GHHBID;
