-- The scheme fee-entry windows. 陈居民 (番禺居民医保, hospital_bridges_district.sql) has today's
-- visit 000000009852 with a herbal prescription of two decoction doses, an order group (胸片 and
-- 血常规) and the consultation fee kept on account; the residents' item codes map the items at fee
-- class 96 (血常规 has an empty code). With SF_SFQYPYJMYBJK 'Y', F5 in 门诊病人费用处理 offers the
-- residents' bridge and opens the chronic window. 黄广医 (fee class 93 广州医保, insured, classes '1'
-- and '2' of the Guangzhou centre GZ) has today's visit 000000009854 with a prescription and an
-- order, for the Guangzhou windows that the development command `schemedemo` opens.
insert into XT_XTCS00 (NAME00, VALUE0)
    select 'SF_SFQYPYJMYBJK', 'Y' where not exists (select 1 from XT_XTCS00 where NAME00 = 'SF_SFQYPYJMYBJK');
update XT_XTCS00 set VALUE0 = 'Y' where NAME00 = 'SF_SFQYPYJMYBJK';
update BM_BRXXB0 set YBBRLB = '0', BRJTDZ = '番禺区市桥街光明路12号', BRDH00 = '020-84800001' where BRID00 = 9852;

-- The items at the residents' fee class: self-paid at the desk (the scheme settles).
insert into BM_SFXMJG (SFXMID, YBZXLB, YBBRLB, FBBH00, ZFBL00, SFYBXM, YBXMBH)
    select SFXMID, 'PJ', '0', 96, 1, 'N', '' from BM_YYSFXM where SFXMID between 1001 and 1040
    on conflict do nothing;

-- The residents' scheme's item codes.
insert into BM_YBSFDY (SFXMID, SFYP00, YBZXLB, YBXMBH, YBFPXM, YBFPMC, SFYBXM, SFSX00, FBBH00) values
    (1001, 'N', 'PJ', 'PJXE010001', '01', '检查费', 'Y', '1', 96),
    (1007, 'N', 'PJ', '', '02', '化验费', 'Y', '1', 96),
    (1029, 'N', 'PJ', 'PJXE050001', '05', '诊查费', 'Y', '1', 96),
    (1037, 'N', 'PJ', 'PJXE080037', '08', '其他费', 'Y', '1', 96),
    (61025, 'Y', 'PJ', 'PJZY061025', '12', '中草药费', 'Y', '1', 96),
    (61026, 'Y', 'PJ', 'PJZY061026', '12', '中草药费', 'Y', '1', 96)
    on conflict do nothing;

-- 陈居民's documents of today's visit.
insert into YF_MZCF00 (CFLSH0, DJH000, BRID00, GHH000, GHID00, YFBMBH, YSGZH0, SRRQ00, SRSJ00, CFLX00, YPDLBH, ZYDJS0, ZYTS00) values
    (9852101, 0, 9852, '000000009852', 9852, 7106, 701, to_char(current_date, 'YYYYMMDD'), '09:25:00', '中药', '2', 2, '7');
insert into YF_MZCFMX (CFID00, CFLSH0, YPNM00, YPMC00, YPGG00, CFDW00, LSDJ00, ypzsl0, FPXMID) values
    (9852201, 9852101, 61025, '黄芪饮片', '饮片', 'g', 0.06, 105, 12),
    (9852202, 9852101, 61026, '当归饮片', '饮片', 'g', 0.072, 70, 12);
insert into YJ_YW0000 (YJDJH0, YJFZH0, BRID00, ZYHGHH, ZLXMJC, KDRQ00, KDSJ00, KDYS00, KDKS00, YJKS00) values
    (9852301, 9852300, 9852, '000000009852', '胸片', to_char(current_date, 'YYYYMMDD'), '09:26:00', 701, 2001, 3001),
    (9852302, 9852300, 9852, '000000009852', '血常规', to_char(current_date, 'YYYYMMDD'), '09:26:00', 701, 2001, 3002);
insert into YJ_YWMX00 (ID0000, YJDJH0, SFDM00, XMDJ00, XMSL00) values
    (9852401, 9852301, 1001, 45, 1),
    (9852402, 9852302, 1007, 15, 1);
-- the consultation fee the registration kept on the cash account, unsettled
insert into SF_BRFY00 (DJH000, BRID00, JZDH00, MZID00, HJJE00, MZH000, JFLBID, CZRQ00, CZSJ00, XM0000, BRFB00, JFLBMC,
                       CZY000, CZYXM0)
values (9852501, 9852, 0, 9852, 6.00, '000000009852', 0, to_char(current_date, 'YYYYMMDD'), '09:20:00', '陈居民', 96,
        '现金结算', 1, '演示收费员');
insert into SF_FYMX00 (DJH000, XMBH00, HJJE00, XH0000, ZFBL00, XMMC00, XMDW00, XMDJ00, XMSL00, ZFJE00, KDKS00, KDYS00,
                       SFYDJ0, FPXMID)
values (9852501, 1029, 6.00, 1, 1, '普通门诊诊查费', '次', 6, 1, 6.00, 2001, 701, '1', 14);

-- 黄广医: an insured patient of the Guangzhou centre ('1' 广州医保, '2' 广州门特); the centre pays
-- four fifths of its items.
insert into BM_BRFBB0 (FBBH00, FBMC00) values (93, '广州医保') on conflict (FBBH00) do nothing;
insert into IC_YBBRLB (FBBH00, YBLB00, YBMC00, PYSM00, YBZXLB, SFXNH0, FBMGZ0, SFMLXZ) values
    (93, '1', '广州医保', 'GZYB', 'GZ', '0', '990000000000', 1),
    (93, '2', '广州门特', 'GZMT', 'GZ', '0', '990000000000', 1)
    on conflict do nothing;
insert into BM_SFXMJG (SFXMID, YBZXLB, YBBRLB, FBBH00, ZFBL00, SFYBXM, YBXMBH)
    select SFXMID, 'GZ', '1', 93, 0.2, 'Y', '' from BM_YYSFXM where SFXMID between 1001 and 1040
    on conflict do nothing;
insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, FBBH00, YBLB00, YBID00, YBKH00, YBBRLB, BRZTQK, BRZJBH)
values (9854, 'MZ0000009854', '黄广医', '男', '19700505', 93, '1', '440106197005050011', 'GZ9854', '1', '在职',
        '440106197005050011')
    on conflict (BRID00) do nothing;
insert into SF_BRXXB0 (GHID00, GHH000, BRID00, LBBH00, GHRQ00, GHSJ00, GHKS00, GHLB00, THBZ00, GHYXTS, FBBH00, GHY000,
                       JZKS00, JZYS00, JZYSXM, YBGHH0)
values (9854, '000000009854', 9854, '0', to_char(current_date, 'YYYYMMDD'), '09:40:00', 2001, '1', '1', 3, 93, 1, 2001, 701,
        '陈医生', 'GZJY00009854');
insert into YF_MZCF00 (CFLSH0, DJH000, BRID00, GHH000, GHID00, YFBMBH, YSGZH0, SRRQ00, SRSJ00, CFLX00, YPDLBH) values
    (9854101, 0, 9854, '000000009854', 9854, 7101, 701, to_char(current_date, 'YYYYMMDD'), '09:45:00', '西药', '0');
-- 格列齐特片 has no hospital drug code (YPBM00) and 门特评估费 (typed in the grid) no item code
-- (WBSM00): the Guangzhou windows' code check lists both.
insert into BM_YD0000 (YPNM00, YPBM00, YPMC00, YPGG00, PYSM00, WBSM00, KCDW00, K2J000, MZFYDW, M2J000, JLDW00, LSJ000, GJJ000)
values (50091, null, '格列齐特片', '80mg*30', 'GLQTP', 'SGYU', '盒', 30, '盒', 30, '片', 15.6, 12.8)
on conflict do nothing;
insert into BM_YYSFXM (SFXMID, BH0000, XH0000, XMMC00, GG0000, DW0000, SFJE00, PYSM00, YBFPXM, YBFPMC, JSXM00) values
    (1041, '080041', 41, '门特评估费', '', '次', 20, 'MTPGF', '08', '其他费', '0')
    on conflict do nothing;
insert into YF_MZCFMX (CFID00, CFLSH0, YPNM00, YPMC00, YPGG00, CFDW00, LSDJ00, ypzsl0, FPXMID) values
    (9854201, 9854101, 50003, '二甲双胍片', '0.5g*60', '盒', 23.8, 1, 11),
    (9854202, 9854101, 50091, '格列齐特片', '80mg*30', '盒', 15.6, 1, 11);
-- 黄广医 changed his insured class three times at earlier charges: a fourth is warned of, and
-- refused where SF_XZXGTBLBCS limits the changes to 3.
insert into SF_BRFY00 (DJH000, BRID00, JZDH00, HJJE00, MZH000, JFLBID, CZRQ00, CZSJ00, XM0000, BRFB00, JFLBMC, CZY000, CZYXM0)
values (9854900, 9854, 9854900, 0, '000000009853', 0, '20260102', '10:00:00', '黄广医', 93, '现金结算', 1, '演示收费员');
insert into SF_FBXGJL (DJH000, JZDH00, YFBBH0, XFBBH0, BZ0000, CZY000, CZRQ00)
    select 9854900, 9854900, 93, 93, '录入错误', 1, '2026010' || g from generate_series(2, 4) g;
insert into YJ_YW0000 (YJDJH0, BRID00, ZYHGHH, ZLXMJC, KDRQ00, KDSJ00, KDYS00, KDKS00, YJKS00) values
    (9854301, 9854, '000000009854', '胸片', to_char(current_date, 'YYYYMMDD'), '09:46:00', 701, 2001, 3001);
insert into YJ_YWMX00 (ID0000, YJDJH0, SFDM00, XMDJ00, XMSL00) values (9854401, 9854301, 1001, 45, 1);
