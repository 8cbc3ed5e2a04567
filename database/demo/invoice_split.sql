-- The desk invoice windows of the day the demo is made: self-service settlements of the machine
-- (operator 0) to print at a desk, provincial receipts to split (self-pay ratio 1) and one that
-- cannot be split (ratio 0.8), and a cancelled settlement with its negated invoice. Patients
-- 9530-9535, settlements 95300000000nn, invoices 95310000000nn; no serials yet: the desk's book
-- numbers them when they are printed.
insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, FBBH00, YBLB00) values
    (9530, 'MZ0000009530', '邵拆分', '女', '19780612', 1, '0'),
    (9531, 'MZ0000009531', '尤自助', '男', '19650120', 1, '0'),
    (9532, 'MZ0000009532', '何八折', '女', '19880909', 1, '0'),
    (9533, 'MZ0000009533', '吕取消', '男', '19720402', 1, '0');
insert into IC_YHXX00 (ICKH00, ICKNBH, KMH000, KLDH00, ZT0000, BRID00, ICKLB0, YWCZ00) values
    ('1000009531001', '1000009531001', 'M009531', 'SLE4442', '1', 9531, '0', '0');
insert into SF_BRXXB0 (GHID00, GHH000, BRID00, LBBH00, GHRQ00, GHKS00, GHLB00) values
    (95301, '000000095301', 9530, '1', to_char(current_date, 'YYYYMMDD'), 2001, '1'),
    (95311, '000000095311', 9531, '1', to_char(current_date, 'YYYYMMDD'), 2001, '1'),
    (95321, '000000095321', 9532, '1', to_char(current_date, 'YYYYMMDD'), 2001, '1'),
    (95331, '000000095331', 9533, '1', to_char(current_date, 'YYYYMMDD'), 2001, '1');

-- 01 邵拆分 100.00 fully self-paid (split it into three); 02 邵拆分 36.00; 03 何八折 ratio 0.8;
-- 11 .. 14 尤自助 at the machine: unprinted 45.00, printed at a desk, zero, negative;
-- 21 吕取消 settled 58.00 and cancelled by 22.
insert into SF_JZB000 (JZDH00, PJH000, BRID00, MZID00, JZRQ00, JZSJ00, CZY000, CXJZDH, HJJE00, ZFJE00, JFLBMC, CZYXM0) values
    (9530000000001, 9531000000001, 9530, 95301, to_char(current_date, 'YYYYMMDD'), '08:30:00', 1, 0, 100.00, 100.00, '现金', '演示收费员'),
    (9530000000002, 9531000000002, 9530, 95301, to_char(current_date, 'YYYYMMDD'), '08:40:00', 1, 0, 36.00, 36.00, '现金', '演示收费员'),
    (9530000000003, 9531000000003, 9532, 95321, to_char(current_date, 'YYYYMMDD'), '08:50:00', 1, 0, 50.00, 40.00, '现金', '演示收费员'),
    (9530000000011, 9531000000011, 9531, 95311, to_char(current_date, 'YYYYMMDD'), '09:00:00', 0, 0, 45.00, 45.00, '现金', '自助结算'),
    (9530000000012, 9531000000012, 9531, 95311, to_char(current_date, 'YYYYMMDD'), '09:05:00', 0, 0, 20.00, 20.00, '现金', '自助结算'),
    (9530000000013, 9531000000013, 9531, 95311, to_char(current_date, 'YYYYMMDD'), '09:10:00', 0, 0, 0.00, 0.00, '现金', '自助结算'),
    (9530000000014, 9531000000014, 9531, 95311, to_char(current_date, 'YYYYMMDD'), '09:15:00', 0, 0, -8.00, -8.00, '现金', '自助结算'),
    (9530000000021, 9531000000021, 9533, 95331, to_char(current_date, 'YYYYMMDD'), '09:30:00', 1, 0, 58.00, 58.00, '现金', '演示收费员'),
    (9530000000022, 9531000000022, 9533, 95331, to_char(current_date, 'YYYYMMDD'), '09:45:00', 1, 9530000000021, -58.00, -58.00, '现金', '演示收费员');
insert into SF_PJSYQK (PJH000, PLBH00, PLMC00, FZPJH0, BRID00, GHH000, BRZJE0, ZFJE00, JZJE00, XJJE00, XJFKJE, CZY000, CZYXM0,
                       SFDY00, PJZT00, XM0000, XB0000, XSRQ00, FPDYRQ, FPDYSJ, PJXH00) values
    (9531000000001, 1, '门诊发票', 9531000000001, 9530, '000000095301', 100.00, 100.00, 0, 100.00, 100.00, 1, '演示收费员', 'N', '0', '邵拆分', '女', to_char(current_date, 'YYYYMMDD'), to_char(current_date, 'YYYYMMDD'), '08:30:00', null),
    (9531000000002, 1, '门诊发票', 9531000000002, 9530, '000000095301', 36.00, 36.00, 0, 36.00, 36.00, 1, '演示收费员', 'N', '0', '邵拆分', '女', to_char(current_date, 'YYYYMMDD'), to_char(current_date, 'YYYYMMDD'), '08:40:00', null),
    (9531000000003, 1, '门诊发票', 9531000000003, 9532, '000000095321', 50.00, 40.00, 10.00, 40.00, 40.00, 1, '演示收费员', 'N', '0', '何八折', '女', to_char(current_date, 'YYYYMMDD'), to_char(current_date, 'YYYYMMDD'), '08:50:00', null),
    (9531000000011, 1, '门诊发票', 9531000000011, 9531, '000000095311', 45.00, 45.00, 0, 45.00, 45.00, 0, '自助结算', 'N', '0', '尤自助', '男', to_char(current_date, 'YYYYMMDD'), to_char(current_date, 'YYYYMMDD'), '09:00:00', null),
    (9531000000012, 1, '门诊发票', 9531000000012, 9531, '000000095311', 20.00, 20.00, 0, 20.00, 20.00, 1, '演示收费员', 'Y', '0', '尤自助', '男', to_char(current_date, 'YYYYMMDD'), to_char(current_date, 'YYYYMMDD'), '09:05:00', 'Z0000012'),
    (9531000000013, 1, '门诊发票', 9531000000013, 9531, '000000095311', 0.00, 0.00, 0, 0.00, 0.00, 0, '自助结算', 'N', '0', '尤自助', '男', to_char(current_date, 'YYYYMMDD'), to_char(current_date, 'YYYYMMDD'), '09:10:00', null),
    (9531000000014, 1, '门诊发票', 9531000000014, 9531, '000000095311', -8.00, -8.00, 0, -8.00, -8.00, 0, '自助结算', 'N', '0', '尤自助', '男', to_char(current_date, 'YYYYMMDD'), to_char(current_date, 'YYYYMMDD'), '09:15:00', null),
    (9531000000021, 1, '门诊发票', 9531000000021, 9533, '000000095331', 58.00, 58.00, 0, 58.00, 58.00, 1, '演示收费员', 'Y', '1', '吕取消', '男', to_char(current_date, 'YYYYMMDD'), to_char(current_date, 'YYYYMMDD'), '09:30:00', null),
    (9531000000022, 1, '门诊发票', 9531000000022, 9533, '000000095331', -58.00, -58.00, 0, -58.00, -58.00, 1, '演示收费员', 'N', '1', '吕取消', '男', to_char(current_date, 'YYYYMMDD'), to_char(current_date, 'YYYYMMDD'), '09:45:00', 'Z0000021');
-- (the cancelled invoice's serial stands on its negated copy alone: a serial is one paper's)
-- the lines, in the receipt's 其它费 cell (item 19 prints there)
insert into SF_PJSYMX (PJH000, XMBH00, XMMC00, XMJE00, ZFBL00) values
    (9531000000001, 19, '检查费', 100.00, 1),
    (9531000000002, 19, '化验费', 24.00, 1), (9531000000002, 19, '治疗费', 12.00, 1),
    (9531000000003, 19, '检查费', 50.00, 0.8),
    (9531000000011, 19, '检查费', 30.00, 1), (9531000000011, 19, '化验费', 15.00, 1),
    (9531000000012, 19, '检查费', 20.00, 1),
    (9531000000014, 19, '检查费', -8.00, 1),
    (9531000000021, 19, '检查费', 40.00, 1), (9531000000021, 19, '化验费', 18.00, 1),
    (9531000000022, 19, '检查费', -40.00, 1), (9531000000022, 19, '化验费', -18.00, 1);
-- the machine's statement of the unprinted settlement was reprinted once at a desk
insert into SF_PJSYQK (PJH000, PLBH00, PLMC00, PJXH00, XJJE00, ZZJE00, CZY000, CZYXM0, DYRQ00, DYSJ00, SFDY00, PJZT00,
                       XM0000, XB0000, BRID00, FZPJH0)
values (9531000000031, 11, '结算单补打', '0', 0, 0, 1, '演示收费员', to_char(current_date, 'YYYYMMDD'), '09:20:00', 'Y', '0',
        '尤自助', '男', 9531, 9531000000011);
