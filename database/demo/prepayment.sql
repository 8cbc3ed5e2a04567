-- The prepayment desk: accounts whose cash and transfer balances add up to their totals, a patient
-- without account, a frozen one, one with a social-security card (the card simulator's wallet),
-- one who paid in by bank card; the cashier's books of prepayment receipts and refund receipts;
-- the approver of refunds without card; accounting items and their treatment sheets.
update BM_BRXXB0 set BRZJLX = '身份证' where BRZJBH is not null;
update SF_BRZHXX set XJYE00 = ZYE000 - ZZYE00 where XJYE00 + ZZYE00 <> ZYE000;

insert into IC_KLDM00 (KLDH00, KLWBMC, KLLB00, KHQZBH, SYBZ00, SBKBZ0) values
    ('SBK', '社保卡', '1', null, '4', '1');
insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, FBBH00, YBLB00, BRZJLX, BRZJBH, BRJTDZ, BRSZC0, BRZY00, BRDH00, BRLXDH) values
    (11, 'MZ0000000011', '郑十一', '男', '19780406', 1, '0', '身份证', '440100197804060015', '示范市中山路8号', '中山路8号', '教师', '020-81000011', '13800000011'),
    (12, 'MZ0000000012', '冯十二', '女', '19830219', 1, '0', '身份证', '440100198302190026', '示范市北京路3号', '北京路3号', '职员', '020-81000012', '13800000012');
insert into IC_YHXX00 (ICKH00, ICKNBH, KMH000, KLDH00, ZT0000, BRID00, ICKLB0, YWCZ00) values
    ('SBK0000011', 'SBK0000011', 'S000011', 'SBK', '1', 11, '1', '8'),
    ('1000001000012', '1000001000012', 'M000012', 'SLE4442', '1', 12, '0', '0');
insert into SF_BRZHXX (BRID00, JFLBID, ZYE000, XJYE00, ZZYE00, SFDJ00) values
    (11, 1, 100.00, 0, 100.00, '0'),
    (12, 1, 500.00, 500.00, 0, '0');
-- 郑十一 paid in 100 from his e-wallet, 冯十二 500 by bank card
insert into SF_BRJFB0 (DJH000, BRID00, JFLBID, JFJE00, JFRQ00, JFSJ00, ZFFS00, ZFFSMC, JFBZ00, JFCZY0, CZYXM0, PJXH00) values
    (nextval('SQ_SF_BRJFB0_DJH000'), 11, 1, 100.00, '20261210', '09:12:00', 18, '电子钱包', '0', 1, '演示收费员', '0'),
    (nextval('SQ_SF_BRJFB0_DJH000'), 12, 1, 500.00, '20261211', '10:30:00', 8, '银行卡', '0', 1, '演示收费员', '0');

-- Receipt books of the demo cashier: prepayment receipts and refund receipts.
insert into BM_PJLYQK (PJLYID, PJLXBM, PJSYR0, SYBZ00, PJQZMC, PJQSH0, PJZZH0, PJDQH0, PJFFRQ) values
    (71, 7, 1, 'Y', ' ', '0070001', '0070500', '0070001', '20261201'),
    (72, 2, 1, 'Y', ' ', '0020001', '0020500', '0020001', '20261201');
update XT_XTCS00 set VALUE0 = '1' where NAME00 = 'SF_PJHSC0';

-- The auditor approves refunds without card.
insert into XT_YHZB00 (YGBH00, ZBDM00) values (2, 'YJJSH');
insert into XT_ZBQX00 (ZBDM00, XTDM00, MKDM00) values ('YJJSH', '4', '4TYJJ0');

-- Accounting items: the consultation and the laboratory each number their treatment sheets.
insert into bm_yyhsxm (BH0000, hxxmmc, xmxlh0) values ('HS01', '诊查', 1), ('HS02', '化验', 1);
-- The examinations print on 诊查 sheets, the laboratory tests on 化验 sheets.
update BM_YYSFXM set HSXMBH = 'HS01' where BH0000 like '01%';
update BM_YYSFXM set HSXMBH = 'HS02' where BH0000 like '02%';
