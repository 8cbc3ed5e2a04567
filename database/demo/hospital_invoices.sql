-- Invoice books of the demo cashiers and one settled invoice for each case the invoice layouts
-- know: cash, on account, insured, refund, health check, five and twelve items, zero total; the
-- visits and settlements are of the day the demo is made.
insert into BM_PJLXB0 (PLBH00, PLMC00) values (1, '门诊发票') on conflict do nothing;
insert into BM_PJLYQK (PJLYID, PJLXBM, PJSYR0, SYBZ00, PJDQH0, PJQSH0, PJZZH0) values
    (1, 1, 1, 'Y', '1000010', '1000001', '1000500'),
    (2, 1, 2, 'Y', '2000001', '2000001', '2000500'),
    -- cashier 1's previous book, used up; the reprint, receipt and merge demos hold its papers
    (31, 1, 1, 'N', '0999500', '0999001', '0999500');
-- 普通门诊 (1) comes with the registration demo.
insert into BM_GHLBB0 (LBBH00, LBMC00) values (9, '体检门诊');
insert into BM_TSBZB0 (BH0000, MC0000) values ('M001', '高血压');
update SF_BRXXB0 set GHLB00 = '1' where GHID00 = 1;
-- a patient whose fees go on account
insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, FBBH00, YBLB00) values
    (10, 'MZ0000000010', '冯十二', '女', '19700305', 1, '0');
insert into SF_BRZHXX (BRID00, JFLBID, ZYE000, SFDJ00) values (10, 1, 80.50, '0');
insert into SF_BRXXB0 (GHID00, GHH000, BRID00, LBBH00, GHRQ00, GHKS00, GHLB00, YBGHH0) values
    (101, '000000000101', 1, '1', to_char(current_date, 'YYYYMMDD'), 2001, '1', null),
    (102, '000000000102', 10, '1', to_char(current_date, 'YYYYMMDD'), 2001, '1', null),
    (103, '000000000103', 6, '1', to_char(current_date, 'YYYYMMDD'), 2001, '1', 'YB20261217001'),
    (104, '000000000104', 1, '1', to_char(current_date, 'YYYYMMDD'), 2001, '1', null),
    (105, '000000000105', 2, '1', to_char(current_date, 'YYYYMMDD'), 2001, '9', null),
    (106, '000000000106', 3, '1', to_char(current_date, 'YYYYMMDD'), 2002, '1', null),
    (107, '000000000107', 4, '1', to_char(current_date, 'YYYYMMDD'), 2002, '1', null),
    (108, '000000000108', 7, '1', to_char(current_date, 'YYYYMMDD'), 2001, '1', null);
update BM_BRXXB0 set YBKH00 = 'YB880011' where BRID00 = 6;

-- settlement 9000000000001 .. 08; invoice ids 7000000000001 .. 08; printed serials 1000001 ..
insert into SF_JZB000 (JZDH00, PJH000, BRID00, JZRQ00, JZSJ00, CZY000, CXJZDH) values
    (9000000000001, 7000000000001, 1, to_char(current_date, 'YYYYMMDD'), '09:01:00', 1, 0),
    (9000000000002, 7000000000002, 10, to_char(current_date, 'YYYYMMDD'), '09:05:00', 1, 0),
    (9000000000003, 7000000000003, 6, to_char(current_date, 'YYYYMMDD'), '09:10:00', 1, 0),
    (9000000000004, 7000000000004, 1, to_char(current_date, 'YYYYMMDD'), '09:20:00', 1, 9000000000001),
    (9000000000005, 7000000000005, 2, to_char(current_date, 'YYYYMMDD'), '09:30:00', 1, 0),
    (9000000000006, 7000000000006, 3, to_char(current_date, 'YYYYMMDD'), '09:40:00', 1, 0),
    (9000000000007, 7000000000007, 4, to_char(current_date, 'YYYYMMDD'), '09:50:00', 1, 0),
    (9000000000008, 7000000000008, 7, to_char(current_date, 'YYYYMMDD'), '10:00:00', 1, 0);
insert into SF_PJSYQK (PJH000, FZPJH0, PJXH00, PJLYID, BRID00, GHH000, BRZJE0, ZFJE00, JZJE00, GFJE00,
                       GRZHZF, TCJJZF, SBTCJJ, YBZHYE, XJFKJE, ZZFK00, TSBZBH, CZY000, SFDY00) values
    (7000000000001, 7000000000001, '1000001', 1, 1, '000000000101',  56.50,  56.50,  0, 0,    0,    0, 0, null,  56.50, 0, null, 1, 'Y'),
    (7000000000002, 7000000000002, '1000002', 1, 10, '000000000102',  80.00,  20.00, 60, 0,    0,    0, 0, null,  20.00, 0, null, 1, 'Y'),
    (7000000000003, 7000000000003, '1000003', 1, 6, '000000000103', 120.00,  30.00,  0, 0, 50.00, 40.00, 10.00, 365.20, 30.00, 0, 'M001', 1, 'Y'),
    (7000000000004, 7000000000004, '1000004', 1, 1, '000000000104', -12.50, -12.50,  0, 0,    0,    0, 0, null, -12.50, 0, null, 1, 'Y'),
    (7000000000005, 7000000000005, '1000005', 1, 2, '000000000105', 150.00, 150.00,  0, 0,    0,    0, 0, null, 150.00, 0, null, 1, 'Y'),
    (7000000000006, 7000000000006, '1000006', 1, 3, '000000000106', 107.00, 107.00,  0, 0,    0,    0, 0, null, 107.00, 0, null, 1, 'Y'),
    (7000000000007, 7000000000007, '1000007', 1, 4, '000000000107', 234.00, 234.00,  0, 0,    0,    0, 0, null, 234.00, 0, null, 1, 'Y'),
    (7000000000008, 7000000000008, '1000008', 1, 7, '000000000108',   0.00,   0.00,  0, 0,    0,    0, 0, null,   0.00, 0, null, 1, 'Y');
insert into SF_PJSYMX (PJH000, XMBH00, XMMC00, XMJE00, ZFBL00) values
    (7000000000001, 1, '西药费', 36.50, 1), (7000000000001, 5, '诊察费', 20.00, 1),
    (7000000000002, 1, '西药费', 50.00, 1), (7000000000002, 4, '检查费', 30.00, 1),
    (7000000000003, 1, '西药费', 80.00, 0.25), (7000000000003, 6, '化验费', 40.00, 0.25),
    (7000000000004, 1, '西药费', -12.50, 1),
    (7000000000005, 4, '检查费', 90.00, 1), (7000000000005, 6, '化验费', 60.00, 1),
    (7000000000006, 1, '西药费', 31.00, 1), (7000000000006, 2, '中成药', 22.00, 1),
    (7000000000006, 3, '中药费', 18.00, 1), (7000000000006, 4, '检查费', 16.00, 1),
    (7000000000006, 5, '诊察费', 20.00, 1),
    (7000000000007, 1, '西药费', 10.00, 1), (7000000000007, 2, '中成药', 11.00, 1),
    (7000000000007, 3, '中药费', 12.00, 1), (7000000000007, 4, '检查费', 13.00, 1),
    (7000000000007, 5, '治疗费', 14.00, 1), (7000000000007, 6, '放射费', 15.00, 1),
    (7000000000007, 7, '手术费', 16.00, 1), (7000000000007, 8, '化验费', 17.00, 1),
    (7000000000007, 9, '输氧费', 18.00, 1), (7000000000007, 10, '诊察费', 19.00, 1),
    (7000000000007, 11, '观察床', 20.00, 1), (7000000000007, 12, '材料费', 69.00, 1),
    (7000000000008, 5, '诊察费', 10.00, 1), (7000000000008, 13, '优惠', -10.00, 1);
insert into SF_JZMX00 (JZDH00, XH0000, XMBH00, XMMC00, XMJE00, ZFBL00)
    select q.FZPJH0 + 2000000000000, m.XMBH00, m.XMBH00, m.XMMC00, m.XMJE00, case when m.ZFBL00 = 1 then 0 else m.ZFBL00 end
      from SF_PJSYMX m join SF_PJSYQK q on q.PJH000 = m.PJH000;
insert into SF_BRFY00 (DJH000, BRID00, JZDH00, MZH000, JFLBID, CZRQ00) values
    (8000000000001, 1, 9000000000001, '000000000101', 1, to_char(current_date, 'YYYYMMDD')),
    (8000000000002, 10, 9000000000002, '000000000102', 1, to_char(current_date, 'YYYYMMDD')),
    (8000000000003, 6, 9000000000003, '000000000103', 1, to_char(current_date, 'YYYYMMDD')),
    (8000000000004, 1, 9000000000004, '000000000104', 1, to_char(current_date, 'YYYYMMDD')),
    (8000000000005, 2, 9000000000005, '000000000105', 1, to_char(current_date, 'YYYYMMDD')),
    (8000000000006, 3, 9000000000006, '000000000106', 0, to_char(current_date, 'YYYYMMDD')),
    (8000000000007, 4, 9000000000007, '000000000107', 1, to_char(current_date, 'YYYYMMDD')),
    (8000000000008, 7, 9000000000008, '000000000108', 1, to_char(current_date, 'YYYYMMDD'));

-- A public-medical patient whose invoice states only the self-paid part: the blank-paper copy
-- lists the settlement's fully covered items.
insert into BM_BRFBB0 (FBBH00, FBMC00) values (2, '公费') on conflict do nothing;
insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, FBBH00, YBLB00) values
    (9, 'MZ0000000009', '郑十一', '男', '19600101', 2, '0');
insert into SF_BRXXB0 (GHID00, GHH000, BRID00, LBBH00, GHRQ00, GHKS00, GHLB00) values
    (109, '000000000109', 9, '1', to_char(current_date, 'YYYYMMDD'), 2001, '1');
insert into SF_JZB000 (JZDH00, PJH000, BRID00, JZRQ00, JZSJ00, CZY000, CXJZDH) values
    (9000000000009, 7000000000009, 9, to_char(current_date, 'YYYYMMDD'), '10:10:00', 1, 0);
insert into SF_PJSYQK (PJH000, FZPJH0, PJXH00, PJLYID, BRID00, GHH000, BRZJE0, ZFJE00, JZJE00, XJFKJE, CZY000, SFDY00) values
    (7000000000009, 7000000000009, '1000009', 1, 9, '000000000109', 100.00, 20.00, 80.00, 20.00, 1, 'Y');
insert into SF_PJSYMX (PJH000, XMBH00, XMMC00, XMJE00, ZFBL00) values
    (7000000000009, 1, '西药费', 60.00, 0), (7000000000009, 4, '检查费', 40.00, 0.5);
insert into SF_JZMX00 (JZDH00, XH0000, XMBH00, XMMC00, XMJE00, ZFBL00) values
    (9000000000009, 1, 1, '西药费', 60.00, 0), (9000000000009, 4, 4, '检查费', 40.00, 0.5);
insert into SF_BRFY00 (DJH000, BRID00, JZDH00, MZH000, JFLBID, CZRQ00) values
    (8000000000009, 9, 9000000000009, '000000000109', 1, to_char(current_date, 'YYYYMMDD'));

-- A reprinted invoice: the first paper of settlement 9000000000010 was voided and put out again
-- under a new number; its fee certificate shows the valid one.
insert into SF_JZB000 (JZDH00, PJH000, BRID00, JZRQ00, JZSJ00, CZY000, CXJZDH) values
    (9000000000010, 7000000000010, 1, to_char(current_date, 'YYYYMMDD'), '10:20:00', 1, 0);
insert into SF_PJSYQK (PJH000, FZPJH0, PJXH00, PJLYID, BRID00, GHH000, BRZJE0, ZFJE00, XJFKJE, CZY000, SFDY00, PJZT00) values
    (7000000000010, 7000000000010, '0999002', 31, 1, '000000000101', 45.00, 45.00, 45.00, 1, 'Y', '1'),
    (7000000000011, 7000000000010, '0999003', 31, 1, '000000000101', 45.00, 45.00, 45.00, 1, 'Y', '0');
insert into SF_PJSYMX (PJH000, XMBH00, XMMC00, XMJE00, ZFBL00) values
    (7000000000010, 1, '西药费', 25.00, 1), (7000000000010, 5, '诊察费', 20.00, 1),
    (7000000000011, 1, '西药费', 25.00, 1), (7000000000011, 5, '诊察费', 20.00, 1);
insert into SF_JZMX00 (JZDH00, XH0000, XMBH00, XMMC00, XMJE00, ZFBL00) values
    (9000000000010, 1, 1, '西药费', 25.00, 0), (9000000000010, 5, 5, '诊察费', 20.00, 0);
insert into SF_BRFY00 (DJH000, BRID00, JZDH00, MZH000, JFLBID, CZRQ00) values
    (8000000000010, 1, 9000000000010, '000000000101', 1, to_char(current_date, 'YYYYMMDD'));

-- the papers written by hand above carry what a writer's papers carry
call kv_pj_complete_papers();
