-- The item and share reports' demo: the finance windows for the demo cashier's group, the share and
-- bonus rates, and yesterday's visits of the respiratory and digestive doctors 李娜 (two departments)
-- and 张晓明 with their fees (laboratory tests executed by the surgical department) and their
-- dispensed in-house preparations.
insert into XT_ZBQX00 (ZBDM00, XTDM00, MKDM00)
select 'SFY', '4', m.MKDM00 from XT_XTMK00 m
 where m.XTDM00 = '4' and m.MKNBMC in ('Action_TJ_SRFLHZ', 'Action_TJ_MZZKXMTJ', 'Action_TJ_TJXMTJBB', 'Action_TJ_YLZJTJ',
                                       'Action_TJ_MZKSSRFCBB', 'Action_TJ_MZKSJJSRFPBB', 'Action_TJ_MZYSJJSRBB')
on conflict do nothing;

-- every department: 60 % of an item's income as its share, 15 % as bonus; the respiratory clinic
-- keeps 70 % of its laboratory tests and gives 20 % of them as bonus
insert into SF_KSSRFCBL (BMBH00, HSXMBH, BBLB00, FCBL00)
select 0, h.BH0000, k.kind, case k.kind when '0' then 0.60 else 0.15 end
  from bm_yyhsxm h cross join (values ('0'), ('1')) k(kind)
 where length(h.BH0000) = 4
on conflict do nothing;
insert into SF_KSSRFCBL (BMBH00, HSXMBH, BBLB00, FCBL00) values (2101, 'HS02', '0', 0.70), (2101, 'HS02', '1', 0.20)
on conflict do nothing;

-- 李娜 (203) also sees respiratory patients on Saturdays, on the 哮喘专科 line
insert into SF_YSPBB0 (YSPBID, YSKSBH, YSZKBH, YSYGBH, YSZC00, YSMZLB, YSPBXQ, YSPBSJ, YSPBXH, YSYYH0, YYXHMX, TZBZ00, ZZGHBZ, YYID00)
values (nextval('SQ_SF_YSPBB0_YSPBID'), 2101, '03', 203, '呼吸内科二诊室', '普通门诊', 7, '下午', 20, 5, null, '0', '1', '001');
update SF_YSPBB0 set YSZKBH = '02' where YSYGBH = 203 and YSKSBH = 2102 and YSZKBH is null;

-- yesterday's six visits: doctor, department, the laboratory test's executing department
create temp table kv_demo_item_visit as
select v, (972000000 + v)::numeric as id, to_char(current_date - 1, 'YYYYMMDD') as rq,
       to_char(time '09:00:00' + make_interval(mins => v * 7), 'HH24:MI:SS') as sj,
       (array[203, 203, 203, 206, 206, 203])[v] as ys, (array[2101, 2101, 2102, 2102, 2102, 2102])[v] as ks,
       960001 + v as brid
  from generate_series(1, 6) v;
insert into SF_BRXXB0 (GHID00, GHH000, BRID00, LBBH00, GHRQ00, GHSJ00, GHKS00, GHLB00, JZYS00, JZYSXM, FBBH00, SFYY00,
                       GHJE00, GHY000, GHYXM0, SFCZ00, HZLB00, SFNLYD, THBZ00)
select t.id, 'T' || t.id, t.brid, '0', t.rq, t.sj, t.ks, '1', t.ys, y.ZWXM00, 1, 'N', 5.00, 1, '演示收费员', '0', '1', 'N', '1'
  from kv_demo_item_visit t join BM_YGBM00 y on y.YGBH00 = t.ys
on conflict do nothing;
insert into sf_jzb000 (JZDH00, MZID00, BRID00, JZRQ00, JZSJ00, CZY000, YBDJH0, HJJE00, FBBH00, ZFJE00)
select t.id, t.id, t.brid, t.rq, t.sj, 1, '0', 58.30, 1, 58.30 from kv_demo_item_visit t
on conflict do nothing;
insert into SF_BRFY00 (DJH000, BRID00, JZDH00, MZID00, HJJE00, MZH000, JFLBID, CZRQ00, CZSJ00, XM0000, BRFB00, CZY000, CZYXM0)
select t.id, t.brid, t.id, t.id, 58.30, 'T' || t.id, case when t.v = 5 then 1 else 0 end, t.rq, t.sj, p.BRXM00, 1, 1, '演示收费员'
  from kv_demo_item_visit t join BM_BRXXB0 p on p.BRID00 = t.brid
on conflict do nothing;
insert into SF_FYMX00 (DJH000, XMBH00, HJJE00, XH0000, XMMC00, XMDJ00, XMSL00, ZFJE00, KDKS00, KDYS00, ZXKS00, FPXMID)
select t.id, x.SFXMID, a.je, a.xh, x.XMMC00, a.je / a.sl, a.sl, a.je, t.ks, t.ys, a.zx, x.MZFPID
  from kv_demo_item_visit t
 cross join lateral (values (1, 96001, 10.00, 1, t.ks), (2, 96002, 24.50, 2, 2201), (3, 96005, 23.80, 2, t.ks)) a(xh, item, je, sl, zx)
  join BM_YYSFXM x on x.SFXMID = a.item;

-- two in-house preparations and an ordinary drug, dispensed yesterday on the visits' prescriptions
insert into BM_YD0000 (YPNM00, YPBM00, YPMC00, YPGG00, PYSM00, KCDW00, MZFYDW, JLDW00, LSJ000, GJJ000, ZJBZ00, FPXMID) values
    (97201, 'Z97201', '止咳合剂(院内)', '100ml', 'ZKHJ', '瓶', '瓶', '瓶', 8.3333, 5.0000, '1', 11),
    (97202, 'Z97202', '清肺膏(院内)', '200g', 'QFG', '瓶', '瓶', '瓶', 15.1250, 9.0000, '1', 11),
    (97203, 'X97203', '复方甘草片', '100片', 'FFGCP', '瓶', '瓶', '瓶', 6.0000, 4.0000, '0', 11)
on conflict do nothing;
insert into YF_MZCF00 (CFLSH0, DJH000, BRID00, GHH000, YFBMBH, YSGZH0, SRRQ00, SRSJ00, CFLX00, CFZT00, GHID00, GHKS00, FYRQ00, FYSJ00)
select 972100 + t.v, t.id, t.brid, 'T' || t.id, 1001, t.ys, t.rq, t.sj, '西药', '1', t.id, t.ks::text, t.rq,
       to_char(t.sj::time + interval '20 minutes', 'HH24:MI:SS')
  from kv_demo_item_visit t
on conflict do nothing;
insert into YF_MZCFMX (CFID00, CFLSH0, YPNM00, YPMC00, YPGG00, CFDW00, JLDW00, LSDJ00, ypzsl0, CSL000, FPXMID)
select 972200 + t.v * 10 + a.n, 972100 + t.v, d.YPNM00, d.YPMC00, d.YPGG00, '瓶', '瓶', d.LSJ000, a.sl, a.sl, 11
  from kv_demo_item_visit t
 cross join lateral (values (1, 97201, 2 + t.v % 2), (2, 97202, 1), (3, 97203, 1)) a(n, ypnm, sl)
  join BM_YD0000 d on d.YPNM00 = a.ypnm
 where a.n <> 2 or t.v % 2 = 0
on conflict do nothing;
drop table kv_demo_item_visit;
