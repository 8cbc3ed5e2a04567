-- The front-server scheme's demo: an insured patient of fee class 3 registered today, whose visit
-- the scheme's settlement client has registered in the front database (database/front/demo: the
-- same name, visit number GZ2026000001, not linked yet).
insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, FBBH00, YBLB00, YBID00, YBKH00, YBBRLB) values
    (45001, 'MZ0000045001', '前置演示', '女', '19750312', 3, 'A', '440100000045', 'GZ0045001', '1')
    on conflict (BRID00) do nothing;
insert into SF_BRZHXX (BRID00, JFLBID, ZYE000, XJYE00, SFDJ00) values (45001, 1, 0, 0, '0') on conflict do nothing;
insert into SF_BRXXB0 (GHID00, GHH000, BRID00, LBBH00, GHRQ00, GHKS00, BXLB00, YBGHH0) values
    (45001, 'GZ0000045001', 45001, '1', to_char(sysdate(), 'YYYYMMDD'), 2001, '普通', null)
    on conflict do nothing;
-- Her visit of yesterday, linked to scheme visit GZ2026000000, whose two items the desk uploaded
-- and the settlement client has not taken yet.
insert into SF_BRXXB0 (GHID00, GHH000, BRID00, LBBH00, GHRQ00, GHKS00, BXLB00, YBGHH0) values
    (45002, 'GZ0000045002', 45001, '1', to_char(sysdate() - interval '1 day', 'YYYYMMDD'), 2001, '普通', 'GZ2026000000')
    on conflict do nothing;
-- Today's visit of 前置演示 to charge at Shift+F2 (医保病人费用处理(广州医保)): linked by her name to
-- the front server's visit of today (GZ2026000001), an order of 诊查 and 血常规 and a prescription of
-- the pharmacy's prepared cold recipe 感冒协定方, which is uploaded as its three components.
update BM_BRXXB0 set BRZJBH = '440100197503120045' where BRID00 = 45001 and BRZJBH is null;
update SF_BRXXB0 set LBBH00 = '0', GHSJ00 = '08:20:00', GHLB00 = '1', THBZ00 = '1', GHYXTS = 3, FBBH00 = 3, GHY000 = 1, JZKS00 = 2001,
                     JZYS00 = 701, JZYSXM = '陈医生'
 where GHID00 in (45001, 45002);
insert into BM_YYSFXM (SFXMID, BH0000, XH0000, XMMC00, GG0000, DW0000, SFJE00, PYSM00, WBSM00, YBFPXM, YBFPMC, JSXM00) values
    (4501, '084501', 4501, '普通门诊诊查费', '', '次', 10, 'PTMZZCF', 'GZXM4501', '02', '诊查费', '0'),
    (4502, '084502', 4502, '血常规(前置)', '', '次', 20, 'XCGQZ', 'GZXM4502', '03', '化验费', '0'),
    (4503, '084503', 4503, '胸部正位片(前置)', '', '次', 45, 'XBZWPQZ', 'GZXM4503', '01', '检查费', '0')
    on conflict do nothing;
insert into YJ_YW0000 (YJDJH0, BRID00, ZYHGHH, ZLXMJC, KDRQ00, KDSJ00, KDYS00, KDKS00, YJKS00) values
    (4500301, 45001, 'GZ0000045001', '诊查、血常规', to_char(current_date, 'YYYYMMDD'), '08:40:00', 701, 2001, 3001)
    on conflict do nothing;
insert into YJ_YWMX00 (ID0000, YJDJH0, SFDM00, XMDJ00, XMSL00) values (4500401, 4500301, 4501, 10, 1), (4500402, 4500301, 4502, 20, 1)
    on conflict do nothing;
-- her second order of today, a chest film, for her special-outpatient visit at Shift+F3
-- (医保病人费用处理(广州门特)); the outpatient save asks about it while it is not charged
insert into YJ_YW0000 (YJDJH0, BRID00, ZYHGHH, ZLXMJC, KDRQ00, KDSJ00, KDYS00, KDKS00, YJKS00) values
    (4500399, 45001, 'GZ0000045001', '胸片', to_char(current_date, 'YYYYMMDD'), '09:20:00', 701, 2001, 3001)
    on conflict do nothing;
insert into YJ_YWMX00 (ID0000, YJDJH0, SFDM00, XMDJ00, XMSL00) values (4500499, 4500399, 4503, 45, 1)
    on conflict do nothing;
insert into BM_YD0000 (YPNM00, YPBM00, YPMC00, YPGG00, PYSM00, WBSM00, KCDW00, K2J000, MZFYDW, M2J000, JLDW00, LSJ000, GJJ000) values
    (45091, 'GZYP45091', '感冒协定方', '付', 'GMXDF', 'DAPW', '付', 1, '付', 1, '付', 6.7, 5),
    (45092, 'GZYP45092', '板蓝根颗粒', '10g*20袋', 'BLGKL', 'SAST', '盒', 20, '盒', 20, '袋', 16, 12),
    (45093, 'GZYP45093', '连花清瘟胶囊', '0.35g*24粒', 'LHQWJN', 'LAIY', '盒', 24, '盒', 24, '粒', 14.4, 11),
    (45094, 'GZYP45094', '维C银翘片', '12片', 'WCYQP', 'XCQT', '盒', 12, '盒', 12, '片', 6, 4)
    on conflict do nothing;
-- the recipe, in packs: one 付 is 2 袋 板蓝根 (1.60), 6 粒 连花清瘟 (3.60) and 3 片 维C银翘 (1.50)
insert into YF_YPCF00 (YFBMBH, YPNM00, GZBH00, FLAG00, SFSCYB, SL0000, LSJ000) values
    (7101, 45091, 'XDCF001', '1', '1', 1, null),
    (7101, 45092, 'XDCF001', '0', '1', 0.1, null),
    (7101, 45093, 'XDCF001', '0', '1', 0.25, null),
    (7101, 45094, 'XDCF001', '0', '1', 0.25, null)
    on conflict do nothing;
insert into YF_MZCF00 (CFLSH0, DJH000, BRID00, GHH000, GHID00, YFBMBH, YSGZH0, SRRQ00, SRSJ00, CFLX00, YPDLBH) values
    (4500101, 0, 45001, 'GZ0000045001', 45001, 7101, 701, to_char(current_date, 'YYYYMMDD'), '08:45:00', '西药', '0')
    on conflict do nothing;
insert into YF_MZCFMX (CFID00, CFLSH0, YPNM00, YPMC00, YPGG00, CFDW00, LSDJ00, ypzsl0, FPXMID) values
    (4500201, 4500101, 45091, '感冒协定方', '付', '付', 6.7, 2, 11)
    on conflict do nothing;
-- her residents' uploads of the past months, which the residents' limits count
insert into SF_JMYBB0 (BRID00, BRXM00, BRSFBH, YBGHH0, YBKH00, JZDH00, JZLB00, SFRQ00, ZJE000, YBZFJE, CZY000, CZYXM0) values
    (45001, '前置演示', '440100197503120045', 'GZ2025000077', 'GZ0045001', 0, '11', to_char(current_date - 40, 'YYYYMMDD'), 56.00,
     33.60, 1, '演示收费员'),
    (45001, '前置演示', '440100197503120045', 'GZ2025000091', 'GZ0045001', 0, '11', to_char(current_date - 12, 'YYYYMMDD'), 38.50,
     23.10, 1, '演示收费员');
