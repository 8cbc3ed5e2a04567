-- Dictionary rows the set-up requires: the cash payment method and the account categories.
insert into BM_ZFFS00 (ZFFS00, ZFFSMC) values (1, '现金'), (8, '银行卡') on conflict do nothing;
insert into BM_BRJFLB (JFLBID, JFLBMC, SYBZ00) values (0, '门诊费用', '1'), (2, '特约记账', '0') on conflict do nothing;
