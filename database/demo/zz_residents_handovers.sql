-- The residents' monthly hand-overs and the residents' settlement query: the demo cashier may run
-- them; the scheme's side of the hand-overs is the bridge simulator's (hnbridge-sim.ini).
insert into XT_ZBQX00 (ZBDM00, XTDM00, MKDM00)
select 'SFY', '4', m.MKDM00 from XT_XTMK00 m
 where m.XTDM00 = '4' and m.MKNBMC in ('Action_BB_PYJMMMXMFYHZXX', 'Action_BB_PYJMMTXMFYHZXX', 'Action_CX_PYJMYBJKXXCX')
   and not exists (select 1 from XT_ZBQX00 z where z.ZBDM00 = 'SFY' and z.XTDM00 = '4' and z.MKDM00 = m.MKDM00);

-- Two months of charged residents' settlements for the settlement query (patients of their own,
-- 98541-98543, on days before today): chronic visits (class 12) and particular items (class 22),
-- each bound to its settlement with the fund's share; one charged and then reversed.
insert into SF_JZB000 (JZDH00, PJH000, MZID00, BRID00, JZRQ00, JZSJ00, CZY000, JZY000, CZYXM0, CXJZDH, YBDJH0, HJJE00,
                       FBBH00, YBLB00, ZFJE00, JFDJH0, JZJE00, GFJE00, XJFKJE, TCJJZF, GRZHZF, JFLBMC, SFYB00)
select v.jzdh, v.jzdh, v.brid, v.brid, to_char(current_date - v.ago, 'YYYYMMDD'), v.sj, 1, 1, '演示收费员', 0, '0', v.total,
       96, null, v.total - v.fund, v.jzdh, 0, 0, v.total - v.fund, v.fund, 0, '现金', 'N'
  from (values (9854101::numeric, 98541::numeric, 52, '09:12:00', 110.00, 63.00), (9854102, 98541, 38, '09:40:00', 120.00, 69.00),
               (9854201, 98542, 45, '10:05:00', 81.34, 48.80), (9854202, 98542, 12, '10:30:00', 81.34, 48.80),
               (9854301, 98543, 40, '14:20:00', 58.32, 34.99), (9854302, 98543, 26, '14:45:00', 58.32, 34.99),
               (9854303, 98543, 5, '15:10:00', 300.00, 168.00), (9854103, 98541, 3, '08:55:00', 95.50, 57.30))
       as v(jzdh, brid, ago, sj, total, fund);
insert into SF_BRFY00 (DJH000, BRID00, JZDH00, MZID00, HJJE00, MZH000, JFLBID, CZRQ00, CZSJ00, XM0000, BRFB00, JFLBMC,
                       CZY000, CZYXM0, CZYKS0, YBDJH0)
select j.JZDH00, j.BRID00, j.JZDH00, j.BRID00, j.HJJE00, '000000' || j.BRID00, 0, j.JZRQ00, j.JZSJ00,
       case j.BRID00 when 98541 then '梁居民' when 98542 then '冯居民' else '邓居民' end, 96, '现金', 1, '演示收费员', 2001, '0'
  from SF_JZB000 j where j.JZDH00 between 9854101 and 9854303;
insert into SF_PYJMYB (BRID00, BRXM00, JZDH00, CXZT00, PYWLSH, PTZSPH, PBZDM0, PJZJLH, PJSYWH, JZLB00, RYLB, XM, XB,
                       CSNY, GMSFHM, YLFYZE, SBZFJE, QFJE, GRZFJE1, GRZFJE2, CXZFJE, TJRQ00, TJSJ00)
select j.BRID00, f.XM0000, j.JZDH00, case when j.JZDH00 = 9854103 then '-1' else '1' end, 'PJWL' || j.JZDH00,
       case when j.BRID00 = 98543 then 'TZ2026' || j.BRID00 else '' end,
       case j.BRID00 when 98541 then 'MM001' when 98542 then 'MM001' else case when j.HJJE00 = 300.00 then 'MT102' else 'MT101' end end,
       'PJJZ' || j.JZDH00, 'PJJS' || j.JZDH00, case when j.BRID00 = 98543 then '22' else '12' end, '6', f.XM0000,
       case j.BRID00 when 98542 then '男' else '女' end, '195806',
       case j.BRID00 when 98541 then '440126195806060041' when 98542 then '440126195807070052' else '440126195808080063' end,
       j.HJJE00, j.TCJJZF, 0, j.HJJE00 - j.TCJJZF, 0, 0, j.JZRQ00, j.JZSJ00
  from SF_JZB000 j join SF_BRFY00 f on f.DJH000 = j.JZDH00 where j.JZDH00 between 9854101 and 9854303;

-- Last month's chronic hand-over, fetched: its declaration and detail open at once.
insert into SF_PYJMYJ (JJYWH, JZLB00, JJQSRQ, JJJZRQ, CZRQ00, CZSJ00, CZY000, ZT0000)
values ('PJMM202610', '12', null, to_char(date_trunc('month', current_date) - interval '1 day', 'YYYYMMDD'),
        to_char(date_trunc('month', current_date), 'YYYYMMDD'), '09:00:00', 1, 'F');
insert into SF_MMXMHZ (YYBH, JJYWH, JZLB, HZRQ, BZDM, RYLB, RC, YLFYZE, ZFEIZE, JRJSFYZJE, QFJE, JBYLFDZF, JBYLTCZF, SQBFJE, BZ) values
    ('440126001', 'PJMM202610', '12', null, 'MM001', '6', 2, 230.00, 10.00, 220.00, 0, 88.00, 132.00, 132.00, null),
    ('440126001', 'PJMM202610', '12', null, 'MM001', '4', 1, 81.34, 0, 81.34, 0, 32.54, 48.80, 48.80, null);
insert into SF_MMXMMX (JJYWH, JZLB, XH, ZGXM, GMSFHM, YBKH, RYLB, BZMC, JZJLH, JZRQ, ZD, YLFYZE, ZFEIJE, JRJSFYZJE, QFJE,
                       JBYLFDZFJE, JBYLTCZFJE, SQBFJE, BZ) values
    ('PJMM202610', '12', 1, '梁居民', '440126195806060041', 'PJ00098541', '6', '高血压', 'PJJZ9854101', null, '高血压',
     110.00, 5.00, 105.00, 0, 42.00, 63.00, 63.00, null),
    ('PJMM202610', '12', 2, '梁居民', '440126195806060041', 'PJ00098541', '6', '高血压', 'PJJZ9854102', null, '高血压',
     120.00, 5.00, 115.00, 0, 46.00, 69.00, 69.00, null),
    ('PJMM202610', '12', 3, '冯居民', '440126195807070052', 'PJ00098542', '4', '高血压', 'PJJZ9854201', null, '原发性高血压',
     81.34, 0, 81.34, 0, 32.54, 48.80, 48.80, null);
