-- 报表 → 门诊公费病人汇总结算: unit 001 示范机械厂 has two public-medical patients (fee class 2)
-- with fees kept on the unit's account: 方公一 yesterday (a chest X-ray and a blood test, four
-- fifths on account) and 梁公二 today (an ECG with a reduction and two injections). 石自三 of the
-- same unit pays for himself and 田公四 belongs to unit 002: neither enters unit 001's summary.
insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, FBBH00, YBLB00, YBKH00, TYDWID, TYDWMC, BRGFZH) values
    (9741, 'MZ0000009741', '方公一', '男', '19620305', 2, '0', '0', 1, '示范机械厂', 'GF-9741'),
    (9742, 'MZ0000009742', '梁公二', '女', '19700818', 2, '0', '0', 1, '示范机械厂', 'GF-9742'),
    (9743, 'MZ0000009743', '石自三', '男', '19810127', 1, '0', '0', 1, '示范机械厂', null),
    (9744, 'MZ0000009744', '田公四', '女', '19660709', 2, '0', '0', 2, '示范中学', 'GF-9744');
insert into SF_BRFY00 (DJH000, BRID00, JZDH00, HJJE00, MZH000, JFLBID, CZRQ00, CZSJ00, XM0000, BRFB00, JFLBMC, CZY000,
                       CZYXM0, CZYKS0) values
    (9741001, 9741, 0, 60.00, '0', 4, to_char(current_date - 1, 'YYYYMMDD'), '09:12:00', '方公一', 2, '特约单位记账', 1,
     '演示收费员', 2001),
    (9742001, 9742, 0, 33.00, '0', 4, to_char(current_date, 'YYYYMMDD'), '08:47:00', '梁公二', 2, '特约单位记账', 1,
     '演示收费员', 2001),
    (9743001, 9743, 0, 45.00, '0', 4, to_char(current_date, 'YYYYMMDD'), '10:05:00', '石自三', 1, '特约单位记账', 1,
     '演示收费员', 2001),
    (9744001, 9744, 0, 15.00, '0', 4, to_char(current_date, 'YYYYMMDD'), '10:20:00', '田公四', 2, '特约单位记账', 1,
     '演示收费员', 2001);
insert into SF_FYMX00 (DJH000, XMBH00, HJJE00, XH0000, XMMC00, XMDW00, XMDJ00, XMSL00, ZFBL00, ZFJE00, JZJE00, GFJE00,
                       FPXMID) values
    (9741001, 1001, 45.00, 1, '胸部正位片', '次', 45, 1, 0.2, 9.00, 36.00, 0, 13),
    (9741001, 1007, 15.00, 2, '血常规', '次', 15, 1, 0.2, 3.00, 12.00, 0, 15),
    (9742001, 1002, 25.00, 1, '心电图', '次', 25, 1, 0.2, 4.00, 16.00, 5.00, 13),
    (9742001, 1016, 6.00, 2, '静脉输液', '次', 6, 1, 0.2, 1.20, 4.80, 0, 16),
    (9742001, 1015, 2.00, 3, '肌肉注射', '次', 2, 1, 0.2, 0.40, 1.60, 0, 16),
    (9743001, 1001, 45.00, 1, '胸部正位片', '次', 45, 1, 1, 45.00, 0, 0, 13),
    (9744001, 1007, 15.00, 1, '血常规', '次', 15, 1, 0.2, 3.00, 12.00, 0, 15);

-- The demo cashier may summarise.
insert into XT_ZBQX00 (ZBDM00, XTDM00, MKDM00) values ('SFY', '4', '4228') on conflict do nothing;
