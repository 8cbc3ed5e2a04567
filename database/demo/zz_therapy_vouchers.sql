-- The therapy income, foreign-affairs and voucher demo of the last ten days: three therapies by
-- national code (acupuncture, massage, cupping), two foreign-affairs patients (patient kind 外事) and two
-- other patients with a visit a day, each charged a therapy ordered by a clinic of either branch
-- and settled; the therapies' orders executed by another clinic, one order of quantity 0; and the
-- outpatient voucher items of the first branch (an account code with a leading zero).
insert into bm_zyts (id00, mc0000) values ('ZYTS001', '针灸'), ('ZYTS002', '推拿'), ('ZYTS003', '拔罐')
    on conflict do nothing;
insert into BM_YYSFXM (SFXMID, XMMC00, SFJE00, GJBM00, MZFPID, HSXMBH) values
    (979661, '普通针刺', 30.00, 'ZYTS001', 16, 'HS11'),
    (979662, '推拿治疗', 45.00, 'ZYTS002', 16, 'HS11'),
    (979663, '拔罐疗法', 20.00, 'ZYTS003', 16, 'HS11')
    on conflict do nothing;
insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, FBBH00, YBLB00, BRLX00, BRGJ00) values
    (979651, 'WS979651', '外宾史密斯', '男', 1, '0', '外事', '英国'),
    (979652, 'WS979652', '外事李先生', '男', 1, '0', '外事', '中国'),
    (979653, 'ZY979653', '理疗病人甲', '女', 1, '0', null, null),
    (979654, 'ZY979654', '理疗病人乙', '女', 1, '0', null, null)
    on conflict do nothing;

-- day d (0 today .. 9), patient p (979650 + p); the ordering clinic: 2101 and 2102 of the first
-- branch, 9902 of the second; the executing clinic 2202 (first branch) or 9902
create temp table kv_demo_therapy as
select d, p, (9796500000 + d * 10 + p)::numeric as id, to_char(current_date - d, 'YYYYMMDD') as rq,
       to_char(time '10:00:00' + make_interval(mins => p * 9), 'HH24:MI:SS') as sj, (979650 + p)::numeric as brid,
       (array[979661, 979662, 979663])[1 + (d + p) % 3] as item,
       (array[30.00, 45.00, 20.00])[1 + (d + p) % 3]::numeric as price,
       (array[2101, 2102, 9902, 2101])[p] as kdks, case when p = 3 then 9902 else 2202 end as zxks
  from generate_series(0, 9) d, generate_series(1, 4) p;

insert into SF_BRXXB0 (GHID00, GHH000, BRID00, LBBH00, GHRQ00, GHSJ00, GHKS00, GHLB00, JZYS00, JZYSXM, FBBH00, SFYY00,
                       GHJE00, GHY000, GHYXM0, THBZ00)
select t.id, 'T' || t.id, t.brid, '0', t.rq, t.sj, t.kdks, '1', 201, '张伟', p.FBBH00, 'N', 0, 1, '演示收费员', '1'
  from kv_demo_therapy t join BM_BRXXB0 p on p.BRID00 = t.brid
on conflict do nothing;
insert into sf_jzb000 (JZDH00, MZID00, BRID00, JZRQ00, JZSJ00, CZY000, CZYXM0, YBDJH0, HJJE00, FBBH00, ZFJE00)
select t.id, t.id, t.brid, t.rq, t.sj, 1, '演示收费员', '0', t.price * 2, p.FBBH00, t.price * 2
  from kv_demo_therapy t join BM_BRXXB0 p on p.BRID00 = t.brid
on conflict do nothing;
insert into SF_BRFY00 (DJH000, BRID00, JZDH00, MZID00, HJJE00, MZH000, JFLBID, CZRQ00, CZSJ00, XM0000, BRFB00, CZY000, CZYXM0)
select t.id, t.brid, t.id, t.id, t.price * 2, 'T' || t.id, 0, t.rq, t.sj, p.BRXM00, p.FBBH00, 1, '演示收费员'
  from kv_demo_therapy t join BM_BRXXB0 p on p.BRID00 = t.brid
on conflict do nothing;
-- the therapy (twice) from its order, and the diagnosis fee beside it on the foreign-affairs visits
insert into SF_FYMX00 (DJH000, XMBH00, HJJE00, XH0000, XMMC00, XMDJ00, XMSL00, ZFJE00, KDKS00, KDYS00, ZXKS00, FPXMID, YDJLX0, YDJH00)
select t.id, t.item, t.price * 2, 1, x.XMMC00, t.price, 2, t.price * 2, t.kdks, 201, t.zxks, 16, '1', t.id
  from kv_demo_therapy t join BM_YYSFXM x on x.SFXMID = t.item
 where not exists (select 1 from SF_FYMX00 m where m.DJH000 = t.id);

insert into YJ_YW0000 (YJDJH0, BRID00, ZYHGHH, ZLXMJC, KDRQ00, KDSJ00, KDYS00, KDKS00, YJKS00, SFDJH0, SL0000)
select t.id, t.brid, 'T' || t.id, x.XMMC00, t.rq, t.sj, 201, t.kdks, t.zxks, t.id,
       case when t.d = 4 and t.p = 1 then 0 else 2 end
  from kv_demo_therapy t join BM_YYSFXM x on x.SFXMID = t.item
on conflict do nothing;
insert into YJ_YWJJ00 (YJDJH0, XH0000, BRID00, GHH000, SFDJH0, ZLXMJC, SL0000, ZJE000, SFXMID, SFCS00, JJJE00)
select t.id, 1, t.brid, 'T' || t.id, t.id, x.XMMC00, 2, t.price * 2, t.item, 1, t.price
  from kv_demo_therapy t join BM_YYSFXM x on x.SFXMID = t.item
on conflict do nothing;
-- each order executed once a day of its two (the second the day after, when that day has come)
insert into yj_ywzxjl (YJDJH0, ZXKSBH, ZXR000, ZXRQ00, ZXSJ00, ZXCS00)
select t.id, t.zxks, 205, to_char(current_date - t.d + e.n, 'YYYYMMDD'), '15:00:00', 1
  from kv_demo_therapy t cross join (values (0), (1)) e(n)
 where t.d - e.n >= 0
   and not exists (select 1 from yj_ywzxjl z where z.YJDJH0 = t.id);

-- the first branch's outpatient voucher items: $1 from date, $2 to date, $3 the branch
insert into SF_KJPZWH (PZXMID, TJXM00, KJKM00, PZZY00, MZZYBZ, YYID00, JDBZ00, XH0000, SQLSL0)
select v.* from (values
    (97961, '门诊收入合计', '1001', '门诊收入(现金)', 0, '001', 0, 1,
     'select coalesce(sum(m.HJJE00), 0) from SF_BRFY00 d join SF_FYMX00 m on m.DJH000 = d.DJH000 join BM_BMBM00 b on b.BMBH00 = m.KDKS00 where d.CZRQ00 between $1 and $2 and rtrim(b.YYID00) = $3'),
    (97962, '门诊治疗收入', '0501', '门诊治疗收入', 0, '001', 1, 2,
     'select coalesce(sum(m.HJJE00), 0) from SF_BRFY00 d join SF_FYMX00 m on m.DJH000 = d.DJH000 join BM_BMBM00 b on b.BMBH00 = m.KDKS00 where d.CZRQ00 between $1 and $2 and rtrim(b.YYID00) = $3 and m.FPXMID = 16'),
    (97963, '门诊其他收入', '050199', '门诊其他收入', 0, '001', 1, 3,
     'select coalesce(sum(m.HJJE00), 0) from SF_BRFY00 d join SF_FYMX00 m on m.DJH000 = d.DJH000 join BM_BMBM00 b on b.BMBH00 = m.KDKS00 where d.CZRQ00 between $1 and $2 and rtrim(b.YYID00) = $3 and coalesce(m.FPXMID, 0) <> 16'))
    v(PZXMID, TJXM00, KJKM00, PZZY00, MZZYBZ, YYID00, JDBZ00, XH0000, SQLSL0)
 where not exists (select 1 from SF_KJPZWH k where k.PZXMID = v.PZXMID);

-- the windows for the demo cashier's group
insert into XT_ZBQX00 (ZBDM00, XTDM00, MKDM00)
select 'SFY', '4', m.MKDM00 from XT_XTMK00 m
 where m.XTDM00 = '4' and m.MKNBMC in ('Action_SF_YLFYKZQK', 'Action_BB_SFJSBRFYBB', 'Action_BB_BYWSZLTJ', 'Action_BB_ZYTSSRBB',
                                       'Action_SF_KJPZWH', 'Action_SF_KJPZDC')
on conflict do nothing;
