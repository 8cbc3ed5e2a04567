-- Patients to try the registration window with:
--   1000001002601  郑公医, public care (公医, certificate GY0001) with two registrations today: the
--                  daily limit of two public-care registrations (SF_GYBRDTGHXDCS) refuses a third
--   1000001002602  冯密码, card password 1234, a prepayment balance of 120.00
--   MZ0000002603   褚公费, fee class 公费 without a card: type the record number on the card-holder
--                  tab (XT_BRBYKFB 2)
--   MZ0000002604   卫新芳, a return patient with a public-care certificate not in the accounts
-- Put a card number into build/bin/ICK_SIM.ini (cardno=) to read it, or type it into "就诊卡(&K)".
insert into BM_GYZHB0 (GYZHID, GFZH00, DWMC00) values
    (1, 'GY0001', '示范市财政局'),
    (2, 'GY0002', '示范市教育局'),
    (3, 'GY0003', '示范市第三中学');

insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, FBBH00, YBLB00, BRGFZH, BRZJBH, BRZJLX, BRJTDZ,
                       BRDH00, BRZY00, TYDWMC, BRHYZK, BRLX00) values
    (2601, 'MZ0000002601', '郑公医', '男', '19560314', 4, '0', 'GY0001', '440100195603140015', '身份证',
     '示范市东城区', '13800002601', '离退休', '示范市财政局', '已婚', '复诊'),
    (2602, 'MZ0000002602', '冯密码', '女', '19830627', 1, '0', null, '440100198306270028', '身份证',
     '示范市西城区', '13800002602', '干部', '示范机械厂', '已婚', '复诊'),
    (2603, 'MZ0000002603', '褚公费', '男', '19700101', 2, '0', 'GF2603', null, null,
     '示范市南山路', '13800002603', '干部', '示范中学', '已婚', '复诊'),
    (2604, 'MZ0000002604', '卫新芳', '女', '19920909', 4, '0', 'GY9999', null, null,
     '示范市北湖街道', '13800002604', '学生', null, '未婚', '复诊');

-- The card password is kept in the scrambled form the card windows write (shipped key).
insert into IC_YHXX00 (ICKH00, ICKNBH, KMH000, KLDH00, ZT0000, BRID00, YGBH00, ICKLB0, YWCZ00, ICKMM0) values
    ('1000001002601', '1000001002601', 'M002601', 'SLE4442', '1', 2601, null, '0', '0', null),
    ('1000001002602', '1000001002602', 'M002602', 'SLE4442', '1', 2602, null, '0', '0', 'lppW2W');

insert into SF_BRZHXX (BRID00, JFLBID, ZYE000, SFDJ00) values (2602, 1, 120.00, '0');

-- 郑公医's two public-care registrations of the day the database was made.
insert into SF_BRXXB0 (GHID00, GHH000, BRID00, LBBH00, GHRQ00, GHKS00, JZYSXM, THBZ00, FBBH00) values
    (2601, '000000002601', 2601, '1', to_char(current_date, 'YYYYMMDD'), 2101, '张伟', '1', 4),
    (2602, '000000002602', 2601, '1', to_char(current_date, 'YYYYMMDD'), 2102, '李娜', '1', 4);

-- Free registration ("*" in the doctor field) with YJ_XMZJYSWSSKS "Y" lists the staff holding rights
-- in the registration's department: the demo doctors in their own.
insert into XT_YHBMQX (YGBH00, XTDM00, BMBH00, PLXH00)
select y.YGBH00, '4', y.BMBH00, 1 from BM_YGBM00 y
 where y.YGBH00 between 201 and 206
   and not exists (select 1 from XT_YHBMQX q where q.YGBH00 = y.YGBH00 and q.XTDM00 = '4' and q.BMBH00 = y.BMBH00);

insert into XT_XTCS00 (NAME00, VALUE0, SYXT00, BZ0000)
select v.name, v.value, '4', v.note
  from (values ('SF_GYBRDTGHXDCS', '2', '演示：公医病人每天限挂两次'),
               ('XT_BRBYKFB', '2', '演示：公费病人按病历号挂号')) as v(name, value, note)
 where not exists (select 1 from XT_XTCS00 where NAME00 = v.name);
