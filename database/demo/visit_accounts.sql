-- The patient search's account, settlement and fee views for 刘一 (9701, from the fee desk's demo):
-- his prepayment account opened four days ago with a deposit and a partial refund, today's
-- unsettled registration fees (hospital_orders.sql), and an earlier visit whose two fee documents
-- of two days were settled in cash on one invoice, the consultation with a reduction.
update SF_BRZHXX set KHRQ00 = to_char(current_date - 4, 'YYYYMMDD'), KHSJ00 = '08:40:12', BJJE00 = 50, TYJE00 = 0
 where BRID00 = 9701 and JFLBID = 1;
update BM_BRXXB0 set CZY000 = 1, BRLXDH = '13800009701', BRHYZK = '已婚' where BRID00 = 9701;
insert into SF_BRJFB0 (DJH000, XH0000, BRID00, JFLBID, JFJE00, JFRQ00, JFSJ00, ZFFS00, ZFFSMC, JFBZ00, JFCZY0, CZYXM0, PJXH00) values
    (nextval('SQ_SF_BRJFB0_DJH000'), 1, 9701, 1, 500.00, to_char(current_date - 4, 'YYYYMMDD'), '08:40:12', 1, '现金', '0', 1, '演示收费员', '0'),
    (nextval('SQ_SF_BRJFB0_DJH000'), 1, 9701, 1, -200.00, to_char(current_date - 1, 'YYYYMMDD'), '16:05:40', 1, '现金', '1', 1, '演示收费员', '0');
update SF_BRFY00 set CZSJ00 = '09:05:00', CZYXM0 = '演示收费员' where DJH000 = 7000001;

insert into SF_BRXXB0 (GHID00, GHH000, BRID00, LBBH00, GHRQ00, GHKS00, THBZ00, GHLB00, GHSJ00) values
    (9704, '000000009704', 9701, '0', to_char(current_date - 3, 'YYYYMMDD'), 2001, '1', '1', '09:02:10');
insert into SF_BRFY00 (DJH000, BRID00, JZDH00, MZID00, HJJE00, MZH000, JFLBID, CZRQ00, CZSJ00, CZYXM0, GHFYBZ) values
    (9701001, 9701, 9701001, 9704, 7.00, '000000009704', 0, to_char(current_date - 3, 'YYYYMMDD'), '09:12:30', '演示收费员', 'Y'),
    (9701002, 9701, 9701001, 9704, 5.00, '000000009704', 0, to_char(current_date - 2, 'YYYYMMDD'), '10:05:00', '演示收费员', 'N');
insert into SF_FYMX00 (DJH000, XH0000, XMBH00, HJJE00, ZFBL00, XMMC00, XMDW00, XMDJ00, XMSL00, ZFJE00, KDKS00, KDYS00) values
    (9701001, 1, 9001, 1.00, 1, '挂号费', '次', 1, 1, 1.00, 2001, 701),
    (9701001, 2, 9002, 5.00, 1, '诊查费', '次', 5, 1, 5.00, 2001, 701),
    (9701001, 3, 9003, 1.00, 1, '病历工本费', '本', 1, 1, 1.00, 2001, 701),
    (9701002, 1, 9002, 5.00, 1, '诊查费', '次', 5, 1, 5.00, 2001, 701);
insert into SF_PJSYQK (PJH000, PLBH00, PLMC00, FZPJH0, PJXH00, BRID00, GHH000, XM0000, XB0000, BRZJE0, ZFJE00, JMJE00,
                       XJJE00, XJFKJE, CZY000, CZYXM0, SFDY00, PJZT00, XSRQ00, DYRQ00, DYSJ00, FPDYRQ, FPDYSJ) values
    (9701001, 1, '门诊发票', 9701001, '0990001', 9701, '000000009704', '刘一', '男', 12.00, 10.00, 2.00,
     10.00, 10.00, 1, '演示收费员', 'Y', '0', to_char(current_date - 2, 'YYYYMMDD'), to_char(current_date - 2, 'YYYYMMDD'), '10:20:31',
     to_char(current_date - 2, 'YYYYMMDD'), '10:20:31');
insert into sf_jzb000 (JZDH00, PJH000, MZID00, BRID00, JZRQ00, JZSJ00, CZY000, HJJE00, FBBH00, ZFJE00) values
    (9701001, 9701001, 9704, 9701, to_char(current_date - 2, 'YYYYMMDD'), '10:20:31', 1, 12.00, 1, 10.00);
insert into sf_jzmx00 (JZDH00, XH0000, XMBH00, XMMC00, XMJE00, ZFBL00, JMJE00, JMYY00, JMSHR0) values
    (9701001, 1, 1, '挂号费', 1.00, 1, 0, null, null),
    (9701001, 2, 2, '诊查费', 10.00, 1, 2.00, '复诊减免', '演示审核员'),
    (9701001, 3, 3, '材料费', 1.00, 1, 0, null, null);
