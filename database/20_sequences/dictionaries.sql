-- Contract units added at the window; the demo's units keep the ids below 1000.
create sequence SQ_BM_TYDWB0_DWID00 start with 1000;
CALL kv_grant('SQ_BM_TYDWB0_DWID00', 'owner');
create sequence SQ_BM_JZBRXX_JZBRID;
CALL kv_grant('SQ_BM_JZBRXX_JZBRID', 'owner');
alter table BM_JZBRXX alter column JZBRID set default nextval('SQ_BM_JZBRXX_JZBRID');

-- Keys of the inline-grid dictionaries' new rows (kv_next_key keeps them above the rows there).
-- account categories below 10 are the program's own (5: the cashier's cash advance to finance)
create sequence SQ_BM_BRJFLB_JFLBID start 10;
CALL kv_grant('SQ_BM_BRJFLB_JFLBID', 'owner');
create sequence SQ_BM_BRFBB0_FBBH00;
CALL kv_grant('SQ_BM_BRFBB0_FBBH00', 'owner');
create sequence SQ_BM_ZFFS00_ZFFS00;
CALL kv_grant('SQ_BM_ZFFS00_ZFFS00', 'owner');
create sequence SQ_BM_GHLBB0_LBBH00;
CALL kv_grant('SQ_BM_GHLBB0_LBBH00', 'owner');
create sequence SQ_BM_BRZTB0_ZTBH00;
CALL kv_grant('SQ_BM_BRZTB0_ZTBH00', 'owner');
create sequence SQ_BM_PJLXB0_PLBH00;
CALL kv_grant('SQ_BM_PJLXB0_PLBH00', 'owner');
create sequence SQ_BM_MZSJB0_MZSJID;
CALL kv_grant('SQ_BM_MZSJB0_MZSJID', 'owner');
alter table BM_MZSJB0 alter column MZSJID set default nextval('SQ_BM_MZSJB0_MZSJID');
create sequence SQ_BM_YYHSXM_HSXMID;
CALL kv_grant('SQ_BM_YYHSXM_HSXMID', 'owner');
alter table bm_yyhsxm alter column HSXMID set default nextval('SQ_BM_YYHSXM_HSXMID');
