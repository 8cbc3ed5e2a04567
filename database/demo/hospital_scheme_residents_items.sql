-- The residents' special items (医保病人费用处理(番禺居民门特), 费用管理): 何居民 (番禺居民医保, insured
-- state 暂停缴费, approval TZ20260155 for 恶性肿瘤门诊治疗) has today's visit 000000009855 with a
-- prescription of three bags of the pharmacy's prepared package 参术苓颗粒 (three components on the
-- shelf XD001, sent to the scheme as 30 g, 45 g and 60 g) and a chest film; 吴居民's insured state
-- is 终止参保, so the scheme is refused for her visit 000000009856. 陈居民's visit (hospital_scheme_
-- residents.sql) is the chronic one, reached with F5. The bridge simulator's answers are in
-- hnbridge-sim.ini; what the scheme holds is in its ledger hnbridge-sim-ledger.txt.
-- Their insurance numbers (YBID00) are the scheme's card numbers: the invoice prints an insured
-- patient's fund part. 陈居民's too (F5 then first offers to read her account at the city's
-- interface: 否 goes on).
insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, FBBH00, YBLB00, YBID00, BRZJBH, YBBRLB, BRJTDZ, BRDH00) values
    (9855, 'MZ0000009855', '何居民', '男', '19551111', 96, 'PJ01', 'PJ00009855', '440126195511110063', '0', '番禺区大石街建华路3号',
     '020-84800055'),
    (9856, 'MZ0000009856', '吴居民', '女', '19800303', 96, 'PJ01', 'PJ00009856', '440126198003030074', '0', '番禺区洛浦街5号',
     '020-84800056');
update BM_BRXXB0 set YBID00 = 'PJ00009852' where BRID00 = 9852;
insert into SF_BRXXB0 (GHID00, GHH000, BRID00, LBBH00, GHRQ00, GHSJ00, GHKS00, GHLB00, THBZ00, GHYXTS, FBBH00, GHY000,
                       JZKS00, JZYS00, JZYSXM) values
    (9855, '000000009855', 9855, '0', to_char(current_date, 'YYYYMMDD'), '09:30:00', 2001, '1', '1', 3, 96, 1, 2001, 701, '陈医生'),
    (9856, '000000009856', 9856, '0', to_char(current_date, 'YYYYMMDD'), '09:40:00', 2001, '1', '1', 3, 96, 1, 2001, 701, '陈医生');

-- The package drug (one bag holds 10 g 党参, 15 g 白术 and 20 g 茯苓) and its shelf; a prepared
-- Chinese medicine is its own invoice item.
insert into BM_FPXM00 (FPXMID, XMMC00, BH0000, MZDYXH, GZFPID) values (20, '中成药费', 20, 2, 31)
    on conflict (FPXMID) do nothing;
insert into BM_YD0000 (YPNM00, YPBM00, YPMC00, YPGG00, PYSM00, WBSM00, KCDW00, K2J000, MZFYDW, M2J000, ZYFYDW, Z2J000,
                       JLDW00, LSJ000, GJJ000, LBBH00, YBLB00, MZDJ00, FPXMID) values
    (61085, 'C61085', '参术苓颗粒(协定处方)', '袋', 'SZLKL', 'SZLK', '袋', 1, '袋', 1, '袋', 1, '袋', 4.4400, 3.0000, '1', '7', '0', 20);
insert into YF_YPKCXX (YFBMBH, YPNM00, YKKCSL) values (7106, 61085, 500);
insert into YF_YPCF00 (YFBMBH, YPNM00, GZBH00, FLAG00, SFSCYB, SL0000, LSJ000) values
    (7106, 61085, 'XD001', '1', '1', 1, null),
    (7106, 61027, 'XD001', '0', '1', 0.01, null),
    (7106, 61028, 'XD001', '0', '1', 0.015, null),
    (7106, 61029, 'XD001', '0', '1', 0.02, null);
insert into BM_YBSFDY (SFXMID, SFYP00, YBZXLB, YBXMBH, YBFPXM, YBFPMC, SFYBXM, SFSX00, FBBH00) values
    (61085, 'Y', 'PJ', 'PJZC061085', '11', '中成药费', 'Y', '1', 96),
    (61027, 'Y', 'PJ', 'PJZY061027', '12', '中草药费', 'Y', '1', 96),
    (61028, 'Y', 'PJ', 'PJZY061028', '12', '中草药费', 'Y', '1', 96),
    (61029, 'Y', 'PJ', 'PJZY061029', '12', '中草药费', 'Y', '1', 96)
    on conflict do nothing;

insert into YF_MZCF00 (CFLSH0, DJH000, BRID00, GHH000, GHID00, YFBMBH, YSGZH0, SRRQ00, SRSJ00, CFLX00, YPDLBH, CFSRBZ, CFZJE0) values
    (9855101, 0, 9855, '000000009855', 9855, 7106, 701, to_char(current_date, 'YYYYMMDD'), '09:35:00', '中成药', '1', '0', 13.32);
insert into YF_MZCFMX (CFID00, CFLSH0, YPNM00, YPMC00, YPGG00, CFDW00, JLDW00, LSDJ00, ypzsl0, CSL000, FPXMID) values
    (9855201, 9855101, 61085, '参术苓颗粒(协定处方)', '袋', '袋', '袋', 4.44, 3, 3, 20);
insert into YJ_YW0000 (YJDJH0, YJFZH0, BRID00, ZYHGHH, ZLXMJC, KDRQ00, KDSJ00, KDYS00, KDKS00, YJKS00) values
    (9855301, 9855300, 9855, '000000009855', '胸片', to_char(current_date, 'YYYYMMDD'), '09:36:00', 701, 2001, 3001);
insert into YJ_YWMX00 (ID0000, YJDJH0, SFDM00, XMDJ00, XMSL00) values (9855401, 9855301, 1001, 45, 1);
