-- The methods the payment dialog offers; the prepayment account is added by the dialog itself.
create view vw_bm_brzffs as
select ZFFS00, ZFFSMC, XSXH00 from BM_ZFFS00 where SFXS00 = 'Y' and ZFFSMC <> '预交金';
CALL kv_grant('vw_bm_brzffs', 'desk');
