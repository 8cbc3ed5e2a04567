-- The insured zero-fee registration and the insurance catalogue query of the demo hospital.
--
-- 医保零挂 (record number MZ0000009461): an insured patient of the city centre registered today at
-- the hospital but not yet with the centre. The first zero-fee registration stamps the centre's
-- number on today's registration; a second one the same day is refused. His registration of
-- yesterday keeps its own number. He has two unsettled fee documents: one of a check-up and a drug,
-- one of the card fee (item 900) only.
insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, FBBH00, YBLB00, YBID00, YBKH00, YBBRLB) values
    (9461, 'MZ0000009461', '医保零挂', '男', '19750812', 3, 'A', '440100000461', 'Y0009461', '1')
    on conflict (BRID00) do nothing;
insert into SF_BRXXB0 (GHID00, GHH000, BRID00, LBBH00, GHRQ00, GHSJ00, GHKS00, BXLB00, YBGHH0, GHLB00, THBZ00, SFYY00) values
    (9461, 'YB0000009461', 9461, '1', to_char(sysdate(), 'YYYYMMDD'), '08:10:00', 2001, '普通', '0', '1', '1', 'N'),
    (9460, 'YB0000009460', 9461, '1', to_char(sysdate() - interval '1 day', 'YYYYMMDD'), '09:20:00', 2002, '普通',
     'GH0000009460', '1', '1', 'N')
    on conflict do nothing;
insert into SF_BRFY00 (DJH000, BRID00, JZDH00, MZID00, HJJE00, MZH000, JFLBID, CZRQ00, CZSJ00, XM0000, BRFB00, CZYXM0) values
    (94610001, 9461, 0, 9461, 72.60, 'YB0000009461', 1, to_char(sysdate(), 'YYYYMMDD'), '08:20:00', '医保零挂', 3, '演示收费员'),
    (94610002, 9461, 0, 9461, 10.00, 'YB0000009461', 1, to_char(sysdate(), 'YYYYMMDD'), '08:21:00', '医保零挂', 3, '演示收费员')
    on conflict do nothing;
insert into SF_FYMX00 (DJH000, XMBH00, HJJE00, XH0000, ZFBL00, XMMC00, XMDW00, XMDJ00, XMSL00) values
    (94610001, 1002, 25.00, 1, 0.1, '心电图', '次', 25, 1),
    (94610001, 50003, 47.60, 2, 0.1, '二甲双胍片', '盒', 23.8, 2),
    (94610002, 900, 10.00, 1, 1, '诊疗卡工本费', '张', 10, 1);

-- 铁路零挂 (MZ0000009462): a patient of the railway scheme (fee class 81, insurance class "z" as
-- some cards carry it): the zero-fee registration goes through the railway interface program's folder.
insert into BM_BRFBB0 (FBBH00, FBMC00, PY0000, BRLBJC) values (81, '广铁医保', 'GTYB', '广铁') on conflict do nothing;
insert into IC_YBBRLB (FBBH00, YBLB00, YBMC00, PYSM00, YBZXLB, SFXNH0) values
    (81, 'Z', '广铁医保', 'GTYB', 'Z', '0') on conflict do nothing;
insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, FBBH00, YBLB00, YBID00, YBKH00, YBBRLB) values
    (9462, 'MZ0000009462', '铁路零挂', '女', '19820301', 81, 'z', '440100000462', 'T0009462', '0')
    on conflict (BRID00) do nothing;

-- The drug master: the demo's drugs with their retail prices.
insert into BM_YD0000 (YPNM00, YPBM00, YPMC00, YPGG00, PYSM00, WBSM00, KCDW00, K2J000, MZFYDW, M2J000, JLDW00, LSJ000, GJJ000) values
    (50003, 'YP50003', '二甲双胍片', '0.5g*60', 'EJSGP', 'FURE', '盒', 60, '盒', 60, '片', 23.8, 19.5),
    (50004, 'YP50004', '青霉素钠注射液', '80万U', 'QMSNZSY', 'GNTX', '支', 1, '支', 1, '支', 1.2, 0.9),
    (50101, 'YP50101', '阿莫西林胶囊', '0.25g*24', 'AMXLJN', 'BAWL', '盒', 24, '盒', 24, '粒', 12.5, 9.8),
    (50102, 'YP50102', '布洛芬缓释胶囊', '0.3g*20', 'BLFHSJN', 'DIAW', '盒', 20, '盒', 20, '粒', 16.3, 12.1),
    (50103, 'YP50103', '硝苯地平控释片', '30mg*7', 'XBDPKSP', 'DAFG', '盒', 7, '盒', 7, '片', 33.6, 27.0),
    (50104, 'YP50104', '板蓝根颗粒', '10g*20', 'BLGKL', 'SAST', '袋', 20, '袋', 20, '袋', 1.9, 1.4)
    on conflict (YPNM00) do nothing;

-- The catalogue: the new drugs under the city centre (kinds 在职 1 and 退休 2; 二甲双胍片's kind 1
-- comes with the orders' demo), and drugs and check-up items under the railway scheme (fee class 81).
insert into BM_YBZFBL (SFXMID, SFYP00, FBBH00, YBZXLB, YBBRLB, ZFBL00) values
    (50101, 'Y', 3, 'A', '1', 0.1), (50101, 'Y', 3, 'A', '2', 0.05),
    (50102, 'Y', 3, 'A', '1', 0.3), (50102, 'Y', 3, 'A', '2', 0.2),
    (50103, 'Y', 3, 'A', '1', 0.1), (50103, 'Y', 3, 'A', '2', 0.05),
    (50104, 'Y', 3, 'A', '1', 1), (50104, 'Y', 3, 'A', '2', 1),
    (50003, 'Y', 81, 'Z', '0', 0.2), (50004, 'Y', 81, 'Z', '0', 0.2), (50101, 'Y', 81, 'Z', '0', 0.2),
    (50102, 'Y', 81, 'Z', '0', 0.3), (50104, 'Y', 81, 'Z', '0', 1),
    (1001, 'N', 81, 'Z', '0', 0.2), (1002, 'N', 81, 'Z', '0', 0.1), (1004, 'N', 81, 'Z', '0', 0.3),
    (1007, 'N', 81, 'Z', '0', 0.1)
    on conflict do nothing;

-- The cashier's group holds the catalogue query too (查询 → 医保收费对应目录查询).
insert into XT_ZBQX00 (ZBDM00, XTDM00, MKDM00) values ('SFY', '4', '4145') on conflict do nothing;
