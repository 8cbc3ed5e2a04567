-- The external invoicing system and the provincial receipt for the demo: the cashier's invoicing
-- account (its password is sealed by "kavrel-db credentials --demo"), the ticket types, the
-- receipt's amount cells and the template's fee groups. The system stays off until a site sets
-- SF_SFQYCZPJKPJK and the operator's SF_QYKPXT to "Y".
insert into BM_KPYHDY (XKH000, USER00, TZH000, PWS000, SYZT00) values ('DEMO', 'kpdemo', '8801', null, '1');
insert into XT_XTCS00 (NAME00, VALUE0, SYXT00, BZ0000) values
    ('SF_KP_MZFPDYPLBH', 'MZ01', '4', '开票系统门诊发票票据类型'),
    ('SF_KP_MZGHPDYPLBH', 'GH01', '4', '开票系统挂号发票票据类型');
insert into BM_CWKM00 (CWKMID, CWKMMC) values (31, '药费'), (32, '诊察费'), (33, '治疗费'), (34, '其他')
    on conflict do nothing;
-- the demo's invoice items: their own item numbers, amount cells and fee groups
update BM_FPXM00 set BH0000 = FPXMID, MZDYXH = case FPXMID when 1 then 11 when 2 then 4 else 11 end,
       GZFPID = case FPXMID when 2 then 32 else 34 end;

-- Settlements to print in each invoice kind (invoicedemo prints them; SF_FPLXBZ0 chooses the kind).
-- The invoice items the provincial settlements use, at their receipt cells and template groups.
insert into BM_FPXM00 (FPXMID, XMMC00, BH0000, MZDYXH, GZFPID) values
    (41, '西药', 41, 1, 31), (44, '诊察费', 44, 4, 32), (46, '检查费', 46, 6, 33), (47, 'CT', 47, 7, 33);
insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, FBBH00, YBLB00, BRGFZH) values
    (2001, 'MZ0000002001', '周十三', '女', '19581120', 4, '0', 'GY-2001'),
    (2002, 'MZ0000002002', '吴十四', '男', '19850606', 1, '0', null),
    (2003, 'MZ0000002003', '郑十五', '男', '19770214', 1, '0', null);
insert into SF_BRZHXX (BRID00, JFLBID, ZYE000, SFDJ00) values (2003, 1, 151.60, '0');
insert into SF_BRXXB0 (GHID00, GHH000, BRID00, LBBH00, GHRQ00, GHKS00, GHLB00) values
    (2022, '000000002022', 2001, '1', to_char(current_date, 'YYYYMMDD'), 2001, '1'),
    (2023, '000000002023', 2002, '1', to_char(current_date, 'YYYYMMDD'), 2001, '1'),
    (2025, '000000002025', 2003, '1', to_char(current_date, 'YYYYMMDD'), 2001, '1');

-- 9000000000022, kind "2": a public-medical ratio invoice (drugs at 20 % and 100 %, CT with a fully
-- self-paid part) with a consultation line, which goes into the memo.
-- 9000000000023 paid 100.00 by bank card; 9000000000024 replaced it after a refund of 40.00 to the
-- card: its receipt names the reversed invoice and the card's 60.00 along the chain.
-- 9000000000025, kind "1": the city invoice with its item groups, fee detail lines and the
-- prepayment balance.
insert into SF_JZB000 (JZDH00, PJH000, MZID00, BRID00, JZRQ00, JZSJ00, CZY000, CXJZDH, HJJE00, FBBH00, YBLB00, ZFJE00) values
    (9000000000022, 7000000000022, 2022, 2001, to_char(current_date, 'YYYYMMDD'), '10:20:00', 1, 0, 75.00, 4, '0', 22.60),
    (9000000000023, 7000000000023, 2023, 2002, to_char(current_date, 'YYYYMMDD'), '10:30:00', 1, 0, 100.00, 1, '0', 100.00),
    (9000000000024, 7000000000024, 2023, 2002, to_char(current_date, 'YYYYMMDD'), '10:45:00', 1, 9000000000023, 60.00, 1, '0', 60.00),
    (9000000000025, 7000000000025, 2025, 2003, to_char(current_date, 'YYYYMMDD'), '11:00:00', 1, 0, 98.40, 1, '0', 98.40);
insert into SF_PJSYQK (PJH000, FZPJH0, PJXH00, PJLYID, BRID00, GHH000, BRZJE0, ZFJE00, JZJE00, XJFKJE, YHKJE0, CZY000,
                       SFDY00, PJZT00, ZFYY00, XM0000, XB0000, CZYXM0, XSRQ00, FPDYRQ, DYRQ00) values
    (7000000000022, 7000000000022, '0999022', 31, 2001, '000000002022',  75.00, 22.60, 52.40, 22.60,   0, 1, 'Y', '0', null,
     '周十三', '女', '演示收费员', to_char(current_date, 'YYYYMMDD'), to_char(current_date, 'YYYYMMDD'), to_char(current_date, 'YYYYMMDD')),
    (7000000000023, 7000000000023, '0999023', 31, 2002, '000000002023', 100.00, 100.00, 0, 0, 100.00, 1, 'Y', '1', '退费重收',
     '吴十四', '男', '演示收费员', to_char(current_date, 'YYYYMMDD'), to_char(current_date, 'YYYYMMDD'), to_char(current_date, 'YYYYMMDD')),
    (7000000000024, 7000000000024, '0999024', 31, 2002, '000000002023',  60.00, 60.00, 0, 0, 60.00, 1, 'Y', '0', null,
     '吴十四', '男', '演示收费员', to_char(current_date, 'YYYYMMDD'), to_char(current_date, 'YYYYMMDD'), to_char(current_date, 'YYYYMMDD')),
    (7000000000025, 7000000000025, '0999025', 31, 2003, '000000002025',  98.40, 98.40, 0, 0, 0, 1, 'Y', '0', null,
     '郑十五', '男', '演示收费员', to_char(current_date, 'YYYYMMDD'), to_char(current_date, 'YYYYMMDD'), to_char(current_date, 'YYYYMMDD'));
insert into SF_PJSYMX (PJH000, XMBH00, XMMC00, XMJE00, ZFBL00, QZFJE0) values
    (7000000000022, 41, '西药', 40.00, 0.2, 0), (7000000000022, 41, '西药', 10.00, 1, 0),
    (7000000000022, 44, '诊察费', 10.00, 0, 0), (7000000000022, 46, '检查费', 5.00, 0.2, 0),
    (7000000000022, 47, 'CT', 10.00, 0.2, 2.00),
    (7000000000023, 41, '西药', 60.00, 1, 0), (7000000000023, 46, '检查费', 40.00, 1, 0),
    (7000000000024, 41, '西药', 60.00, 1, 0),
    -- the city invoice's lines carry its item groups: 1 drugs, 5 examinations, 13 consultation, 17 registration
    (7000000000025, 1, '西药费', 38.40, 1, 0), (7000000000025, 5, '检查费', 45.00, 1, 0),
    (7000000000025, 13, '诊察费', 10.00, 1, 0), (7000000000025, 17, '挂号费', 5.00, 1, 0);
insert into SF_BRFY00 (DJH000, BRID00, JZDH00, MZID00, HJJE00, MZH000, JFLBID, CZRQ00) values
    (8000000000022, 2001, 9000000000022, 2022, 75.00, '000000002022', 0, to_char(current_date, 'YYYYMMDD')),
    (8000000000023, 2002, 9000000000023, 2023, 100.00, '000000002023', 0, to_char(current_date, 'YYYYMMDD')),
    (8000000000024, 2002, 9000000000024, 2023, 60.00, '000000002023', 0, to_char(current_date, 'YYYYMMDD')),
    (8000000000025, 2003, 9000000000025, 2025, 98.40, '000000002025', 1, to_char(current_date, 'YYYYMMDD'));
insert into SF_FYMX00 (DJH000, XH0000, XMBH00, XMMC00, XMGG00, XMDW00, XMDJ00, XMSL00, HJJE00, ZFBL00) values
    (8000000000025, 1, 1, '阿莫西林胶囊', '0.25g*24', '盒', 12.80, 3, 38.40, 1),
    (8000000000025, 2, 5, '胸部正位片', '', '次', 45.00, 1, 45.00, 1),
    (8000000000025, 3, 13, '诊察费', '', '次', 10.00, 1, 10.00, 1),
    (8000000000025, 4, 17, '挂号费', '', '次', 5.00, 1, 5.00, 1);
insert into SF_BRJFB0 (DJH000, XH0000, BRID00, JFLBID, JFJE00, JFRQ00, JFSJ00, ZFFS00, ZFFSMC, JFBZ00, JFCZY0, CZYXM0,
                       PJH000, JZDH00) values
    (8000000000022, 1, 2001, 0, 22.60, to_char(current_date, 'YYYYMMDD'), '10:20:00', 1, '现金', '0', 1, '演示收费员', '7000000000022', 9000000000022),
    (8000000000023, 1, 2002, 0, 100.00, to_char(current_date, 'YYYYMMDD'), '10:30:00', 8, '银行卡', '0', 1, '演示收费员', '7000000000023', 9000000000023),
    (8000000000024, 1, 2002, 0, -40.00, to_char(current_date, 'YYYYMMDD'), '10:45:00', 8, '银行卡', '1', 1, '演示收费员', '7000000000024', 9000000000024);

-- A merged invoice: 7000000000031 replaced 7000000000032 and 7000000000033 of 吴十四.
--   invoicedemo --reissued 7000000000031 --merged 7000000000032,7000000000033
insert into SF_JZB000 (JZDH00, PJH000, BRID00, JZRQ00, JZSJ00, CZY000, CXJZDH, HJJE00, FBBH00, YBLB00, ZFJE00) values
    (9000000000032, 7000000000032, 2002, to_char(current_date - 1, 'YYYYMMDD'), '09:10:00', 1, 0, 36.50, 1, '0', 36.50),
    (9000000000033, 7000000000033, 2002, to_char(current_date - 1, 'YYYYMMDD'), '15:40:00', 1, 0, 20.00, 1, '0', 20.00);
insert into SF_PJSYQK (PJH000, FZPJH0, PJXH00, PJLYID, BRID00, BRZJE0, ZFJE00, XJFKJE, CZY000, SFDY00, PJZT00,
                       XM0000, XB0000, CZYXM0, XSRQ00, FPDYRQ, DYRQ00) values
    (7000000000031, 7000000000031, '0999031', 31, 2002, 56.50, 56.50, 0, 1, 'Y', '0',
     '吴十四', '男', '演示收费员', to_char(current_date, 'YYYYMMDD'), to_char(current_date, 'YYYYMMDD'), to_char(current_date, 'YYYYMMDD')),
    (7000000000032, 7000000000032, '0999032', 31, 2002, 36.50, 36.50, 36.50, 1, 'Y', '2',
     '吴十四', '男', '演示收费员', to_char(current_date - 1, 'YYYYMMDD'), to_char(current_date - 1, 'YYYYMMDD'), to_char(current_date - 1, 'YYYYMMDD')),
    (7000000000033, 7000000000033, '0999033', 31, 2002, 20.00, 20.00, 20.00, 1, 'Y', '2',
     '吴十四', '男', '演示收费员', to_char(current_date - 1, 'YYYYMMDD'), to_char(current_date - 1, 'YYYYMMDD'), to_char(current_date - 1, 'YYYYMMDD'));
insert into SF_PJSYMX (PJH000, XMBH00, XMMC00, XMJE00, ZFBL00) values
    (7000000000031, 41, '西药', 36.50, 1), (7000000000031, 46, '检查费', 20.00, 1),
    (7000000000032, 41, '西药', 36.50, 1), (7000000000033, 46, '检查费', 20.00, 1);

-- the papers written by hand above carry what a writer's papers carry
call kv_pj_complete_papers();
