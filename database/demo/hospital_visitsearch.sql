-- The visit search (F5): visits over several days, a check-up registration older than the range,
-- a card holder's account visit, a visit made without a clinic, a unit check-up person, an
-- invoice of a document without a registration, and documents to charge by their number.
update XT_XTCS00 set VALUE0 = '9' where NAME00 = 'XT_TJGHLB';
insert into BM_BRFBB0 (FBBH00, FBMC00) values (99, '单位体检') on conflict do nothing;
insert into BM_BMBM00 (BMBH00, BMMC00, YYID00, BMXZ00, PYSM00, FLAG00) values (2099, '挂号科', '001', '1', 'GHK', '0')
    on conflict do nothing;
insert into BM_GHLBB0 (LBBH00, LBMC00, GHQXBZ) values (8, '只挂号', 3) on conflict do nothing;

insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, FBBH00, YBLB00, BRZJBH) values
    (9811, 'MZ0000009811', '周一', '男', '19750612', 1, '0', '440100197506120015'),
    (9812, 'MZ0000009812', '吴二', '女', '19880920', 1, '0', null),
    (9813, 'MZ0000009813', '郑三', '男', '19900101', 99, '0', null),
    (9814, 'MZ0000009814', '王四', '女', '19670304', 1, '0', null),
    (9815, 'MZ0000009815', '冯五', '男', '20010808', 1, '0', null);
insert into IC_YHXX00 (ICKH00, ICKNBH, KMH000, KLDH00, ZT0000, BRID00, ICKLB0, YWCZ00) values
    ('1000007000012', '1000007000012', 'M009812', 'SLE4442', '1', 9812, '0', '0');
insert into SF_BRZHXX (BRID00, JFLBID, ZYE000, XJYE00, ZZYE00, SFDJ00) values (9812, 1, 200.00, 200.00, 0, '0');

insert into SF_BRXXB0 (GHID00, GHH000, BRID00, LBBH00, GHRQ00, GHSJ00, GHKS00, GHLB00, THBZ00, GHYXTS, FBBH00, GHY000,
                       JZKS00, JZYS00, JZYSXM) values
    (9811, '000000009811', 9811, '0', to_char(current_date, 'YYYYMMDD'), '08:05:00', 2001, '1', '1', 3, 1, 1, 2001, 701, '陈医生'),
    (9816, '000000009816', 9811, '0', to_char(current_date - 2, 'YYYYMMDD'), '10:20:00', 2002, '1', '1', 3, 1, 1, 2002, 702, '林医生'),
    (9817, '000000009817', 9811, '0', to_char(current_date - 9, 'YYYYMMDD'), '09:00:00', 2001, '1', '1', 1, 1, 1, 2001, 701, '陈医生'),
    (9812, '000000009812', 9812, '1', to_char(current_date, 'YYYYMMDD'), '08:40:00', 2001, '1', '1', 1, 1, 1, 2001, 701, '陈医生'),
    (9813, '000000009813', 9813, '0', to_char(current_date, 'YYYYMMDD'), '08:45:00', 2001, '1', '1', 1, 99, 1, 2001, 701, '陈医生'),
    (9814, '000000009814', 9814, '0', to_char(current_date - 30, 'YYYYMMDD'), '08:00:00', 2001, '9', '1', 1, 1, 1, 2001, null, null),
    (9815, '000000009815', 9815, '0', to_char(current_date, 'YYYYMMDD'), '09:30:00', 2099, '1', '1', 1, 1, 1, null, null, null),
    (9818, '000000009818', 9815, '0', to_char(current_date, 'YYYYMMDD'), '09:35:00', 2001, '8', '1', 1, 1, 1, 2001, 701, '陈医生');

-- 周一: a prescription and an order of today's visit, to charge from the list or by number.
insert into YF_MZCF00 (CFLSH0, DJH000, BRID00, GHH000, YFBMBH, YSGZH0, SRRQ00, CFLX00) values
    (9810101, 0, 9811, '000000009811', 7101, 701, to_char(current_date, 'YYYYMMDD'), '西药');
insert into YF_MZCFMX (CFID00, CFLSH0, YPNM00, YPMC00, YPGG00, CFDW00, LSDJ00, ypzsl0, FPXMID) values
    (9810201, 9810101, 50001, '阿莫西林胶囊', '0.25g*24', '盒', 12.5, 1, 11);
insert into YJ_YW0000 (YJDJH0, YJFZH0, BRID00, ZYHGHH, ZLXMJC, KDRQ00, KDSJ00, KDYS00, KDKS00, YJKS00) values
    (9810301, 9810300, 9811, '000000009811', '血常规', to_char(current_date, 'YYYYMMDD'), '08:20:00', 701, 2001, 3002);
insert into YJ_YWMX00 (ID0000, YJDJH0, SFDM00, XMDJ00, XMSL00) values (9810401, 9810301, 1007, 15, 1);
-- 吴二: a prescription of her account visit.
insert into YF_MZCF00 (CFLSH0, DJH000, BRID00, GHH000, YFBMBH, YSGZH0, SRRQ00, CFLX00) values
    (9810102, 0, 9812, '000000009812', 7101, 701, to_char(current_date, 'YYYYMMDD'), '西药');
insert into YF_MZCFMX (CFID00, CFLSH0, YPNM00, YPMC00, YPGG00, CFDW00, LSDJ00, ypzsl0, FPXMID) values
    (9810202, 9810102, 50002, '布洛芬缓释胶囊', '0.3g*20', '盒', 18.6, 1, 11);

-- A settled document without a registration, found by its invoice 98106001 in the refund search.
insert into sf_jzb000 (JZDH00, PJH000, BRID00, JZRQ00, JZSJ00, CZY000, HJJE00, ZFJE00) values
    (9810601, 98106001, 9811, to_char(current_date - 1, 'YYYYMMDD'), '15:00:00', 1, 12.50, 12.50);
insert into SF_BRFY00 (DJH000, BRID00, JZDH00, MZID00, HJJE00, MZH000, JFLBID, CZRQ00) values
    (9810501, 9811, 9810601, 0, 12.50, '0', 0, to_char(current_date - 1, 'YYYYMMDD'));
