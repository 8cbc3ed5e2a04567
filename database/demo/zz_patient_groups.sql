-- The patient groups' month, this year and the same days a year before: twelve patients (three
-- staff family members, three retired cadres, one of them only by his responsible doctor, two
-- charity patients, two of contract units, two insured), each with one visit a day at a doctor of
-- his own and its fees (a consultation, a test, a drug from a prescription, herbs or the
-- hospital's own syrup on some days), settled but for some of the last days; the retired cadres'
-- settlements paid by the health-care fund. The group parameters name the fee classes.
insert into BM_BRFBB0 (FBBH00, FBMC00, PY0000, BRLBJC) values (61, '职工家属', 'ZGJS', '家属'), (62, '本院离休', 'BYLX', '离休')
    on conflict do nothing;
update XT_XTCS00 set VALUE0 = '61' where NAME00 = 'SF_ZGJSFB';
update XT_XTCS00 set VALUE0 = '62' where NAME00 = 'SF_LXGBFB';
update XT_XTCS00 set VALUE0 = '6' where NAME00 = 'SF_CSBRFB';
update BM_YBBRLB set BRLBJC = coalesce(BRLBJC, BRLBMC);
update IC_YBBRLB set PXH000 = 3 where FBBH00 = 93 and YBLB00 = '1' and PXH000 = 0;
update IC_YBBRLB set GYYB00 = '1' where FBBH00 = 3 and YBLB00 = 'A';

-- the hospital's own syrup, an in-house preparation
insert into BM_YYSFXM (SFXMID, XMMC00, MZFPID, HSXMBH) values (97501, '院内止咳糖浆', 11, 'HS09') on conflict do nothing;
insert into bm_yd0000 (YPNM00, YPMC00, ZJBZ00, FPXMID) values (97501, '院内止咳糖浆', '1', 11) on conflict do nothing;

insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, FBBH00, YBLB00, YBBRLB, TYDWID) values
    (975001, 'ZG975001', '职工家属甲', '女', 61, '0', null, null),
    (975002, 'ZG975002', '职工家属乙', '男', 61, '0', null, null),
    (975003, 'ZG975003', '职工家属丙', '女', 61, '0', null, null),
    (975004, 'LX975004', '离休老周', '男', 62, '0', null, null),
    (975005, 'LX975005', '离休老吴', '男', 62, '0', null, null),
    (975006, 'LX975006', '离休老郑', '女', 1, '0', null, null),
    (975007, 'CS975007', '慈善病人甲', '男', 6, '0', null, null),
    (975008, 'CS975008', '慈善病人乙', '女', 6, '0', null, null),
    (975009, 'TY975009', '特约职工甲', '男', 1, '0', null, 1),
    (975010, 'TY975010', '特约学生乙', '女', 1, '0', null, 2),
    (975011, 'YB975011', '医保在职甲', '男', 3, 'A', '1', null),
    (975012, 'YB975012', '医保退休乙', '女', 3, 'A', '2', null)
    on conflict do nothing;
insert into SF_LXFZYS (BRID00, YGBH00, QYBZ00) values (975004, 201, '1'), (975006, 203, '1'), (975005, 204, '0')
    on conflict do nothing;

-- y 0 this year, 1 a year before; day d; visit v (patient 975000 + v)
create temp table kv_demo_group_visit as
select y, d, v, (975000000 + y * 100000 + d * 100 + v)::numeric as id,
       to_char((current_date - d) - make_interval(years => y), 'YYYYMMDD') as rq,
       to_char(time '09:00:00' + make_interval(mins => v * 7), 'HH24:MI:SS') as sj,
       (array[201, 202, 204, 206])[1 + (v + d) % 4] as ys,
       (975000 + v)::numeric as brid
  from generate_series(0, 1) y, generate_series(0, 30) d, generate_series(1, 12) v;

insert into SF_BRXXB0 (GHID00, GHH000, BRID00, LBBH00, GHRQ00, GHSJ00, GHKS00, GHLB00, JZYS00, JZYSXM, FBBH00, SFYY00,
                       GHJE00, GHY000, GHYXM0, THBZ00)
select t.id, 'G' || t.id, t.brid, '0', t.rq, t.sj, g.BMBH00, '1', t.ys, g.ZWXM00, p.FBBH00, 'N', 5.00, 1,
       '演示收费员', '1'
  from kv_demo_group_visit t join BM_BRXXB0 p on p.BRID00 = t.brid join BM_YGBM00 g on g.YGBH00 = t.ys
on conflict do nothing;

-- settled but for the insured and contract patients' visits of the last two days (kept on account)
insert into sf_jzb000 (JZDH00, MZID00, BRID00, JZRQ00, JZSJ00, CZY000, YBDJH0, HJJE00, FBBH00, ZFJE00)
select t.id, t.id, t.brid, t.rq, t.sj, 1, '0', a.total, p.FBBH00,
       case when p.FBBH00 = 62 then a.total - round(a.total * 0.6, 2) else a.total end
  from kv_demo_group_visit t join BM_BRXXB0 p on p.BRID00 = t.brid
  cross join lateral (select (10.00 + 12.00 + (t.v % 4) * 3.50 + 18.60 + case when t.d % 3 = 0 then 9.90 else 0 end)
                             * case t.y when 1 then 0.90 else 1 end as total) a0
  cross join lateral (select round(a0.total, 2) as total) a
 where not (t.y = 0 and t.d < 2 and t.v >= 9)
on conflict do nothing;
insert into SF_BRFY00 (DJH000, BRID00, JZDH00, MZID00, HJJE00, MZH000, JFLBID, CZRQ00, CZSJ00, XM0000, BRFB00,
                       CZY000, CZYXM0)
select t.id, t.brid, coalesce(j.JZDH00, 0), t.id, 0, 'G' || t.id, case when j.JZDH00 is null then 1 else 0 end,
       t.rq, t.sj, p.BRXM00, p.FBBH00, 1, '演示收费员'
  from kv_demo_group_visit t join BM_BRXXB0 p on p.BRID00 = t.brid left join sf_jzb000 j on j.JZDH00 = t.id
on conflict do nothing;
-- the consultation, a test, a drug from a prescription; herbs every third day, the syrup every fifth
insert into SF_FYMX00 (DJH000, XMBH00, HJJE00, XH0000, XMMC00, XMDJ00, XMSL00, ZFJE00, JZJE00, KDKS00, KDYS00, ZXKS00,
                       FPXMID, YDJLX0)
select t.id, x.SFXMID, a.je, a.xh, x.XMMC00, a.je, 1,
       case when p.FBBH00 in (1, 6, 61) then a.je else round(a.je * 0.3, 2) end,
       case when p.FBBH00 in (1, 6, 61) then 0 else a.je - round(a.je * 0.3, 2) end,
       g.BMBH00, t.ys, case when a.xh in (2, 3) then 2201 else g.BMBH00 end, x.MZFPID,
       case when a.xh >= 3 then '0' end
  from kv_demo_group_visit t join BM_BRXXB0 p on p.BRID00 = t.brid join BM_YGBM00 g on g.YGBH00 = t.ys
  cross join lateral (values (1, 96001, 10.00), (2, 96002, 12.00 + (t.v % 4) * 3.50),
                             (3, case when t.d % 5 = 0 then 97501 else 96005 end, 18.60),
                             (4, case when t.d % 3 = 0 then 96006 end, 9.90)) a0(xh, item, je0)
  cross join lateral (select a0.xh, a0.item, round(a0.je0 * case t.y when 1 then 0.90 else 1 end, 2) as je) a
  join BM_YYSFXM x on x.SFXMID = a.item
on conflict do nothing;
update SF_BRFY00 d set HJJE00 = s.total
  from (select DJH000, sum(HJJE00) as total from SF_FYMX00 where DJH000 between 975000000 and 975199999 group by DJH000) s
 where d.DJH000 = s.DJH000;
update sf_jzb000 j set HJJE00 = d.HJJE00,
       ZFJE00 = case when j.FBBH00 = 62 then d.HJJE00 - round(d.HJJE00 * 0.6, 2) else d.HJJE00 end
  from SF_BRFY00 d where d.JZDH00 = j.JZDH00 and j.JZDH00 between 975000000 and 975199999;
-- the retired cadres' health-care fund pays 60 %, kept with the settlement's insurance result
insert into SF_YBSF00 (JZDH00, YBDJH0, ZFJE00, JJZFE0)
select j.JZDH00, 'BJJJ' || j.JZDH00, j.ZFJE00, j.HJJE00 - j.ZFJE00
  from sf_jzb000 j where j.JZDH00 between 975000000 and 975199999 and j.FBBH00 = 62
on conflict do nothing;
drop table kv_demo_group_visit;

-- the group windows for the demo cashier's group
insert into XT_ZBQX00 (ZBDM00, XTDM00, MKDM00)
select 'SFY', '4', m.MKDM00 from XT_XTMK00 m
 where m.XTDM00 = '4' and m.MKNBMC in ('Action_ZG_YLFYTJ', 'Action_BB_BYLXBRTJBR', 'Action_BB_CSBRBB', 'Action_BB_BJBRFYHZ',
                                       'Action_TJ_TYDWBRTJ', 'Action_TJ_BRLBSRTJB', 'Action_SF_MZYSCJFY',
                                       'Action_SF_MZYSCJFY_HB', 'Action_SF_MZKSCJFY', 'Action_SF_MZKSCJFY_HB',
                                       'Action_SF_YBBRCJFY')
on conflict do nothing;
