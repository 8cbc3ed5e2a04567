-- The reprint desk (门诊病人票据补打) on the day the demo is made: three invoices of 潘补打 to
-- reprint, split or merge, one of another patient of the same name (never merged with them), one
-- of the auditor's (only he reprints it), a zero and a negative one (refused). All fully self-paid
-- with their lines in the provincial fee groups (items 41 西药, 44 诊察费, 46 检查费, 19 其它), so
-- they split in the provincial window too. Patients 9540-9541, settlements 95400000000nn,
-- invoices 95410000000nn; their serials are no book's (the old papers); a reprint takes the
-- cashier's next serial.
insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, FBBH00, YBLB00) values
    (9540, 'MZ0000009540', '潘补打', '男', '19700315', 1, '0'),
    (9541, 'MZ0000009541', '潘补打', '女', '19920801', 1, '0');
insert into IC_YHXX00 (ICKH00, ICKNBH, KMH000, KLDH00, ZT0000, BRID00, ICKLB0, YWCZ00) values
    ('1000009540001', '1000009540001', 'M009540', 'SLE4442', '1', 9540, '0', '0');
insert into SF_BRXXB0 (GHID00, GHH000, BRID00, LBBH00, GHRQ00, GHKS00, GHLB00) values
    (95401, '000000095401', 9540, '1', to_char(current_date, 'YYYYMMDD'), 2001, '1'),
    (95411, '000000095411', 9541, '1', to_char(current_date, 'YYYYMMDD'), 2001, '1');
-- 01 .. 03 潘补打 10.00, 9.00 and 25.60; 04 the other 潘补打 12.00; 05 潘补打 by the auditor 30.00;
-- 06 a zero and 07 a negative invoice of 潘补打
insert into SF_JZB000 (JZDH00, PJH000, BRID00, MZID00, JZRQ00, JZSJ00, CZY000, CXJZDH, HJJE00, ZFJE00, JFLBMC, CZYXM0) values
    (9540000000001, 9541000000001, 9540, 95401, to_char(current_date, 'YYYYMMDD'), '10:00:00', 1, 0, 10.00, 10.00, '现金', '演示收费员'),
    (9540000000002, 9541000000002, 9540, 95401, to_char(current_date, 'YYYYMMDD'), '10:10:00', 1, 0, 9.00, 9.00, '现金', '演示收费员'),
    (9540000000003, 9541000000003, 9540, 95401, to_char(current_date, 'YYYYMMDD'), '10:20:00', 1, 0, 25.60, 25.60, '现金', '演示收费员'),
    (9540000000004, 9541000000004, 9541, 95411, to_char(current_date, 'YYYYMMDD'), '10:30:00', 1, 0, 12.00, 12.00, '现金', '演示收费员'),
    (9540000000005, 9541000000005, 9540, 95401, to_char(current_date, 'YYYYMMDD'), '10:40:00', 2, 0, 30.00, 30.00, '现金', '演示审核员'),
    (9540000000006, 9541000000006, 9540, 95401, to_char(current_date, 'YYYYMMDD'), '10:50:00', 1, 0, 5.00, 0.00, '现金', '演示收费员'),
    (9540000000007, 9541000000007, 9540, 95401, to_char(current_date, 'YYYYMMDD'), '11:00:00', 1, 0, -6.00, -6.00, '现金', '演示收费员');
insert into SF_PJSYQK (PJH000, PLBH00, PLMC00, FZPJH0, BRID00, GHH000, BRZJE0, ZFJE00, JZJE00, XJJE00, XJFKJE, CZY000, CZYXM0,
                       SFDY00, PJZT00, XM0000, XB0000, XSRQ00, FPDYRQ, FPDYSJ, PJXH00) values
    (9541000000001, 1, '门诊发票', 9541000000001, 9540, '000000095401', 10.00, 10.00, 0, 10.00, 10.00, 1, '演示收费员', 'Y', '0', '潘补打', '男', to_char(current_date, 'YYYYMMDD'), to_char(current_date, 'YYYYMMDD'), '10:00:00', 'R0000001'),
    (9541000000002, 1, '门诊发票', 9541000000002, 9540, '000000095401', 9.00, 9.00, 0, 9.00, 9.00, 1, '演示收费员', 'Y', '0', '潘补打', '男', to_char(current_date, 'YYYYMMDD'), to_char(current_date, 'YYYYMMDD'), '10:10:00', 'R0000002'),
    (9541000000003, 1, '门诊发票', 9541000000003, 9540, '000000095401', 25.60, 25.60, 0, 25.60, 25.60, 1, '演示收费员', 'Y', '0', '潘补打', '男', to_char(current_date, 'YYYYMMDD'), to_char(current_date, 'YYYYMMDD'), '10:20:00', 'R0000003'),
    (9541000000004, 1, '门诊发票', 9541000000004, 9541, '000000095411', 12.00, 12.00, 0, 12.00, 12.00, 1, '演示收费员', 'Y', '0', '潘补打', '女', to_char(current_date, 'YYYYMMDD'), to_char(current_date, 'YYYYMMDD'), '10:30:00', 'R0000004'),
    (9541000000005, 1, '门诊发票', 9541000000005, 9540, '000000095401', 30.00, 30.00, 0, 30.00, 30.00, 2, '演示审核员', 'Y', '0', '潘补打', '男', to_char(current_date, 'YYYYMMDD'), to_char(current_date, 'YYYYMMDD'), '10:40:00', 'R0000005'),
    (9541000000006, 1, '门诊发票', 9541000000006, 9540, '000000095401', 0.00, 0.00, 0, 0.00, 0.00, 1, '演示收费员', 'Y', '0', '潘补打', '男', to_char(current_date, 'YYYYMMDD'), to_char(current_date, 'YYYYMMDD'), '10:50:00', 'R0000006'),
    (9541000000007, 1, '门诊发票', 9541000000007, 9540, '000000095401', -6.00, -6.00, 0, -6.00, -6.00, 1, '演示收费员', 'Y', '0', '潘补打', '男', to_char(current_date, 'YYYYMMDD'), to_char(current_date, 'YYYYMMDD'), '11:00:00', 'R0000007');
insert into SF_PJSYMX (PJH000, XMBH00, XMMC00, XMJE00, ZFBL00) values
    (9541000000001, 41, '西药', 4.00, 1), (9541000000001, 46, '检查费', 6.00, 1),
    (9541000000002, 41, '西药', 4.00, 1), (9541000000002, 44, '诊察费', 5.00, 1),
    (9541000000003, 46, '检查费', 20.00, 1), (9541000000003, 19, '材料费', 5.60, 1),
    (9541000000004, 46, '检查费', 12.00, 1),
    (9541000000005, 41, '西药', 30.00, 1),
    (9541000000006, 41, '西药', 5.00, 1), (9541000000006, 41, '西药', -5.00, 1),
    (9541000000007, 46, '检查费', -6.00, 1);
