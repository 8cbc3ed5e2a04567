-- The employee scheme's check and disease windows: 林放疗 (番禺医保) has today's visit with a check
-- order (chest film, blood count); 黄门特 has today's visit with a prescription and a blood-sugar
-- order. The scheme's simulator answers both with a 门特 (MT001) and a 放化疗 (MT004) approval, and
-- registers 黄门特 as a referral (its question comes). 腹部B超 (item 1003) has no scheme code: typed
-- into a grid, the submission lists it. The settlement slip's template is the shipped 7302.
insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, FBBH00, YBLB00, BRZJBH, BRJTDZ, BRDH00, BRZTQK, TYDWMC) values
    (9885, 'MZ0000009885', '林放疗', '男', '19680412', 97, 'PY01', '440126196804120051', '番禺区市桥街示范路1号', '020-84000001',
     '在职', '示范市机械厂'),
    (9886, 'MZ0000009886', '黄门特', '女', '19590920', 97, 'PY01', '440126195909200062', '番禺区大石街示范路2号', '020-84000002',
     '退休', '示范市纺织厂');
insert into SF_BRXXB0 (GHID00, GHH000, BRID00, LBBH00, GHRQ00, GHSJ00, GHKS00, GHLB00, THBZ00, GHYXTS, FBBH00, GHY000,
                       JZKS00, JZYS00, JZYSXM) values
    (9885, '000000009885', 9885, '0', to_char(current_date, 'YYYYMMDD'), '08:40:00', 2001, '1', '1', 3, 97, 1, 2001, 701, '陈医生'),
    (9886, '000000009886', 9886, '0', to_char(current_date, 'YYYYMMDD'), '08:50:00', 2001, '1', '1', 3, 97, 1, 2001, 701, '陈医生');

insert into YJ_YW0000 (YJDJH0, YJFZH0, BRID00, ZYHGHH, ZLXMJC, KDRQ00, KDSJ00, KDYS00, KDKS00, YJKS00) values
    (9885301, 9885300, 9885, '000000009885', '胸片', to_char(current_date, 'YYYYMMDD'), '08:45:00', 701, 2001, 3001),
    (9886301, 9886300, 9886, '000000009886', '血糖', to_char(current_date, 'YYYYMMDD'), '08:55:00', 701, 2001, 3002);
insert into YJ_YWMX00 (ID0000, YJDJH0, SFDM00, XMDJ00, XMSL00) values
    (9885401, 9885301, 1001, 45, 1),
    (9885402, 9885301, 1007, 20, 1),
    (9886401, 9886301, 1011, 6, 1);
insert into YF_MZCF00 (CFLSH0, DJH000, BRID00, GHH000, YFBMBH, YSGZH0, SRRQ00, SRSJ00, CFLX00, YPDLBH) values
    (9886101, 0, 9886, '000000009886', 7101, 701, to_char(current_date, 'YYYYMMDD'), '08:52:00', '西药', '0');
insert into YF_MZCFMX (CFID00, CFLSH0, YPNM00, YPMC00, YPGG00, CFDW00, LSDJ00, ypzsl0, FPXMID) values
    (9886201, 9886101, 50003, '二甲双胍片', '0.5g*60', '盒', 23.8, 2, 11);
