-- The fee desk's documents for today: a self-pay patient with a herbal prescription of 3 doses, a
-- western prescription and an order group of two, an insured patient with a mapped prescription,
-- a registration fee kept on account and a prepayment balance, and a prescription whose skin test
-- was allergic.
insert into BM_FPXM00 (FPXMID, XMMC00) values (11, '西药费'), (12, '中草药费'), (13, '检查费'), (14, '挂号费')
    on conflict (FPXMID) do nothing;
insert into BM_BMBM00 (BMBH00, BMMC00, YYID00, BMXZ00, PYSM00, FLAG00) values
    (7101, '门诊西药房', '001', '2', 'MZXYF', '0'),
    (7102, '中药房',     '001', '2', 'ZYF',   '0')
    on conflict (BMBH00) do nothing;
insert into BM_YGBM00 (YGBH00, ZWXM00, BMBH00, CZBZ00, SFYS00) values
    (701, '陈医生', 2001, '1', 'Y'), (702, '林医生', 2002, '1', 'Y')
    on conflict (YGBH00) do nothing;
insert into XT_XTCS00 (NAME00, VALUE0, SYXT00, BZ0000)
select 'YF_ZYJYF_SFDM', '1037', '4', '中药代煎费的收费项目'
 where not exists (select 1 from XT_XTCS00 where NAME00 = 'YF_ZYJYF_SFDM');

insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, FBBH00, YBLB00, YBID00, YBKH00, YBBRLB, BRZTQK) values
    (9701, 'MZ0000009701', '刘一', '男', '19800315', 1, '0', null, '0', null, '普通'),
    (9702, 'MZ0000009702', '黄二', '女', '19620802', 3, 'A', '440100196208020022', 'YB9702', '1', '医保在职'),
    (9703, 'MZ0000009703', '何三', '女', '19991001', 1, '0', null, '0', null, '普通');
update IC_YBBRLB set SFXNH0 = '0', MRZFBL = 0.1 where YBLB00 = 'A' and FBBH00 = 3;
insert into BM_YBBRLB (YBZXLB, YBBRLB, FBBH00, FBMGZ0, SFMLXZ, MZZFSX, BRLBMC) values
  ('A', '1', 3, '990000000000', 1, 0, '在职'),
  ('A', '2', 3, '990000000000', 1, 0, '退休');
insert into SF_BRZHXX (BRID00, JFLBID, ZYE000, XJYE00, ZZYE00, SFDJ00) values
    (9701, 1, 300.00, 300.00, 0, '0'), (9702, 1, 120.00, 100.00, 20.00, '0');
insert into SF_BRXXB0 (GHID00, GHH000, BRID00, LBBH00, GHRQ00, GHKS00, THBZ00) values
    (9701, '000000009701', 9701, '0', to_char(current_date, 'YYYYMMDD'), 2001, '1'),
    (9702, '000000009702', 9702, '1', to_char(current_date, 'YYYYMMDD'), 2001, '1'),
    (9703, '000000009703', 9703, '0', to_char(current_date, 'YYYYMMDD'), 2002, '1');

-- 刘一: the registration fee kept on account in cash, a western and a herbal prescription, two
-- orders of one group.
insert into SF_BRFY00 (DJH000, BRID00, JZDH00, MZID00, HJJE00, MZH000, JFLBID, CZRQ00, GHFYBZ) values
    (7000001, 9701, 0, 9701, 11.00, '000000009701', 0, to_char(current_date, 'YYYYMMDD'), 'Y');
insert into SF_FYMX00 (DJH000, XMBH00, HJJE00, XH0000, ZFBL00, XMMC00, XMDW00, XMDJ00, XMSL00, ZFJE00, KDKS00, KDYS00) values
    (7000001, 9001, 1.00, 1, 1, '挂号费', '次', 1, 1, 1.00, 2001, 701),
    (7000001, 9002, 10.00, 2, 1, '诊查费', '次', 10, 1, 10.00, 2001, 701);
insert into YF_MZCF00 (CFLSH0, DJH000, BRID00, GHH000, YFBMBH, YSGZH0, SRRQ00, CFLX00, ZYDJS0, ZYMRCS) values
    (7000101, 0, 9701, '000000009701', 7101, 701, to_char(current_date, 'YYYYMMDD'), '西药', 0, null),
    (7000102, 0, 9701, '000000009701', 7102, 701, to_char(current_date, 'YYYYMMDD'), '中草药', 3, 2);
insert into YF_MZCFMX (CFID00, CFLSH0, YPNM00, YPMC00, YPGG00, CFDW00, LSDJ00, ypzsl0, FPXMID) values
    (7000201, 7000101, 50001, '阿莫西林胶囊', '0.25g*24', '盒', 12.5, 2, 11),
    (7000202, 7000101, 50002, '布洛芬缓释胶囊', '0.3g*20', '盒', 18.6, 1, 11),
    (7000203, 7000102, 50101, '黄芪', '饮片', 'g', 0.12, 90, 12),
    (7000204, 7000102, 50102, '当归', '饮片', 'g', 0.35, 45, 12);
insert into YJ_YW0000 (YJDJH0, YJFZH0, BRID00, ZYHGHH, ZLXMJC, KDRQ00, KDSJ00, KDYS00, KDKS00, YJKS00) values
    (7000301, 7000300, 9701, '000000009701', '胸片', to_char(current_date, 'YYYYMMDD'), '09:10:00', 701, 2001, 3001),
    (7000302, 7000300, 9701, '000000009701', '血常规', to_char(current_date, 'YYYYMMDD'), '09:10:00', 701, 2001, 3002);
insert into YJ_YWMX00 (ID0000, YJDJH0, SFDM00, XMDJ00, XMSL00) values
    (7000401, 7000301, 1001, 45, 1),
    (7000402, 7000302, 1007, 15, 1),
    (7000403, 7000302, 1040, 10, 1);

-- 黄二: insured, on the prepayment account; her drug maps to an insurance item at 10 %.
insert into YF_MZCF00 (CFLSH0, DJH000, BRID00, GHH000, YFBMBH, YSGZH0, SRRQ00, CFLX00) values
    (7000103, 0, 9702, '000000009702', 7101, 701, to_char(current_date, 'YYYYMMDD'), '西药');
insert into YF_MZCFMX (CFID00, CFLSH0, YPNM00, YPMC00, YPGG00, CFDW00, LSDJ00, ypzsl0, FPXMID) values
    (7000205, 7000103, 50003, '二甲双胍片', '0.5g*60', '盒', 23.8, 2, 11);
insert into BM_YBSFXM (YBZXLB, XMBH00, YBXMMC) values ('A', 'X50003', '盐酸二甲双胍片');
insert into BM_YBSFDY (SFXMID, SFYP00, YBZXLB, DYSFXM, YBXMBH, YBFPXM, YBFPMC, SFYBXM, SFSX00) values
    (50003, 'Y', 'A', null, 'X50003', '11', '西药费', 'Y', '甲');
insert into BM_YBZFBL (SFXMID, SFYP00, FBBH00, YBZXLB, YBBRLB, ZFBL00) values (50003, 'Y', 3, 'A', '1', 0.1);

-- 何三: a prescription whose skin test was allergic.
insert into YF_MZCF00 (CFLSH0, DJH000, BRID00, GHH000, YFBMBH, YSGZH0, SRRQ00, CFLX00) values
    (7000104, 0, 9703, '000000009703', 7101, 702, to_char(current_date, 'YYYYMMDD'), '西药');
insert into YF_MZCFMX (CFID00, CFLSH0, YPNM00, YPMC00, YPGG00, CFDW00, LSDJ00, ypzsl0, FPXMID, PSBZ00) values
    (7000206, 7000104, 50004, '青霉素钠注射液', '80万U', '支', 1.2, 6, 11, '3');
