-- The lists of the inline-grid dictionary windows and the fee items registration fees pick from.

create view VW_BM_BRJFLB as
    select JFLBID, JFLBMC, SYBZ00, SFMZ00, PY0000, WB0000 from BM_BRJFLB;
CALL kv_grant('VW_BM_BRJFLB', 'desk');

-- Every payment method, under the dictionary's key name (vw_bm_brzffs is the payment dialog's).
create view VW_BM_ZFFS00 as
    select ZFFS00 as ZFFSBH, ZFFSMC, PY0000, WB0000, SFDYFP from BM_ZFFS00;
CALL kv_grant('VW_BM_ZFFS00', 'desk');

-- The one table of methods under the name the set-up checks.
create view BM_BRZFFS as
    select ZFFS00 as ZFFSBH, ZFFSMC from BM_ZFFS00;
CALL kv_grant('BM_BRZFFS', 'desk');

create view VW_BM_BRZTB0 as
    select ZTBH00, ZTMC00, PY0000, WB0000 from BM_BRZTB0;
CALL kv_grant('VW_BM_BRZTB0', 'desk');

-- Fee items of the registration-fee window's look-up, searched by prefix on the folded columns.
create view VW_SF_GHSFXM as
    select XMMC00, BH0000, PYSM00, WBSM00, SFJE00, SFXMID from BM_YYSFXM where coalesce(SYBZ00, 'Y') = 'Y';
CALL kv_grant('VW_SF_GHSFXM', 'desk');
