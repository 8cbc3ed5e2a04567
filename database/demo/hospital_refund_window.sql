-- The refund window (门诊费用退款处理, F7): 何退款's visit of today with a settlement of the demo
-- cashier (two reversal prescriptions against one prescription, a reversal order, fee lines among
-- them a reduction line, one not charged at the cashier and one refunded already; its paper was
-- reprinted), a settlement of another cashier and one already handed in; 邹医保's insured visit;
-- and the lines of the charge without registration that the search finds by invoice 98106001.

insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, FBBH00, YBLB00, YBID00, YBKH00) values
    (9771, 'MZ0000009771', '何退款', '女', '19790402', 1, '0', '0', '0'),
    (9772, 'MZ0000009772', '邹医保', '男', '19660718', 3, 'A', 'YB0009772', 'K0009772');

insert into SF_BRXXB0 (GHID00, GHH000, BRID00, LBBH00, GHRQ00, GHSJ00, GHKS00, GHLB00, THBZ00, GHYXTS, FBBH00, GHY000,
                       JZKS00, JZYS00, JZYSXM, YBGHH0) values
    (9771, '000000009771', 9771, '0', to_char(current_date, 'YYYYMMDD'), '08:10:00', 2001, '1', '1', 3, 1, 1, 2001, 701, '陈医生', null),
    (9772, '000000009772', 9772, '0', to_char(current_date, 'YYYYMMDD'), '08:30:00', 2001, '1', '1', 3, 3, 1, 2001, 701, '陈医生', 'YBGH9772');

-- The settlements: 9770601 the demo cashier's (its paper 98776001 reprinted as 98776011),
-- 9770602 the approver's, 9770603 the demo cashier's but handed in, 9770604 the insured one.
insert into sf_jzb000 (JZDH00, PJH000, BRID00, MZID00, JZRQ00, JZSJ00, CZY000, JZY000, CZYXM0, HJJE00, ZFJE00, YBDJH0) values
    (9770601, 98776001, 9771, 9771, to_char(current_date, 'YYYYMMDD'), '09:00:00', 1, 1, '演示收费员', 66.00, 66.00, '0'),
    (9770602, 98776002, 9771, 9771, to_char(current_date, 'YYYYMMDD'), '09:20:00', 2, 2, '演示审核员', 8.00, 8.00, '0'),
    (9770603, 98776003, 9771, 9771, to_char(current_date, 'YYYYMMDD'), '09:40:00', 1, 1, '演示收费员', 10.00, 10.00, '0'),
    (9770604, 98776004, 9772, 9772, to_char(current_date, 'YYYYMMDD'), '10:00:00', 1, 1, '演示收费员', 30.00, 6.00, 'YBDJ9772');
insert into sf_jzmx00 (JZDH00, XH0000, XMMC00, XMJE00) values
    (9770601, 1, '西药费', 25.00), (9770601, 2, '化验费', 15.00), (9770601, 3, '治疗费', 26.00),
    (9770602, 1, '治疗费', 8.00), (9770603, 1, '治疗费', 10.00), (9770604, 1, '检查费', 30.00),
    (9810601, 1, '西药费', 12.50);
insert into SF_PJSYQK (PJH000, PLBH00, FZPJH0, PJXH00, BRID00, GHH000, BRZJE0, ZFJE00, XJFKJE, CZY000, CZYXM0, PJZT00,
                       NEWPJH, JKDID0, XM0000) values
    (98776001, 1, 98776001, 'A0098776001', 9771, '000000009771', 66.00, 66.00, 66.00, 1, '演示收费员', '1', 98776011, 0, '何退款'),
    (98776011, 1, 98776011, 'A0098776011', 9771, '000000009771', 66.00, 66.00, 66.00, 1, '演示收费员', '0', null, 0, '何退款'),
    (98776002, 1, 98776002, 'A0098776002', 9771, '000000009771', 8.00, 8.00, 8.00, 2, '演示审核员', '0', null, 0, '何退款'),
    (98776003, 1, 98776003, 'A0098776003', 9771, '000000009771', 10.00, 10.00, 10.00, 1, '演示收费员', '0', null, 9770001, '何退款'),
    (98776004, 1, 98776004, 'A0098776004', 9772, '000000009772', 30.00, 6.00, 6.00, 1, '演示收费员', '0', null, 0, '邹医保'),
    (98106001, 1, 98106001, 'A0098106001', 9811, '0', 12.50, 12.50, 12.50, 1, '演示收费员', '0', null, 0, '周一');

insert into SF_BRFY00 (DJH000, BRID00, JZDH00, MZID00, HJJE00, MZH000, JFLBID, CZRQ00, CZSJ00, XM0000, CZY000, YBDJH0) values
    (9770501, 9771, 9770601, 9771, 66.00, '000000009771', 0, to_char(current_date, 'YYYYMMDD'), '08:50:00', '何退款', 1, '0'),
    (9770502, 9771, 9770602, 9771, 8.00, '000000009771', 0, to_char(current_date, 'YYYYMMDD'), '09:15:00', '何退款', 2, '0'),
    (9770503, 9771, 9770603, 9771, 10.00, '000000009771', 0, to_char(current_date, 'YYYYMMDD'), '09:35:00', '何退款', 1, '0'),
    (9770504, 9772, 9770604, 9772, 30.00, '000000009772', 0, to_char(current_date, 'YYYYMMDD'), '09:55:00', '邹医保', 1, 'YBDJ9772');
insert into SF_FYMX00 (MXID00, DJH000, XMBH00, HJJE00, XH0000, XMMC00, XMDW00, XMDJ00, XMSL00, ZFJE00, CXBZ00, SFYDJ0, JMBZ00, FPXMID) values
    (9770701, 9770501, 50001, 25.00, 1, '阿莫西林胶囊', '盒', 12.5, 2, 25.00, 'Z', '1', '0', 11),
    (9770702, 9770501, 1007, 15.00, 2, '血常规', '次', 15, 1, 15.00, 'Z', '1', '0', 15),
    (9770703, 9770501, 1010, 28.00, 3, '静脉注射', '次', 28, 1, 28.00, 'Z', '1', '0', 16),
    (9770704, 9770501, 1010, -2.00, 4, '静脉注射(减免)', '次', -2, 1, -2.00, 'Z', '1', '3', 16),
    (9770705, 9770501, 1011, 3.00, 5, '护士站材料费', '次', 3, 1, 3.00, 'Z', '0', '0', 16),
    (9770706, 9770501, 1012, -3.00, 6, '换药(已退)', '次', -3, 1, -3.00, 'F', '1', '0', 16),
    (9770707, 9770502, 1012, 8.00, 1, '换药', '次', 8, 1, 8.00, 'Z', '1', '0', 16),
    (9770708, 9770503, 1010, 10.00, 1, '肌肉注射', '次', 10, 1, 10.00, 'Z', '1', '0', 16),
    (9770709, 9770504, 1002, 30.00, 1, '心电图', '次', 30, 1, 6.00, 'Z', '1', '0', 13),
    (9770710, 9810501, 50001, 12.50, 1, '阿莫西林胶囊', '盒', 12.5, 1, 12.50, 'Z', '1', '0', 11);

-- The prescription charged on 9770501 and the pharmacy's two reversals of it (one box each).
insert into YF_MZCF00 (CFLSH0, DJH000, BRID00, GHH000, YFBMBH, YSGZH0, SRRQ00, SRSJ00, CFLX00, CFZT00, BCCFH0) values
    (9770101, 9770501, 9771, '000000009771', 7101, 701, to_char(current_date, 'YYYYMMDD'), '08:20:00', '西药', '1', null),
    (9770102, 0, 9771, '000000009771', 7101, 701, to_char(current_date, 'YYYYMMDD'), '10:05:00', '西药', '0', 9770101),
    (9770103, 0, 9771, '000000009771', 7101, 701, to_char(current_date, 'YYYYMMDD'), '10:06:00', '西药', '0', 9770101);
insert into YF_MZCFMX (CFID00, CFLSH0, YPNM00, YPMC00, YPGG00, CFDW00, LSDJ00, ypzsl0, FPXMID) values
    (9770201, 9770101, 50001, '阿莫西林胶囊', '0.25g*24', '盒', 12.5, 2, 11),
    (9770202, 9770102, 50001, '阿莫西林胶囊', '0.25g*24', '盒', 12.5, -1, 11),
    (9770203, 9770103, 50001, '阿莫西林胶囊', '0.25g*24', '盒', 12.5, -1, 11);
-- The blood count charged on 9770501 and its reversal order.
insert into YJ_YW0000 (YJDJH0, YJFZH0, BRID00, ZYHGHH, ZLXMJC, KDRQ00, KDSJ00, KDYS00, KDKS00, YJKS00, CXDJH0, SFDJH0, XMZT00) values
    (9770301, 9770300, 9771, '000000009771', '血常规', to_char(current_date, 'YYYYMMDD'), '08:25:00', 701, 2001, 3002, null, 9770501, '1'),
    (9770302, 9770300, 9771, '000000009771', '血常规(冲)', to_char(current_date, 'YYYYMMDD'), '10:10:00', 701, 2001, 3002, 9770301, 0, '1');
insert into YJ_YWMX00 (ID0000, YJDJH0, SFDM00, XMDJ00, XMSL00) values
    (9770401, 9770301, 1007, 15, 1),
    (9770402, 9770302, 1007, 15, -1);

-- the papers written by hand above carry what a writer's papers carry
call kv_pj_complete_papers();
