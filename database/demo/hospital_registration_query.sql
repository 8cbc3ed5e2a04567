-- Registrations of today and yesterday to find, correct and query: 演示挂号员 (GHY) registered
-- most of them, 演示收费员 (DEMO) one of today's. Today: 赵六 cash at 内科门诊, 李四 from her
-- prepayment account at 外科门诊 (her card 1000001000002), 周九 without fee (只挂号), 吴十
-- cash and given back again, 冯十二 cash by DEMO. Yesterday: 赵六 cash, 郑十一 from his prepayment
-- account (no card: the finder asks for one). Each charged registration has its fee document,
-- receipt, settlement and payment line; the receipts' serials lie outside every book.
-- 郑十一 of his own: 钱七 stays a patient without a registration
insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, FBBH00, YBLB00) values
    (48190, 'MZ0000048190', '郑十一', '男', '19790412', 1, '0');
insert into SF_BRZHXX (BRID00, JFLBID, ZYE000, XJYE00, ZZYE00, SFDJ00) values (48190, 1, 40.00, 40.00, 0, '0');
with d(ghid, ghh, brid, lbbh, day, tm, ks, lb, clerk, clerkname, fee, thbz, thtime) as (values
    (48101, '000000048101', 4, '0', current_date, '08:05:12', 2001, '1', 3, '演示挂号员', 6.00, '1', null),
    (48102, '000000048102', 2, '1', current_date, '08:20:40', 2002, '2', 3, '演示挂号员', 11.00, '1', null),
    (48103, '000000048103', 7, '0', current_date, '08:41:03', 2001, '8', 3, '演示挂号员', 0.00, '1', null),
    (48104, '000000048104', 8, '0', current_date, '09:00:27', 2002, '1', 3, '演示挂号员', 6.00, '0', '09:32:10'),
    (48105, '000000048105', 10, '0', current_date, '09:12:55', 2001, '1', 1, '演示收费员', 6.00, '1', null),
    (48106, '000000048106', 4, '0', current_date - 1, '10:02:18', 2001, '1', 3, '演示挂号员', 6.00, '1', null),
    (48107, '000000048107', 48190, '1', current_date - 1, '14:30:05', 2002, '2', 3, '演示挂号员', 11.00, '1', null))
insert into SF_BRXXB0 (GHID00, GHH000, BRID00, LBBH00, GHRQ00, GHSJ00, GHKS00, GHLB00, GHY000, GHYXM0, THBZ00, SFYY00,
                       SFCZ00, SFNLYD, GHYXTS, GHJE00, GHFZJE, FBBH00, HZLB00, GHXZQK, GHDXH0, PJH000,
                       THRQ00, THSJ00, THY000, THYXM0)
select ghid, ghh, brid, lbbh, to_char(day, 'YYYYMMDD'), tm, ks, lb, clerk, clerkname, thbz, 'N',
       case when ghid % 2 = 0 then '1' else '0' end, 'N', 1, fee, fee, 1, '1', 'N', '0',
       case when fee <> 0 then ghid * 100 + 4 end,
       case when thbz = '0' then to_char(day, 'YYYYMMDD') end, thtime, case when thbz = '0' then clerk end,
       case when thbz = '0' then clerkname end
  from d;

-- the fee documents: registration fee 1.00 and consultation 5.00 (10.00 at the specialist's)
insert into SF_BRFY00 (DJH000, BRID00, JZDH00, MZID00, HJJE00, MZH000, JFLBID, CZRQ00, CZSJ00, GHFYBZ, XM0000, BRFB00,
                       JFLBMC, CZY000, CZYXM0)
select r.GHID00 * 100 + 1, r.BRID00, r.GHID00 * 100 + 2, r.GHID00, r.GHJE00, r.GHH000, r.LBBH00::integer, r.GHRQ00,
       r.GHSJ00, 'Y', p.BRXM00, 1, case r.LBBH00 when '1' then '门诊预交金' else '门诊费用' end, r.GHY000, r.GHYXM0
  from SF_BRXXB0 r join BM_BRXXB0 p on p.BRID00 = r.BRID00
 where r.GHID00 between 48101 and 48107 and r.GHJE00 <> 0;
insert into SF_FYMX00 (DJH000, XH0000, XMBH00, XMMC00, HJJE00, ZFBL00, XMDJ00, XMSL00, ZFJE00)
select f.DJH000, x.n, x.item, x.name, x.amount, 1, x.amount, 1, x.amount
  from SF_BRFY00 f
 cross join lateral (values (1, 9001, '挂号费', 1.00), (2, 9002, '诊查费', f.HJJE00 - 1.00)) x(n, item, name, amount)
 where f.MZID00 between 48101 and 48107;
-- 吴十's registration given back: the reversal document and its settlement
insert into SF_BRFY00 (DJH000, BRID00, JZDH00, MZID00, HJJE00, MZH000, JFLBID, CZRQ00, CZSJ00, GHFYBZ, XM0000, BRFB00,
                       JFLBMC, CZY000, CZYXM0)
select f.DJH000 + 10, f.BRID00, f.JZDH00 + 10, f.MZID00, -f.HJJE00, f.MZH000, f.JFLBID, f.CZRQ00, '09:32:10', 'N', f.XM0000,
       f.BRFB00, f.JFLBMC, f.CZY000, f.CZYXM0
  from SF_BRFY00 f where f.MZID00 = 48104;
insert into SF_FYMX00 (DJH000, XH0000, XMBH00, XMMC00, HJJE00, ZFBL00, XMDJ00, XMSL00, ZFJE00, CXBZ00)
select m.DJH000 + 10, m.XH0000, m.XMBH00, m.XMMC00, -m.HJJE00, 1, m.XMDJ00, -1, -m.ZFJE00, 'C'
  from SF_FYMX00 m where m.DJH000 = 4810401;

-- receipts, settlements and payments: cash in cash, an account registration on the account
insert into SF_PJSYQK (PJH000, PLBH00, PLMC00, XJJE00, FZPJH0, PJXH00, BRID00, GHH000, BRZJE0, ZFJE00, JZJE00, ZZJE00,
                       CZY000, CZYXM0, SFDY00, DYRQ00, DYSJ00, XM0000, XB0000, XSRQ00)
select r.PJH000, 1, '门诊发票', case r.LBBH00 when '0' then r.GHJE00 else 0 end, r.PJH000,
       concat('00', r.GHID00::text), r.BRID00, r.GHH000, r.GHJE00,
       case r.LBBH00 when '0' then r.GHJE00 else 0 end, case r.LBBH00 when '0' then 0 else r.GHJE00 end,
       case r.LBBH00 when '0' then 0 else r.GHJE00 end, r.GHY000, r.GHYXM0, 'Y', r.GHRQ00, r.GHSJ00, p.BRXM00, p.BRXB00, r.GHRQ00
  from SF_BRXXB0 r join BM_BRXXB0 p on p.BRID00 = r.BRID00
 where r.GHID00 between 48101 and 48107 and r.PJH000 is not null;
insert into sf_jzb000 (JZDH00, PJH000, MZID00, BRID00, JZRQ00, JZSJ00, CZY000, HJJE00, FBBH00, ZFJE00, JFDJH0, JZJE00,
                       XJFKJE, JFLBMC, CZYXM0, JZY000, CXJZDH)
select f.JZDH00, r.PJH000, r.GHID00, r.BRID00, f.CZRQ00, f.CZSJ00, r.GHY000, f.HJJE00, 1,
       case r.LBBH00 when '0' then f.HJJE00 else 0 end, f.JZDH00 + 1,
       case r.LBBH00 when '0' then 0 else f.HJJE00 end, case r.LBBH00 when '0' then f.HJJE00 else 0 end,
       f.JFLBMC, r.GHYXM0, r.GHY000, case when f.HJJE00 < 0 then f.JZDH00 - 10 else 0 end
  from SF_BRFY00 f join SF_BRXXB0 r on r.GHID00 = f.MZID00
 where f.MZID00 between 48101 and 48107;
insert into SF_BRJFB0 (DJH000, XH0000, BRID00, JFLBID, JFJE00, JFRQ00, JFSJ00, ZFFS00, ZFFSMC, JFBZ00, JFCZY0, CZYXM0,
                       JZDH00, PJXH00, PLBH00)
select j.JFDJH0, 1, j.BRID00, case when j.ZFJE00 <> 0 then 0 else 1 end, case when j.ZFJE00 <> 0 then j.ZFJE00 else j.JZJE00 end,
       j.JZRQ00, j.JZSJ00, case when j.ZFJE00 <> 0 then 1 else 8 end, case when j.ZFJE00 <> 0 then '现金' else '预交金' end,
       '0', j.CZY000, j.CZYXM0, j.JZDH00, '0', 1
  from sf_jzb000 j where j.MZID00 between 48101 and 48107;
