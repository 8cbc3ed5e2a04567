-- F4 门诊病人费用结算 with an order not carried out and a balance that falls short: 秦十 (card
-- 1000007000756) has 50.00 of prepayment and 80.00 of fees today, an abdominal ultrasound ordered
-- at 内科门诊 for 检验科 (not carried out yet) and a blood sugar test. With SF_SFTSWF "Y" the
-- settlement names the order before it settles; settling leaves 30.00 owed, which the deposit
-- window asks for.
insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, FBBH00, YBLB00, YBID00, YBKH00, YBBRLB, BRZTQK) values
    (9756, 'MZ0000009756', '秦十', '男', '19690305', 1, '0', null, '0', null, '普通');
insert into IC_YHXX00 (ICKH00, ICKNBH, KMH000, KLDH00, ZT0000, BRID00, ICKLB0, YWCZ00) values
    ('1000007000756', '1000007000756', 'M009756', 'SLE4442', '1', 9756, '0', '0');
insert into SF_BRZHXX (BRID00, JFLBID, ZYE000, XJYE00, ZZYE00, SFDJ00, KHRQ00) values
    (9756, 1, 50.00, 50.00, 0, '0', to_char(current_date - 5, 'YYYYMMDD'));
insert into SF_BRJFB0 (DJH000, XH0000, BRID00, JFLBID, JFJE00, JFRQ00, JFSJ00, ZFFS00, ZFFSMC, JFBZ00, JFCZY0, CZYXM0, PJXH00)
values (nextval('SQ_SF_BRJFB0_DJH000'), 1, 9756, 1, 50.00, to_char(current_date - 5, 'YYYYMMDD'), '10:00:00', 1, '现金', '0',
        1, '演示收费员', '0');
insert into SF_BRXXB0 (GHID00, GHH000, BRID00, LBBH00, GHRQ00, GHSJ00, GHKS00, GHLB00, THBZ00, GHYXTS, FBBH00, GHY000,
                       JZKS00, JZYS00, JZYSXM) values
    (9756, '000000009756', 9756, '1', to_char(current_date, 'YYYYMMDD'), '08:20:00', 2001, '1', '1', 1, 1, 1, 2001, 701,
     '陈医生');
insert into SF_BRFY00 (DJH000, BRID00, JZDH00, MZID00, HJJE00, MZH000, JFLBID, CZRQ00, CZSJ00, XM0000, BRFB00, JFLBMC,
                       CZY000, CZYXM0, CZYKS0) values
    (9756001, 9756, 0, 9756, 60.00, '000000009756', 1, to_char(current_date, 'YYYYMMDD'), '08:50:00', '秦十', 1,
     '门诊预交金', 1, '演示收费员', 2001),
    (9756002, 9756, 0, 9756, 20.00, '000000009756', 1, to_char(current_date, 'YYYYMMDD'), '08:52:00', '秦十', 1,
     '门诊预交金', 1, '演示收费员', 2001);
insert into SF_FYMX00 (DJH000, XMBH00, HJJE00, XH0000, XMMC00, XMDW00, XMDJ00, XMSL00, ZFJE00, FPXMID) values
    (9756001, 1001, 60.00, 1, '腹部B超', '次', 60, 1, 60.00, 13),
    (9756002, 1011, 20.00, 1, '血糖', '次', 20, 1, 20.00, 15);
-- the ultrasound: its class, the department that carries it out, the order
insert into BM_ZLZD00 (ZLXMID, ZLXMJC, LBBZ00, LBBH00) values (97560, '超声检查', 1, null), (97561, '腹部B超', 0, 97560);
insert into XT_KSZXXM (ZLXMID, ZXKSBH) values (97561, 3002);
insert into YJ_YW0000 (YJDJH0, BRID00, ZYHGHH, MZZYBZ, ZLXMJC, KDRQ00, KDSJ00, KDYS00, KDKS00, YJKS00, SFDJH0, XMZT00, ZLXMID)
values (9756001, 9756, '000000009756', '0', '腹部B超', to_char(current_date, 'YYYYMMDD'), '08:45:00', 701, 2001, 3002, 9756001,
        '1', 97561);
