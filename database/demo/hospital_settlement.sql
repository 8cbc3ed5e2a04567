-- F4 门诊病人费用结算, beside 褚六's account charge: 蒋八 (card 1000007000731) has 200.00 of
-- prepayment and fees kept on his account: a chest X-ray today, a blood test under the placeholder
-- date "19990101" and an ECG of last month marked "999999" on his contract-unit account, which
-- every settlement of his takes; 韩九 (card 1000007000732) has 30.00 and nothing to settle, for a
-- clearing or card return without fees.
insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, FBBH00, YBLB00, YBID00, YBKH00, YBBRLB, BRZTQK) values
    (9731, 'MZ0000009731', '蒋八', '男', '19750612', 1, '0', null, '0', null, '普通'),
    (9732, 'MZ0000009732', '韩九', '女', '19880921', 1, '0', null, '0', null, '普通');
insert into IC_YHXX00 (ICKH00, ICKNBH, KMH000, KLDH00, ZT0000, BRID00, ICKLB0, YWCZ00) values
    ('1000007000731', '1000007000731', 'M009731', 'SLE4442', '1', 9731, '0', '0'),
    ('1000007000732', '1000007000732', 'M009732', 'SLE4442', '1', 9732, '0', '0');
insert into SF_BRZHXX (BRID00, JFLBID, ZYE000, XJYE00, ZZYE00, SFDJ00, KHRQ00) values
    (9731, 1, 200.00, 200.00, 0, '0', to_char(current_date - 40, 'YYYYMMDD')),
    (9731, 4, 0, 0, 0, '0', to_char(current_date - 40, 'YYYYMMDD')),
    (9732, 1, 30.00, 30.00, 0, '0', to_char(current_date - 10, 'YYYYMMDD'));
insert into SF_BRJFB0 (DJH000, XH0000, BRID00, JFLBID, JFJE00, JFRQ00, JFSJ00, ZFFS00, ZFFSMC, JFBZ00, JFCZY0, CZYXM0, PJXH00)
select nextval('SQ_SF_BRJFB0_DJH000'), 1, v.id, 1, v.amount, to_char(current_date - 10, 'YYYYMMDD'), '09:30:00', 1, '现金',
       '0', 1, '演示收费员', '0'
  from (values (9731, 200.00), (9732, 30.00)) as v(id, amount);
insert into SF_BRXXB0 (GHID00, GHH000, BRID00, LBBH00, GHRQ00, GHSJ00, GHKS00, GHLB00, THBZ00, GHYXTS, FBBH00, GHY000,
                       JZKS00, JZYS00, JZYSXM) values
    (9731, '000000009731', 9731, '1', to_char(current_date, 'YYYYMMDD'), '08:40:00', 2001, '1', '1', 1, 1, 1, 2001, 701,
     '陈医生');
insert into SF_BRFY00 (DJH000, BRID00, JZDH00, MZID00, HJJE00, MZH000, JFLBID, CZRQ00, CZSJ00, XM0000, BRFB00, JFLBMC,
                       CZY000, CZYXM0, CZYKS0, CXPJR0) values
    (9731001, 9731, 0, 9731, 45.00, '000000009731', 1, to_char(current_date, 'YYYYMMDD'), '09:02:00', '蒋八', 1,
     '门诊预交金', 1, '演示收费员', 2001, null),
    (9731002, 9731, 0, 9731, 15.00, '000000009731', 1, '19990101', '09:05:00', '蒋八', 1, '门诊预交金', 1, '演示收费员',
     2001, null),
    (9731003, 9731, 0, null, 25.00, '0', 4, to_char(current_date - 30, 'YYYYMMDD'), '10:15:00', '蒋八', 1,
     '特约单位记账', 1, '演示收费员', 2001, '999999');
insert into SF_FYMX00 (DJH000, XMBH00, HJJE00, XH0000, XMMC00, XMDW00, XMDJ00, XMSL00, ZFJE00, FPXMID) values
    (9731001, 1001, 45.00, 1, '胸部正位片', '次', 45, 1, 45.00, 13),
    (9731002, 1007, 15.00, 1, '血常规', '次', 15, 1, 15.00, 15),
    (9731003, 1002, 25.00, 1, '心电图', '次', 25, 1, 25.00, 13);

-- The demo's self-paying patients may return their card at the settlement (the parameter's own
-- row, 'N', is there already).
update XT_XTCS00 set VALUE0 = 'Y' where NAME00 = 'SF_ZFJSSFYXQZHTK';
insert into XT_XTCS00 (NAME00, VALUE0)
select 'SF_ZFJSSFYXQZHTK', 'Y' where not exists (select 1 from XT_XTCS00 where NAME00 = 'SF_ZFJSSFYXQZHTK');
