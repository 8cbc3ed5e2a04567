-- The receipt audit, write-off and re-transfer of the demo. Forty days back the demo cashier's
-- papers of every kind and state (kept in no book, all on one hand-in sheet already): a valid
-- invoice paid partly by bank card, a voided one, a merged one with its reversal, a split one with
-- its reversal, one voided unprinted, one left out of the totals ("-" serial), a virtual
-- settlement sheet, a deposit paid in cash and by card, a refund receipt, and two hand-in sheet
-- papers (one sheet audited, one waiting). Today two write-offs of 周敏's ranges and, for the demo
-- cashier, a failed transfer and a failed void at the invoicing system.
insert into SF_PJSYQK (PJH000, PLBH00, PJXH00, CZY000, XM0000, XB0000, XJJE00, ZZJE00, YHKJE0, DZQBJE, PJZT00, SFDY00,
                       DYRQ00, DYSJ00, JKDID0) values
    (9770000001, 1, '7700001', 1, '稽核甲', '男', 36.50, 0, 20.00, 0, '0', 'Y', to_char(current_date - 40, 'YYYYMMDD'), '08:10:00', 9770001),
    (9770000002, 1, '7700002', 1, '稽核乙', '女', 18.00, 0, 0, 0, '1', 'Y', to_char(current_date - 40, 'YYYYMMDD'), '08:20:00', 9770001),
    (9770000003, 1, '7700003', 1, '稽核丙', '男', 60.00, 0, 0, 0, '2', 'Y', to_char(current_date - 40, 'YYYYMMDD'), '08:30:00', 9770001),
    (9770000004, 1, '7700004', 1, '稽核丙', '男', -60.00, 0, 0, 0, '2', 'Y', to_char(current_date - 40, 'YYYYMMDD'), '08:31:00', 9770001),
    (9770000005, 1, '7700005', 1, '稽核丁', '女', 45.00, 0, 0, 0, '3', 'Y', to_char(current_date - 40, 'YYYYMMDD'), '08:40:00', 9770001),
    (9770000006, 1, '7700006', 1, '稽核丁', '女', -45.00, 0, 0, 0, '3', 'Y', to_char(current_date - 40, 'YYYYMMDD'), '08:41:00', 9770001),
    (9770000007, 1, '7700007', 1, '票据作废', '', 0, 0, 0, 0, '1', 'N', to_char(current_date - 40, 'YYYYMMDD'), '08:50:00', 9770001),
    (9770000008, 1, '-7700008', 1, '稽核戊', '男', 12.00, 0, 0, 0, '0', 'Y', to_char(current_date - 40, 'YYYYMMDD'), '09:00:00', 9770001),
    (9770000009, 11, '7700009', 1, '稽核己', '女', 80.00, 0, 0, 0, '0', 'N', to_char(current_date - 40, 'YYYYMMDD'), '09:10:00', 9770001),
    (9770000010, 7, '7700010', 1, '稽核庚', '男', 300.00, 0, 200.00, 0, '0', 'Y', to_char(current_date - 40, 'YYYYMMDD'), '09:20:00', 9770001),
    (9770000011, 2, '7700011', 1, '稽核庚', '男', -50.00, 0, 0, 0, '0', 'Y', to_char(current_date - 40, 'YYYYMMDD'), '09:30:00', 9770001),
    (9770000012, 5, '7700012', 1, '', '', 0, 0, 0, 0, '0', 'Y', to_char(current_date - 40, 'YYYYMMDD'), '17:00:00', 9770001),
    (9770000013, 5, '7700013', 1, '', '', 0, 0, 0, 0, '0', 'Y', to_char(current_date - 40, 'YYYYMMDD'), '17:05:00', 9770002);
call kv_pj_complete_papers();
insert into BM_JKB000 (JKDH00, JKRQ00, JKSJ00, SFY000, CZY000, PJH000, PJXH00, CZYXM0, QRBZ00, QRRQ00, QRSJ00, QRRY00) values
    (9770001, to_char(current_date - 40, 'YYYYMMDD'), '17:00:00', 1, 1, 9770000012, '7700012', '演示收费员', '1',
     to_char(current_date - 39, 'YYYYMMDD'), '09:00:00', 9),
    (9770002, to_char(current_date - 40, 'YYYYMMDD'), '17:05:00', 1, 1, 9770000013, '7700013', '演示收费员', '0', null, null, null);

-- 稽核庚's deposit (cash and bank card on one document) and refund: the audit shows each paper again,
-- a receipt per payment method
insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, FBBH00, YBLB00, YBKH00, BRZTQK) values
    (9770, 'MZ0000009770', '稽核庚', '男', '19750505', 1, '0', '0', '普通');
insert into SF_BRZHXX (BRID00, JFLBID, ZYE000, XJYE00, ZZYE00, TYJE00, SFDJ00) values (9770, 1, 450.00, 450.00, 0, 0, '0');
insert into SF_BRJFB0 (DJH000, XH0000, BRID00, JFLBID, JFJE00, JFRQ00, JFSJ00, ZFFS00, ZFFSMC, JFBZ00, JFCZY0, CZYXM0,
                       PJH000, PJXH00, PLBH00) values
    (9770010, 1, 9770, 1, 300.00, to_char(current_date - 40, 'YYYYMMDD'), '09:20:00', 1, '现金', '0', 1, '演示收费员',
     '9770000010', '7700010', 7),
    (9770010, 2, 9770, 1, 200.00, to_char(current_date - 40, 'YYYYMMDD'), '09:20:00', 8, '银行卡', '0', 1, '演示收费员',
     '9770000010', '7700010', 7),
    (9770011, 1, 9770, 1, -50.00, to_char(current_date - 40, 'YYYYMMDD'), '09:30:00', 1, '现金', '1', 1, '演示收费员',
     '9770000011', '7700011', 2);
update SF_PJSYQK set BRID00 = 9770 where PJH000 in (9770000010, 9770000011);

-- 周敏 (badges 0211, 0212) uses receipts: the write-off dialog's cashier look-up finds them
update BM_YGBM00 set YGXZ00 = concat(coalesce(YGXZ00, ''), '3') where YGBH00 in (211, 212) and coalesce(YGXZ00, '') not like '%3%';
insert into BM_PJHXMX (PJHXID, PJLYID, PJLXBM, PJLXMC, PJQZMC, PJQSH0, PJZZH0, PJZS00, ZJE000, YXPJZS, YXPJJE, ZFPJZS, ZFPJJE,
                       PJSYR0, CZY000, CZRQ00, CZSJ00, SYKSRQ, SYJSRQ, XTSYBZ) values
    (nextval('SQ_BM_PJHXMX_HXID'), 0, 1, '门诊发票', ' ', '2110001', '2110100', 100, 4820.50, 97, 4760.50, 3, 60.00, 211, 9,
     to_char(current_date, 'YYYYMMDD'), '10:00:00', '20261101', '20261130', '0'),
    (nextval('SQ_BM_PJHXMX_HXID'), 0, 1, '门诊发票', ' ', '2120001', '2120050', 50, 1800.00, 50, 1800.00, 0, 0, 212, 9,
     to_char(current_date, 'YYYYMMDD'), '10:30:00', '20261101', '20261130', '0');

-- the invoicing system refused 冯一's invoice and 钟三's void this morning
insert into sf_zrkpqk (zrkpid, plbh00, jzdh00, pjxh00, zrrq00, zrsj00, czy000, czyxm0, pjzt00, cgbz00, bz0000) values
    (nextval('sq_sf_zrkpqk_zrkpid'), 'MZ01', 94711, '00001000', to_char(current_date, 'YYYYMMDD'), '08:32:00', 1, '演示收费员', '0', '0',
     '转入失败:开票系统拒绝开票'),
    (nextval('sq_sf_zrkpqk_zrkpid'), 'MZ01', 94731, '00000999', to_char(current_date, 'YYYYMMDD'), '08:40:00', 1, '演示收费员', '1', '0',
     '作废失败:开票系统拒绝作废');

-- books the other demos made without an issue date: issued on the first of the month, so the stock
-- window lists them with the demo's other books (发放日期 from the first of the month)
update BM_PJLYQK set PJFFRQ = to_char(date_trunc('month', current_date), 'YYYYMMDD')
 where nullif(trim(PJFFRQ), '') is null;

-- the auditor's page for the audit's prints and fee lists (A4 landscape, as the demo cashier's)
insert into XT_YHCS00 (YGBH00, NAME00, VALUE0)
select 9, v.name, v.value from (values ('SF_USER_PageWidth', '210'), ('SF_USER_PageHeigh', '297'), ('SF_USER_PageDirect', '1')) as v(name, value)
 where not exists (select 1 from XT_YHCS00 c where c.YGBH00 = 9 and c.NAME00 = v.name);
