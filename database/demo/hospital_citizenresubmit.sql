-- Demo rows of 市民卡补提登记: citizen card holders whose records the citizen-card service refused.
-- 欧阳未登 and 欧阳待登 were never registered (SCBZ00 '0'); 欧阳变更 and 欧阳改名 have changes the
-- service did not take (SCBZ00 '3'). The simulated service holds 欧阳变更's record
-- (smk-sim-records.txt), so his change goes through, while 欧阳改名's is refused for want of one.
insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, FBBH00, YBLB00, YBID00, BRZJLX, BRZJBH, BRMZ00,
                       BRGJ00, BRJTDZ, BRYB00, BRDH00, BRLX00, JKRQ00) values
    (9871, 'MZ0000009871', '欧阳未登', '男', '19750312', 1, '0', '0', '身份证', '440100197503120017', '汉族', '中国',
     '示范市中山路1号', '510000', '13800009871', '初诊', '20261201'),
    (9872, 'MZ0000009872', '欧阳待登', '女', '19880720', 1, '0', '0', '身份证', '440100198807200028', '回族', '中国',
     '示范市中山路2号', '510000', '13800009872', '初诊', '20261202'),
    (9873, 'MZ0000009873', '欧阳变更', '男', '19691105', 1, '0', '0', '身份证', '440100196911050036', '汉族', '中国',
     '示范市中山路3号', '510000', '13800009873', '复诊', '20261203'),
    (9874, 'MZ0000009874', '欧阳改名', '女', '19920228', 1, '0', '0', '身份证', '440100199202280047', '汉族', '中国',
     '示范市中山路4号', '510000', '13800009874', '复诊', '20261204');

insert into IC_YHXX00 (ICKH00, ICKNBH, KMH000, KLDH00, ZT0000, BRID00, ICKLB0, ICKJE0, YWCZ00, SCBZ00) values
    ('PTYBPT000000987101', 'PTYBPT000000987101', 'PT987101', 'SLE4442', '1', 9871, '0', 0, '9', '0'),
    ('PTYBPT000000987201', 'PTYBPT000000987201', 'PT987201', 'SLE4442', '1', 9872, '0', 0, '9', '0'),
    ('PTYBPT000000987301', 'PTYBPT000000987301', 'PT987301', 'SLE4442', '1', 9873, '0', 0, '9', '3'),
    ('PTYBPT000000987401', 'PTYBPT000000987401', 'PT987401', 'SLE4442', '1', 9874, '0', 0, '9', '3');

insert into SF_BRZHXX (BRID00, JFLBID, ZYE000, XJYE00, SFDJ00) values
    (9871, 1, 0, 0, '0'), (9872, 1, 0, 0, '0'), (9873, 1, 0, 0, '0'), (9874, 1, 0, 0, '0');
