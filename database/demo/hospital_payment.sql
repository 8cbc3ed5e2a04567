-- Demo rows of the payment dialog: currencies besides the yuan, bank-card kinds,
-- and a charge of 孙八 (whose social-security card YB880011 has a simulated e-wallet,
-- ICK_SIM.ini [wallet]) waiting for its payment under document 900001.
insert into BM_WBHLB0 (WBHLMC, WBHLBL, XSXH00) values ('美元', 7.1, 1), ('港币', 0.91, 2);
insert into BM_YHKDM0 (YHKDM0, YHKMC0) values ('01', '工商银行'), ('02', '建设银行'), ('03', '银联卡');
insert into SF_BRFY00 (DJH000, BRID00, JZDH00) values (900001, 6, 900001);
insert into SF_FYMX00 (DJH000, XMBH00, HJJE00) values (900001, 900, 87.5);
insert into SF_BRJFB0 (DJH000, XH0000, BRID00, JFLBID, JFJE00, JFRQ00, JFSJ00, ZFFS00, ZFFSMC, JFBZ00, JZDH00)
values (900001, 1, 6, 1, 87.5, to_char(sysdate(), 'YYYYMMDD'), to_char(sysdate(), 'HH24:MI:SS'), 1, '现金', '0',
        900001);
