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
