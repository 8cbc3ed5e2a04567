-- The insured reports and the declarations: today's insured settlements of two centres (one of them
-- with a single fee category), designated-disease settlements (one reversed), an urban resident's,
-- their fee documents and personal-account payments, an inpatient settlement with family-bed fees,
-- and last month's hand-over of the employee scheme's limited items. The demo cashier may run them.
insert into XT_ZBQX00 (ZBDM00, XTDM00, MKDM00)
select 'SFY', '4', m.MKDM00 from XT_XTMK00 m
 where m.XTDM00 = '4' and m.MKNBMC in ('Action_TJ_YBTSBZ', 'Action_XMYBPJSTJ', 'Action_SF_YBBRYBB', 'Action_BB_YBYLFHZ',
                                      'Action_TJ_YLFYSQDJ', 'Action_BB_XEXMFYHZXX')
   and not exists (select 1 from XT_ZBQX00 z where z.ZBDM00 = 'SFY' and z.XTDM00 = '4' and z.MKDM00 = m.MKDM00);

insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, FBBH00, YBLB00, YBKH00, TYDWMC, BRZTQK, BRDYFW, BRZY00, BRZJBH, YBBRLB) values
    (973001, 'MZ0000973001', '申报甲', '男', 3, 'A', 'YB973001', '示范市机械厂', '在职', '越秀区', '工人', '440100197001010011', 'Z'),
    (973002, 'MZ0000973002', '申报乙', '女', 3, 'A', 'YB973002', '示范街道', '居民', '海珠区', '居民', '440100198502020022', 'C'),
    (973003, 'MZ0000973003', '申报丙', '男', 3, 'N', 'NH973003', '示范村', '农民', '番禺区', '农民', '440100196003030033', 'Z'),
    (973004, 'MZ0000973004', '申报丁', '女', 3, 'A', 'YB973004', '示范市纺织厂', '退休', '荔湾区', '退休', '440100195004040044', 'T');

insert into BM_TSBZB0 (BH0000, MC0000, YBZXLB) values ('TS003', '慢性肾病', 'A') on conflict do nothing;

-- settlements: 01 employee with a designated disease, 02 urban resident with one, 04 settled and
-- 05 its reversal, 06 the rural centre's with one fee category only
insert into SF_JZB000 (JZDH00, PJH000, BRID00, JZRQ00, JZSJ00, CZY000, JZY000, CXJZDH, HJJE00, FBBH00, YBLB00, ZFJE00, TCJJZF,
                       GRZHZF, SFYB00, YBDJH0, CZYXM0)
select v.JZDH00, v.JZDH00, v.BRID00, to_char(localtimestamp, 'YYYYMMDD'), v.JZSJ00, 1, 1, v.CXJZDH, v.HJJE00, 3, v.YBLB00,
       v.ZFJE00, v.TCJJZF, v.GRZHZF, 'Y', 'YBDEMO' || v.JZDH00, '演示收费员'
  from (values (97300101::numeric, 973001::numeric, '09:10:00', 0::numeric, 180.00, 'A', 36.00, 100.00, 44.00),
               (97300102, 973002, '09:20:00', 0, 95.50, 'A', 25.50, 70.00, 0.00),
               (97300104, 973004, '10:00:00', 0, 60.00, 'A', 12.00, 48.00, 0.00),
               (97300105, 973004, '10:05:00', 97300104, -60.00, 'A', -12.00, -48.00, 0.00),
               (97300106, 973003, '10:30:00', 0, 120.00, 'N', 24.00, 96.00, 0.00))
       as v(JZDH00, BRID00, JZSJ00, CXJZDH, HJJE00, YBLB00, ZFJE00, TCJJZF, GRZHZF);
-- their receipts, with the parts the declarations split
insert into SF_PJSYQK (PJH000, PJXH00, BRID00, BRZJE0, ZFJE00, GRZHZF, TCJJZF, GWYBZ0, FYBJE0, CZY000, CZYXM0, XM0000,
                       DYRQ00, DYSJ00, PJZT00)
select v.PJH000, 'YBDEMO' || v.PJH000, v.BRID00, v.BRZJE0, v.ZFJE00, v.GRZHZF, v.TCJJZF, v.GWYBZ0, v.FYBJE0, 1, '演示收费员', v.XM0000,
       to_char(localtimestamp, 'YYYYMMDD'), '09:30:00', '0'
  from (values (97300101::numeric, 973001::numeric, 180.00, 36.00, 44.00, 100.00, 5.00, 10.00, '申报甲'),
               (97300102, 973002, 95.50, 25.50, 0.00, 70.00, 0.00, 0.00, '申报乙'),
               (97300104, 973004, 60.00, 12.00, 0.00, 48.00, 0.00, 0.00, '申报丁'),
               (97300105, 973004, -60.00, -12.00, 0.00, -48.00, 0.00, 0.00, '申报丁'),
               (97300106, 973003, 120.00, 24.00, 0.00, 96.00, 0.00, 0.00, '申报丙'))
       as v(PJH000, BRID00, BRZJE0, ZFJE00, GRZHZF, TCJJZF, GWYBZ0, FYBJE0, XM0000);

insert into SF_JZMX00 (JZDH00, XH0000, XMMC00, XMJE00, XMBH00) values
    (97300101, 1, '西药费', 60.00, 11), (97300101, 2, '检查费', 100.00, 13), (97300101, 3, '化验费', 20.00, 15),
    (97300102, 1, '西药费', 45.50, 11), (97300102, 2, '治疗费', 50.00, 16),
    (97300104, 1, '西药费', 60.00, 11), (97300105, 1, '西药费', -60.00, 11),
    (97300106, 1, '检查费', 120.00, 13);

insert into XT_YBTSBZ (BRID00, DJH000, TSBZBH, FLAG00, CZRQ00, CZSJ00, CZY000) values
    (973001, 97300101, 'TS001', '2', to_char(localtimestamp, 'YYYYMMDD'), '09:09:00', 1),
    (973002, 97300102, 'TS002', '2', to_char(localtimestamp, 'YYYYMMDD'), '09:19:00', 1),
    (973004, 97300104, 'TS003', '2', to_char(localtimestamp, 'YYYYMMDD'), '09:59:00', 1),
    (973004, 97300105, 'TS003', '2', to_char(localtimestamp, 'YYYYMMDD'), '10:04:00', 1);

-- the fee documents behind them, ordered by two doctors of the respiratory clinic
insert into SF_BRFY00 (DJH000, BRID00, JZDH00, HJJE00, MZH000, CZRQ00, CZSJ00, CXDJH0, BRFB00, CZY000, XM0000)
select v.DJH000, v.BRID00, v.JZDH00, v.HJJE00, v.MZH000, to_char(localtimestamp, 'YYYYMMDD'), '09:00:00', v.CXDJH0, 3, 1, v.XM0000
  from (values (97300101::numeric, 973001::numeric, 97300101::numeric, 180.00, 'DJ973001', 0::numeric, '申报甲'),
               (97300102, 973002, 97300102, 95.50, 'DJ973002', 0, '申报乙'),
               (97300104, 973004, 97300104, 60.00, 'DJ973004', 0, '申报丁'),
               (97300105, 973004, 97300105, -60.00, 'DJ973004', 97300104, '申报丁'),
               (97300106, 973003, 97300106, 120.00, 'DJ973006', 0, '申报丙'))
       as v(DJH000, BRID00, JZDH00, HJJE00, MZH000, CXDJH0, XM0000);

insert into SF_FYMX00 (MXID00, DJH000, XMBH00, XH0000, XMMC00, HJJE00, XMDJ00, XMSL00, SFYBXM, FPXMID, KDKS00, KDYS00, ZXKS00, ZFBL00)
values (97300101, 97300101, 96005, 1, '阿莫西林胶囊', 60.00, 30.00, 2, 'Y', 11, 2101, 201, 2101, 0.1),
       (97300102, 97300101, 96101, 2, '胸部CT平扫', 100.00, 100.00, 1, 'N', 13, 2101, 201, 2101, 1),
       (97300103, 97300101, 96002, 3, '血常规', 20.00, 20.00, 1, 'Y', 15, 2101, 201, 2101, 0),
       (97300104, 97300102, 96005, 1, '阿莫西林胶囊', 45.50, 45.50, 1, 'Y', 11, 2101, 202, 2101, 0.1),
       (97300105, 97300102, 96201, 2, '雾化吸入治疗', 50.00, 25.00, 2, 'Y', 16, 2101, 202, 2101, 0),
       (97300106, 97300104, 96005, 1, '阿莫西林胶囊', 60.00, 30.00, 2, 'Y', 11, 2101, 202, 2101, 0.1),
       (97300107, 97300105, 96005, 1, '阿莫西林胶囊', -60.00, 30.00, -2, 'Y', 11, 2101, 202, 2101, 0.1),
       (97300108, 97300106, 96101, 1, '胸部CT平扫', 120.00, 120.00, 1, 'Y', 13, 2101, 201, 2101, 0);

-- the settlement's payment lines, the personal-account part by method 8 (no prepayment movement)
insert into SF_BRJFB0 (DJH000, XH0000, BRID00, JFLBID, JFJE00, JFRQ00, JFSJ00, ZFFS00, ZFFSMC, JFBZ00, JFCZY0, CZYXM0, JZDH00)
values (97300101, 1, 973001, 0, 44.00, to_char(localtimestamp, 'YYYYMMDD'), '09:10:00', 8, '医保个人帐户', '0', 1, '演示收费员', 97300101),
       (97300101, 2, 973001, 0, 36.00, to_char(localtimestamp, 'YYYYMMDD'), '09:10:00', 1, '现金', '0', 1, '演示收费员', 97300101);

-- an insured inpatient's settlement with ten days, of which family-bed care
insert into ZY_BRXXB0 (ZYID00, BRID00, RYRQ00, CYRQ00)
values (973001, 973001, to_char(localtimestamp - interval '10 days', 'YYYYMMDD'), to_char(localtimestamp, 'YYYYMMDD'));
insert into ZY_JZB000 (JZDH00, ZYID00, BRID00, JZRQ00, JZSJ00, JZY000, YBLB00, ZFJE00, FYBJE0, TCJJZF, GRZHZF, GWYBZ0, BRZJE0, HJJE00)
values (97300201, 973001, 973001, to_char(localtimestamp, 'YYYYMMDD'), '11:00:00', 5, 'A', 320.00, 20.00, 1500.00, 200.00, 50.00,
        2070.00, 2070.00);
insert into ZY_FYMX00 (MXID00, ZYID00, XMMC00, HJJE00, BZ0000, FPXMID, SFYBXM) values
    (97300201, 973001, '家庭病床', 60.00, 2, 19, 'Y'),
    (97300202, 973001, '西药费', 1200.00, 1, 11, 'Y'),
    (97300203, 973001, '检查费', 500.00, 1, 13, 'N'),
    (97300204, 973001, '床位费', 250.00, 1, null, 'Y');
insert into ZY_JZMXXM (JZDH00, MXID00) values (97300201, 97300201), (97300201, 97300202), (97300201, 97300203), (97300201, 97300204);

-- last month's hand-over of the limited items, fetched
insert into SF_PYJJXX (JJYWH, JZLB00, JJQSRQ, JJJZRQ, CZRQ00, CZSJ00, CZY000, ZT0000)
values ('JJDEMO' || to_char(date_trunc('month', localtimestamp) - interval '1 day', 'YYYYMM'), '13', null,
        to_char(date_trunc('month', localtimestamp) - interval '1 day', 'YYYYMMDD'),
        to_char(date_trunc('month', localtimestamp), 'YYYYMMDD'), '09:00:00', 1, 'F');
insert into SF_XEXMHZ (JJYWH, BZDM, ZZRC, ZZYLFYZE, ZZZFJE, ZZTCJZJE, TXRC, TXYLFYZE, TXZFJE, TXTCJZJE, ZRC, SQJJBFJE, BZ)
select h.JJYWH, v.* from SF_PYJJXX h,
       (values ('MT001', 2::numeric, 180.00, 72.00, 108.00, 1::numeric, 90.00, 18.00, 72.00, 3::numeric, 180.00, ''),
               ('MT004', 1, 45.50, 18.20, 27.30, 0, 0.00, 0.00, 0.00, 1, 27.30, '')) as v
 where h.JJYWH like 'JJDEMO%';
insert into SF_XEXMMX (JJYWH, XH, ZGXM, SFZHM, ZGLB, SDYWH, JZJLH, JZRQ, BZDM, YLFZE, ZFJE, TCJZJE, BZ)
select h.JJYWH, v.* from SF_PYJJXX h cross join lateral
       (values (1, '林职工', '440126197503150031', '1', 'JSDEMO-1', 'JZDEMO1', substr(h.JJJZRQ, 1, 6) || '05', 'MT001', 90.00, 36.00, 54.00, ''),
               (2, '林职工', '440126197503150031', '1', 'JSDEMO-2', 'JZDEMO2', substr(h.JJJZRQ, 1, 6) || '12', 'MT001', 90.00, 36.00, 54.00, ''),
               (3, '陈在职', '440126198001010012', '1', 'JSDEMO-3', 'JZDEMO3', substr(h.JJJZRQ, 1, 6) || '20', 'MT004', 45.50, 18.20, 27.30, ''),
               (4, '黄退休', '440126195501010021', '2', 'JSDEMO-4', 'JZDEMO4', substr(h.JJJZRQ, 1, 6) || '26', 'MT001', 90.00, 18.00, 72.00, ''))
       as v(XH, ZGXM, SFZHM, ZGLB, SDYWH, JZJLH, JZRQ, BZDM, YLFZE, ZFJE, TCJZJE, BZ)
 where h.JJYWH like 'JJDEMO%';

-- the demo prints the hand-over's detail on the default template
update XT_XTCS00 set VALUE0 = '7301' where NAME00 = 'SF_XEXMHZMXBZDY';
