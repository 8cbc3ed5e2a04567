-- The designated-fee statistics and the income analysis: over the last seven days and today, the
-- imaging and laboratory items of the demo's two report sets (特定费用报表项目维护) carried out by
-- the radiology and laboratory staff and ordered by the clinics' doctors, settled in cash.
insert into BM_BMBM00 (BMBH00, BMMC00, YYID00, BMXZ00, PYSM00, FLAG00) values
    (8301, '放射科', '001', '3', 'FSK', '0'), (8302, '检验科', '001', '3', 'JYK', '0')
    on conflict (BMBH00) do nothing;
insert into BM_YGBM00 (YGBH00, ZWXM00, BMBH00, CZBZ00, SFYS00) values
    (8311, '周技师', 8301, '1', 'Y'), (8312, '吴技师', 8301, '1', 'Y'), (8321, '郑技师', 8302, '1', 'Y'),
    (8331, '孙医生', 2001, '1', 'Y')
    on conflict (YGBH00) do nothing;
insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, FBBH00, YBLB00)
select 972000 + i, 'TD' || (972000 + i), '特定病人' || i, case when i % 2 = 0 then '男' else '女' end, 1, '0'
  from generate_series(1, 6) i
on conflict do nothing;

-- day d (0 today), document v of the day: the item, who ordered it and who carried it out
create temp table kv_demo_designated as
select d, v, (972000000 + d * 100 + v)::numeric as id, to_char(current_date - d, 'YYYYMMDD') as rq,
       to_char(time '09:00:00' + make_interval(mins => v * 17 + d), 'HH24:MI:SS') as sj,
       972000 + 1 + (v + d) % 6 as brid,
       (array[1001, 1003, 1004, 1005, 1007, 1008, 1009])[1 + (v * 3 + d) % 7] as item,
       (array[2001, 2001, 2002])[1 + (v + d) % 3] as kdks,
       (array[701, 8331, 702])[1 + (v + d) % 3] as kdys
  from generate_series(0, 7) d, generate_series(1, 6) v;

insert into sf_jzb000 (JZDH00, MZID00, BRID00, JZRQ00, JZSJ00, CZY000, YBDJH0, HJJE00, FBBH00, ZFJE00)
select t.id, t.id, t.brid, t.rq, t.sj, 1, '0', x.SFJE00, 1, x.SFJE00
  from kv_demo_designated t join BM_YYSFXM x on x.SFXMID = t.item
on conflict do nothing;
insert into SF_BRFY00 (DJH000, BRID00, JZDH00, MZID00, HJJE00, MZH000, JFLBID, CZRQ00, CZSJ00, XM0000, BRFB00, CZY000, CZYXM0)
select t.id, t.brid, t.id, t.id, x.SFJE00, 'TD' || t.id, 0, t.rq, t.sj, p.BRXM00, 1, 1, '演示收费员'
  from kv_demo_designated t join BM_YYSFXM x on x.SFXMID = t.item join BM_BRXXB0 p on p.BRID00 = t.brid
on conflict do nothing;
insert into SF_FYMX00 (DJH000, XMBH00, HJJE00, XH0000, XMMC00, XMDJ00, XMSL00, ZFJE00, KDKS00, KDYS00, ZXKS00, ZXYS00)
select t.id, t.item, x.SFJE00, 1, x.XMMC00, x.SFJE00, 1, x.SFJE00, t.kdks, t.kdys,
       case when t.item < 1007 then 8301 else 8302 end,
       case when t.item >= 1007 then 8321 when t.v % 2 = 0 then 8311 else 8312 end
  from kv_demo_designated t join BM_YYSFXM x on x.SFXMID = t.item
 where not exists (select 1 from SF_FYMX00 m where m.DJH000 = t.id);
drop table kv_demo_designated;

-- the three windows for the demo cashier's group
insert into XT_ZBQX00 (ZBDM00, XTDM00, MKDM00)
select 'SFY', '4', m.MKDM00 from XT_XTMK00 m
 where m.XTDM00 = '4' and m.MKNBMC in ('Action_BB_TDFYTJ', 'Action_TJ_TDFYKDTJ', 'Action_TJ_DTFX')
on conflict do nothing;
