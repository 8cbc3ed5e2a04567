-- The income and registration reports' month: fee items under the demo's accounting items (their
-- four-character codes are the second level), forty patients, and for each of the last thirty days and today forty registrations with
-- their charged and settled fees in the departments of both branches (some of earlier days cancelled, some
-- insured, some from the prepayment account). Page settings for the demo cashier only.
insert into BM_YYSFXM (SFXMID, XMMC00, MZFPID, HSXMBH) values
    (96001, '月报诊查费', 2, 'HS01'), (96002, '月报血常规', 15, 'HS02'), (96003, '月报CT', 47, 'HS06'),
    (96004, '月报换药', 16, 'HS04'), (96005, '月报阿莫西林', 11, 'HS09'), (96006, '月报板蓝根', 12, 'HS11')
    on conflict do nothing;
insert into BM_BMBM00 (BMBH00, BMMC00, YYID00, BH0000, BMXZ00) values (9902, '东院内科', '002', '9902', '1')
    on conflict do nothing;
update BM_BMBM00 set PXXH00 = case BMBH00 when 2101 then 1 when 2102 then 2 when 2201 then 3 when 2202 then 4
                                          when 9902 then 5 end
 where BMBH00 in (2101, 2102, 2201, 2202, 9902);

insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, FBBH00, YBLB00, TYDWID)
select 960000 + i, 'YB' || (960000 + i), '月报病人' || i, case when i % 2 = 0 then '男' else '女' end,
       case i % 4 when 0 then 1 when 1 then 93 when 2 then 6 else 1 end,
       case i % 4 when 1 then '1' else '0' end,
       case when i % 10 = 7 then 1 end
  from generate_series(1, 40) i
on conflict do nothing;

-- day d (0 today, 30 thirty days ago), visit v of the day
create temp table kv_demo_visit as
select d, v, (960000000 + d * 100 + v)::numeric as id, to_char(current_date - d, 'YYYYMMDD') as rq,
       to_char(time '08:00:00' + make_interval(mins => v * 13 + d), 'HH24:MI:SS') as sj,
       (array[2101, 2102, 2201, 2202, 9902])[1 + (v + d) % 5] as ks,
       960000 + 1 + (v * 7 + d) % 40 as brid
  from generate_series(0, 30) d, generate_series(1, 40) v;

insert into SF_BRXXB0 (GHID00, GHH000, BRID00, LBBH00, GHRQ00, GHSJ00, GHKS00, GHLB00, JZYSXM, FBBH00, SFYY00,
                       GHJE00, GHY000, GHYXM0, SFCZ00, HZLB00, SFNLYD, THBZ00, THRQ00, THSJ00, THY000, THYXM0)
select t.id, 'M' || t.id, t.brid, '0', t.rq, t.sj, t.ks, (array['1', '2', '3'])[1 + t.v % 3],
       (array['张伟', '王芳', '李娜'])[1 + t.v % 3], p.FBBH00, 'N',
       (array[5.00, 12.50, 8.00])[1 + t.v % 3], 1, '演示收费员', (t.v % 2)::text,
       case when t.v % 9 = 0 then '2' else '1' end, case when t.v % 11 = 0 then 'Y' else 'N' end,
       case when t.v % 17 = 0 and t.d > 0 then '0' else '1' end,
       case when t.v % 17 = 0 and t.d > 0 then t.rq end, case when t.v % 17 = 0 and t.d > 0 then '16:30:00' end,
       case when t.v % 17 = 0 and t.d > 0 then 1 end, case when t.v % 17 = 0 and t.d > 0 then '演示收费员' end
  from kv_demo_visit t join BM_BRXXB0 p on p.BRID00 = t.brid
on conflict do nothing;

-- one settled fee document per visit that was not cancelled (today's stand): insured (every fourth), from the
-- account (every fifth) or in cash
insert into sf_jzb000 (JZDH00, MZID00, BRID00, JZRQ00, JZSJ00, CZY000, YBDJH0, HJJE00, FBBH00, ZFJE00, TCJJZF, GRZHZF)
select t.id, t.id, t.brid, t.rq, t.sj, 1, case when t.v % 4 = 1 then 'YB' || t.id else '0' end,
       l.total, p.FBBH00,
       case when t.v % 4 = 1 then round(l.total * 0.3, 2) else l.total end,
       case when t.v % 4 = 1 then l.total - round(l.total * 0.3, 2) - round(l.total * 0.1, 2) else 0 end,
       case when t.v % 4 = 1 then round(l.total * 0.1, 2) else 0 end
  from kv_demo_visit t join BM_BRXXB0 p on p.BRID00 = t.brid
  cross join lateral (select 25.00 + (t.v % 5) * 10.35 + (t.d % 3) * 3.10 as total) l
 where t.v % 17 <> 0 or t.d = 0
on conflict do nothing;
insert into SF_BRFY00 (DJH000, BRID00, JZDH00, MZID00, HJJE00, MZH000, JFLBID, CZRQ00, CZSJ00, XM0000, BRFB00,
                       CZY000, CZYXM0)
select t.id, t.brid, t.id, t.id, j.HJJE00, 'M' || t.id, case when t.v % 5 = 2 then 1 else 0 end, t.rq, t.sj,
       p.BRXM00, p.FBBH00, 1, '演示收费员'
  from kv_demo_visit t join sf_jzb000 j on j.JZDH00 = t.id join BM_BRXXB0 p on p.BRID00 = t.brid
on conflict do nothing;
-- three lines: the consultation, one examination or treatment, one drug; the drug takes the rest
insert into SF_FYMX00 (DJH000, XMBH00, HJJE00, XH0000, XMMC00, XMDJ00, XMSL00, ZFJE00, KDKS00, FPXMID, JMJE00)
select f.DJH000, x.SFXMID, a.je, a.xh, x.XMMC00, a.je, 1, a.je, t.ks, x.MZFPID,
       case when a.xh = 2 and t.v % 13 = 0 then 1.50 else 0 end
  from SF_BRFY00 f join kv_demo_visit t on t.id = f.DJH000
  cross join lateral (values (1, 96001, 10.00), (2, 96002 + t.v % 3, 8.00 + (t.v % 4) * 2.25),
                             (3, 96005 + t.v % 2, f.HJJE00 - 10.00 - (8.00 + (t.v % 4) * 2.25))) a(xh, item, je)
  join BM_YYSFXM x on x.SFXMID = a.item
on conflict do nothing;
drop table kv_demo_visit;

-- the demo cashier's pages: A4 across
insert into XT_YHCS00 (YGBH00, NAME00, VALUE0) values (1, 'SF_USER_PageWidth', '210'), (1, 'SF_USER_PageHeigh', '297'),
    (1, 'SF_USER_PageDirect', '1')
on conflict do nothing;
-- the finance windows for the demo cashier's group
insert into XT_ZBQX00 (ZBDM00, XTDM00, MKDM00)
select 'SFY', '4', m.MKDM00 from XT_XTMK00 m
 where m.XTDM00 = '4' and m.MKNBMC in ('Action_BB_KSHSXMSR', 'Action_BB_KSHSXMSR_TD', 'Action_BB_MZRSRBB',
                                       'Action_YB_MZGHBB', 'Action_TJ_GHQK')
on conflict do nothing;
