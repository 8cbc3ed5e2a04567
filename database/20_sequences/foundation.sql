create sequence SQ_XT_XTRZ00_LSH000;
create sequence SQ_XT_ERROR0_E_ID00;
create sequence SQ_XT_XTCZRZ_ID0000;
alter table XT_XTCZRZ alter column CZID00 set default nextval('SQ_XT_XTCZRZ_ID0000');
create sequence SQ_BM_BRXXB0_BRBLH0;
create sequence SQ_YJ_YWMX00_ID0000 start 90000000;
