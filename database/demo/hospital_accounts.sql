-- 门诊病人账户维护 (Ctrl+F2) and 门诊病人清帐退卡: 周十一 (card 1000007000761, no password) has
-- 100.00 cash and 50.00 transfer with a stop limit of 30.00, held back on a clearing; 吴十二 (card
-- 1000007000762) has a stopped account of 20.00, which only a card return closes; 郑十三 (card
-- 1000007000763) has an undispensed prescription of today and an unsettled fee of 12.00, which the
-- open-item checks list; 王十四 holds a card of another hospital (1000007000764).
insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, FBBH00, YBLB00, YBKH00, BRZTQK) values
    (9761, 'MZ0000009761', '周十一', '男', '19700301', 1, '0', '0', '普通'),
    (9762, 'MZ0000009762', '吴十二', '女', '19820716', 1, '0', '0', '普通'),
    (9763, 'MZ0000009763', '郑十三', '男', '19650205', 1, '0', '0', '普通'),
    (9764, 'MZ0000009764', '王十四', '女', '19910111', 1, '0', '0', '普通');
insert into IC_YHXX00 (ICKH00, ICKNBH, KMH000, KLDH00, ZT0000, BRID00, ICKLB0, YWCZ00) values
    ('1000007000761', '1000007000761', 'M009761', 'SLE4442', '1', 9761, '0', '0'),
    ('1000007000762', '1000007000762', 'M009762', 'SLE4442', '1', 9762, '0', '0'),
    ('1000007000763', '1000007000763', 'M009763', 'SLE4442', '1', 9763, '0', '0'),
    ('1000007000764', '1000007000764', 'M009764', 'SLE4442', '1', 9764, '1', '0');
insert into SF_BRZHXX (BRID00, JFLBID, ZYE000, XJYE00, ZZYE00, TYJE00, SFDJ00) values
    (9761, 1, 150.00, 100.00, 50.00, 30.00, '0'),
    (9762, 1, 20.00, 20.00, 0, 0, '2'),
    (9763, 1, 60.00, 60.00, 0, 0, '0'),
    (9764, 1, 10.00, 10.00, 0, 0, '0');
insert into SF_BRJFB0 (DJH000, XH0000, BRID00, JFLBID, JFJE00, JFRQ00, JFSJ00, ZFFS00, ZFFSMC, JFBZ00, JFCZY0, CZYXM0, PJXH00)
select nextval('SQ_SF_BRJFB0_DJH000'), 1, v.id, 1, v.amount, to_char(current_date - 5, 'YYYYMMDD'), '09:30:00', v.method,
       v.name, '0', 1, '演示收费员', '0'
  from (values (9761, 100.00, 1, '现金'), (9761, 50.00, 2, '转账'), (9762, 20.00, 1, '现金'), (9763, 60.00, 1, '现金'),
               (9764, 10.00, 1, '现金')) as v(id, amount, method, name);
insert into SF_BRFY00 (DJH000, BRID00, JZDH00, HJJE00, MZH000, JFLBID, CZRQ00, CZSJ00, XM0000, BRFB00, JFLBMC, CZY000, CZYXM0)
values (9763001, 9763, 0, 12.00, '0', 1, to_char(current_date, 'YYYYMMDD'), '09:10:00', '郑十三', 1, '门诊预交金', 1, '演示收费员');
insert into SF_FYMX00 (DJH000, XMBH00, HJJE00) values (9763001, 1, 12.00);
insert into YF_MZCF00 (CFLSH0, DJH000, BRID00, GHH000, SRRQ00, SRSJ00, CFLX00, CFZT00) values
    (9763101, 9763001, 9763, '0', to_char(current_date, 'YYYYMMDD'), '09:08:00', '西药', '1');

-- Only DEMO and ADMIN change an account's state and limits (账户维护权限); the others edit nothing
-- of it, clear it or return its card.
update XT_XTCS00 set VALUE0 = 'DEMO,ADMIN' where NAME00 = 'SF_ZHWHQX';

-- 门诊预交金担保管理 and 门诊预交金欠费管理: 演示审核员 approves guarantees with the password
-- "1234", 系统管理员 arrears without one; 周十一 had a guarantee of 300.00 that ran out
-- yesterday (the next set-up ends it).
insert into ZY_DBQXB0 (YGBH00, BZ0000, DBKL00)
select YGBH00, '1', 'lppW2W' from BM_YGBM00 where XKH000 = 'DEMOSH'
union all select YGBH00, '2', '' from BM_YGBM00 where XKH000 = 'ADMIN';
insert into SF_BRDB00 (DBID00, BRID00, JFLBID, SSLB00, DBJE00, DBRQ00, DBSJ00, YGXM00, DBJSRQ, DBJSSJ, DBYY00, SFYX00)
values (nextval('SQ_SF_BRDB00_DBID00'), 9761, 1, '1', 300.00, to_char(current_date - 6, 'YYYYMMDD'), '09:00:00', '演示审核员',
        to_char(current_date - 1, 'YYYYMMDD'), '17:00:00', '住院押金未到', 'Y');
update SF_BRZHXX set YXQFJE = 300.00 where BRID00 = 9761 and JFLBID = 1;
