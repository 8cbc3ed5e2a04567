-- Prescription fee lists and settlement statements of the demo: 孙一's settlement with registration
-- and card over three dispensing windows (with a herbal prescription and items of no prescription),
-- its partial refund, a walk-in settlement without registration, and 钱二's settlement of fourteen
-- items; 孙一 has deposits and a balance.
insert into BM_BMBM00 (BMBH00, BMMC00, YYID00, BMXZ00, PYSM00, FLAG00) values
    (7103, '急诊药房', '001', '2', 'JZYF', '0')
    on conflict (BMBH00) do nothing;
insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, FBBH00, YBLB00) values
    (9841, 'MZ0000009841', '孙一', '男', '19660418', 1, '0'),
    (9842, 'MZ0000009842', '过路客', '女', '19900101', 1, '0'),
    (9844, 'MZ0000009844', '钱二', '女', '19820527', 1, '0');
insert into IC_YHXX00 (ICKH00, ICKNBH, KMH000, KLDH00, ZT0000, BRID00, ICKLB0, YWCZ00) values
    ('1000008000041', '1000008000041', 'M009841', 'SLE4442', '1', 9841, '0', '0');
insert into SF_BRXXB0 (GHID00, GHH000, BRID00, LBBH00, GHRQ00, GHSJ00, GHKS00, GHLB00, THBZ00, GHYXTS, FBBH00, GHY000,
                       JZKS00, JZYS00, JZYSXM) values
    (9841, '000000009841', 9841, '0', to_char(current_date, 'YYYYMMDD'), '08:10:00', 2001, '1', '1', 1, 1, 1, 2001, 701, '陈医生'),
    (9844, '000000009844', 9844, '0', to_char(current_date, 'YYYYMMDD'), '08:30:00', 2002, '1', '1', 1, 1, 1, 2002, 702, '林医生');
-- deposits in cash, transfer and by bank card, one refund that the total ignores, and the balance
insert into SF_BRZHXX (BRID00, JFLBID, ZYE000, XJYE00, ZZYE00, SFDJ00) values (9841, 1, 430.00, 330.00, 100.00, '0');
insert into SF_BRJFB0 (DJH000, XH0000, BRID00, JFLBID, JFJE00, JFRQ00, JFSJ00, ZFFS00, ZFFSMC, JFBZ00, JFCZY0) values
    (9841001, 1, 9841, 1, 300.00, to_char(current_date - 3, 'YYYYMMDD'), '09:00:00', 1, '现金', '0', 1),
    (9841002, 1, 9841, 1, 100.00, to_char(current_date - 2, 'YYYYMMDD'), '09:00:00', 2, '转账', '0', 1),
    (9841003, 1, 9841, 1, 50.00, to_char(current_date - 1, 'YYYYMMDD'), '09:00:00', 8, '银行卡', '0', 1),
    (9841004, 1, 9841, 1, -20.00, to_char(current_date - 1, 'YYYYMMDD'), '10:00:00', 18, '电子钱包', '1', 1);

-- prescriptions of the three windows, all charged under fee document 8000000000041
insert into YF_MZCF00 (CFLSH0, DJH000, BRID00, GHH000, YFBMBH, YSGZH0, SRRQ00, CFLX00, CFZT00, ZYDJS0) values
    (9841101, 8000000000041, 9841, '000000009841', 7101, 701, to_char(current_date, 'YYYYMMDD'), '西药', '1', 0),
    (9841102, 8000000000041, 9841, '000000009841', 7102, 701, to_char(current_date, 'YYYYMMDD'), '中草药', '1', 3),
    (9841103, 8000000000041, 9841, '000000009841', 7103, 701, to_char(current_date, 'YYYYMMDD'), '西药', '1', 0);

-- settlements 9000000000041 (孙一), 42 (walk-in), 43 (refund of part of 41), 44 (钱二, 14 items)
insert into SF_JZB000 (JZDH00, PJH000, BRID00, JZRQ00, JZSJ00, CZY000, JZY000, CXJZDH, HJJE00, ZFJE00, XJFKJE) values
    (9000000000041, 7000000000041, 9841, to_char(current_date, 'YYYYMMDD'), '08:40:00', 1, 1, 0, 162.60, 162.60, 162.60),
    (9000000000042, 7000000000042, 9842, to_char(current_date, 'YYYYMMDD'), '09:15:00', 1, 1, 0, 35.00, 35.00, 35.00),
    (9000000000043, 7000000000043, 9841, to_char(current_date, 'YYYYMMDD'), '11:05:00', 1, 1, 9000000000041, -50.00, -50.00, -50.00),
    (9000000000044, 7000000000044, 9844, to_char(current_date, 'YYYYMMDD'), '09:45:00', 1, 1, 0, 350.00, 350.00, 350.00);
insert into SF_PJSYQK (PJH000, PLBH00, FZPJH0, PJXH00, PJLYID, BRID00, GHH000, BRZJE0, ZFJE00, XJFKJE, ZZFK00, CZY000,
                       CZYXM0, SFDY00, XM0000, XB0000, QYXX00) values
    (7000000000041, 1, 7000000000041, '0999401', 31, 9841, '000000009841', 162.60, 162.60, 112.60, 50.00, 1, '演示收费员', 'Y',
     '孙一', '男', '请到一楼取药'),
    (7000000000042, 1, 7000000000042, '0999402', 31, 9842, '0', 35.00, 35.00, 35.00, 0, 1, '演示收费员', 'Y', '过路客', '女', null),
    (7000000000043, 1, 7000000000043, '0999403', 31, 9841, '000000009841', -50.00, -50.00, -50.00, 0, 1, '演示收费员', 'Y',
     '孙一', '男', null),
    (7000000000044, 1, 7000000000044, '0999404', 31, 9844, '000000009844', 350.00, 350.00, 350.00, 0, 1, '演示收费员', 'Y',
     '钱二', '女', null);

insert into SF_BRFY00 (DJH000, BRID00, JZDH00, MZID00, HJJE00, MZH000, JFLBID, CZRQ00, XM0000, CZY000) values
    (8000000000041, 9841, 9000000000041, 9841, 162.60, '000000009841', 0, to_char(current_date, 'YYYYMMDD'), '孙一', 1),
    (8000000000042, 9842, 9000000000042, 0, 35.00, '0', 0, to_char(current_date, 'YYYYMMDD'), '过路客', 1),
    (8000000000043, 9841, 9000000000043, 9841, -50.00, '000000009841', 0, to_char(current_date, 'YYYYMMDD'), '孙一', 1),
    (8000000000044, 9844, 9000000000044, 9844, 350.00, '000000009844', 0, to_char(current_date, 'YYYYMMDD'), '钱二', 1);
insert into SF_FYMX00 (DJH000, XH0000, XMBH00, XMMC00, XMDW00, XMDJ00, XMSL00, HJJE00, ZFBL00, ZFJE00, FPXMID, YDJLX0, YDJH00) values
    (8000000000041, 1, 50001, '阿莫西林胶囊', '盒', 12.50, 2, 25.00, 1, 25.00, 11, '0', 9841101),
    (8000000000041, 2, 50002, '布洛芬缓释胶囊', '盒', 18.60, 1, 18.60, 1, 18.60, 11, '0', 9841101),
    (8000000000041, 3, 50101, '黄芪', '克', 0.12, 150, 18.00, 1, 18.00, 12, '0', 9841102),
    (8000000000041, 4, 50102, '当归', '克', 0.20, 90, 18.00, 1, 18.00, 12, '0', 9841102),
    (8000000000041, 5, 50003, '头孢克肟分散片', '盒', 28.00, 1, 28.00, 1, 28.00, 11, '0', 9841103),
    (8000000000041, 6, 1007, '血常规', '次', 15.00, 1, 15.00, 1, 15.00, 13, null, null),
    (8000000000041, 7, 1008, '胸部正位片', '次', 40.00, 1, 40.00, 1, 40.00, 13, null, null),
    (8000000000042, 1, 1007, '血常规', '次', 15.00, 1, 15.00, 1, 15.00, 13, null, null),
    (8000000000042, 2, 1009, '尿常规', '次', 20.00, 1, 20.00, 1, 20.00, 13, null, null),
    (8000000000043, 1, 1008, '胸部正位片', '次', 40.00, -1, -40.00, 1, -40.00, 13, null, null),
    (8000000000043, 2, 1010, '静脉采血', '次', 10.00, -1, -10.00, 1, -10.00, 13, null, null);
-- 钱二: fourteen items of as many invoice items
insert into SF_FYMX00 (DJH000, XH0000, XMBH00, XMMC00, XMDW00, XMDJ00, XMSL00, HJJE00, ZFBL00, ZFJE00, FPXMID)
select 8000000000044, n, 1100 + n, concat('检查项目', n::text), '次', 10 + 2 * n, 1, 10 + 2 * n, 1, 10 + 2 * n, 13
  from generate_series(1, 14) n;

-- the settlements' lines by invoice item and the invoices' lines, which the statement lists
insert into SF_JZMX00 (JZDH00, XH0000, XMBH00, XMMC00, XMJE00, ZFBL00) values
    (9000000000041, 1, 1, '西药费', 71.60, 1), (9000000000041, 2, 3, '中药费', 36.00, 1),
    (9000000000041, 3, 4, '检查费', 55.00, 1),
    (9000000000042, 1, 4, '检查费', 35.00, 1),
    (9000000000043, 1, 4, '检查费', -50.00, 1);
insert into SF_JZMX00 (JZDH00, XH0000, XMBH00, XMMC00, XMJE00, ZFBL00)
select 9000000000044, n, n, (array['西药费','中成药','中药费','检查费','治疗费','放射费','手术费','化验费','输氧费',
                                   '诊察费','观察床','材料费','护理费','输血费'])[n], 10 + 2 * n, 1
  from generate_series(1, 14) n;
insert into SF_PJSYMX (PJH000, XMBH00, XMMC00, XMJE00, ZFBL00)
select j.PJH000, m.XMBH00, m.XMMC00, m.XMJE00, m.ZFBL00
  from SF_JZMX00 m join SF_JZB000 j on j.JZDH00 = m.JZDH00
 where m.JZDH00 between 9000000000041 and 9000000000044;

-- the papers written by hand above carry what a writer's papers carry
call kv_pj_complete_papers();
