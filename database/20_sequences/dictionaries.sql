create sequence sq_BM_KSGHDY_KSGHID;
