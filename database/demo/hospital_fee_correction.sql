-- The fee correction (门诊费用更正处理): 孙更正, a card holder on the prepayment account, with a
-- visit of today. Prescription 9491101 is charged on an unsettled document and pharmacy wrote two
-- reversal prescriptions against it; order 9491301 on the same document has a reversal order. The
-- document also holds two lines typed at the cashier (one of them to take back) and one not
-- charged at the cashier. Prescription 9491111 and order 9491311, with reversals of their own, are
-- on a settled document: refunds, not corrections. The approver is DEMOSH (SF_SHRXKHWH).
insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, FBBH00, YBLB00) values
    (9491, 'MZ0000009491', '孙更正', '女', '19781122', 1, '0');
insert into IC_YHXX00 (ICKH00, ICKNBH, KMH000, KLDH00, ZT0000, BRID00, ICKLB0, YWCZ00) values
    ('1000007000491', '1000007000491', 'M009491', 'SLE4442', '1', 9491, '0', '0');
insert into SF_BRZHXX (BRID00, JFLBID, ZYE000, XJYE00, ZZYE00, SFDJ00) values (9491, 1, 500.00, 500.00, 0, '0');
insert into SF_BRXXB0 (GHID00, GHH000, BRID00, LBBH00, GHRQ00, GHSJ00, GHKS00, GHLB00, THBZ00, GHYXTS, FBBH00, GHY000,
                       JZKS00, JZYS00, JZYSXM) values
    (9491, '000000009491', 9491, '1', to_char(current_date, 'YYYYMMDD'), '08:10:00', 2001, '1', '1', 1, 1, 1, 2001, 701, '陈医生');

-- the unsettled document and the settled one
insert into SF_JZB000 (JZDH00, PJH000, BRID00, JZRQ00, JZSJ00, CZY000, HJJE00, ZFJE00) values
    (9491601, 94916001, 9491, to_char(current_date, 'YYYYMMDD'), '09:30:00', 1, 27.50, 27.50);
insert into SF_BRFY00 (DJH000, BRID00, JZDH00, MZID00, HJJE00, MZH000, JFLBID, JFLBMC, CZRQ00, CZSJ00, XM0000, BRFB00,
                       CZY000, CZYXM0) values
    (9491001, 9491, 0, 9491, 91.60, '000000009491', 1, '门诊预交金', to_char(current_date, 'YYYYMMDD'), '08:30:00',
     '孙更正', 1, 1, '演示收费员'),
    (9491002, 9491, 9491601, 9491, 27.50, '000000009491', 1, '门诊预交金', to_char(current_date, 'YYYYMMDD'), '09:00:00',
     '孙更正', 1, 1, '演示收费员');

insert into YF_MZCF00 (CFLSH0, DJH000, BRID00, GHH000, YFBMBH, YSGZH0, SRRQ00, SRSJ00, CFLX00, CFZT00, BCCFH0) values
    (9491101, 9491001, 9491, '000000009491', 7101, 701, to_char(current_date, 'YYYYMMDD'), '08:20:00', '西药', '1', null),
    (9491102, 0, 9491, '000000009491', 7101, 701, to_char(current_date, 'YYYYMMDD'), '10:05:00', '西药', '0', 9491101),
    (9491103, 0, 9491, '000000009491', 7101, 701, to_char(current_date, 'YYYYMMDD'), '10:06:00', '西药', '5', 9491101),
    (9491111, 9491002, 9491, '000000009491', 7101, 701, to_char(current_date, 'YYYYMMDD'), '08:50:00', '西药', '1', null),
    (9491112, 0, 9491, '000000009491', 7101, 701, to_char(current_date, 'YYYYMMDD'), '10:10:00', '西药', '0', 9491111);
insert into YF_MZCFMX (CFID00, CFLSH0, YPNM00, YPMC00, YPGG00, CFDW00, LSDJ00, ypzsl0, FPXMID) values
    (9491201, 9491101, 50001, '阿莫西林胶囊', '0.25g*24', '盒', 12.5, 2, 11),
    (9491202, 9491101, 50002, '布洛芬缓释胶囊', '0.3g*20', '盒', 18.6, 1, 11),
    (9491203, 9491102, 50001, '阿莫西林胶囊', '0.25g*24', '盒', 12.5, -1, 11),
    (9491204, 9491103, 50002, '布洛芬缓释胶囊', '0.3g*20', '盒', 18.6, -1, 11),
    (9491211, 9491111, 50001, '阿莫西林胶囊', '0.25g*24', '盒', 12.5, 1, 11),
    (9491212, 9491112, 50001, '阿莫西林胶囊', '0.25g*24', '盒', 12.5, -1, 11);

insert into YJ_YW0000 (YJDJH0, YJFZH0, BRID00, ZYHGHH, ZLXMJC, KDRQ00, KDSJ00, KDYS00, KDKS00, YJKS00, CXDJH0, SFDJH0) values
    (9491301, 9491300, 9491, '000000009491', '血常规', to_char(current_date, 'YYYYMMDD'), '08:25:00', 701, 2001, 3002, null, 9491001),
    (9491302, 9491300, 9491, '000000009491', '血常规(冲)', to_char(current_date, 'YYYYMMDD'), '10:20:00', 701, 2001, 3002, 9491301, 0),
    (9491311, 9491310, 9491, '000000009491', '尿常规', to_char(current_date, 'YYYYMMDD'), '08:55:00', 701, 2001, 3002, null, 9491002),
    (9491312, 9491310, 9491, '000000009491', '尿常规(冲)', to_char(current_date, 'YYYYMMDD'), '10:25:00', 701, 2001, 3002, 9491311, 0);
insert into YJ_YWMX00 (ID0000, YJDJH0, SFDM00, XMDJ00, XMSL00) values
    (9491401, 9491301, 1007, 15, 1),
    (9491402, 9491302, 1007, 15, -1),
    (9491411, 9491311, 1007, 15, 1),
    (9491412, 9491312, 1007, 15, -1);

-- the documents' lines: the prescription's and the order's, two typed at the cashier (SFYDJ0 '1')
-- and one handed over by another desk (not charged at the cashier)
insert into SF_FYMX00 (MXID00, DJH000, XMBH00, HJJE00, XH0000, ZFBL00, CXBZ00, XMMC00, XMDW00, XMDJ00, XMSL00, ZFJE00,
                       SFYDJ0, FPXMID, YDJLX0, YDJH00, YDJID0) values
    (9491501, 9491001, 50001, 25.00, 1, 1, 'Z', '阿莫西林胶囊', '盒', 12.5, 2, 25.00, '0', 11, '0', 9491101, 9491201),
    (9491502, 9491001, 50002, 18.60, 2, 1, 'Z', '布洛芬缓释胶囊', '盒', 18.6, 1, 18.60, '0', 11, '0', 9491101, 9491202),
    (9491503, 9491001, 1007, 15.00, 3, 1, 'Z', '血常规', '次', 15, 1, 15.00, '0', null, '1', 9491301, 9491401),
    (9491504, 9491001, 1007, 20.00, 4, 1, 'Z', '静脉采血', '次', 10, 2, 20.00, '1', null, null, null, null),
    (9491505, 9491001, 1007, 8.00, 5, 1, 'Z', '一次性注射器', '支', 2, 4, 8.00, '1', null, null, null, null),
    (9491506, 9491001, 1007, 5.00, 6, 1, 'Z', '病历本', '本', 5, 1, 5.00, '0', null, null, null, null),
    (9491511, 9491002, 50001, 12.50, 1, 1, 'Z', '阿莫西林胶囊', '盒', 12.5, 1, 12.50, '0', 11, '0', 9491111, 9491211),
    (9491512, 9491002, 1007, 15.00, 2, 1, 'Z', '尿常规', '次', 15, 1, 15.00, '0', null, '1', 9491311, 9491411);
