-- The prepayment desk: accounts whose cash and transfer balances add up to their totals (张三 with
-- a balance, 赵六 without account, 李四 frozen), the e-wallet and bank-card patients, the cashier's
-- books of prepayment receipts and refund receipts, the approver of refunds without card (the
-- auditor's group), accounting items and their treatment sheets.
update BM_BRXXB0 set BRZJLX = '身份证' where BRZJBH is not null;
update SF_BRZHXX set XJYE00 = ZYE000 - ZZYE00 where XJYE00 + ZZYE00 <> ZYE000;

-- 孙八 (6) holds the insurance card whose e-wallet the card simulator serves; 钱七 (5) paid his
-- balance in by bank card.
insert into SF_BRJFB0 (DJH000, BRID00, JFLBID, JFJE00, JFRQ00, JFSJ00, ZFFS00, ZFFSMC, JFBZ00, JFCZY0, CZYXM0, PJXH00) values
    (nextval('SQ_SF_BRJFB0_DJH000'), 5, 1, 80.50, '20261211', '10:30:00', 8, '银行卡', '0', 1, '演示收费员', '0');

-- Receipt books of the demo cashier: prepayment receipts and refund receipts.
insert into BM_PJLYQK (PJLYID, PJLXBM, PJSYR0, SYBZ00, PJQZMC, PJQSH0, PJZZH0, PJDQH0, PJFFRQ) values
    (71, 7, 1, 'Y', ' ', '0070001', '0070500', '0070001', to_char(date_trunc('month', current_date), 'YYYYMMDD')),
    (72, 2, 1, 'Y', ' ', '0020001', '0020500', '0020001', to_char(date_trunc('month', current_date), 'YYYYMMDD'));
-- The demo desks number their slips, invoices and receipts from these books and the invoice and
-- slip books of the cashiers (SF_PJHSC0 "1", 系统参数); a new database leaves it off.
update XT_XTCS00 set VALUE0 = '1' where NAME00 = 'SF_PJHSC0';

-- The auditor approves refunds without card.
insert into XT_ZBQX00 (ZBDM00, XTDM00, MKDM00) values ('SHY', '4', '4TYJJ0');

-- Accounting items: the consultation and the laboratory each number their treatment sheets.
insert into bm_yyhsxm (BH0000, hxxmmc, xmxlh0) values ('HS01', '诊查', 1), ('HS02', '化验', 1);
-- The examinations print on 诊查 sheets, the laboratory tests on 化验 sheets.
update BM_YYSFXM set HSXMBH = 'HS01' where BH0000 like '01%';
update BM_YYSFXM set HSXMBH = 'HS02' where BH0000 like '02%';
