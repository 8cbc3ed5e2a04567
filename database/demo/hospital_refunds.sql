-- 门诊费用退款处理 (F7), 退款(&Q): settlements of today to refund in part, each paid another way.
-- 钱退款 (card 1000007000791) paid 50.00 in cash; 孙刷卡 (card 1000007000792) paid 50.00 by bank
-- card 6222020000000792; 严预交 (card 1000007000793) settled 40.00 from her prepayment account
-- (140.00 paid in, 100.00 left); 孙八 paid 30.00 from the e-wallet of his social-security card
-- YB880011 (visit 000000009794). Each settlement has a 治疗费 line to refund. 医退款 (card
-- 1000007000795, insured card YB0009795 of the city centre, visit 000000009795 registered with the
-- centre today as GH0009795) settled 100.00 through the insurance (document DJ9795): 70.00 from
-- the fund, 10.00 from his personal account, 20.00 in cash; a refund of his blood test reverses
-- the scheme's charge and charges the 静脉注射 again.
insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, FBBH00, YBLB00, YBID00, YBKH00, YBBRLB, BRZTQK) values
    (9791, 'MZ0000009791', '钱退款', '男', '19750305', 1, '0', null, '0', null, '普通'),
    (9792, 'MZ0000009792', '孙刷卡', '女', '19820611', 1, '0', null, '0', null, '普通'),
    (9793, 'MZ0000009793', '严预交', '女', '19690920', 1, '0', null, '0', null, '普通');
insert into IC_YHXX00 (ICKH00, ICKNBH, KMH000, KLDH00, ZT0000, BRID00, ICKLB0, YWCZ00)
select '100000700079' || (v.id - 9790), '100000700079' || (v.id - 9790), 'M00' || v.id, 'SLE4442', '1', v.id, '0', '0'
  from (values (9791), (9792), (9793)) as v(id);
insert into SF_BRXXB0 (GHID00, GHH000, BRID00, LBBH00, GHRQ00, GHSJ00, GHKS00, GHLB00, THBZ00, GHYXTS, FBBH00, GHY000,
                       JZKS00, JZYS00, JZYSXM)
select v.id, '00000000' || v.id, v.brid, '1', to_char(current_date, 'YYYYMMDD'), '08:10:00', 2001, '1', '1', 1, 1, 1,
       2001, 701, '陈医生'
  from (values (9791, 9791), (9792, 9792), (9793, 9793), (9794, 6)) as v(id, brid);

-- 严预交's account: 140.00 paid in, 40.00 taken by the settlement
insert into SF_BRZHXX (BRID00, JFLBID, ZYE000, XJYE00, ZZYE00, SFDJ00, KHRQ00) values
    (9793, 1, 100.00, 100.00, 0, '0', to_char(current_date - 10, 'YYYYMMDD'));

insert into SF_BRFY00 (DJH000, BRID00, JZDH00, MZID00, HJJE00, MZH000, JFLBID, CZRQ00, CZSJ00, XM0000, BRFB00, JFLBMC,
                       CZY000, CZYXM0, CZYKS0, YBDJH0)
select v.djh, v.brid, v.jzdh, v.mzid, v.total, '00000000' || v.mzid, 0, to_char(current_date, 'YYYYMMDD'), '08:30:00',
       v.xm, 1, '现金', 1, '演示收费员', 2001, '0'
  from (values (9791001, 9791, 97911, 9791, 50.00, '钱退款'), (9792001, 9792, 97921, 9792, 50.00, '孙刷卡'),
               (9793001, 9793, 97931, 9793, 40.00, '严预交'), (9794001, 6, 97941, 9794, 30.00, '孙八'))
       as v(djh, brid, jzdh, mzid, total, xm);
insert into SF_FYMX00 (MXID00, DJH000, XMBH00, HJJE00, XH0000, XMMC00, XMDW00, XMDJ00, XMSL00, ZFJE00, CXBZ00, SFYDJ0,
                       JMBZ00, FPXMID, SFYBXM) values
    (9791011, 9791001, 1010, 30.00, 1, '静脉注射', '次', 30, 1, 30.00, 'Z', '1', '0', 16, 'N'),
    (9791012, 9791001, 1007, 20.00, 2, '血常规', '次', 20, 1, 20.00, 'Z', '1', '0', 15, 'N'),
    (9792011, 9792001, 1010, 30.00, 1, '静脉注射', '次', 30, 1, 30.00, 'Z', '1', '0', 16, 'N'),
    (9792012, 9792001, 1007, 20.00, 2, '血常规', '次', 20, 1, 20.00, 'Z', '1', '0', 15, 'N'),
    (9793011, 9793001, 1010, 30.00, 1, '静脉注射', '次', 30, 1, 30.00, 'Z', '1', '0', 16, 'N'),
    (9793012, 9793001, 1008, 10.00, 2, '尿常规', '次', 10, 1, 10.00, 'Z', '1', '0', 15, 'N'),
    (9794011, 9794001, 1010, 20.00, 1, '静脉注射', '次', 20, 1, 20.00, 'Z', '1', '0', 16, 'N'),
    (9794012, 9794001, 1008, 10.00, 2, '尿常规', '次', 10, 1, 10.00, 'Z', '1', '0', 15, 'N');

insert into SF_JZB000 (JZDH00, PJH000, MZID00, BRID00, JZRQ00, JZSJ00, CZY000, JZY000, CZYXM0, CXJZDH, YBDJH0, HJJE00,
                       FBBH00, YBLB00, ZFJE00, JFDJH0, JZJE00, GFJE00, XJFKJE, TCJJZF, GRZHZF, JFLBMC, SFYB00)
select v.jzdh, v.jzdh, v.mzid, v.brid, to_char(current_date, 'YYYYMMDD'), '08:31:00', 1, 1, '演示收费员', 0, '0', v.total,
       1, null, v.total, v.jzdh, 0, 0, v.total, 0, 0, v.jflbmc, 'N'
  from (values (97911, 9791, 9791, 50.00, '现金'), (97921, 9792, 9792, 50.00, '现金'),
               (97931, 9793, 9793, 40.00, '门诊预交金'), (97941, 6, 9794, 30.00, '现金'))
       as v(jzdh, brid, mzid, total, jflbmc);
insert into SF_JZMX00 (JZDH00, XH0000, XMMC00, XMJE00, ZFBL00, XMBH00) values
    (97911, 1, '化验费', 20.00, 1, 15), (97911, 2, '治疗费', 30.00, 1, 16),
    (97921, 1, '化验费', 20.00, 1, 15), (97921, 2, '治疗费', 30.00, 1, 16),
    (97931, 1, '化验费', 10.00, 1, 15), (97931, 2, '治疗费', 30.00, 1, 16),
    (97941, 1, '化验费', 10.00, 1, 15), (97941, 2, '治疗费', 20.00, 1, 16);
insert into SF_PJSYQK (PJH000, PLBH00, XJJE00, FZPJH0, PJXH00, BRID00, GHH000, BRZJE0, ZFJE00, XJFKJE, CZY000, CZYXM0,
                       PJZT00, XM0000, XB0000, XSRQ00, PLMC00)
select v.jzdh, 1, v.total, v.jzdh, 'R00' || v.jzdh, v.brid, '00000000' || v.mzid, v.total, v.total, v.total, 1,
       '演示收费员', '0', v.xm, v.xb, to_char(current_date, 'YYYYMMDD'), '门诊发票'
  from (values (97911, 9791, 9791, 50.00, '钱退款', '男'), (97921, 9792, 9792, 50.00, '孙刷卡', '女'),
               (97931, 9793, 9793, 40.00, '严预交', '女'), (97941, 6, 9794, 30.00, '孙八', '男'))
       as v(jzdh, brid, mzid, total, xm, xb);
insert into SF_PJSYMX (PJH000, XMBH00, XMMC00, XMJE00, ZFBL00)
select JZDH00, XMBH00, XMMC00, XMJE00, ZFBL00 from SF_JZMX00 where JZDH00 in (97911, 97921, 97931, 97941);

-- how each was paid: cash, bank card, the prepayment account (its line and the account's movement),
-- the e-wallet
insert into SF_BRJFB0 (DJH000, XH0000, BRID00, JFLBID, JFJE00, JFRQ00, JFSJ00, ZFFS00, ZFFSMC, JFBZ00, JFCZY0, CZYXM0,
                       PJH000, PLBH00, JZDH00, WBHLMC, ZPZH00, ZPKHYH, ZFDJBZ) values
    (97911, 1, 9791, 0, 50.00, to_char(current_date, 'YYYYMMDD'), '08:31:00', 1, '现金', '0', 1, '演示收费员', '97911', 1,
     97911, '人民币', null, null, '1'),
    (97921, 1, 9792, 0, 50.00, to_char(current_date, 'YYYYMMDD'), '08:31:00', 8, '银行卡', '0', 1, '演示收费员', '97921', 1,
     97921, '工商银行', '6222020000000792', '工商银行', '1'),
    (97931, 1, 9793, 0, 40.00, to_char(current_date, 'YYYYMMDD'), '08:31:00', 19, '预交金', '0', 1, '演示收费员', '97931',
     1, 97931, null, null, null, '1'),
    (97932, 1, 9793, 1, -40.00, to_char(current_date, 'YYYYMMDD'), '08:31:00', 19, '预交金', '5', 1, '演示收费员', '97931',
     null, 97931, null, null, null, null),
    (97933, 1, 9793, 1, 140.00, to_char(current_date - 10, 'YYYYMMDD'), '09:00:00', 1, '现金', '0', 1, '演示收费员', null,
     null, 0, null, null, null, null),
    (97941, 1, 6, 0, 30.00, to_char(current_date, 'YYYYMMDD'), '08:31:00', 18, '电子钱包', '0', 1, '演示收费员', '97941', 1,
     97941, null, null, null, '1');

-- 医退款: the insured settlement
insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, FBBH00, YBLB00, YBID00, YBKH00, YBBRLB, BRZTQK) values
    (9795, 'MZ0000009795', '医退款', '男', '19720815', 3, 'A', '440100000795', 'YB0009795', 'B', '在职');
insert into IC_YHXX00 (ICKH00, ICKNBH, KMH000, KLDH00, ZT0000, BRID00, ICKLB0, YWCZ00) values
    ('1000007000795', '1000007000795', 'M009795', 'SLE4442', '1', 9795, '0', '0');
insert into SF_BRXXB0 (GHID00, GHH000, BRID00, LBBH00, GHRQ00, GHSJ00, GHKS00, GHLB00, THBZ00, GHYXTS, FBBH00, GHY000,
                       JZKS00, JZYS00, JZYSXM, YBGHH0, BXLB00) values
    (9795, '000000009795', 9795, '1', to_char(current_date, 'YYYYMMDD'), '08:10:00', 2001, '1', '1', 1, 3, 1, 2001, 701,
     '陈医生', 'GH0009795', '普通');
insert into SF_BRFY00 (DJH000, BRID00, JZDH00, MZID00, HJJE00, MZH000, JFLBID, CZRQ00, CZSJ00, XM0000, BRFB00, JFLBMC,
                       CZY000, CZYXM0, CZYKS0, YBDJH0) values
    (9795001, 9795, 97951, 9795, 100.00, '000000009795', 0, to_char(current_date, 'YYYYMMDD'), '08:30:00', '医退款', 3,
     '现金', 1, '演示收费员', 2001, 'DJ9795');
insert into SF_FYMX00 (MXID00, DJH000, XMBH00, HJJE00, XH0000, XMMC00, XMDW00, XMDJ00, XMSL00, ZFJE00, CXBZ00, SFYDJ0,
                       JMBZ00, FPXMID, SFYBXM, ZFBL00) values
    (9795011, 9795001, 1010, 60.00, 1, '静脉注射', '次', 30, 2, 60.00, 'Z', '1', '0', 16, 'Y', 0),
    (9795012, 9795001, 1007, 40.00, 2, '血常规', '次', 20, 2, 40.00, 'Z', '1', '0', 15, 'Y', 0);
insert into SF_JZB000 (JZDH00, PJH000, MZID00, BRID00, JZRQ00, JZSJ00, CZY000, JZY000, CZYXM0, CXJZDH, YBDJH0, HJJE00,
                       FBBH00, YBLB00, ZFJE00, JFDJH0, JZJE00, GFJE00, XJFKJE, TCJJZF, GRZHZF, JFLBMC, SFYB00) values
    (97951, 97951, 9795, 9795, to_char(current_date, 'YYYYMMDD'), '08:31:00', 1, 1, '演示收费员', 0, 'DJ9795', 100.00, 3,
     'A', 20.00, 97951, 0, 0, 20.00, 70.00, 10.00, '现金', 'Y');
insert into SF_JZMX00 (JZDH00, XH0000, XMMC00, XMJE00, ZFBL00, XMBH00) values
    (97951, 1, '化验费', 40.00, 0, 15), (97951, 2, '治疗费', 60.00, 0, 16);
insert into SF_PJSYQK (PJH000, PLBH00, XJJE00, FZPJH0, PJXH00, BRID00, GHH000, BRZJE0, ZFJE00, XJFKJE, TCJJZF, GRZHZF,
                       CZY000, CZYXM0, PJZT00, XM0000, XB0000, XSRQ00, PLMC00) values
    (97951, 1, 20.00, 97951, 'R0097951', 9795, '000000009795', 100.00, 20.00, 20.00, 70.00, 10.00, 1, '演示收费员', '0',
     '医退款', '男', to_char(current_date, 'YYYYMMDD'), '门诊发票');
insert into SF_PJSYMX (PJH000, XMBH00, XMMC00, XMJE00, ZFBL00)
select JZDH00, XMBH00, XMMC00, XMJE00, ZFBL00 from SF_JZMX00 where JZDH00 = 97951;
insert into SF_BRJFB0 (DJH000, XH0000, BRID00, JFLBID, JFJE00, JFRQ00, JFSJ00, ZFFS00, ZFFSMC, JFBZ00, JFCZY0, CZYXM0,
                       PJH000, PLBH00, JZDH00, WBHLMC, ZFDJBZ) values
    (97951, 1, 9795, 0, 20.00, to_char(current_date, 'YYYYMMDD'), '08:31:00', 1, '现金', '0', 1, '演示收费员', '97951', 1,
     97951, '人民币', '1'),
    (97952, 1, 9795, 0, 70.00, to_char(current_date, 'YYYYMMDD'), '08:31:00', 2, '医保统筹', '0', 1, '演示收费员', '97951',
     null, 97951, null, null),
    (97953, 1, 9795, 0, 10.00, to_char(current_date, 'YYYYMMDD'), '08:31:00', 2, '医保个人账户', '0', 1, '演示收费员',
     '97951', null, 97951, null, null);

-- the papers written by hand above carry what a writer's papers carry
call kv_pj_complete_papers();
