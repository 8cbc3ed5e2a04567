-- 门诊病人取消结算: four settlements of today to undo. 冯一 (card 1000007000471) paid 25.00 in
-- cash and took his printed invoice home; 杨二 (card 1000007000472) settled 40.00 from her
-- prepayment account (100.00 paid in, 60.00 left; the blood test was booked under the placeholder
-- date, which the cancellation gives back), invoice not printed; 钟三 (card 1000007000473) is
-- insured: 50.00 settled through the scheme (document DJDEMO0047: fund 30.00, personal account
-- 5.00, cash 15.00), which the cancellation reverses at the interface simulator; 秦四 (card
-- 1000007000474) was settled by 演示挂号员, so DEMO may not cancel it.
insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, FBBH00, YBLB00, YBID00, YBKH00, YBBRLB, BRZTQK) values
    (9471, 'MZ0000009471', '冯一', '男', '19700102', 1, '0', null, '0', null, '普通'),
    (9472, 'MZ0000009472', '杨二', '女', '19830404', 1, '0', null, '0', null, '普通'),
    (9473, 'MZ0000009473', '钟三', '男', '19580707', 3, 'A', 'Y0009473', 'YB0009473', '1', '医保在职'),
    (9474, 'MZ0000009474', '秦四', '女', '19911111', 1, '0', null, '0', null, '普通');
insert into IC_YHXX00 (ICKH00, ICKNBH, KMH000, KLDH00, ZT0000, BRID00, ICKLB0, YWCZ00)
select '100000700047' || (v.id - 9470), '100000700047' || (v.id - 9470), 'M00' || v.id, 'SLE4442', '1', v.id, '0', '0'
  from (values (9471), (9472), (9473), (9474)) as v(id);
insert into SF_BRXXB0 (GHID00, GHH000, BRID00, LBBH00, GHRQ00, GHSJ00, GHKS00, GHLB00, THBZ00, GHYXTS, FBBH00, GHY000,
                       JZKS00, JZYS00, JZYSXM)
select v.id, '00000000' || v.id, v.id, '1', to_char(current_date, 'YYYYMMDD'), '08:10:00', 2001, '1', '1', 1, v.fb, 1,
       2001, 701, '陈医生'
  from (values (9471, 1), (9472, 1), (9473, 3), (9474, 1)) as v(id, fb);

-- 杨二's account: 100.00 paid in, 40.00 taken by the settlement
insert into SF_BRZHXX (BRID00, JFLBID, ZYE000, XJYE00, ZZYE00, SFDJ00, KHRQ00) values
    (9472, 1, 60.00, 60.00, 0, '0', to_char(current_date - 20, 'YYYYMMDD'));

-- the fee documents, settled
insert into SF_BRFY00 (DJH000, BRID00, JZDH00, MZID00, HJJE00, MZH000, JFLBID, CZRQ00, CZSJ00, XM0000, BRFB00, JFLBMC,
                       CZY000, CZYXM0, CZYKS0, YBDJH0, JSQRQ0) values
    (9471001, 9471, 94711, 9471, 25.00, '000000009471', 0, to_char(current_date, 'YYYYMMDD'), '08:30:00', '冯一', 1,
     '现金', 1, '演示收费员', 2001, '0', null),
    (9472001, 9472, 94721, 9472, 25.00, '000000009472', 1, to_char(current_date, 'YYYYMMDD'), '08:35:00', '杨二', 1,
     '门诊预交金', 1, '演示收费员', 2001, '0', null),
    (9472002, 9472, 94721, 9472, 15.00, '000000009472', 1, to_char(current_date, 'YYYYMMDD'), '08:36:00', '杨二', 1,
     '门诊预交金', 1, '演示收费员', 2001, '0', '19990101'),
    (9473001, 9473, 94731, 9473, 50.00, '000000009473', 0, to_char(current_date, 'YYYYMMDD'), '08:40:00', '钟三', 3,
     '现金', 1, '演示收费员', 2001, 'DJDEMO0047', null),
    (9474001, 9474, 94741, 9474, 30.00, '000000009474', 0, to_char(current_date, 'YYYYMMDD'), '08:45:00', '秦四', 1,
     '现金', 3, '演示挂号员', 2001, '0', null);
insert into SF_FYMX00 (DJH000, XMBH00, HJJE00, XH0000, XMMC00, XMDW00, XMDJ00, XMSL00, ZFJE00, FPXMID, SFYBXM) values
    (9471001, 1007, 15.00, 1, '血常规', '次', 15, 1, 15.00, 15, 'N'),
    (9471001, 1008, 10.00, 2, '尿常规', '次', 10, 1, 10.00, 15, 'N'),
    (9472001, 1002, 25.00, 1, '心电图', '次', 25, 1, 25.00, 13, 'N'),
    (9472002, 1007, 15.00, 1, '血常规', '次', 15, 1, 15.00, 15, 'N'),
    (9473001, 1001, 45.00, 1, '胸部正位片', '次', 45, 1, 10.00, 13, 'Y'),
    (9473001, 1009, 5.00, 2, '挂号诊查', '次', 5, 1, 5.00, 13, 'N'),
    (9474001, 1002, 30.00, 1, '心电图加做', '次', 30, 1, 30.00, 13, 'N');

-- the settlements, their lines and invoices (serials outside the demo cashier's book)
insert into SF_JZB000 (JZDH00, PJH000, MZID00, BRID00, JZRQ00, JZSJ00, CZY000, JZY000, CZYXM0, CXJZDH, YBDJH0, HJJE00,
                       FBBH00, YBLB00, ZFJE00, JFDJH0, JZJE00, GFJE00, XJFKJE, TCJJZF, GRZHZF, JFLBMC, SFYB00) values
    (94711, 94711, 9471, 9471, to_char(current_date, 'YYYYMMDD'), '08:31:00', 1, 1, '演示收费员', 0, '0', 25.00, 1, null,
     25.00, 94711, 0, 0, 25.00, 0, 0, '现金', 'N'),
    (94721, 94721, 9472, 9472, to_char(current_date, 'YYYYMMDD'), '08:37:00', 1, 1, '演示收费员', 0, '0', 40.00, 1, null,
     40.00, 94721, 0, 0, 40.00, 0, 0, '门诊预交金', 'N'),
    (94731, 94731, 9473, 9473, to_char(current_date, 'YYYYMMDD'), '08:41:00', 1, 1, '演示收费员', 0, 'DJDEMO0047', 50.00, 3,
     'A', 15.00, 94731, 0, 0, 15.00, 30.00, 5.00, '现金', 'Y'),
    (94741, 94741, 9474, 9474, to_char(current_date, 'YYYYMMDD'), '08:46:00', 3, 3, '演示挂号员', 0, '0', 30.00, 1, null,
     30.00, 94741, 0, 0, 30.00, 0, 0, '现金', 'N');
insert into SF_JZMX00 (JZDH00, XH0000, XMMC00, XMJE00, ZFBL00, XMBH00) values
    (94711, 1, '化验费', 25.00, 1, 15),
    (94721, 1, '检查费', 25.00, 1, 13), (94721, 2, '化验费', 15.00, 1, 15),
    (94731, 1, '检查费', 50.00, 0.3, 13),
    (94741, 1, '检查费', 30.00, 1, 13);
insert into SF_PJSYQK (PJH000, PLBH00, XJJE00, FZPJH0, PJXH00, BRID00, GHH000, BRZJE0, ZFJE00, JZJE00, GFJE00, GRZHZF,
                       TCJJZF, XJFKJE, CZY000, CZYXM0, XM0000, XB0000, XSRQ00, FPDYRQ, FPDYSJ, PLMC00, SFDY00, YBZHYE)
select v.pjh, 1, v.zf, v.pjh, v.serial, v.id, '00000000' || v.id, v.total, v.zf, 0, 0, v.zh, v.tc, v.zf, v.czy, v.czyxm,
       v.xm, v.xb, to_char(current_date, 'YYYYMMDD'), to_char(current_date, 'YYYYMMDD'), v.at, '门诊发票', v.printed,
       v.balance
  from (values (94711, '0009470001', 9471, 25.00, 25.00, 0, 0, 1, '演示收费员', '冯一', '男', '08:31:00', 'Y', null::numeric),
               (94721, '0009470002', 9472, 40.00, 40.00, 0, 0, 1, '演示收费员', '杨二', '女', '08:37:00', 'N', null),
               (94731, '0009470003', 9473, 50.00, 15.00, 5.00, 30.00, 1, '演示收费员', '钟三', '男', '08:41:00', 'Y', 120.00),
               (94741, '0009470004', 9474, 30.00, 30.00, 0, 0, 3, '演示挂号员', '秦四', '女', '08:46:00', 'Y', null))
       as v(pjh, serial, id, total, zf, zh, tc, czy, czyxm, xm, xb, at, printed, balance);
insert into SF_PJSYMX (PJH000, XMBH00, XMMC00, XMJE00, ZFBL00)
select JZDH00, XMBH00, XMMC00, XMJE00, ZFBL00 from SF_JZMX00 where JZDH00 in (94711, 94721, 94731, 94741);

-- how they were paid: cash; the account (its movement beside the payment line); the scheme's parts
insert into SF_BRJFB0 (DJH000, XH0000, BRID00, JFLBID, JFJE00, JFRQ00, JFSJ00, ZFFS00, ZFFSMC, JFBZ00, JFCZY0, CZYXM0,
                       JZDH00, PJH000, PJXH00, PLBH00, ZFDJBZ)
select v.djh, v.xh, v.id, v.lb, v.je, v.rq, v.sj, v.fs, v.fsmc, v.bz, v.czy, v.czyxm, v.jzdh, v.pjh, v.serial, v.plbh, v.zfdj
  from (values
    (94711, 1, 9471, 0, 25.00, to_char(current_date, 'YYYYMMDD'), '08:31:00', 1, '现金', '0', 1, '演示收费员', 94711, '94711', '0009470001', 1, '1'),
    (94720, 1, 9472, 1, 100.00, to_char(current_date - 20, 'YYYYMMDD'), '09:00:00', 1, '现金', '0', 1, '演示收费员', 0, null, '0', null, null),
    (94721, 1, 9472, 0, 40.00, to_char(current_date, 'YYYYMMDD'), '08:37:00', 19, '预交金', '0', 1, '演示收费员', 94721, '94721', '0009470002', 1, '1'),
    (94722, 1, 9472, 1, -40.00, to_char(current_date, 'YYYYMMDD'), '08:37:00', 19, '预交金', '5', 1, '演示收费员', 94721, '94721', '0009470002', null, null),
    (94731, 1, 9473, 0, 15.00, to_char(current_date, 'YYYYMMDD'), '08:41:00', 1, '现金', '0', 1, '演示收费员', 94731, '94731', '0009470003', 1, '1'),
    (94732, 1, 9473, 0, 30.00, to_char(current_date, 'YYYYMMDD'), '08:41:00', 2, '医保统筹', '0', 1, '演示收费员', 94731, '94731', null, null, null),
    (94733, 1, 9473, 0, 5.00, to_char(current_date, 'YYYYMMDD'), '08:41:00', 2, '医保个人账户', '0', 1, '演示收费员', 94731, '94731', null, null, null),
    (94741, 1, 9474, 0, 30.00, to_char(current_date, 'YYYYMMDD'), '08:46:00', 1, '现金', '0', 3, '演示挂号员', 94741, '94741', '0009470004', 1, '1'))
    as v(djh, xh, id, lb, je, rq, sj, fs, fsmc, bz, czy, czyxm, jzdh, pjh, serial, plbh, zfdj);
