-- The employee scheme's limited-items charge: 林职工 (番禺医保) of hospital_bridges_district.sql has
-- today's visit with a prescription, an order group (chest X-ray and blood count) and the
-- consultation fee kept on account; the scheme's item codes map most items (腹部B超 has an empty
-- code, 心电图 none at all), and the scheme is switched on for the site.
insert into IC_YBBRLB (FBBH00, YBLB00, YBMC00, YBZXLB) values (97, 'PY01', '番禺医保', 'PY');
update BM_BRXXB0 set YBLB00 = 'PY01' where BRID00 = 9851;
update XT_XTCS00 set VALUE0 = 'Y' where NAME00 in ('SF_SFQYPYYBJK', 'SF_PYYBSFSFJYYBDY');
insert into XT_XTCS00 (NAME00, VALUE0)
    select 'SF_PYYBSFSFJYYBDY', 'Y' where not exists (select 1 from XT_XTCS00 where NAME00 = 'SF_PYYBSFSFJYYBDY');
insert into XT_XTCS00 (NAME00, VALUE0)
    select 'SF_SFQYPYYBJK', 'Y' where not exists (select 1 from XT_XTCS00 where NAME00 = 'SF_SFQYPYYBJK');

-- The items at the scheme's fee class: every item is self-paid at the desk (the scheme settles).
insert into BM_SFXMJG (SFXMID, YBZXLB, YBBRLB, FBBH00, ZFBL00, SFYBXM, YBXMBH)
    select SFXMID, 'PY', '0', 97, 1, 'N', '' from BM_YYSFXM where SFXMID between 1001 and 1040
    on conflict do nothing;

-- The scheme's item codes: the desk sends XMBH and the invoice item as FLDM.
insert into BM_YBSFDY (SFXMID, SFYP00, YBZXLB, YBXMBH, YBFPXM, YBFPMC, SFYBXM, SFSX00, FBBH00) values
    (1001, 'N', 'PY', 'PYXE010001', '01', '检查费', 'Y', '1', 97),
    (1003, 'N', 'PY', '', '01', '检查费', 'Y', '1', 97),
    (1007, 'N', 'PY', 'PYXE020001', '02', '化验费', 'Y', '1', 97),
    (1011, 'N', 'PY', 'PYXE020005', '02', '化验费', 'Y', '1', 97),
    (1029, 'N', 'PY', 'PYXE050001', '05', '诊查费', 'Y', '1', 97),
    (1040, 'N', 'PY', 'PYXE080005', '08', '其他费', 'Y', '1', 97),
    (50002, 'Y', 'PY', 'PYYP000002', '11', '西药费', 'Y', '1', 97),
    (50003, 'Y', 'PY', 'PYYP000003', '11', '西药费', 'Y', '1', 97)
    on conflict do nothing;

-- 林职工's documents of today's visit.
insert into YF_MZCF00 (CFLSH0, DJH000, BRID00, GHH000, YFBMBH, YSGZH0, SRRQ00, SRSJ00, CFLX00, YPDLBH) values
    (9851101, 0, 9851, '000000009851', 7101, 701, to_char(current_date, 'YYYYMMDD'), '09:15:00', '西药', '0');
insert into YF_MZCFMX (CFID00, CFLSH0, YPNM00, YPMC00, YPGG00, CFDW00, LSDJ00, ypzsl0, FPXMID) values
    (9851201, 9851101, 50003, '二甲双胍片', '0.5g*60', '盒', 23.8, 2, 11);
insert into YJ_YW0000 (YJDJH0, YJFZH0, BRID00, ZYHGHH, ZLXMJC, KDRQ00, KDSJ00, KDYS00, KDKS00, YJKS00) values
    (9851301, 9851300, 9851, '000000009851', '胸片', to_char(current_date, 'YYYYMMDD'), '09:16:00', 701, 2001, 3001),
    (9851302, 9851300, 9851, '000000009851', '血糖', to_char(current_date, 'YYYYMMDD'), '09:16:00', 701, 2001, 3002);
insert into YJ_YWMX00 (ID0000, YJDJH0, SFDM00, XMDJ00, XMSL00) values
    (9851401, 9851301, 1001, 45, 1),
    (9851402, 9851302, 1011, 6, 1);
-- the consultation fee the registration kept on the cash account, unsettled
insert into SF_BRFY00 (DJH000, BRID00, JZDH00, MZID00, HJJE00, MZH000, JFLBID, CZRQ00, CZSJ00, XM0000, BRFB00, JFLBMC,
                       CZY000, CZYXM0)
values (9851501, 9851, 0, 9851, 6.00, '000000009851', 0, to_char(current_date, 'YYYYMMDD'), '09:10:00', '林职工', 97,
        '现金结算', 1, '演示收费员');
insert into SF_FYMX00 (DJH000, XMBH00, HJJE00, XH0000, ZFBL00, XMMC00, XMDW00, XMDJ00, XMSL00, ZFJE00, KDKS00, KDYS00,
                       SFYDJ0, FPXMID)
values (9851501, 1029, 6.00, 1, 1, '普通门诊诊查费', '次', 6, 1, 6.00, 2001, 701, '1', 14);
