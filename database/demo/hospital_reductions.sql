-- Reductions and their approvals: 减免演示 (card 1000001988101) has unsettled fees of today's visit
-- (a line untouched, one reduced, one discounted, a negative correction) and unbilled orders of
-- the same visit, two of them reduced already; 医保减免 (card 1000001988201, fee class 3) is listed
-- only for discounts. The reduction items carry the approved reductions per invoice item;
-- "项目总额减免费" takes a reduction by total. 演示审核员 approves; he has taken 10.00 off the
-- examination fees of the booked visit already (a reduction line and its journal row).

insert into BM_YYSFXM (SFXMID, XMMC00, SFJE00, BH0000, DW0000, PYSM00, MZFPID, FLAG00) values
    (8850, '项目总额减免费', 0, 'JM8850', '次', 'XMZEJMF', 19, '1'),
    (8851, '检查费减免', 0, 'JM8851', '次', 'JCFJM', 13, '1'),
    (8852, '化验费减免', 0, 'JM8852', '次', 'HYFJM', 15, '1'),
    (8853, '治疗费减免', 0, 'JM8853', '次', 'ZLFJM', 16, '1');
insert into bm_jmxmsx (XMBH00, FPXMID, jmyxsx) values (8851, 13, 1), (8852, 15, 2), (8853, 16, 3);
-- what an order line of these items may be reduced by at most
update BM_YYSFXM set JMJE00 = 30 where SFXMID = 1003;
update BM_YYSFXM set JMJE00 = 10 where SFXMID = 1007;
update BM_YYSFXM set JMJE00 = 6 where SFXMID = 1016;

insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, FBBH00, YBLB00, BRZJBH) values
    (9881, 'MZ0000009881', '减免演示', '男', '19660315', 1, '0', null),
    (9882, 'MZ0000009882', '医保减免', '女', '19720808', 3, '0', null);
insert into IC_YHXX00 (ICKH00, ICKNBH, KMH000, KLDH00, ZT0000, BRID00, ICKLB0, YWCZ00) values
    ('1000001988101', '1000001988101', 'M988101', 'SLE4442', '1', 9881, '0', '0'),
    ('1000001988201', '1000001988201', 'M988201', 'SLE4442', '1', 9882, '0', '0');

insert into SF_BRXXB0 (GHID00, GHH000, BRID00, LBBH00, GHRQ00, GHSJ00, GHKS00, GHLB00, THBZ00, GHYXTS, FBBH00, GHY000,
                       JZKS00, JZYS00, JZYSXM) values
    (9881, '000000009881', 9881, '1', to_char(current_date, 'YYYYMMDD'), '08:10:00', 2001, '1', '1', 3, 1, 1, 2001, 701, '陈医生'),
    (9882, '000000009882', 9882, '1', to_char(current_date, 'YYYYMMDD'), '08:15:00', 2001, '1', '1', 3, 3, 1, 2001, 701, '陈医生');

insert into SF_BRFY00 (DJH000, BRID00, JZDH00, MZID00, HJJE00, MZH000, JFLBID, CZRQ00, XM0000, BRFB00, JFLBMC, CZY000,
                       CZYXM0, CZYKS0, CZSJ00) values
    (8800000009881, 9881, 0, 9881, 152.00, '000000009881', 1, to_char(current_date, 'YYYYMMDD'), '减免演示', 1,
     '门诊预交金', 1, '演示收费员', 1001, '08:30:00'),
    (8800000009882, 9882, 0, 9882, 45.00, '000000009882', 1, to_char(current_date, 'YYYYMMDD'), '医保减免', 3,
     '门诊预交金', 1, '演示收费员', 1001, '08:35:00');
insert into SF_FYMX00 (DJH000, XH0000, XMBH00, XMMC00, XMDW00, XMDJ00, XMSL00, HJJE00, ZFBL00, ZFJE00, JZJE00, FPXMID,
                       KDKS00, KDYS00, JMBZ00, JMJE00, JMSHR0, JMYY00, JMRQ00) values
    (8800000009881, 1, 1001, '胸部正位片', '次', 45, 1, 45.00, 1, 45.00, 0, 13, 2001, 701, '0', 0, null, null, null),
    (8800000009881, 2, 1003, '腹部B超', '次', 80, 1, 80.00, 1, 80.00, 0, 13, 2001, 701, '0', 0, null, null, null),
    (8800000009881, 3, 1007, '血常规', '次', 15, 1, 15.00, 1, 10.00, 0, 15, 2001, 701, '1', 5.00, '演示审核员',
     '家庭困难', to_char(current_date, 'YYYYMMDD')),
    (8800000009881, 4, 1016, '静脉输液', '次', 6, 4, 24.00, 1, 20.00, 0, 16, 2001, 701, '2', 4.00, null, '优惠',
     to_char(current_date, 'YYYYMMDD')),
    (8800000009881, 5, 1015, '肌肉注射', '次', 2, -1, -2.00, 1, -2.00, 0, 16, 2001, 701, '0', 0, null, null, null),
    (8800000009882, 1, 1001, '胸部正位片', '次', 45, 1, 45.00, 0.2, 9.00, 36.00, 13, 2001, 701, '0', 0, null, null, null);
insert into SF_FYMX00 (DJH000, XH0000, XMBH00, XMMC00, XMDJ00, XMSL00, HJJE00, ZFBL00, ZFJE00, JZJE00, GFJE00, FPXMID,
                       JMBZ00, JMSHR0, JMRQ00, JMCZY0) values
    (8800000009881, 6, 8851, '检查费减免', -10.00, 1, -10.00, 1, -10.00, 0, 0, 13, '3', '演示审核员',
     to_char(current_date, 'YYYYMMDD'), 2);
insert into SF_JMSPJL (BRID00, MZID00, CZLX00, FPXMID, XMBH00, YDJID0, JE0000, CZY000, CZYXM0, CZYKS0, CZSJ00) values
    (9881, 9881, '1', 13, 8851, null, 10.00, 2, '演示审核员', 1001, sysdate());

insert into YJ_YW0000 (YJDJH0, YJFZH0, BRID00, ZYHGHH, ZLXMJC, KDRQ00, KDSJ00, KDYS00, KDKS00, YJKS00) values
    (9881301, 9881300, 9881, '000000009881', 'B超', to_char(current_date, 'YYYYMMDD'), '08:20:00', 701, 2001, 3001),
    (9881302, 9881300, 9881, '000000009881', '血常规', to_char(current_date, 'YYYYMMDD'), '08:20:00', 701, 2001, 3002);
-- the blood count is reduced by 5.00 (price 10 of 15), the drips by 2.00 (2 x 5 of 2 x 6)
insert into YJ_YWMX00 (ID0000, YJDJH0, SFDM00, XMDJ00, XMSL00, JMJE00) values
    (9881401, 9881301, 1003, 80, 1, 0),
    (9881402, 9881302, 1007, 10, 1, 5.00),
    (9881403, 9881302, 1016, 5, 2, 2.00);

-- the supervisor's group (staff_login.sql) holds the approvals
insert into XT_ZBQX00 (ZBDM00, XTDM00, MKDM00) values
    ('SHY', '4', '4065'), ('SHY', '4', '4066'), ('SHY', '4', '4087'), ('SHY', '4', '4088'), ('SHY', '4', '4089');
