-- Contract units and the desk's queries.
-- 费用管理 → 特约病人费用处理/结算: unit 001 示范机械厂 has 钱特一 (account TY001-01, in force, two
-- registrations today, one given back) and 孙特二 (TY001-02, his account ended yesterday: not
-- listed); unit 002 示范中学 has 严特三 (card 1000007000783, reported lost, still found) and 周特四
-- (registered in 只挂号, which fee entry refuses).
-- 费用管理 → 体检单位票据打印/补打: unit 001 (card 1000007000780) pays when its invoice prints,
-- unit 002 (JZXE00 1) pays later; each has an invoice waiting and unit 001 one printed by the demo
-- cashier. The reprint list also shows 钱特一's own invoice printed at the desk.
-- 查询 → 门诊病人费用查询: 钱特一's fees of today, one line without an ordering doctor, and his payment.
-- 费用管理 → 门诊公医费用拆分: four public-medical report rows of today, three on today's hand-in sheet.
update BM_TYDWB0 set BRID00 = 9780, JZXE00 = 0 where DWID00 = 1;
update BM_TYDWB0 set BRID00 = 9790, JZXE00 = 1 where DWID00 = 2;

insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, FBBH00, YBLB00, TYDWID, TYDWMC, BRGFZH) values
    (9780, 'DW0000009780', '示范机械厂', '男', '19800101', 1, '0', 1, '示范机械厂', null),
    (9790, 'DW0000009790', '示范中学', '男', '19800101', 1, '0', 2, '示范中学', null),
    (9781, 'MZ0000009781', '钱特一', '男', '19720315', 1, '0', 1, '示范机械厂', 'TY001-01'),
    (9782, 'MZ0000009782', '孙特二', '女', '19850602', 1, '0', 1, '示范机械厂', 'TY001-02'),
    (9783, 'MZ0000009783', '严特三', '男', '19660921', 1, '0', 2, '示范中学', 'TY002-01'),
    (9784, 'MZ0000009784', '周特四', '女', '19910714', 1, '0', 2, '示范中学', 'TY002-02');
insert into IC_YHXX00 (ICKH00, ICKNBH, KMH000, KLDH00, ZT0000, BRID00, ICKLB0, YWCZ00) values
    ('1000007000780', '1000007000780', 'M009780', 'SLE4442', '1', 9780, '0', '0'),
    ('1000007000783', '1000007000783', 'M009783', 'SLE4442', '2', 9783, '0', '0');
insert into BM_JZBRXX (BRID00, SFYX00, KSRQ00, JSRQ00) values
    (9781, 'Y', to_char(current_date - 200, 'YYYYMMDD'), to_char(current_date + 165, 'YYYYMMDD')),
    (9782, 'Y', to_char(current_date - 200, 'YYYYMMDD'), to_char(current_date - 1, 'YYYYMMDD')),
    (9783, 'Y', to_char(current_date - 30, 'YYYYMMDD'), to_char(current_date + 335, 'YYYYMMDD')),
    (9784, 'Y', to_char(current_date - 30, 'YYYYMMDD'), to_char(current_date + 335, 'YYYYMMDD'));
-- 钱特一's own account, which 特约病人费用结算 settles (his payment of 200.00 below).
insert into SF_BRZHXX (BRID00, JFLBID, ZYE000, XJYE00, ZZYE00, SFDJ00, KHRQ00) values
    (9781, 1, 200.00, 200.00, 0, '0', to_char(current_date - 200, 'YYYYMMDD'));
insert into SF_BRXXB0 (GHID00, GHH000, BRID00, LBBH00, GHRQ00, GHSJ00, GHKS00, GHLB00, THBZ00, GHYXTS, FBBH00, GHY000,
                       JZKS00, JZYS00, JZYSXM, SFYY00, THRQ00) values
    (9781, '000000009781', 9781, '1', to_char(current_date, 'YYYYMMDD'), '08:10:00', 2001, '1', '1', 3, 1, 1, 2001, 701, '陈医生', 'N', null),
    (9785, '000000009785', 9781, '1', to_char(current_date, 'YYYYMMDD'), '08:30:00', 2002, '1', '1', 3, 1, 1, 2002, 702, '林医生', 'N',
     to_char(current_date, 'YYYYMMDD')),
    (9782, '000000009782', 9782, '1', to_char(current_date, 'YYYYMMDD'), '08:20:00', 2001, '1', '1', 3, 1, 1, 2001, 701, '陈医生', 'N', null),
    (9783, '000000009783', 9783, '1', to_char(current_date, 'YYYYMMDD'), '09:00:00', 2001, '1', '1', 3, 1, 1, 2001, 701, '陈医生', 'N', null),
    (9784, '000000009784', 9784, '1', to_char(current_date, 'YYYYMMDD'), '09:15:00', 2001, '8', '1', 3, 1, 1, 2001, 701, '陈医生', 'N', null);

-- The units' check-up invoices: settled on the unit's account patient, waiting to print (SFDY00 'N'),
-- and one of unit 001 printed yesterday from the demo cashier's earlier book.
insert into sf_jzb000 (JZDH00, PJH000, BRID00, JZRQ00, JZSJ00, CZY000, HJJE00, ZFJE00, CZYXM0, JZY000) values
    (9780601, 9780701, 9780, to_char(current_date - 1, 'YYYYMMDD'), '16:00:00', 1, 360.00, 360.00, '演示收费员', 1),
    (9780602, 9780702, 9780, to_char(current_date - 1, 'YYYYMMDD'), '16:05:00', 1, 120.00, 120.00, '演示收费员', 1),
    (9790601, 9790701, 9790, to_char(current_date - 1, 'YYYYMMDD'), '16:10:00', 1, 180.00, 180.00, '演示收费员', 1);
insert into SF_PJSYQK (PJH000, PLBH00, FZPJH0, PJXH00, PJLYID, BRID00, GHH000, BRZJE0, ZFJE00, XJJE00, XJFKJE, CZY000,
                       CZYXM0, SFDY00, XM0000, XSRQ00, FPDYRQ, FPDYSJ) values
    (9780701, 1, 9780701, null, null, 9780, '0', 360.00, 360.00, 360.00, 360.00, 1, '演示收费员', 'N', '示范机械厂',
     to_char(current_date - 1, 'YYYYMMDD'), null, null),
    (9780702, 1, 9780702, '0999451', 31, 9780, '0', 120.00, 120.00, 120.00, 120.00, 1, '演示收费员', 'Y', '示范机械厂',
     to_char(current_date - 1, 'YYYYMMDD'), to_char(current_date - 1, 'YYYYMMDD'), '16:06:00'),
    (9790701, 1, 9790701, null, null, 9790, '0', 180.00, 180.00, 180.00, 180.00, 1, '演示收费员', 'N', '示范中学',
     to_char(current_date - 1, 'YYYYMMDD'), null, null);
insert into SF_PJSYMX (PJH000, XMBH00, XMMC00, XMJE00, ZFBL00) values
    (9780701, 4, '检查费', 240.00, 1), (9780701, 5, '化验费', 120.00, 1),
    (9780702, 4, '检查费', 120.00, 1),
    (9790701, 4, '检查费', 100.00, 1), (9790701, 5, '化验费', 80.00, 1);
insert into SF_JZMX00 (JZDH00, XH0000, XMBH00, XMMC00, XMJE00, ZFBL00) values
    (9780601, 1, 4, '检查费', 240.00, 1), (9780601, 2, 5, '化验费', 120.00, 1),
    (9780602, 1, 4, '检查费', 120.00, 1),
    (9790601, 1, 4, '检查费', 100.00, 1), (9790601, 2, 5, '化验费', 80.00, 1);

-- 钱特一's own invoice of yesterday, printed at the desk: the reprint list shows it beside the units'.
insert into sf_jzb000 (JZDH00, PJH000, BRID00, JZRQ00, JZSJ00, CZY000, HJJE00, ZFJE00, CZYXM0, JZY000) values
    (9780604, 9780704, 9781, to_char(current_date - 1, 'YYYYMMDD'), '10:20:00', 1, 25.00, 25.00, '演示收费员', 1);
insert into SF_PJSYQK (PJH000, PLBH00, FZPJH0, PJXH00, PJLYID, BRID00, GHH000, BRZJE0, ZFJE00, XJJE00, XJFKJE, CZY000,
                       CZYXM0, SFDY00, XM0000, XSRQ00, FPDYRQ, FPDYSJ) values
    (9780704, 1, 9780704, '0999452', 31, 9781, '000000009781', 25.00, 25.00, 25.00, 25.00, 1, '演示收费员', 'Y', '钱特一',
     to_char(current_date - 1, 'YYYYMMDD'), to_char(current_date - 1, 'YYYYMMDD'), '10:21:00');
insert into SF_PJSYMX (PJH000, XMBH00, XMMC00, XMJE00, ZFBL00) values (9780704, 3, '治疗费', 25.00, 1);
insert into SF_JZMX00 (JZDH00, XH0000, XMBH00, XMMC00, XMJE00, ZFBL00) values (9780604, 1, 3, '治疗费', 25.00, 1);

-- 钱特一's fees of today: a document of two lines, the second without an ordering doctor, and a payment.
insert into SF_BRFY00 (DJH000, BRID00, JZDH00, MZID00, HJJE00, MZH000, JFLBID, CZRQ00, CZSJ00, XM0000, BRFB00, JFLBMC,
                       CZY000, CZYXM0, CZYKS0) values
    (9780501, 9781, 0, 9781, 35.00, '000000009781', 1, to_char(current_date, 'YYYYMMDD'), '09:10:00', '钱特一', 1,
     '门诊预交金', 1, '演示收费员', 2001);
insert into SF_FYMX00 (DJH000, XMBH00, HJJE00, XH0000, XMMC00, XMDW00, XMDJ00, XMSL00, ZFBL00, ZFJE00, JZJE00, GFJE00,
                       FPXMID, KDYS00) values
    (9780501, 1001, 20.00, 1, '胸部正位片', '次', 20, 1, 1, 0, 20.00, 0, 13, 701),
    (9780501, 1007, 15.00, 2, '血常规', '次', 15, 1, 1, 0, 15.00, 0, 15, 0);
insert into SF_BRJFB0 (DJH000, XH0000, BRID00, JFLBID, JFJE00, JFRQ00, JFSJ00, ZFFS00, ZFFSMC, JFBZ00, JFCZY0, CZYXM0,
                       ZPDWMC) values
    (9780801, 1, 9781, 1, 200.00, to_char(current_date, 'YYYYMMDD'), '08:15:00', 1, '现金', '0', 1, '演示收费员', null);

-- The public-medical report rows of today: three on today's hand-in sheet 9780901, one not handed in.
insert into BM_JKB000 (JKDH00, JKRQ00, JKSJ00, SFY000, CZY000, PJBH00) values
    (9780901, to_char(current_date, 'YYYYMMDD'), '12:00:00', 1, 1, '1');
insert into SF_GYBB00 (SXH000, BRID00, CZY000, JZDH00, JKDH00, XM0000, CZYXM0, GYZH00, SFYJK0, YYBH00, RQ0000, JZDM00,
                       ZYF000, XYF000, ZLF000, JCF000, HYF000, ZCF000, JZHJ00, ZFBL00, GFZFJE, GFJZJE, GRZFJE, HJJE00,
                       CXBZ00) values
    (concat(to_char(current_date, 'YYYYMMDD'), 'DEMO001'), 9741, 1, 0, 9780901, '方公一', '演示收费员', 'GF-9741', '1',
     '001', to_char(current_date, 'YYYYMMDD'), '1', 30.00, 56.00, 10.00, 45.00, 15.00, 5.00, 128.80, 0.2000, 0, 128.80,
     32.20, 161.00, 'Z'),
    (concat(to_char(current_date, 'YYYYMMDD'), 'DEMO002'), 9742, 1, 0, 9780901, '梁公二', '演示收费员', 'GF-9742', '1',
     '001', to_char(current_date, 'YYYYMMDD'), '1', 0, 42.50, 8.00, 25.00, 0, 5.00, 64.40, 0.2000, 0, 64.40, 16.10,
     80.50, 'Z'),
    (concat(to_char(current_date, 'YYYYMMDD'), 'DEMO003'), 9744, 1, 0, 9780901, '田公四', '演示收费员', 'N-9744', '1',
     '001', to_char(current_date, 'YYYYMMDD'), '1', 18.00, 0, 0, 0, 15.00, 0, 26.40, 0.2000, 0, 26.40, 6.60, 33.00, 'Z'),
    (concat(to_char(current_date, 'YYYYMMDD'), 'DEMO004'), 9741, 1, 0, 0, '方公一', '演示收费员', 'GF-9741', '1',
     '001', to_char(current_date, 'YYYYMMDD'), '1', 0, 12.00, 0, 0, 0, 0, 9.60, 0.2000, 0, 9.60, 2.40, 12.00, 'Z');

-- the papers written by hand above carry what a writer's papers carry
call kv_pj_complete_papers();
