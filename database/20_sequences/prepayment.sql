create sequence SQ_SF_BRJFB0_DJH000;
create sequence SQ_BM_YBYCJL_JLID00;
