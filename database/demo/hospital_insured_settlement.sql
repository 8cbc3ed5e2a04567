-- F4 门诊病人费用结算 of an insured account patient: 孔十 (citizen card PTYBPT000000975101, insured
-- card YB0009751 of the city centre) has 300.00 of prepayment and three fees kept on his account
-- from today's visit (a CT scan, a blood test, a liver panel: 293.00). His visit is not yet
-- registered with the centre, so the settlement registers the day first, then sends the request to
-- the insurance simulator; the account pays only what the scheme leaves to him.
insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, FBBH00, YBLB00, YBID00, YBKH00, YBBRLB, BRZTQK) values
    (9751, 'MZ0000009751', '孔十', '男', '19680304', 3, 'A', '440100000741', 'YB0009751', 'B', '在职');
insert into IC_YHXX00 (ICKH00, ICKNBH, KMH000, KLDH00, ZT0000, BRID00, ICKLB0, YWCZ00) values
    ('PTYBPT000000975101', 'PTYBPT000000975101', 'PT975101', 'SLE4442', '1', 9751, '0', '0');
insert into SF_BRZHXX (BRID00, JFLBID, ZYE000, XJYE00, ZZYE00, SFDJ00, KHRQ00) values
    (9751, 1, 300.00, 300.00, 0, '0', to_char(current_date - 20, 'YYYYMMDD'));
insert into SF_BRJFB0 (DJH000, XH0000, BRID00, JFLBID, JFJE00, JFRQ00, JFSJ00, ZFFS00, ZFFSMC, JFBZ00, JFCZY0, CZYXM0, PJXH00)
values (nextval('SQ_SF_BRJFB0_DJH000'), 1, 9751, 1, 300.00, to_char(current_date - 20, 'YYYYMMDD'), '09:30:00', 1, '现金',
        '0', 1, '演示收费员', '0');
insert into SF_BRXXB0 (GHID00, GHH000, BRID00, LBBH00, GHRQ00, GHSJ00, GHKS00, GHLB00, THBZ00, GHYXTS, FBBH00, GHY000,
                       JZKS00, JZYS00, JZYSXM, YBGHH0, BXLB00) values
    (9751, '000000009751', 9751, '1', to_char(current_date, 'YYYYMMDD'), '08:50:00', 2001, '1', '1', 1, 3, 1, 2001, 701,
     '陈医生', '0', '普通');
insert into SF_BRFY00 (DJH000, BRID00, JZDH00, MZID00, HJJE00, MZH000, JFLBID, CZRQ00, CZSJ00, XM0000, BRFB00, JFLBMC,
                       CZY000, CZYXM0, CZYKS0) values
    (9751001, 9751, 0, 9751, 230.00, '000000009751', 1, to_char(current_date, 'YYYYMMDD'), '09:12:00', '孔十', 3,
     '门诊预交金', 1, '演示收费员', 2001),
    (9751002, 9751, 0, 9751, 63.00, '000000009751', 1, to_char(current_date, 'YYYYMMDD'), '09:20:00', '孔十', 3,
     '门诊预交金', 1, '演示收费员', 2001);
insert into SF_FYMX00 (DJH000, XMBH00, HJJE00, XH0000, XMMC00, XMDW00, XMDJ00, XMSL00, ZFJE00, ZFBL00, FPXMID) values
    (9751001, 1004, 230.00, 1, '头颅CT平扫', '次', 230, 1, 230.00, 0, 13),
    (9751002, 1007, 15.00, 1, '血常规', '次', 15, 1, 15.00, 0, 15),
    (9751002, 1009, 48.00, 2, '肝功能', '次', 48, 1, 48.00, 0, 15);
