-- The railway fee desk: a 广铁医保 patient per sub-scheme, each with a visit today and a diagnosis.
-- 广铁普通 (钟广铁, 000000009960) opens with F5 (SF_SFQYGTYBJK on, the card read of the railway
-- simulator) and brings a prescription of the shelf package 参术苓颗粒 (three components sent
-- to the scheme); 门慢 (张广铁, 000000009961, diagnosis not mapped: the chronic visit sends its
-- particular disease instead) and 门特 (王广铁, 000000009962) open from their searches or from the
-- development command. The scheme's diagnosis codes: SF_GTICD9 (the catalogue's own, of
-- hospital_railway_catalogue.sql, where it has the disease); the hospital's mapped to them: XT_ICD900.
insert into SF_GTICD9 (GTICD9, JBMC00, PYSM00, WBSM00) values
    ('I10', '原发性高血压', 'YFXGXY', 'DVNY'),
    ('GT-J06', '急性上呼吸道感染', 'JXSHXDGR', 'QNHK')
    on conflict do nothing;
insert into XT_ICD900 (ICD900, JBMC00, PYSM00, WBSM00, GTICD9) values
    ('I10.x00', '原发性高血压', 'YFXGXY', 'RWNY', 'I10'),
    ('J06.900', '急性上呼吸道感染', 'JXSHXDGR', 'QNHK', 'GT-J06'),
    ('E11.900', '2型糖尿病', 'XTNB', 'XTNB', null)
    on conflict do nothing;

insert into BM_BRFBB0 (FBBH00, FBMC00) values (98, '广铁医保') on conflict do nothing;
-- the railway patients' insurance class: its centre category names the mapping the split drugs' components are sent under
insert into IC_YBBRLB (FBBH00, YBLB00, YBMC00, YBZXLB) values (98, '0', '广铁职工', 'GT') on conflict do nothing;
insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, FBBH00, YBLB00, BRZJBH) values
    (9960, 'MZ0000009960', '钟广铁', '男', '19700101', 98, '0', '440100197001010011'),
    (9961, 'MZ0000009961', '张广铁', '女', '19650505', 98, '0', '440100196505050022'),
    (9962, 'MZ0000009962', '王广铁', '男', '19580808', 98, '0', '440100195808080033');
insert into SF_BRXXB0 (GHID00, GHH000, BRID00, LBBH00, GHRQ00, GHSJ00, GHKS00, GHLB00, THBZ00, GHYXTS, FBBH00, GHY000,
                       JZKS00, JZYS00, JZYSXM) values
    (9960, '000000009960', 9960, '0', to_char(current_date, 'YYYYMMDD'), '08:20:00', 2001, '1', '1', 3, 98, 1, 2001, 701, '陈医生'),
    (9961, '000000009961', 9961, '0', to_char(current_date, 'YYYYMMDD'), '08:30:00', 2001, '1', '1', 3, 98, 1, 2001, 701, '陈医生'),
    (9962, '000000009962', 9962, '0', to_char(current_date, 'YYYYMMDD'), '08:40:00', 2001, '1', '1', 3, 98, 1, 2001, 0, '');
insert into YS_BRZDXX (GHH000, ICD900) values
    ('000000009960', 'J06.900'), ('000000009961', 'E11.900'), ('000000009962', 'I10.x00');

-- 钟广铁's prescription: two bags of the shelf package, 张广铁's and 王广铁's one each; its components under the railway mapping
insert into BM_YBSFDY (SFXMID, SFYP00, YBZXLB, YBXMBH, YBFPXM, YBFPMC, SFYBXM, SFSX00, FBBH00) values
    (61085, 'Y', 'GT', 'GTZC61085', '11', '中成药费', 'Y', '1', 98),
    (61027, 'Y', 'GT', 'GTZY61027', '12', '中草药费', 'Y', '1', 98),
    (61028, 'Y', 'GT', 'GTZY61028', '12', '中草药费', 'Y', '1', 98),
    (61029, 'Y', 'GT', 'GTZY61029', '12', '中草药费', 'Y', '1', 98)
    on conflict do nothing;
insert into YF_MZCF00 (CFLSH0, DJH000, BRID00, GHH000, GHID00, YFBMBH, YSGZH0, SRRQ00, SRSJ00, CFLX00, YPDLBH, CFSRBZ, CFZJE0) values
    (9953601, 0, 9960, '000000009960', 9960, 7106, 701, to_char(current_date, 'YYYYMMDD'), '08:25:00', '中成药', '1', '0', 8.88),
    (9953602, 0, 9961, '000000009961', 9961, 7106, 701, to_char(current_date, 'YYYYMMDD'), '08:35:00', '中成药', '1', '0', 4.44),
    (9953603, 0, 9962, '000000009962', 9962, 7106, 701, to_char(current_date, 'YYYYMMDD'), '08:45:00', '中成药', '1', '0', 4.44);
insert into YF_MZCFMX (CFID00, CFLSH0, YPNM00, YPMC00, YPGG00, CFDW00, JLDW00, LSDJ00, ypzsl0, CSL000, FPXMID) values
    (9953611, 9953601, 61085, '参术苓颗粒(协定处方)', '袋', '袋', '袋', 4.44, 2, 2, 20),
    (9953612, 9953602, 61085, '参术苓颗粒(协定处方)', '袋', '袋', '袋', 4.44, 1, 1, 20),
    (9953613, 9953603, 61085, '参术苓颗粒(协定处方)', '袋', '袋', '袋', 4.44, 1, 1, 20);
